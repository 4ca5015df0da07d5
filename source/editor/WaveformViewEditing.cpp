// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip under the pointer: selection handles, the retrigger point, slice audition,
// cut editing, the drag chip and file drops.
//
// One press interaction at a time, entered in mouseDown and left in mouseUp: chip pressed, handle
// drag, cut drag, audition or point drag. Parameters change as the host expects from a user: a
// drag is one gesture from press to release.

#include "editor/WaveformView.h"

#include "plugin/ParameterChange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zoral
{
namespace
{
/** Audio files a drop may bring (what the loader or the platform's codecs might open). */
constexpr const char* acceptedExtensions = "wav;wave;aif;aiff;aifc;flac;ogg;mp3;m4a;caf";

/** Reach of a selection handle and of a cut, in pixels either side. */
constexpr float handleReach = 8.0f;
constexpr float cutReach = 7.0f;
/** Closest the two selection bounds come, as a fraction of the sample. */
constexpr float minSelection = 0.002f;
/** Pointer travel from the chip's press that starts a drag-out: more than this many pixels. */
constexpr int chipDragSlop = 6;
/** Closest two hand-placed cuts come, ms of the sample's own rate (441 frames without a sample). */
constexpr double cutGapMs = 10.0;
constexpr int cutGapWithoutSample = 441;

bool accepted (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (acceptedExtensions);
}

} // namespace

//==================================================================================================
// Measures

bool WaveformView::hasValidSample() const noexcept
{
    return sample != nullptr && isValid (*sample);
}

float WaveformView::pointerFraction (int x) const noexcept
{
    return std::clamp (static_cast<float> (x) / static_cast<float> (std::max (1, getWidth() - 1)), 0.0f, 1.0f);
}

int WaveformView::pointerFrame (int x) const noexcept
{
    const int w = getWidth();
    if (w < 2 || sample == nullptr)
        return 0;
    const double f = std::clamp (static_cast<double> (x) / (w - 1), 0.0, 1.0);
    return static_cast<int> (std::lround ((sample->numFrames - 1) * f));
}

bool WaveformView::inChip (juce::Point<float> position) const noexcept
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    return position.x >= w - 120.0f && position.x < w - 8.0f && position.y >= h - 52.0f && position.y < h - 30.0f;
}

int WaveformView::selectionHandleAt (int x) const
{
    if (!hasValidSample())
        return 0;
    const float scale = static_cast<float> (std::max (1, getWidth() - 1));
    const float sx = std::clamp (processor.selStartParam->load(), 0.0f, 1.0f) * scale;
    const float ex = std::clamp (processor.selEndParam->load(), 0.0f, 1.0f) * scale;
    const float ds = std::abs (sx - static_cast<float> (x));
    const float de = std::abs (ex - static_cast<float> (x));
    if (ds <= de && ds <= handleReach)
        return 1;
    return de <= handleReach ? 2 : 0;
}

int WaveformView::nearestCut (int x) const noexcept
{
    const int w = getWidth();
    if (slices.count < 2 || w < 2 || sample == nullptr)
        return -1;
    const double framesToX = static_cast<double> (w - 1) / std::max (1, sample->numFrames - 1);
    int best = -1;
    double bestDistance = cutReach;
    for (int j = 1; j < slices.count; ++j)
    {
        const double d = std::abs (slices.bounds[j] * framesToX - x);
        if (d < bestDistance)
        {
            best = j;
            bestDistance = d;
        }
    }
    return best;
}

int WaveformView::sliceAt (int x) const noexcept
{
    const int w = getWidth();
    if (slices.count == 0 || w < 2 || sample == nullptr)
        return -1;
    const double f = (sample->numFrames - 1) * std::clamp (static_cast<double> (x) / (w - 1), 0.0, 1.0);
    for (int j = 0; j < slices.count; ++j)
        if (slices.bounds[j + 1] > f)
            return j;
    return slices.count - 1;
}

int WaveformView::cutGap() const noexcept
{
    if (sample == nullptr)
        return cutGapWithoutSample;
    return std::max (1, static_cast<int> (sample->sampleRate * cutGapMs * 0.001));
}

//==================================================================================================
// Edits

