// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Slicing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace zoral::chop
{
namespace
{
/** Note names by pitch class, C first. */
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

/** Fewest frames between two transient cuts: 45 ms of the sample's own rate, truncated; 1 when
    that is below 2. */
int minimumGap (double sampleRate) noexcept
{
    const double gap = sampleRate * config::minSliceGapMs * 0.001;
    // The result is clamped to INT_MAX before the cast so a very large sample rate cannot overflow
    // the int conversion.
    return gap >= 2.0 ? static_cast<int> (std::min (gap, static_cast<double> (INT_MAX))) : 1;
}

// Splits [s, e) into m equal slices, with m capped at k and at half the region length so every
// slice spans at least 2 frames. For example s=0, e=10, k=3 gives bounds 0, 3, 6, 10.
void chooseEven (int s, int e, int k, SliceSet& out) noexcept
{
    const int m = std::min (k, (e - s) / 2);
    const auto length = static_cast<std::uint64_t> (e - s);
    for (int j = 0; j <= m; ++j)
        out.bounds[j] = s + static_cast<int> (static_cast<std::uint64_t> (j) * length / static_cast<std::uint64_t> (m));
    out.count = m;
}

void chooseTransients (int s, int e, int k, double sampleRate, const std::vector<Onset>& onsets, double sensitivity,
                       SliceSet& out) noexcept
{
    const float top = onsets.empty() ? 0.0f : onsets.front().strength;
    // A negative sensitivity keeps the 0.9 factor, and a sensitivity of 1 or more gives 0, so
    // every onset passes. For example 0.5 gives 0.9 * 0.5^1.5 ≈ 0.318 of the strongest onset's
    // strength.
    const double factor = sensitivity < 0.0 ? 0.9 : 0.9 * std::pow (1.0 - std::min (1.0, sensitivity), 1.5);
    const float threshold = top * static_cast<float> (factor);
    const int gap = minimumGap (sampleRate);

    int cuts[config::maxSlices];
    int taken = 0;
    if (!onsets.empty() && k >= 2)
    {
        for (const auto& onset : onsets)
        {
            // Strongest first: once one is too weak, so is every later one.
            if (onset.strength < threshold)
                break;
            const int at = onset.position;
            // Onsets closer than one gap to either region edge are skipped. The sums are done in
            // long long so s + gap cannot overflow near INT_MAX.
            if (static_cast<long long> (at) < static_cast<long long> (s) + gap ||
                static_cast<long long> (at) > static_cast<long long> (e) - gap)
                continue;
            // An onset within one gap of a cut already taken is dropped, so cuts stay at least gap
            // frames apart.
            const bool crowded = std::any_of (
                cuts, cuts + taken, [at, gap] (int cut) { return std::abs (static_cast<long long> (at) - cut) < gap; });
            if (crowded)
                continue;
            cuts[taken++] = at;
            // k - 1 interior cuts produce k slices, so the search stops there.
            if (taken == k - 1)
                break;
        }
    }
    // Cuts were taken in strength order and must be sorted by position before they become
    // boundaries.
    std::sort (cuts, cuts + taken);

    out.bounds[0] = s;
    std::copy (cuts, cuts + taken, out.bounds + 1);
    out.bounds[taken + 1] = e;
    // With no cuts this leaves a single slice covering the whole region.
    out.count = taken + 1;
}
} // namespace

void choose (int numFrames, double sampleRate, const std::vector<Onset>& onsets, int sliceCount, double sensitivity,
             bool even, SliceSet& out, int regionStart, int regionEnd) noexcept
{
    // A count of 0 tells callers that no slices were chosen.
    out.count = 0;
    if (numFrames < 2)
        return;

    // A negative start or end means the region is open on that side. For example -1 and -1 with
    // 100 frames give s=0, e=100.
    const int s = regionStart < 0 ? 0 : std::min (numFrames - 1, regionStart);
    int e = regionEnd < 0 ? numFrames : regionEnd;
    e = e <= s ? s + 1 : std::min (numFrames, e);
    if (e - s < 2)
        return;

    const int k = std::clamp (sliceCount, 1, config::maxSlices);
    if (even)
        chooseEven (s, e, k, out);
    else
        chooseTransients (s, e, k, sampleRate, onsets, sensitivity, out);
}

// Maps a normalized 0..1 selection onto frame indices 0..numFrames-1. For example 101 frames with
// 0.25..0.5 gives start 25, end 50, and the end is always at least start + 1.
FrameRange selectionRange (double selStart, double selEnd, int numFrames) noexcept
{
    // Written so that a NaN start counts as 0 and a NaN end as 1.
    const double s = selStart > 0.0 ? std::min (selStart, 1.0) : 0.0;
    const double e = selEnd < s ? s : std::min (1.0, selEnd);
    const int last = std::max (numFrames - 1, 0);

    FrameRange range;
    range.start = std::clamp (static_cast<int> (std::lround (s * last)), 0, last);
    const int b = static_cast<int> (std::lround (e * last));
    range.end = b <= range.start ? range.start + 1 : std::min (numFrames, b);
    return range;
}

void endAtSelection (SliceSet& set, FrameRange selection) noexcept
{
    const int n = std::clamp (set.count, 0, SliceSet::maxSlices);
    if (n < 1)
        return;
    // The last slice is stretched or shrunk to the selection end, but never below its own start.
    set.bounds[n] = std::max (selection.end, set.bounds[n - 1]);
}

SliceSet keepSlicesInside (const SliceSet& set, int numFrames) noexcept
{
    SliceSet kept;
    const int n = std::clamp (set.count, 0, SliceSet::maxSlices);
    if (numFrames < 2)
        return kept;
    // Only starts inside [0, numFrames - 1) survive, in their existing order, and the closing
    // bound becomes numFrames - 1.
    for (int i = 0; i < n; ++i)
        if (set.bounds[i] >= 0 && set.bounds[i] < numFrames - 1)
            kept.bounds[kept.count++] = set.bounds[i];
    if (kept.count > 0)
        kept.bounds[kept.count] = numFrames - 1;
    return kept;
}

SliceSet scaleSlices (const SliceSet& set, int fromFrames, int toFrames) noexcept
{
    SliceSet scaled = set;
    scaled.count = std::clamp (set.count, 0, SliceSet::maxSlices);
    if (fromFrames < 2 || toFrames < 2 || fromFrames == toFrames)
        return scaled;
    // Scaling by (to - 1) / (from - 1) maps the last frame onto the last frame. For example, going
    // from 101 to 201 frames doubles each bound, so 50 becomes 100.
    const double factor = static_cast<double> (toFrames - 1) / (fromFrames - 1);
    for (int i = 0; i <= scaled.count; ++i)
    {
        const double frame = std::clamp (set.bounds[i] * factor, 0.0, static_cast<double> (toFrames));
        scaled.bounds[i] = static_cast<int> (std::lround (frame));
    }
    return scaled;
}

std::string noteName (int n)
{
    if (n < 0)
        return "-";
    // For example 60 gives pitch class 0 and octave 60 / 12 - 2 = 3, so "C3".
    return std::string (kNoteNames[n % 12]) + std::to_string (n / 12 - 2);
}

} // namespace zoral::chop
