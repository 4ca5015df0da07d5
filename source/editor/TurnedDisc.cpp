// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TurnedDisc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
 #define TAVO_TURNED_DISC_AVX2 1
 #include <immintrin.h>
 #if defined(__GNUC__) || defined(__clang__)
  #define TAVO_TARGET_AVX2 __attribute__ ((target ("avx2")))
 #else
  #define TAVO_TARGET_AVX2
 #endif
#else
 #define TAVO_TURNED_DISC_AVX2 0
#endif

namespace zoral
{
namespace
{
// The resampling arithmetic, shared to the bit by the three loops. Each channel is widened with 7
// fraction bits (x << 7, at most 32640), and a step from a towards b by a weight f / 256 is
// a + ((b - a) * w + 2^14) >> 15 with w = f << 7: the rounding multiply the AVX2 loop has as one
// instruction. The same number is (a * (2^15 - w) + b * w + 2^14) >> 15, with no negative terms,
// which the plain loop computes for two channels at once in the 32-bit halves of one 64-bit
// number, and (a * (2^14 - w / 2) + b * w / 2 + 2^13) >> 14, whose weights fit the 16-bit
// multiply-and-add the SSE2 loop has. Between the two rows first, then along the row; the result
// is rounded back to 8 bits. Each step lands between its two ends, so nothing ever needs clamping.

constexpr juce::uint64 halfMask = 0x0000FFFF0000FFFFull;
constexpr juce::uint64 roundingBoth = 0x0000400000004000ull;

/** Channels 'first' and first + 2 of a texel (native bytes), widened, one to each 32-bit half. */
inline juce::uint64 channelPair (juce::uint32 texel, int first) noexcept
{
    const auto p = static_cast<juce::uint64> (texel >> (8 * first));
    return ((p & 0xFFu) | ((p & 0xFF0000u) << 16)) << 7;
}

inline juce::uint64 stepPair (juce::uint64 a, juce::uint64 b, juce::uint64 w) noexcept
{
    return ((a * (32768u - w) + b * w + roundingBoth) >> 15) & halfMask;
}

/** One output pixel from the 2 x 2 texels at 'top' (the rows 'side' apart); fx, fy in 0..255. */
inline juce::uint32 bilinear (const juce::uint32* top, int side, int fx, int fy) noexcept
{
    const auto wx = static_cast<juce::uint64> (fx) << 7;
    const auto wy = static_cast<juce::uint64> (fy) << 7;
    juce::uint32 out = 0;
    for (int first = 0; first < 2; ++first)
    {
        const auto left = stepPair (channelPair (top[0], first), channelPair (top[side], first), wy);
        const auto right = stepPair (channelPair (top[1], first), channelPair (top[side + 1], first), wy);
        const auto mixed = (stepPair (left, right, wx) + 0x0000004000000040ull) >> 7;
        out |= static_cast<juce::uint32> (((mixed & 0xFFu) | ((mixed >> 16) & 0xFF0000u)) << (8 * first));
    }
    return out;
}

/** The arguments of one row of the frame: 'count' pixels from 'out', the first pixel's place in
    the picture (u, v in 16.16 fixed point, whole numbers on texel centres) and the step per pixel. */
struct Row
{
    const juce::uint32* texels;
    const std::int16_t* widened; ///< the same texels, a channel (x << 7) to each 16 bits; AVX2 only
    int side;
    juce::uint32* out;
    int count;
    int u, v, stepU, stepV;
    int aheadU, aheadV; ///< from a pixel to the same pixel a few rows further down
};

/** A row one pixel at a time: 'pixel' (top left texel, fx, fy) makes each pixel inside the picture. */
template <typename PixelFunction>
inline void turnRowPixelByPixel (const Row& r, PixelFunction&& pixel) noexcept
{
    // Locals: a store through 'out' could otherwise alias the row's own fields.
    const auto* const texels = r.texels;
    auto* const out = r.out;
    const auto side = r.side;
    const auto count = r.count;
    const auto stepU = r.stepU, stepV = r.stepV;
    int u = r.u, v = r.v;
    for (int x = 0; x < count; ++x, u += stepU, v += stepV)
    {
        const auto ix = u >> 16;
        const auto iy = v >> 16;
        // Beyond the picture's last texel centre there is only its transparent border.
        if (static_cast<unsigned> (ix) >= static_cast<unsigned> (side - 1) || static_cast<unsigned> (iy) >= static_cast<unsigned> (side - 1))
        {
            out[x] = 0;
            continue;
        }
        out[x] = pixel (texels + iy * side + ix, (u >> 8) & 255, (v >> 8) & 255);
    }
}

void turnRowScalar (const Row& r) noexcept
{
    turnRowPixelByPixel (r, [side = r.side] (const juce::uint32* top, int fx, int fy) { return bilinear (top, side, fx, fy); });
}

/** 'count' premultiplied pixels from 'source' over 'dest', as JUCE blends them
    (juce::PixelARGB::blend): each channel s + (d * (256 - source alpha) >> 8), at most 255. */
void blendRowScalar (juce::uint32* dest, const juce::uint32* source, int count) noexcept
{
    for (int x = 0; x < count; ++x)
    {
        const auto s = source[x];
        const auto keep = 256u - (s >> 24);
        juce::uint32 out = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const auto channel = ((s >> shift) & 255u) + ((((dest[x] >> shift) & 255u) * keep) >> 8);
            out |= juce::jmin (channel, 255u) << shift;
        }
        dest[x] = out;
    }
}

#if TAVO_TURNED_DISC_AVX2
/** Steps from the 16-bit lanes of 'pairs' (a, b, a, b ...) with the weights (2^14 - w / 2, w / 2)
    that 'weights' repeats; four results, one to each 32-bit lane. */
inline __m128i stepPairsSse2 (__m128i pairs, __m128i weights) noexcept
{
    return _mm_srai_epi32 (_mm_add_epi32 (_mm_madd_epi16 (pairs, weights), _mm_set1_epi32 (1 << 13)), 14);
}

inline __m128i weightPairSse2 (int fraction) noexcept
{
    const auto w = fraction << 6;
    return _mm_set1_epi32 (((w & 0xFFFF) << 16) | ((1 << 14) - w));
}

void turnRowSse2 (const Row& r) noexcept
{
    turnRowPixelByPixel (r, [side = r.side] (const juce::uint32* top, int fx, int fy)
    {
        const auto zero = _mm_setzero_si128();
        // Each channel of the upper row beside the same channel of the lower row, widened.
        const auto columns = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top)),
                                                _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top + side)));
        const auto wy = weightPairSse2 (fy);
        const auto left = stepPairsSse2 (_mm_slli_epi16 (_mm_unpacklo_epi8 (columns, zero), 7), wy);
        const auto right = stepPairsSse2 (_mm_slli_epi16 (_mm_unpackhi_epi8 (columns, zero), 7), wy);
        const auto both = _mm_packs_epi32 (left, right);
        const auto along = stepPairsSse2 (_mm_unpacklo_epi16 (both, _mm_srli_si128 (both, 8)), weightPairSse2 (fx));
        const auto bytes = _mm_srai_epi32 (_mm_add_epi32 (along, _mm_set1_epi32 (64)), 7);
        const auto packed = _mm_packs_epi32 (bytes, bytes);
        return static_cast<juce::uint32> (_mm_cvtsi128_si32 (_mm_packus_epi16 (packed, packed)));
    });
}

