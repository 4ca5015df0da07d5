// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zoral::config
{
/** Voices of the chop engine. */
inline constexpr int chopVoices = 16;
/** Lowest MIDI key that plays a slice (key 36 plays slice 0). */
inline constexpr int firstChopKey = 36;
/** Most slices a slice set holds. */
inline constexpr int maxSlices = 64;
/** Most onsets kept per sample. */
inline constexpr int maxOnsets = 512;
/** Slots of the ring through which the audio thread retires replaced samples (holds one less). */
inline constexpr int retireRingSlots = 16;
/** Fewest and most frames a loaded sample may have. */
inline constexpr int minSampleFrames = 2;
inline constexpr int maxSampleFrames = 30000000;

/** Gate envelope of a voice: attack and full release time, ms. */
inline constexpr double envelopeAttackMs = 1.0;
inline constexpr double envelopeReleaseMs = 15.0;
/** Ramps of a voice's hold mix, grain gain and pitch-lock mix, ms. */
inline constexpr double mixRampMs = 10.0;
/** Corner frequency of a voice's one-pole DC blocker, Hz. */
inline constexpr double dcBlockerHz = 15.0;
/** DC blocker outputs below this magnitude are flushed to 0, so decaying tails never go denormal. */
inline constexpr float dcFlushLevel = 1e-20f;
/** A released chop voice counts as idle once its DC blocker output is below this magnitude. */
inline constexpr float idleLevel = 1e-6f;
/** Ramp that takes the step out of the output where a sample is replaced under a sounding
    voice, ms. */
inline constexpr double sampleSwapRampMs = 5.0;
/** Shortest ramp of the output gain, ms: a volume change ramps over one block, or over this long
    across several when the host's blocks are shorter. */
inline constexpr double minGainRampMs = 5.0;
/** Crossfade of the micro-hold loop as a share of the hold window. */
inline constexpr double holdFadeShare = 0.35;
/** Frames a voice's block renderer takes through one stage at a time at most; its stage buffers
    on the audio thread's stack (a few KB) hold this many. */
inline constexpr int voiceRunFrames = 64;
/** Rate magnitude below which the pitch-lock grains keep their previous direction. */
inline constexpr double grainDirectionDeadband = 1e-6;
/** Closest two transient cuts may be, ms of the sample's own rate. */
inline constexpr double minSliceGapMs = 45.0;

/** Slowest and fastest tempo in use, BPM; a host or parameter tempo outside is clamped. */
inline constexpr double minTempo = 40.0;
inline constexpr double maxTempo = 300.0;
/** Farthest beat position (either side of 0) the retrigger grid locks to; 23 days at 300 BPM.
    Farther out a frame barely moves the position in double precision (and the grid index would
    not fit its integer), so the clock runs free at the division's rate as without a position. */
inline constexpr double maxGridBeat = 1e7;
/** Output volume at or below which the output is silent, dB. */
inline constexpr double silentVolumeDb = -59.95;

/** Default sample rate of a file whose header reports none, Hz. */
inline constexpr double fallbackSampleRate = 44100.0;

/** Onset detection: block hop, ms (never below minOnsetHopFrames frames). */
inline constexpr double onsetHopMs = 5.0;
inline constexpr int minOnsetHopFrames = 16;
/** Onset detection: blocks on either side of a peak that it must beat; the local mean spans twice as many. */
inline constexpr int onsetPeakWindowBlocks = 9;
/** Onset detection: a hit more than this far below the loudest block is ignored, dB. */
inline constexpr float onsetFloorDb = 50.0f;
/** Onset detection: how far before the previous block the search for a hit's quiet start begins, ms. */
inline constexpr double onsetLookBackMs = 3.0;
/** Onset detection: hits closer than this merge into the stronger one, ms. */
inline constexpr double onsetMergeGapMs = 45.0;

/** Onset detection and tempo estimate: level blocks one task measures when the levels are measured
    on every core. Long enough that handing tasks to threads costs nothing next to it, short enough
    (a millisecond or two) that a stop request is soon seen. */
inline constexpr int levelBlocksPerTask = 512;

/** Tempo estimate: level hop, ms (never below minTempoHopFrames frames). */
inline constexpr double tempoHopMs = 10.0;
inline constexpr int minTempoHopFrames = 16;
/** Tempo estimate: shortest sample analysed, s. */
inline constexpr double minTempoSeconds = 0.8;
/** Tempo estimate: tempos scored, BPM, and their step. */
inline constexpr double minTempoBpm = 60.0;
inline constexpr double maxTempoBpm = 200.0;
inline constexpr double tempoStepBpm = 0.25;
/** Tempo estimate: correlation steps (block products) one task takes on when the tempos are scored
    on every core, about a millisecond of work. A short sample's tempos are all scored by one task,
    on the calling thread: starting helper threads would cost more than the scoring. */
inline constexpr int tempoStepsPerTask = 1 << 18;
/** Tempo estimate: tempo the octave preference centres on, BPM. */
inline constexpr double preferredTempoBpm = 120.0;
/** Tempo estimate: a found tempo is folded by octaves into this range, BPM. */
inline constexpr double foldLowBpm = 70.0;
inline constexpr double foldHighBpm = 180.0;

/** BPM SYNC stretches only for ratios strictly between these (stretched over unstretched length). */
inline constexpr double minStretchRatio = 0.05;
inline constexpr double maxStretchRatio = 20.0;
/** A stretched copy must have more frames than this. */
inline constexpr int maxUnusableStretchFrames = 63;
/** Ratios closer than this count as equal (and as 1 when that close to 1). */
inline constexpr double stretchRatioTolerance = 5e-4;
/** Frames handed to the stretcher per call. */
inline constexpr int stretchBlockFrames = 16384;
/** Frames faded out before the padding when the stretcher delivers fewer frames than asked. */
inline constexpr int stretchTailFadeFrames = 64;

/** FIFO between the audio thread and the take writer thread, in samples per channel, at rates up
    to takeFifoRate; faster takes get a FIFO of the same duration (about 0.68 s). */
inline constexpr int takeFifoSamples = 32768;
inline constexpr double takeFifoRate = 48000.0;
/** Beyond this rate the take FIFO grows no more, Hz. */
inline constexpr double maxTakeFifoRate = 768000.0;
/** Longest an offline render waits for room in a take's FIFO before it drops a block, ms. */
inline constexpr int offlineTakeWaitMs = 10000;
/** Longest an offline render waits for one sample it asked for (a load, a restore's reload, a BPM
    SYNC stretch) before it renders without it, ms: over all its blocks, not per block. */
inline constexpr int offlineSampleWaitMs = 30000;
/** A stopped take becomes the sample only when its file is larger than this, in bytes. */
inline constexpr long long maxUnloadedTakeBytes = 1024;
/** Bits per sample of take and selection files. */
inline constexpr int takeBitsPerSample = 24;
/** A selection shorter than this, in frames, exports nothing. */
inline constexpr int minExportFrames = 16;
/** Selection ends within this of 0 and 1 count as the whole sample. */
inline constexpr double wholeSelectionTolerance = 0.0005;

static_assert (retireRingSlots >= 2, "a ring needs one free slot to tell full from empty");
static_assert (minSampleFrames >= 2 && maxSampleFrames > minSampleFrames, "a sample needs two frames to be played");
static_assert (minTempoBpm <= foldLowBpm && foldHighBpm <= maxTempoBpm && foldHighBpm >= 2 * foldLowBpm,
               "folding by octaves must always land inside the scored range");
static_assert (minStretchRatio > 0.0 && minStretchRatio < 1.0 && maxStretchRatio > 1.0,
               "a ratio of 1 must lie inside the stretchable range");
static_assert (minTempo > 0.0 && minTempo < maxTempo, "the beat clock needs a positive tempo range");
static_assert (chopVoices <= 64, "the sounding-slice mask and voice scans assume at most 64 voices");
static_assert (voiceRunFrames >= 1, "a block renderer's run holds at least one frame");
} // namespace zoral::config