void WaveformView::setSelection (int handle, float value, bool beginGesture, bool endGesture)
{
    auto* parameter = processor.apvts.getParameter (handle == 1 ? "selStart" : "selEnd");
    const auto* other = handle == 1 ? processor.selEndParam : processor.selStartParam;
    const float otherValue = std::clamp (other->load(), 0.0f, 1.0f);
    const float v = handle == 1 ? std::min (otherValue - minSelection, value) : std::max (otherValue + minSelection, value);

    // The press sets the value it lands on; the drag's later steps only tell the host of a change.
    // The window's refresh repaints for the new bound, once a frame however many events bring it.
    const float target = std::clamp (v, 0.0f, 1.0f);
    if (beginGesture)
    {
        parameter->beginChangeGesture();
        setPlainValue (*parameter, target);
    }
    else
    {
        movePlainValue (*parameter, target);
    }
    if (endGesture)
        parameter->endChangeGesture();
}

void WaveformView::setPointFromX (int x)
{
    movePlainValue (*processor.apvts.getParameter ("retrigPoint"), pointerFraction (x));
}

void WaveformView::publishCuts()
{
    processor.publishFreeSlices (slices);
}

void WaveformView::startFreeEditing()
{
    if (slices.count == 0)
        return;
    // Cuts first: the audio thread takes the mailbox over as soon as it sees FREE.
    publishCuts();
    if (std::lround (processor.chopSliceModeParam->load()) == 2)
        return;
    setAsGesture (processor.apvts, "chopSliceMode", 2.0f);
}

void WaveformView::removeCut (int index)
{
    std::copy (slices.bounds + index + 1, slices.bounds + slices.count + 1, slices.bounds + index);
    --slices.count;
}

void WaveformView::addCut (int frame)
{
    const int n = slices.count;
    if (n < 1 || n >= chop::SliceSet::maxSlices || frame <= slices.bounds[0] || frame >= slices.bounds[n])
        return;
    const int gap = cutGap();
    for (int j = 0; j <= n; ++j)
        if (std::abs (frame - slices.bounds[j]) < gap)
            return;

    int at = 1;
    while (at < n && slices.bounds[at] < frame)
        ++at;
    std::copy_backward (slices.bounds + at, slices.bounds + n + 1, slices.bounds + n + 2);
    slices.bounds[at] = frame;
    ++slices.count;
}

//==================================================================================================
// Pointer