/** Source over dest for widened pixels (a channel to each 16-bit lane), as blendRowScalar. */
TAVO_TARGET_AVX2 inline __m256i over (__m256i source, __m256i dest) noexcept
{
    // Each pixel's alpha in all four of its 16-bit channel lanes.
    const auto alphaLanes = _mm256_setr_epi8 (6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1,
                                              6, -1, 6, -1, 6, -1, 6, -1, 14, -1, 14, -1, 14, -1, 14, -1);
    const auto keep = _mm256_sub_epi16 (_mm256_set1_epi16 (256), _mm256_shuffle_epi8 (source, alphaLanes));
    return _mm256_add_epi16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (dest, keep), 8));
}

/** Eight premultiplied pixels 's' over eight 'd', as blendRowScalar. */
TAVO_TARGET_AVX2 inline __m256i overEight (__m256i s, __m256i d) noexcept
{
    const auto zero = _mm256_setzero_si256();
    const auto low = over (_mm256_unpacklo_epi8 (s, zero), _mm256_unpacklo_epi8 (d, zero));
    const auto high = over (_mm256_unpackhi_epi8 (s, zero), _mm256_unpackhi_epi8 (d, zero));
    return _mm256_packus_epi16 (low, high);
}

TAVO_TARGET_AVX2 void blendRowAvx2 (juce::uint32* dest, const juce::uint32* source, int count) noexcept
{
    int x = 0;
    for (; x + 8 <= count; x += 8)
    {
        const auto s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (source + x));
        const auto d = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (dest + x));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (dest + x), overEight (s, d));
    }
    if (x < count)
    {
        // The last few pixels through a mask: the short runs a sparse picture is made of would
        // otherwise spend much of their time here, a channel at a time.
        const auto mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count - x), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        const auto s = _mm256_maskload_epi32 (reinterpret_cast<const int*> (source + x), mask);
        const auto d = _mm256_maskload_epi32 (reinterpret_cast<const int*> (dest + x), mask);
        _mm256_maskstore_epi32 (reinterpret_cast<int*> (dest + x), mask, overEight (s, d));
    }
    _mm256_zeroupper();
}

