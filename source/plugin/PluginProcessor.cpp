// SPDX-License-Identifier: GPL-3.0-or-later
// Construction, destruction, the host-facing identity answers and the message-thread timer.

#include "plugin/PluginProcessor.h"

namespace zoral
{

ZoralAudioProcessor::ZoralAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "ZORAL", createLayout (this))
{
    // The built-in feel first (feelVersion 2, so the first block copies it into the voices), then
    // whatever the developer calibrated in feel.txt.
    setFeel (FeelSettings{});
    loadFeelFromDisk();

    speedParam = apvts.getRawParameterValue ("speed");
    retrigParam = apvts.getRawParameterValue ("retrig");
    retrigPointParam = apvts.getRawParameterValue ("retrigPoint");
    retrigModeParam = apvts.getRawParameterValue ("retrigMode");
    bpmParam = apvts.getRawParameterValue ("bpm");
    speedModeParam = apvts.getRawParameterValue ("speedMode");
    volumeParam = apvts.getRawParameterValue ("volume");
    playModeParam = apvts.getRawParameterValue ("playMode");
    chopVoicesParam = apvts.getRawParameterValue ("chopVoices");
    chopSlicesParam = apvts.getRawParameterValue ("chopSlices");
    chopSensParam = apvts.getRawParameterValue ("chopSens");
    chopSliceModeParam = apvts.getRawParameterValue ("chopSliceMode");
    bpmSyncParam = apvts.getRawParameterValue ("bpmSync");
    sampleBpmParam = apvts.getRawParameterValue ("sampleBpm");
    selStartParam = apvts.getRawParameterValue ("selStart");
    selEndParam = apvts.getRawParameterValue ("selEnd");

    // A host that renders before prepareToPlay still gets a usable voice. The chop voices wait for
    // prepareToPlay.
    mainVoice.prepare (currentSampleRate.load());
    sampleSwapSmoother.prepare (currentSampleRate.load(), config::sampleSwapRampMs);
    minGainRampFrames = gainRampFramesAt (currentSampleRate.load());

    // The weak-reference master is created lazily and not thread-safely: create it here, so that a
    // state restored on a host thread can take weak references to post its work.
    masterReference.getSharedPointer (this);

    startTimer (500);
}

ZoralAudioProcessor::~ZoralAudioProcessor()
{
    stopTake();
    stopTimer();
    // A running job is asked to stop; its completion finds the weak reference cleared.
    pool.removeAllJobs (true, 4000);
}

const juce::String ZoralAudioProcessor::getName() const
{
    return "Morvenza TAVO";
}

void ZoralAudioProcessor::releaseResources() {}

double ZoralAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool ZoralAudioProcessor::acceptsMidi() const
{
    return true;
}

bool ZoralAudioProcessor::producesMidi() const
{
    return false;
}

bool ZoralAudioProcessor::isMidiEffect() const
{
    return false;
}

bool ZoralAudioProcessor::hasEditor() const
{
    return true;
}

// One program that cannot be renamed: some hosts misbehave when a plug-in reports none.
int ZoralAudioProcessor::getNumPrograms()
{
    return 1;
}

int ZoralAudioProcessor::getCurrentProgram()
{
    return 0;
}

void ZoralAudioProcessor::setCurrentProgram (int) {}

const juce::String ZoralAudioProcessor::getProgramName (int)
{
    return {};
}

void ZoralAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZoralAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Without an output bus getMainOutputChannelSet is the disabled set, which matches neither.
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void ZoralAudioProcessor::timerCallback()
{
    serviceRetired();
    updateTempoSync();
    stopTakeCutShort();
}

} // namespace zoral
