// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/concurrency/TransportRequests.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zoral
{

/** What the host reported about its transport for one block. */
struct HostPosition
{
    bool tempoValid = false; ///< a tempo was reported, finite and above 0
    double bpm = 0.0;        ///< that tempo; meaningful only when tempoValid
    bool playing = false;    ///< the host's transport runs
    bool ppqValid = false;   ///< a finite position in quarter notes was reported
    double ppq = 0.0;        ///< that position; 0 when not valid
    bool looping = false;    ///< the host plays a loop (cycle) with finite bounds, start before end
    double loopStart = 0.0;  ///< the loop's bounds in quarter notes; meaningful only when looping
    double loopEnd = 0.0;
};

/** The transport decisions of one block, taken at its start. */
struct TransportBlock
{
    HostPosition host;
    double tempo = 120.0;        ///< tempo in use, BPM, minTempo..maxTempo
    double beatsPerSample = 0.0; ///< tempo / 60 / sample rate
    bool follow = false;         ///< the SCRATCH voice follows the running host transport
    bool run = false;            ///< the internal beat clock runs
    bool gate = false;           ///< the SCRATCH play gate (always closed in CHOP)
    bool beatValid = false;      ///< 'beat' holds the beat of the block's first sample
    double beat = 0.0;           ///< quarter notes; 0 when not valid
};

/** Where a looping host jumps back inside a block: the frame whose beat would reach the loop's
    end, and the beat it plays instead. */
struct LoopWrap
{
    int frame = -1; ///< -1: no jump inside the block
    double beat = 0.0;
};

/** [any] The jump back of a host that plays a loop and reports the block's beat ('block' follows
    it), within 'numSamples' frames: for a host that does not end its block at the loop's end.
    None when the block starts at or past the end, or ends there (hosts that cut their blocks at
    the loop). */
LoopWrap findLoopWrap (const TransportBlock& block, int numSamples) noexcept;

/** [audio] The host's position for this block through 'playHead' (may be null). Without a play
    head, or when it returns no position, nothing is valid and nothing plays. Allocates nothing. */
HostPosition readHostPosition (juce::AudioPlayHead* playHead) noexcept;

/** [any] The tempo in use: the host's when it reported a valid one, else 'bpmParameter'; either
    way clamped to config::minTempo..config::maxTempo. */
double chooseTempo (const HostPosition& host, double bpmParameter) noexcept;

/** [audio] The start-of-block transport decisions. Settles 'requests' against the host's
    playing flag, opens the SCRATCH gate for a followed host or the internal clock, restarts the
    internal clock ('internalBeat' = 0) unless it runs and the gate was already open in the
    previous block ('lastPlayGate'), and picks the beat source: the host's ppq while following,
    else the internal clock while it runs, else none. Mode-change resets and the gate edge are the
    caller's (they act on voices). */
TransportBlock beginTransportBlock (const HostPosition& host, double bpmParameter, double sampleRate, bool isChop,
                                    TransportRequests& requests, bool lastPlayGate, double& internalBeat) noexcept;

/** [audio] After rendering 'numSamples': a running internal clock moves on by their beats. */
void advanceInternalClock (const TransportBlock& block, int numSamples, double& internalBeat) noexcept;

/** [message] The PLAY action: when 'playHead' exists and can control the host's transport, asks it
    to start (when 'playing' is false) or stop; then records the request in 'requests'. 'playing'
    and 'hostPlaying' are the play gate and host flag the last audio block published. */
void pressPlay (juce::AudioPlayHead* playHead, bool playing, bool hostPlaying, TransportRequests& requests);

} // namespace zoral