/** Two pixels, one in each 128-bit lane: their texel pairs (left, right) from the upper and the
    lower row, a step between the rows by the weights repeated over the lane. The result holds
    each pixel's left and right column, a channel to each 16-bit lane. */
TAVO_TARGET_AVX2 inline __m256i downTwo (__m256i upper, __m256i lower, __m256i wy) noexcept
{
    return _mm256_add_epi16 (upper, _mm256_mulhrs_epi16 (_mm256_sub_epi16 (lower, upper), wy));
}

/** Four pixels from two of downTwo's results, 'first' (pixels a | b) and 'second' (c | d): the step
    along the row by the weights of a, c | b, d, each repeated over its pixel's four lanes. The
    result holds a, c | b, d, a channel to each 16-bit lane, rounded back to 8 bits. */
TAVO_TARGET_AVX2 inline __m256i alongFour (__m256i first, __m256i second, __m256i wx) noexcept
{
    const auto left = _mm256_unpacklo_epi64 (first, second);
    const auto right = _mm256_unpackhi_epi64 (first, second);
    const auto along = _mm256_add_epi16 (left, _mm256_mulhrs_epi16 (_mm256_sub_epi16 (right, left), wx));
    return _mm256_srai_epi16 (_mm256_add_epi16 (along, _mm256_set1_epi16 (64)), 7);
}

/** The widened texel pairs (left, right) at 'first' and 'second': one pair to each 128-bit lane. */
TAVO_TARGET_AVX2 inline __m256i pairOf (const std::int16_t* first, const std::int16_t* second) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (first))),
                                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (second)), 1);
}

