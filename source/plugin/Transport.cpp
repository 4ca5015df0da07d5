// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/Transport.h"

#include "engine/EngineConfig.h"

#include <cmath>

namespace zoral
{

// Each field keeps its default until the host's value passes its check, so a host that leaves out
// tempo, ppq or loop, or sends a non-finite one, leaves only that part invalid while the rest
// still reads.
HostPosition readHostPosition (juce::AudioPlayHead* playHead) noexcept
{
    HostPosition host;
    if (playHead == nullptr)
        return host;

    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return host;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
    {
        host.tempoValid = true;
        host.bpm = *bpm;
    }
    host.playing = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        host.ppqValid = true;
        host.ppq = *ppq;
    }
    // The loop counts only when the host says it loops and gives finite points with start before
    // end; an empty or reversed cycle leaves looping false, and findLoopWrap then never wraps.
    if (const auto loop = position->getLoopPoints(); position->getIsLooping() && loop.hasValue() &&
                                                     std::isfinite (loop->ppqStart) &&
                                                     std::isfinite (loop->ppqEnd) && loop->ppqStart < loop->ppqEnd)
    {
        host.looping = true;
        host.loopStart = loop->ppqStart;
        host.loopEnd = loop->ppqEnd;
    }
    return host;
}

LoopWrap findLoopWrap (const TransportBlock& block, int numSamples) noexcept
{
    const auto& host = block.host;
    const double step = block.beatsPerSample;
    if (!(block.follow && host.ppqValid && host.looping && block.beat < host.loopEnd && step > 0.0 &&
          std::isfinite (step)))
        return {};

    // The first frame at or past the end; a block that ends on it (the frame after its last one)
    // has no jump inside, whatever rounding the host's position carries.
    const double framesToEnd = std::ceil ((host.loopEnd - block.beat) / step - 1e-6);
    // Example: loopEnd 8, beat 7.99, step 0.001 gives ceil(10 - 1e-6) = 10, so the jump falls on
    // frame 10 of a 512-frame block; 0, or numSamples and above, means the end is not crossed
    // inside this block.
    if (!(framesToEnd >= 1.0 && framesToEnd < numSamples))
        return {};
    const int frame = static_cast<int> (framesToEnd);
    // The overshoot past the end carries over to the loop's start: with loopStart 4, frame 10 in
    // the example above reaches 8.0 exactly, so it plays beat 4.0.
    const double beat = host.loopStart + (block.beat + frame * step - host.loopEnd);
    // A loop that starts beyond the grid's reach is no grid to go back to.
    if (!(std::abs (beat) <= config::maxGridBeat))
        return {};
    return {frame, beat};
}

double chooseTempo (const HostPosition& host, double bpmParameter) noexcept
{
    // A host tempo replaces the parameter before the clamp, so an extreme host tempo is also held
    // within the range.
    const double tempo = host.tempoValid ? host.bpm : bpmParameter;
    if (tempo > config::maxTempo)
        return config::maxTempo;
    if (tempo < config::minTempo)
        return config::minTempo;
    return tempo;
}

TransportBlock beginTransportBlock (const HostPosition& host, double bpmParameter, double sampleRate, bool isChop,
                                    TransportRequests& requests, bool lastPlayGate, double& internalBeat) noexcept
{
    TransportBlock block;
    block.host = host;
    block.tempo = chooseTempo (host, bpmParameter);
    // Example: 120 BPM at 48000 Hz gives 120 / 60 / 48000, about 0.0000417 beats per sample.
    block.beatsPerSample = block.tempo / 60.0 / sampleRate;

    const auto decision = requests.settle (host.playing);
    block.follow = decision.follow;
    block.run = decision.run;
    // CHOP keeps the gate closed even while the host is followed or the internal clock runs.
    block.gate = !isChop && (block.follow || block.run);

    // The internal clock counts from beat 0 of the first block in which the gate is open.
    if (!block.run || !lastPlayGate)
        internalBeat = 0.0;

    // Following comes first: a followed host that reports no ppq falls back to the internal clock,
    // and with that stopped too the block has no valid beat.
    if (block.follow && host.ppqValid)
    {
        block.beatValid = true;
        block.beat = host.ppq;
    }
    else if (block.run)
    {
        block.beatValid = true;
        block.beat = internalBeat;
    }
    return block;
}

void advanceInternalClock (const TransportBlock& block, int numSamples, double& internalBeat) noexcept
{
    // Called after rendering, so the next beginTransportBlock reads the advanced beat; a stopped
    // clock stays put until beginTransportBlock resets it.
    if (block.run)
        internalBeat += numSamples * block.beatsPerSample;
}

void pressPlay (juce::AudioPlayHead* playHead, bool playing, bool hostPlaying, TransportRequests& requests)
{
    // The host is asked to toggle only when it allows transport control; the request is recorded
    // in either case.
    if (playHead != nullptr && playHead->canControlTransport())
        playHead->transportPlay (!playing);
    requests.pressPlay (playing, hostPlaying);
}

} // namespace zoral