void WaveformView::mouseMove (const juce::MouseEvent& e)
{
    const bool overChip = inChip (e.position);
    if (overChip)
    {
        if (hoveredHandle != 0)
        {
            hoveredHandle = 0;
            setMouseCursor (juce::MouseCursor::NormalCursor);
            repaint();
        }
    }
    else
    {
        const int handle = selectionHandleAt (e.x);
        if (handle != hoveredHandle)
        {
            hoveredHandle = handle;
            setMouseCursor (handle != 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
            repaint();
        }
        if (handle != 0)
            return;
    }

    // While a take records the chip is hidden and the pointer finds whatever lies beneath it.
    const bool chip = !processor.recording.load() && hasValidSample() && overChip;
    if (chip != chipHovered)
    {
        chipHovered = chip;
        setMouseCursor (chip ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
    if (chip)
        return;

    const int cut = processor.chopModeActive.load() && sample != nullptr ? nearestCut (e.x) : -1;
    if (cut != hoveredCut)
    {
        hoveredCut = cut;
        setMouseCursor (cut >= 1 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void WaveformView::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCut == -1)
        return;
    hoveredCut = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    if (!hasValidSample())
        return;

    if (!processor.recording.load() && inChip (e.position))
    {
        if (e.mods.isPopupMenu())
            reveal (processor.exportSelection(), *this);
        else
            chipPressed = true;
        return;
    }

    const bool secondClick = e.getNumberOfClicks() >= 2;
    if (const int handle = selectionHandleAt (e.x); handle != 0)
    {
        if (!secondClick)
        {
            draggingHandle = handle;
            setSelection (handle, pointerFraction (e.x), true, false);
            return;
        }
        // A double-click on either handle selects the whole sample again.
        setPlainValue (*processor.apvts.getParameter ("selStart"), 0.0f);
        setPlainValue (*processor.apvts.getParameter ("selEnd"), 1.0f);
        repaint();
        return;
    }

    if (processor.chopModeActive.load())
    {
        // The second press of a double-click belongs to mouseDoubleClick.
        if (secondClick)
            return;
        if (const int cut = nearestCut (e.x); cut >= 1)
        {
            startFreeEditing();
            draggingCut = cut;
            return;
        }
        auditioning = true;
        pressedSlice = sliceAt (e.x);
        processor.previewSlice.exchange (pressedSlice);
        repaint();
        return;
    }

    draggingPoint = true;
    auto* point = processor.apvts.getParameter ("retrigPoint");
    point->beginChangeGesture();
    setPlainValue (*point, pointerFraction (e.x));
    repaint();
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (chipPressed)
    {
        if (e.getDistanceFromDragStart() <= chipDragSlop)
            return;
        chipPressed = false;
        // Written now, on the message thread: the drop target needs a finished file.
        const auto file = processor.exportSelection();
        if (file.existsAsFile())
            dragOut (file, *this);
        return;
    }

    if (draggingHandle != 0)
    {
        setSelection (draggingHandle, pointerFraction (e.x), false, false);
        return;
    }

    if (draggingCut >= 1)
    {
        const int i = draggingCut;
        if (i >= slices.count)
            return;
        // Between its neighbours, one gap from each; neighbours closer than two gaps swap the
        // limits, which still keeps the cut between them. Neighbours closer than one gap leave no
        // room at all: swapped, the limits would reach past them, so the cut stays put.
        const int previous = slices.bounds[i - 1];
        const int next = slices.bounds[i + 1];
        const int gap = cutGap();
        const int lo = std::min (previous + gap, next - gap);
        const int hi = std::max (previous + gap, next - gap);
        if (!(lo > previous && hi < next))
            return;
        // Most of a fast mouse's events land on the frame of the one before or against a limit:
        // the audio thread and the host hear of the cuts only when the cut moves. The window's
        // refresh repaints for it, once a frame however many events move it.
        const int frame = std::clamp (pointerFrame (e.x), lo, hi);
        if (frame == slices.bounds[i])
            return;
        slices.bounds[i] = frame;
        publishCuts();
        return;
    }

    if (auditioning)
    {
        if (const int slice = sliceAt (e.x); slice != pressedSlice)
        {
            pressedSlice = slice;
            processor.previewSlice.exchange (slice);
            repaint();
        }
        return;
    }

    if (draggingPoint)
        setPointFromX (e.x);
}

void WaveformView::mouseUp (const juce::MouseEvent&)
{
    if (chipPressed)
    {
        chipPressed = false;
        return;
    }

    if (draggingHandle != 0)
    {
        // Once more through the 0.002 rule, for a value the host moved during the drag.
        const auto* current = draggingHandle == 1 ? processor.selStartParam : processor.selEndParam;
        setSelection (draggingHandle, std::clamp (current->load(), 0.0f, 1.0f), false, true);
        draggingHandle = 0;
        return;
    }

    if (draggingCut >= 1)
    {
        draggingCut = -1;
        repaint();
        return;
    }

    if (auditioning)
    {
        auditioning = false;
        pressedSlice = -1;
        processor.previewSlice.exchange (-1);
        repaint();
        return;
    }

    if (draggingPoint)
    {
        draggingPoint = false;
        processor.apvts.getParameter ("retrigPoint")->endChangeGesture();
    }
}

void WaveformView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (!processor.chopModeActive.load() || !hasValidSample())
        return;

    const int cut = nearestCut (e.x);
    startFreeEditing();
    if (cut >= 1)
        removeCut (cut);
    else
        addCut (pointerFrame (e.x));
    publishCuts();
    repaint();
}

//==================================================================================================
// File drops

bool WaveformView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), accepted);
}

void WaveformView::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void WaveformView::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void WaveformView::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    // The strip shows the outcome when the processor's change message arrives.
    if (const auto* first = std::find_if (files.begin(), files.end(), accepted); first != files.end())
        processor.loadSampleFile (juce::File (*first));
    repaint();
}

} // namespace zoral