TAVO_TARGET_AVX2 void turnRowAvx2 (const Row& r) noexcept
{
    const auto lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    auto u = _mm256_add_epi32 (_mm256_set1_epi32 (r.u), _mm256_mullo_epi32 (lanes, _mm256_set1_epi32 (r.stepU)));
    auto v = _mm256_add_epi32 (_mm256_set1_epi32 (r.v), _mm256_mullo_epi32 (lanes, _mm256_set1_epi32 (r.stepV)));
    const auto stepU = _mm256_set1_epi32 (r.stepU * 8);
    const auto stepV = _mm256_set1_epi32 (r.stepV * 8);
    const auto lastCentre = _mm256_set1_epi32 (r.side - 1);
    const auto minusOne = _mm256_set1_epi32 (-1);
    const auto sideV = _mm256_set1_epi32 (r.side);
    const auto fraction = _mm256_set1_epi32 (255);
    const auto aheadU = _mm256_set1_epi32 (r.aheadU);
    const auto aheadV = _mm256_set1_epi32 (r.aheadV);
    // Which weights each pair of pixels takes down the rows, which each four take along them, and
    // where the packed pixels land.
    const __m256i pairWeights[4] = {_mm256_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32 (2, 2, 2, 2, 3, 3, 3, 3),
                                    _mm256_setr_epi32 (4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32 (6, 6, 6, 6, 7, 7, 7, 7)};
    const __m256i fourWeights[2] = {_mm256_setr_epi32 (0, 0, 2, 2, 1, 1, 3, 3), _mm256_setr_epi32 (4, 4, 6, 6, 5, 5, 7, 7)};
    const auto inOrder = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);
    const auto* texels = r.widened;
    const auto side = r.side;
    const auto rowBelow = 4 * side;

    for (int x = 0; x < r.count; x += 8)
    {
        const auto ix = _mm256_srai_epi32 (u, 16);
        const auto iy = _mm256_srai_epi32 (v, 16);
        // Inside the picture's texel centres (0 .. side - 2); the rest is the transparent border.
        const auto inside = _mm256_and_si256 (_mm256_and_si256 (_mm256_cmpgt_epi32 (lastCentre, ix), _mm256_cmpgt_epi32 (ix, minusOne)),
                                              _mm256_and_si256 (_mm256_cmpgt_epi32 (lastCentre, iy), _mm256_cmpgt_epi32 (iy, minusOne)));
        {
            // A turned row walks across the picture's rows, which the processor cannot foresee:
            // ask now for what the rows a little further down will read, so that a picture gone
            // cold between frames is not waited for texel by texel.
            const auto aheadX = _mm256_srai_epi32 (_mm256_add_epi32 (u, aheadU), 16);
            const auto aheadY = _mm256_srai_epi32 (_mm256_add_epi32 (v, aheadV), 16);
            const auto aheadInside = _mm256_and_si256 (_mm256_and_si256 (_mm256_cmpgt_epi32 (lastCentre, aheadX), _mm256_cmpgt_epi32 (aheadX, minusOne)),
                                                       _mm256_and_si256 (_mm256_cmpgt_epi32 (lastCentre, aheadY), _mm256_cmpgt_epi32 (aheadY, minusOne)));
            alignas (32) int ahead[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (ahead),
                                _mm256_and_si256 (_mm256_add_epi32 (_mm256_mullo_epi32 (aheadY, sideV), aheadX), aheadInside));
            for (const auto i : ahead)
                _mm_prefetch (reinterpret_cast<const char*> (texels + 4 * i), _MM_HINT_T0);
        }
        alignas (32) int index[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (index), _mm256_and_si256 (_mm256_add_epi32 (_mm256_mullo_epi32 (iy, sideV), ix), inside));
        // Each weight in both 16-bit halves of its 32-bit lane.
        const auto wx = _mm256_slli_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (u, 8), fraction), 7);
        const auto wy = _mm256_slli_epi32 (_mm256_and_si256 (_mm256_srli_epi32 (v, 8), fraction), 7);
        const auto wxx = _mm256_or_si256 (wx, _mm256_slli_epi32 (wx, 16));
        const auto wyy = _mm256_or_si256 (wy, _mm256_slli_epi32 (wy, 16));

        __m256i down[4];
        for (int p = 0; p < 4; ++p)
        {
            const auto* a = texels + 4 * index[2 * p];
            const auto* b = texels + 4 * index[2 * p + 1];
            down[p] = downTwo (pairOf (a, b), pairOf (a + rowBelow, b + rowBelow), _mm256_permutevar8x32_epi32 (wyy, pairWeights[p]));
        }
        // Pixels 0 2 | 1 3 and 4 6 | 5 7; packed, 0 2 4 6 | 1 3 5 7 in 32-bit lanes.
        const auto low = alongFour (down[0], down[1], _mm256_permutevar8x32_epi32 (wxx, fourWeights[0]));
        const auto high = alongFour (down[2], down[3], _mm256_permutevar8x32_epi32 (wxx, fourWeights[1]));
        const auto eight = _mm256_and_si256 (_mm256_permutevar8x32_epi32 (_mm256_packus_epi16 (low, high), inOrder), inside);
        if (x + 8 <= r.count)
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (r.out + x), eight);
        }
        else
        {
            // The row's last few pixels: computed as eight (the extra lanes read only the
            // picture's first texels), stored as many as there are.
            alignas (32) juce::uint32 last[8];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (last), eight);
            std::copy (last, last + (r.count - x), r.out + x);
        }

        u = _mm256_add_epi32 (u, stepU);
        v = _mm256_add_epi32 (v, stepV);
    }
    // Leave the vector registers' upper halves clear: the code that runs next may be SSE code,
    // which pays for every instruction while they are not.
    _mm256_zeroupper();
}
#endif

using RowTurn = void (*) (const Row&) noexcept;
using RowBlend = void (*) (juce::uint32*, const juce::uint32*, int) noexcept;

RowTurn turnRowFor (TurnedDisc::Kernel kernel)
{
#if TAVO_TURNED_DISC_AVX2
    if (kernel == TurnedDisc::Kernel::avx2)
        return &turnRowAvx2;
    if (kernel == TurnedDisc::Kernel::sse2)
        return &turnRowSse2;
#endif
    juce::ignoreUnused (kernel);
    return &turnRowScalar;
}

RowBlend blendRowFor (bool vector)
{
#if TAVO_TURNED_DISC_AVX2
    if (vector)
        return &blendRowAvx2;
#endif
    juce::ignoreUnused (vector);
    return &blendRowScalar;
}
} // namespace

