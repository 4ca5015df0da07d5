// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Defined by the build to 0, the portable Quad is used on SSE machines too (to check that both
// give the same bits).
#ifndef ZORAL_QUAD_SSE
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define ZORAL_QUAD_SSE 1
#else
#define ZORAL_QUAD_SSE 0
#endif
#endif

#if ZORAL_QUAD_SSE
#include <emmintrin.h>
#endif

namespace zoral
{

#if ZORAL_QUAD_SSE

/** Four floats worked on lane by lane, in one SSE register.

    Every operation does to each lane exactly what the same float operation does to a scalar, so
    a formula written once as a template gives the same bits for float and for Quad. The voice
    keeps a stereo frame in lanes 0 and 1; the read heads interpolate two heads at once, one per
    pair of lanes. Default construction leaves the lanes uninitialised, like a float's. [any] */
struct Quad
{
    __m128 v;

    Quad() noexcept = default;
    explicit Quad (__m128 x) noexcept
        : v (x)
    {
    }
    Quad (float a, float b, float c, float d) noexcept
        : v (_mm_setr_ps (a, b, c, d))
    {
    }

    static Quad zero() noexcept { return Quad (_mm_setzero_ps()); }
    static Quad broadcast (float x) noexcept { return Quad (_mm_set1_ps (x)); }
    /** Four consecutive floats from 'p' (no alignment needed). */
    static Quad load (const float* p) noexcept { return Quad (_mm_loadu_ps (p)); }
    /** Two consecutive floats from 'p' into lanes 0 and 1; lanes 2 and 3 are 0. */
    static Quad loadPair (const float* p) noexcept
    {
        return Quad (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)));
    }
    /** Lanes 0 and 1 into p[0] and p[1]. */
    void storePair (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend Quad operator+ (Quad a, Quad b) noexcept { return Quad (_mm_add_ps (a.v, b.v)); }
    friend Quad operator- (Quad a, Quad b) noexcept { return Quad (_mm_sub_ps (a.v, b.v)); }
    friend Quad operator* (Quad a, Quad b) noexcept { return Quad (_mm_mul_ps (a.v, b.v)); }
    friend Quad operator* (float a, Quad b) noexcept { return Quad (_mm_mul_ps (_mm_set1_ps (a), b.v)); }
    friend Quad operator* (Quad a, float b) noexcept { return Quad (_mm_mul_ps (a.v, _mm_set1_ps (b))); }

    /** Lane 0 of 'first', lanes 1 to 3 of 'rest'. */
    static Quad firstLaneOf (Quad first, Quad rest) noexcept { return Quad (_mm_move_ss (rest.v, first.v)); }
    /** a0 b0 a1 b1, and a2 b2 a3 b3. */
    static Quad interleaveLow (Quad a, Quad b) noexcept { return Quad (_mm_unpacklo_ps (a.v, b.v)); }
    static Quad interleaveHigh (Quad a, Quad b) noexcept { return Quad (_mm_unpackhi_ps (a.v, b.v)); }
    /** a0 a1 b0 b1, and a2 a3 b2 b3. */
    static Quad lowHalves (Quad a, Quad b) noexcept { return Quad (_mm_movelh_ps (a.v, b.v)); }
    static Quad highHalves (Quad a, Quad b) noexcept { return Quad (_mm_movehl_ps (b.v, a.v)); }

    /** Lanes whose magnitude is below that lane of 'level' become +0; every other lane (NaN too)
        is kept. */
    Quad flushBelow (Quad level) const noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        return Quad (_mm_and_ps (v, _mm_cmpnlt_ps (magnitude, level.v)));
    }
};

#else

/** Four floats worked on lane by lane: the portable twin of the SSE Quad above, with the same
    operations and the same results. [any] */
struct Quad
{
    float v[4];

    Quad() noexcept = default;
    Quad (float a, float b, float c, float d) noexcept
        : v{a, b, c, d}
    {
    }

    static Quad zero() noexcept { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Quad broadcast (float x) noexcept { return {x, x, x, x}; }
    static Quad load (const float* p) noexcept { return {p[0], p[1], p[2], p[3]}; }
    static Quad loadPair (const float* p) noexcept { return {p[0], p[1], 0.0f, 0.0f}; }
    void storePair (float* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    float lane0() const noexcept { return v[0]; }
    float lane1() const noexcept { return v[1]; }

    friend Quad operator+ (Quad a, Quad b) noexcept
    {
        return {a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]};
    }
    friend Quad operator- (Quad a, Quad b) noexcept
    {
        return {a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]};
    }
    friend Quad operator* (Quad a, Quad b) noexcept
    {
        return {a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]};
    }
    friend Quad operator* (float a, Quad b) noexcept { return broadcast (a) * b; }
    friend Quad operator* (Quad a, float b) noexcept { return a * broadcast (b); }

    static Quad firstLaneOf (Quad first, Quad rest) noexcept { return {first.v[0], rest.v[1], rest.v[2], rest.v[3]}; }
    static Quad interleaveLow (Quad a, Quad b) noexcept { return {a.v[0], b.v[0], a.v[1], b.v[1]}; }
    static Quad interleaveHigh (Quad a, Quad b) noexcept { return {a.v[2], b.v[2], a.v[3], b.v[3]}; }
    static Quad lowHalves (Quad a, Quad b) noexcept { return {a.v[0], a.v[1], b.v[0], b.v[1]}; }
    static Quad highHalves (Quad a, Quad b) noexcept { return {a.v[2], a.v[3], b.v[2], b.v[3]}; }

    Quad flushBelow (Quad level) const noexcept
    {
        Quad r = *this;
        for (int i = 0; i < 4; ++i)
            if ((r.v[i] < 0.0f ? -r.v[i] : r.v[i]) < level.v[i])
                r.v[i] = 0.0f;
        return r;
    }
};

#endif

} // namespace zoral