void blendPixels (juce::uint32* dest, const juce::uint32* source, int count) noexcept
{
    static const auto blend = blendRowFor (TurnedDisc::fastestKernel() == TurnedDisc::Kernel::avx2);
    blend (dest, source, count);
}

TurnedDisc::Kernel TurnedDisc::fastestKernel()
{
#if TAVO_TURNED_DISC_AVX2
    return juce::SystemStats::hasAVX2() ? Kernel::avx2 : Kernel::sse2;
#else
    return Kernel::scalar;
#endif
}

std::vector<TurnedDisc::Kernel> TurnedDisc::availableKernels()
{
    std::vector<Kernel> kernels{Kernel::scalar};
#if TAVO_TURNED_DISC_AVX2
    kernels.push_back (Kernel::sse2);
    if (juce::SystemStats::hasAVX2())
        kernels.push_back (Kernel::avx2);
#endif
    return kernels;
}

void TurnedDisc::setPicture (const juce::Image& square)
{
    texels.clear();
    widenedTexels.clear();
    side = 0;
    frameImage = {};
    opaqueRadiusPixels = 0.0f;
    if (!square.isValid() || square.getWidth() != square.getHeight() || square.getWidth() < 2)
        return;

    const auto argb = square.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
    side = argb.getWidth();
    texels.resize (static_cast<size_t> (side) * static_cast<size_t> (side));
    const auto middle = static_cast<float> (side) / 2.0f;
    auto nearestSeeThrough = middle * juce::MathConstants<float>::sqrt2;
    for (int y = 0; y < side; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        for (int x = 0; x < side; ++x)
        {
            texels[static_cast<size_t> (y * side + x)] = line[x].getNativeARGB();
            if (line[x].getAlpha() < 255)
                nearestSeeThrough = juce::jmin (nearestSeeThrough, juce::Point<float> (static_cast<float> (x) + 0.5f - middle,
                                                                                       static_cast<float> (y) + 0.5f - middle)
                                                                       .getDistanceFromOrigin());
        }
    }
    if (juce::SystemStats::hasAVX2())
    {
        widenedTexels.resize (texels.size() * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            for (size_t channel = 0; channel < 4; ++channel)
                widenedTexels[4 * i + channel] = static_cast<std::int16_t> (((texels[i] >> (8 * channel)) & 255u) << 7);
    }
    // A turned pixel mixes the texels up to one texel away on each axis.
    opaqueRadiusPixels = juce::jmax (0.0f, nearestSeeThrough - juce::MathConstants<float>::sqrt2 - 0.5f);
}

template <typename RowFunction>
void TurnedDisc::forEachRow (juce::Rectangle<int> area, juce::Point<float> centre, float angle, juce::Rectangle<int> wanted,
                             RowFunction&& row) const
{
    const auto middle = static_cast<float> (side) / 2.0f;
    const auto reach = middle + 1.0f;
    const auto cosine = std::cos (angle);
    const auto sine = std::sin (angle);
    constexpr float one = 65536.0f; // source positions in 16.16 fixed point
    Row r;
    r.texels = texels.data();
    r.widened = widenedTexels.data();
    r.side = side;
    r.out = nullptr;
    r.stepU = static_cast<int> (std::lround (cosine * one));
    r.stepV = static_cast<int> (std::lround (-sine * one));
    constexpr float rowsAhead = 8.0f;
    r.aheadU = static_cast<int> (std::lround (rowsAhead * sine * one));
    r.aheadV = static_cast<int> (std::lround (rowsAhead * cosine * one));

    for (int y = wanted.getY(); y < wanted.getBottom(); ++y)
    {
        // Pixel centres relative to the disc's centre, and the disc's span on this row.
        const auto dy = static_cast<float> (area.getY() + y) + 0.5f - centre.y;
        if (std::abs (dy) >= reach)
            continue;
        const auto halfSpan = std::sqrt (reach * reach - dy * dy);
        const auto spanStart = static_cast<int> (std::floor (centre.x - halfSpan)) - area.getX();
        const auto first = juce::jmax (wanted.getX(), spanStart);
        const auto end = juce::jmin (wanted.getRight(), static_cast<int> (std::ceil (centre.x + halfSpan)) - area.getX());
        if (first >= end)
            continue;
        const auto dx = static_cast<float> (area.getX() + spanStart) + 0.5f - centre.x;

        // The place in the picture (turned back by 'angle') of the span's first pixel, less half a
        // texel, so that whole numbers fall on texel centres as in JUCE's resampler; then stepped
        // on to the first pixel wanted, so that a pixel comes out the same whatever clip it was
        // drawn through.
        r.count = end - first;
        r.u = static_cast<int> (std::floor ((dx * cosine + dy * sine + middle - 0.5f) * one)) + (first - spanStart) * r.stepU;
        r.v = static_cast<int> (std::floor ((-dx * sine + dy * cosine + middle - 0.5f) * one)) + (first - spanStart) * r.stepV;
        row (y, first, r);
    }
}

juce::Rectangle<int> TurnedDisc::render (juce::Point<float> centre, float angle, juce::Rectangle<int> needed)
{
    if (side == 0)
        return {};

    const auto reach = static_cast<float> (side) / 2.0f + 1.0f;
    const auto area = juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre).getSmallestIntegerContainer();
    if (frameImage.getBounds() != area.withZeroOrigin())
    {
        frameImage = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
        frameCentre = centre;
    }
    else if (centre != frameCentre)
    {
        // Only the disc's own pixels are written each time; around it the frame must be clear.
        frameImage.clear (frameImage.getBounds());
        frameCentre = centre;
    }

    const auto wanted = needed.getIntersection (area) - area.getPosition();
    if (wanted.isEmpty())
        return area;

    const juce::Image::BitmapData target (frameImage, juce::Image::BitmapData::readWrite);
    const auto turn = turnRowFor (kernel);
    forEachRow (area, centre, angle, wanted, [&] (int y, int x, Row& r)
    {
        r.out = reinterpret_cast<juce::uint32*> (target.getLinePointer (y)) + x;
        turn (r);
    });
    return area;
}

bool TurnedDisc::renderOnto (const juce::Image::BitmapData& target, const juce::RectangleList<int>& clip,
                             juce::Point<float> centre, float angle)
{
    if (target.pixelFormat != juce::Image::ARGB || target.pixelStride != 4)
        return false;
    if (side == 0)
        return true;

    const auto reach = static_cast<float> (side) / 2.0f + 1.0f;
    const auto area = juce::Rectangle<float> (2.0f * reach, 2.0f * reach)
                          .withCentre (centre)
                          .getSmallestIntegerContainer()
                          .getIntersection ({target.width, target.height});
    const auto turn = turnRowFor (kernel);
    const auto blend = kernel == Kernel::avx2 ? blendRowFor (true) : blendRowFor (false);
    rowPixels.resize (static_cast<size_t> (area.getWidth()));
    for (const auto& rectangle : clip)
    {
        const auto wanted = rectangle.getIntersection (area);
        if (wanted.isEmpty())
            continue;
        forEachRow ({}, centre, angle, wanted, [&] (int y, int x, Row& r)
        {
            auto* line = reinterpret_cast<juce::uint32*> (target.getLinePointer (y));
            // Where the picture is opaque the turned pixels replace the target's; only round the
            // disc's edge are they blended over it. A row that passes above or below the opaque
            // middle is blended all along: with the centre on a half pixel across, its middle
            // pixel would otherwise count as lying inside.
            const auto dy = static_cast<float> (y) + 0.5f - centre.y;
            const auto end = x + r.count;
            auto opaqueFrom = end;
            auto opaqueTo = end;
            if (const auto inside = opaqueRadiusPixels * opaqueRadiusPixels - dy * dy; inside > 0.0f)
            {
                const auto opaqueHalf = std::sqrt (inside);
                opaqueFrom = juce::jlimit (x, end, static_cast<int> (std::ceil (centre.x - opaqueHalf - 0.5f)));
                opaqueTo = juce::jlimit (opaqueFrom, end, static_cast<int> (std::floor (centre.x + opaqueHalf - 0.5f)) + 1);
            }
            const auto part = [&] (int from, int to, bool opaque)
            {
                if (from >= to)
                    return;
                Row piece = r;
                piece.count = to - from;
                piece.u += (from - x) * r.stepU;
                piece.v += (from - x) * r.stepV;
                piece.out = opaque ? line + from : rowPixels.data();
                turn (piece);
                if (!opaque)
                    blend (line + from, rowPixels.data(), piece.count);
            };
            part (x, opaqueFrom, false);
            part (opaqueFrom, opaqueTo, true);
            part (opaqueTo, end, false);
        });
    }
    return true;
}

} // namespace zoral
