// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ChopEngine.h"
#include "engine/EngineConfig.h"
#include "engine/FeelSettings.h"
#include "engine/SampleData.h"
#include "engine/Slicing.h"
#include "engine/SpliceSmoother.h"
#include "engine/ZoralVoice.h"
#include "engine/concurrency/AtomicFeel.h"
#include "engine/concurrency/FreeSliceMailbox.h"
#include "engine/concurrency/SampleHandOff.h"
#include "engine/concurrency/TransportRequests.h"
#include "plugin/Transport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace zoral
{

/** The plug-in processor: parameters, feel, samples, the playback engine, takes and the state the
    editor polls.

    Threads: [message] construction, destruction, the 500 ms timer, the editor and every posted
    completion; [audio] processBlock (prepareToPlay and releaseResources while audio is stopped);
    the one-thread pool "Pool" runs load and stretch jobs; "TAVO take writer" writes takes to disk.
    The editor reads and writes the public members directly, as each member's comment says; the
    only lock it shares with the audio thread is writerLock, which the audio thread only try-locks.

    Members are declared in an order that matters: they are destroyed in reverse, so the weak
    reference master goes first, and the parameter tree goes after the engine, the take writer and
    the pool but before the feel its value texts read. */
class ZoralAudioProcessor : public juce::AudioProcessor, public juce::ChangeBroadcaster, private juce::Timer
{
public:
    /** [message] Builds the parameter tree, the threads and the feel (defaults, then feel.txt). */
    ZoralAudioProcessor();
    /** [message] Stops a take, the timer and the pool's jobs (waiting at most 4 s), then members. */
    ~ZoralAudioProcessor() override;

    //==============================================================================================
    // juce::AudioProcessor, in the base class's order
    const juce::String getName() const override;
    /** [audio, while stopped] Resets the engine for a new sample rate. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    /** [audio] Renders one block; allocates nothing, waits on no lock of its own, frees no sample. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** [audio] A block while the host's bypass switch is on: rendered as processBlock renders it,
        so that MIDI (a key released meanwhile) and time still reach the engine, with the output
        gain ramped to silence instead of to the volume; leaving the bypass ramps it back. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** [any] The host switches between real time and offline rendering; going back to real time
        also ends a wait for a sample (ProcessorOffline.cpp). */
    void setNonRealtime (bool isNonRealtime) noexcept override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    /** [message] The instrument's window (defined with the plug-in entry, which links the editor). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    /** [any] Writes the plug-in state block. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** [any] Restores from a state block; a block that is not ours changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** [message] Mono or stereo main output, whatever the inputs; no output bus is refused. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================================
    // Parameters and feel

    /** [message] The sixteen parameters in host order. The speed, retrigger and sample-tempo texts
        keep 'processor' and read its live feel, retrigModeParam and effectiveSampleBpm. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout (ZoralAudioProcessor* processor);

    /** [message] The only whole-set writer of feel: stores a sanitised copy, then bumps feelVersion. */
    void setFeel (const FeelSettings& settings);
    /** [any] The calibration folder: <application data>/Application Support/Morvenza ZORAL DEV. */
    static juce::File calibrationDir();
    /** [message] Writes the live feel to feel.txt in calibrationDir (CR LF); failures are ignored. */
    void saveFeelToDisk() const;
    /** [message] Applies the keys found in feel.txt, if any, through setFeel. Returns whether it
        applied anything; a missing, unreadable or keyless file leaves feel as it was. */
    bool loadFeelFromDisk();

    //==============================================================================================
    // Samples, tempo sync, takes, export and state restore (each in its own source file)

    /** [message] Decodes and analyses 'file' on the pool; the result comes back to deliverSample
        or as a failed load. Returns at once. (ProcessorSamples.cpp) */
    void loadSampleFile (const juce::File& file);
    /** [message] loadSampleFile for a finished take: it arrives as the take (the tempo in use
        with BPM SYNC on, no cuts), and REC shows "..." until the latest take has arrived or
        failed. (ProcessorSamples.cpp) */
    void loadTake (const juce::File& file);
    /** [message] Hands a finished sample to the audio thread. Never given an empty pointer.
        (ProcessorSamples.cpp) */
    void deliverSample (std::shared_ptr<SampleData> sample);
    /** [message] Frees the samples the audio thread has given back. (ProcessorSamples.cpp) */
    void serviceRetired();
    /** [message] Re-checks BPM SYNC and queues a stretch when the ratio changed.
        (ProcessorStretch.cpp) */
    void updateTempoSync();
    /** [message] Starts a new take (stopping any running one). (ProcessorTakes.cpp) */
    void startTake();
    /** [message] Ends the current take; harmless when none runs. A take that no audio reached is
        deleted, and the take before it is the last take again. (ProcessorTakes.cpp) */
    void stopTake();
    /** [message] Ends the running take once it can take no more audio: its file refused some (a
        full disk), or the host left the take's sample rate. What the file holds is all the take
        will have, so it stops and is loaded like any other. Called by the timer.
        (ProcessorTakes.cpp) */
    void stopTakeCutShort();
    /** [message] The file to drag out for the current selection: the last take for the whole
        sample when there is one, else a file of the selected frames, or an empty file when none
        could be written (no sample, fewer than 16 frames, a disk that refused it).
        (ProcessorExport.cpp) */
    juce::File exportSelection();
    /** [any] Loads 'path' as the sample on the message thread, or records it as missing.
        (ProcessorState.cpp) */
    void requestLoadFromPath (const juce::String& path);
    /** [message] Turns pendingFreeSlicesText into hand-placed slices once a usable sample is
        active: the text's fractions are taken of the unstretched source. (ProcessorState.cpp) */
    void applyPendingFreeSlices();
    /** [message] Hand-placed cuts set on the active sample (count limited to 0..64): they become
        freeSlices, go to the audio thread, and are kept as the user's cuts on the source
        (placedFreeSlices), where bounds that did not move keep their exact source frames. The
        only writer of the mailbox besides clearFreeSlices and the deliveries. (ProcessorCuts.cpp) */
    void publishFreeSlices (const chop::SliceSet& slices);
    /** [message] Removes all hand-placed cuts: both sets empty, an empty set in the mailbox.
        (ProcessorCuts.cpp) */
    void clearFreeSlices();
    /** [message] Brings the copy of the sample path and cut text that getStateInformation saves
        up to date; call after changing activeSample, missingSamplePath, the cuts or a restore's
        load (the state may be saved on any thread, where those members cannot be read).
        (ProcessorState.cpp) */
    void refreshStateMirror();
    /** [message] Tells the host that its project changed beside the parameters: the user put a
        sample or cuts into what the state saves. A host that is not told closes the project
        without asking to save it. (ProcessorState.cpp) */
    void markProjectChanged();
    /** [audio] The take's share of a finished output block: when recording and the take-writer
        lock is free at once, hands the block to the active writer (which drops it when its FIFO
        is full) and adds its length to takeSeconds; a dropped block is counted in
        takeDroppedBlocks. An empty block or a buffer with fewer channels than the take records
        nothing. A block rendered at another host rate than the take's (the host changed its rate
        under a running take) ends the take there: it and every later block stay out of it, even
        at the take's rate again, and the timer stops the take. In real time it never waits or
        allocates; rendering offline (isNonRealtime) it takes the lock and waits for room in the
        FIFO, so the take loses nothing. (ProcessorTakes.cpp) */
    void feedTake (const juce::AudioBuffer<float>& buffer) noexcept;
    /** [audio] feedTake's write under the take-writer lock: the block into the active writer,
        counted in takeSeconds when it went in, in takeDroppedBlocks when it did not. With
        'waitForRoom' (offline rendering) a full FIFO is waited for. (ProcessorTakes.cpp) */
    void writeTakeBlock (const juce::AudioBuffer<float>& buffer, bool waitForRoom) noexcept;

    /** [message] The PLAY button: asks a host that accepts transport control to start or stop,
        and starts, stops, pauses or resumes the SCRATCH voice, decided on the play gate and host
        flag the last audio block published. (ProcessorTransport.cpp) */
    void pressPlay();

    //==============================================================================================
    // Feel settings and calibration diagnostics

    /** Master copy of the feel; message writes (setFeel, calibration rows), audio and editor read. */
    AtomicFeel feel{};
    /** Change counter of feel; message adds 1 after each change, audio reads. */
    std::atomic<int> feelVersion{1};
    /** [audio] Last feelVersion copied into the voices. */
    int appliedFeelVersion = 0;
    /** Diagnostics the audio thread publishes each block for the calibration panel. */
    std::atomic<float> diagEffectiveCrossfadeMs{0.0f};
    std::atomic<float> diagHoldMix{0.0f};
    std::atomic<int> diagBlockSize{0};
    std::atomic<float> diagSampleRate{0.0f};
    std::atomic<int> diagRetrigCount{0};

    //==============================================================================================
    // Parameters

    /** The sixteen parameters and the saved state tree (tree type "ZORAL", no undo manager). */
    juce::AudioProcessorValueTreeState apvts;
    /** Raw (denormalised) parameter values, fetched once at construction; read on every thread. */
    std::atomic<float>* speedParam = nullptr;
    std::atomic<float>* retrigParam = nullptr;
    std::atomic<float>* retrigPointParam = nullptr;
    std::atomic<float>* retrigModeParam = nullptr;
    std::atomic<float>* bpmParam = nullptr;
    std::atomic<float>* speedModeParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;
    std::atomic<float>* playModeParam = nullptr;
    std::atomic<float>* chopVoicesParam = nullptr;
    std::atomic<float>* chopSlicesParam = nullptr;
    std::atomic<float>* chopSensParam = nullptr;
    std::atomic<float>* chopSliceModeParam = nullptr;
    std::atomic<float>* bpmSyncParam = nullptr;
    std::atomic<float>* sampleBpmParam = nullptr;
    std::atomic<float>* selStartParam = nullptr;
    std::atomic<float>* selEndParam = nullptr;

    //==============================================================================================
    // Engine

    /** [audio, prepareToPlay] Output gain reached at the end of the previous block. */
    float lastGain = 1.0f;
    /** [audio, prepareToPlay] Gain the output ramps towards: the volume (0 while bypassed) last read. */
    float gainTarget = 1.0f;
    /** [audio, prepareToPlay] Frames of the ramp towards gainTarget still to come; 0 once reached. */
    int gainRampLeft = 0;
    /** [audio, prepareToPlay] Fewest frames a gain change is ramped over (config::minGainRampMs). */
    int minGainRampFrames = 1;
    /** [audio, prepareToPlay] The SCRATCH voice; prepared for 48000 Hz by the constructor. */
    ZoralVoice mainVoice;
    /** [audio, prepareToPlay] The sixteen CHOP voices; prepared by prepareToPlay only. */
    ChopEngine chopEngine;

    //==============================================================================================
    // Hand-placed slices: a sequence-counter mailbox from the message thread to the audio thread

    /** The mailbox (freeSliceBounds, freeSliceCount, freeSliceSeq, appliedFreeSliceSeq): message
        publishes and clears through publishFreeSlices and clearFreeSlices, audio takes over once
        per block in FREE (see FreeSliceMailbox for each member's writer and reader). */
    FreeSliceMailbox freeSliceMailbox;
    /** [message] The hand-placed slices on the active sample, as last published: what the
        waveform strip shows and the audio thread plays. */
    chop::SliceSet freeSlices;
    /** [message] The hand-placed slices as the user placed them, in frames of the unstretched
        source: what the state saves. freeSlices holds them scaled to a BPM SYNC copy; a new
        file keeps those that lie inside it. */
    chop::SliceSet placedFreeSlices;
    /** [message] A restored chopFreeSlices text waiting for a sample. */
    juce::String pendingFreeSlicesText;

    //==============================================================================================
    // Take recording

    /** Writes take audio to disk; started by the first startTake. */
    juce::TimeSliceThread takeWriterThread{"TAVO take writer"};
    /** [message] Owner of the current take's writer. */
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> takeWriter;
    /** Guards activeWriter: the message thread locks it, the audio thread only try-locks it. */
    juce::CriticalSection writerLock;
    /** The writer the audio thread feeds; null when not recording. */
    juce::AudioFormatWriter::ThreadedWriter* activeWriter = nullptr;
    /** A take is being recorded; message writes, audio and message read. */
    std::atomic<bool> recording{false};
    /** Length of the current take in seconds, exactly what reached its writer; audio adds,
        message resets and reads. */
    std::atomic<double> takeSeconds{0.0};
    /** Blocks of the current take lost in real time (the writer's FIFO full, or the lock busy
        while the writer was being swapped); audio adds, message resets and reads. Rendering
        offline loses none: it waits for the writer. */
    std::atomic<int> takeDroppedBlocks{0};
    /** Turns true on the take writer thread when the current take's file refuses audio; message
        makes a new one for each take and reads it. */
    std::shared_ptr<std::atomic<bool>> takeWriteFailed;
    /** [message] File of the current or last take. */
    juce::File takeFile;
    /** [message] takeFile before the current take started: the last take again if this one ends
        without audio and is discarded. */
    juce::File takeFileBefore;
    /** [message] A finished take is being loaded (the REC button shows "..."). */
    bool takeLoadPending = false;
    /** [message] Number of the latest take's load: takeLoadPending ends with that load, not with
        a file or an earlier take that arrives before it. */
    std::uint64_t takeLoad = 0;
    /** Channels of the active take; message writes under writerLock, audio reads under it. */
    int takeChannels = 0;
    /** Sample rate of the active take's file; message writes under writerLock, audio reads under
        it. */
    double takeRate = 0.0;
    /** The host rendered a block at another rate than the running take's: the take ends there.
        Audio sets it under writerLock, message clears it there for each take and reads it. */
    std::atomic<bool> takeRateLeft{false};

    //==============================================================================================
    // Audio-thread engine state

    /** [audio, prepareToPlay] Note-ons counted per key (any channel) that hold the SCRATCH
        voice, beside the play gate. A key the voice has forgotten (a new sample, CHOP entered,
        all notes off) counts 0 again, so its release cannot take the play gate's note. */
    juce::uint8 heldKeys[128] = {};
    /** [audio, prepareToPlay] Takes the step out where a new sample replaces a sounding one. */
    SpliceSmoother sampleSwapSmoother;
    /** [audio, prepareToPlay] playMode of the previous block was CHOP. */
    bool lastPlayModeChop = false;
    /** Slice to audition in CHOP mode, -1 for none; message writes, audio reads. */
    std::atomic<int> previewSlice{-1};
    /** [audio, prepareToPlay] Slice being auditioned, -1 for none. */
    int lastPreviewSlice = -1;
    /** Host sample rate; prepareToPlay writes, audio and message (startTake) read. Atomic because
        a host may call prepareToPlay on its audio thread while REC is pressed. */
    std::atomic<double> currentSampleRate{48000.0};

    //==============================================================================================
    // Samples

    /** The pending-sample exchange, the retire ring and the keep-alive list (pendingSample,
        audioSample, retiredSamples, retiredWrite, retiredRead, keepAlive): message delivers and
        services, audio takes over (see SampleHandOff for each member's writer and reader). */
    SampleHandOff sampleHandOff;
    /** [message] The loaded (possibly stretched) sample. */
    std::shared_ptr<SampleData> activeSample;
    /** [message] The unstretched sample that BPM SYNC stretches from. */
    std::shared_ptr<SampleData> sourceSample;
    /** [message] Ratio of the last stretch request. */
    double lastStretchRatio = 1.0;
    /** [message] A stretch job is queued or running. */
    std::atomic<bool> stretchJobRunning{false};
    /** [message] Generation counter of stretch requests. */
    int stretchGeneration = 0;
    /** [message] What the job in flight stretches (meaningful while stretchJobRunning): its copy
        is delivered only while its generation is stretchGeneration. */
    struct StretchRequest
    {
        const SampleData* source = nullptr;
        double ratio = 1.0;
        int generation = 0;
    };
    StretchRequest runningStretch;
    /** [message] Loads are numbered in the order they are asked for (a delivery made without a
        load takes the next number too). */
    std::uint64_t loadCount = 0;
    /** [message] Number of the load the latest restore asked for (0 before any). A file that
        arrives from it, or from an earlier load, keeps the restored selection; only a later
        load (a drop or a take) selects the whole sample. */
    std::uint64_t restoreLoad = 0;
    /** [message] The sample a restore is loading, until it arrives or fails: what a state saved
        meanwhile names. */
    juce::String restoringPath;
    /** [message] The last selection file written, and the audio and frames it holds: exported
        again unchanged, it is handed out again instead of being written anew. */
    struct ExportedSelection
    {
        std::weak_ptr<const SampleData> sample;
        chop::FrameRange range;
        juce::File file;
    };
    ExportedSelection lastExport;
    /** [message] The tempo a finished take was played at, exactly: the sampleBpm parameter it
        sets holds it only to its 0.1 BPM step, which BPM SYNC would take for a tempo change and
        stretch the take for. Used while 'source' is the source and the parameter still holds
        'parameter'. */
    struct TakeTempo
    {
        const SampleData* source = nullptr;
        float parameter = 0.0f;
        double bpm = 0.0;
    };
    TakeTempo takeTempo;
    /** [message] Path of a sample whose load failed. */
    juce::String missingSamplePath;
    /** [message] Last load error text. */
    juce::String statusMessage;
    /** Decode-and-analyse and stretch jobs, one at a time on one thread named "Pool". */
    juce::ThreadPool pool{1, 0, juce::Thread::Priority::normal};

    //==============================================================================================
    // Offline renders: a bounce started while the sample is on its way waits for it
    // (ProcessorOffline.cpp)

    /** sampleReadiness while a load or a stretch is under way. */
    static constexpr float sampleWorkRunning = -1.0f;
    /** sampleReadiness when nothing runs but BPM SYNC wants a stretch that was not asked for yet. */
    static constexpr float sampleNeedsTempoCheck = 0.0f;
    /** sampleReadiness when the sample in place is what any tempo plays. */
    static constexpr float sampleReadyAtAnyTempo = std::numeric_limits<float>::infinity();
    /** Whether the sample asked for is in place: one of the three values above, or the tempo its
        BPM SYNC copy was made for. Message writes (publishSampleReadiness, release), audio reads
        offline (acquire). */
    std::atomic<float> sampleReadiness{sampleReadyAtAnyTempo};
    /** Restores and reloads posted to the message thread that have not asked for their load yet;
        any thread adds before posting, message subtracts once the load is asked for. */
    std::atomic<int> sampleWorkPosted{0};
    /** Counts every load, posted restore and stretch asked for: an offline render waits at most
        offlineSampleWaitLimitMs for each. Any thread adds, audio reads. */
    std::atomic<std::uint32_t> sampleRequests{0};
    /** Signalled whenever sampleReadiness or sampleWorkPosted changed, and when the host changes
        between real time and offline: wakes an offline render that waits for its sample. */
    juce::WaitableEvent sampleWorkChanged;
    /** [message] Loads queued whose completion has not run yet. */
    int loadsInFlight = 0;
    /** [message, before rendering] How long an offline render waits for one sample it asked for, ms. */
    int offlineSampleWaitLimitMs = config::offlineSampleWaitMs;
    /** [message] Publishes sampleReadiness from the loads, the stretch and the tempo last rendered,
        and wakes a render waiting for it. */
    void publishSampleReadiness();
    /** [any] Posts a restore or a reload, 'work', to the message thread, where it runs if the
        processor still exists; an offline render waits for the load it asks for until it has run. */
    void postSampleWork (std::function<void (ZoralAudioProcessor&)> work);
    /** [message] The posted restore or reload has asked for its load (or found nothing to load). */
    void finishPostedSampleWork() noexcept;

    //==============================================================================================
    // Transport

    /** PLAY requests (internalPlayRequested, userPausedHost): message (PLAY) and audio write,
        audio reads; the editor's status line reads userPausedHost. */
    TransportRequests transportRequests;
    /** [audio, prepareToPlay] Play gate of the previous block. */
    bool lastPlayGate = false;
    /** [audio, prepareToPlay] Beat position of the internal clock. */
    double internalBeat = 0.0;

    //==============================================================================================
    // UI snapshot: stored by the audio thread once per block unless noted, read by the editor

    std::atomic<float> playheadPosition{0.0f};
    std::atomic<float> engineRate{0.0f};
    std::atomic<float> retrigHz{0.0f};
    std::atomic<float> retrigPeriodSeconds{0.0f};
    std::atomic<float> tempoInUse{120.0f};
    std::atomic<bool> hostTempoValid{false};
    std::atomic<bool> hostPlaying{false};
    std::atomic<bool> transportPlaying{false};
    std::atomic<bool> retrigOnGrid{false};
    std::atomic<bool> mainVoiceAudible{false};
    std::atomic<float> outputPeakLeft{0.0f};
    std::atomic<float> outputPeakRight{0.0f};
    std::atomic<bool> chopModeActive{false};
    std::atomic<int> chopSliceCount{0};
    std::atomic<uint64_t> soundingSliceMask{0};
    std::atomic<float> chopPlayheadPosition{-1.0f};
    std::atomic<int> chopVoicesSounding{0};
    /** Written on the message thread by updateTempoSync: the sample tempo BPM SYNC works from. */
    std::atomic<float> effectiveSampleBpm{0.0f};
    /** Written on the message thread by updateTempoSync: the stretch ratio requested. */
    std::atomic<float> syncRatio{1.0f};
    /** Written on the message thread by updateTempoSync and the stretch completion. */
    std::atomic<bool> stretchBusy{false};

private:
    /** [message] Every 500 ms: serviceRetired, updateTempoSync, then stopTakeCutShort. */
    void timerCallback() override;

    //==============================================================================================
    // The steps of processBlock, in call order; all [audio] (ProcessorAudio.cpp)

    /** What one block decided at its start; not kept beyond the block. */
    struct AudioBlock
    {
        int channels = 0;   ///< buffer channels the engine writes: at most 2
        int numSamples = 0; ///< frames in the block
        bool isChop = false;
        bool bypassed = false; ///< the host's bypass switch is on: the output ramps to silence
        TransportBlock transport;
        /** The grid division the main voice's retrigger follows in beats, 0 when it is not on
            the host's or the internal clock's grid. */
        double gridDivision = 0.0;
        /** Where a looping host jumps back inside the block while the retrigger is on its grid. */
        LoopWrap loopWrap;
    };

    /** [audio] Rendering offline on a thread other than the message thread: waits until the
        sample asked for (and with BPM SYNC its copy for this block's tempo) is delivered, the
        work fails, the host goes back to real time, or offlineSampleWaitLimitMs has passed for the
        latest request. In real time it returns at once. (ProcessorOffline.cpp) */
    void waitForSampleOffline() noexcept;
    /** [audio] First step of every block: takes over a newly delivered sample, retires the one
        played so far and hands the new one to the voices. (ProcessorSamples.cpp) */
    void takeOverDeliveredSample() noexcept;
    void applyFeel() noexcept;
    /** [audio] processBlock and processBlockBypassed. */
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;
    AudioBlock beginBlock (const juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void applySelection() noexcept;
    /** [audio] Returns the grid division the retrigger locked to (AudioBlock::gridDivision). */
    double applyMainVoiceParameters (const AudioBlock& block) noexcept;
    void applyChopParameters() noexcept;
    void takeOverFreeSlices() noexcept;
    void applyAudition (bool isChop) noexcept;
    void applyGateEdge (bool gate) noexcept;
    void renderWithMidi (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                         const AudioBlock& block) noexcept;
    void renderFrames (float* const* out, int channels, int from, int to) noexcept;
    /** [audio] Renders from 'position' up to 'to', re-locking the retrigger to the loop's start
        on the way when a looping host jumps back there; 'position' moves to 'to'. */
    void renderUpTo (float* const* out, const AudioBlock& block, int& position, int to) noexcept;
    void applyMidiEvent (const juce::uint8* data, int numBytes, bool isChop) noexcept;
    /** [audio] The SCRATCH voice forgot its notes: no key holds it any more. */
    void forgetHeldKeys() noexcept;
    void clearExtraChannels (juce::AudioBuffer<float>& buffer) noexcept;
    void applyGain (juce::AudioBuffer<float>& buffer, const AudioBlock& block) noexcept;
    /** Frames of the shortest output gain ramp at 'sampleRate'. */
    static int gainRampFramesAt (double sampleRate) noexcept;
    void publishSnapshot (const juce::AudioBuffer<float>& buffer, const AudioBlock& block) noexcept;

    /** [message] What a restore does besides the parameters: keep the cuts text pending for the
        sample it reloads (or apply it at once to the sample there, when it names none) and
        reload the saved sample. 'posted' is the number of a restore that came off the message
        thread, 0 for one made here. (ProcessorState.cpp) */
    void restoreCutsAndSample (const juce::String& cutsText, const juce::String& samplePath, std::uint64_t posted);
    /** [message] The load step of requestLoadFromPath, for load number 'load'. (ProcessorState.cpp) */
    void loadFromPath (const juce::String& path, std::uint64_t load);
    /** [message] Decodes 'file' on the pool as load number 'load', of a take when 'take'.
        (ProcessorSamples.cpp) */
    void queueLoad (const juce::File& file, std::uint64_t load, bool take);
    /** [message] The message end of load number 'load': delivers its sample or reports its error.
        (ProcessorSamples.cpp) */
    void completeLoad (std::shared_ptr<SampleData> sample, const juce::String& error, const juce::String& path,
                       std::uint64_t load, bool take);
    /** [message] deliverSample for a sample from load number 'load', a finished take when 'take'.
        (ProcessorSamples.cpp) */
    void deliverLoadedSample (std::shared_ptr<SampleData> sample, std::uint64_t load, bool take);
    /** [message] The placed cuts on the active sample: freeSlices, published for that sample.
        (ProcessorCuts.cpp) */
    void showPlacedFreeSlices();
    /** [message] The message end of a stretch job: delivers the copy if it is still wanted.
        (ProcessorStretch.cpp) */
    void completeStretch (std::shared_ptr<SampleData> copy, int generation);
    /** [message] updateTempoSync without publishing the readiness. (ProcessorStretch.cpp) */
    void checkTempoSync();
    /** [message] The ratio BPM SYNC wants at 'tempoBpm', and the sample tempo it works from (0
        when none is known). (ProcessorStretch.cpp) */
    struct WantedStretch
    {
        double sampleTempo = 0.0;
        double ratio = 1.0;
        bool followsTempo = false; ///< the ratio depends on the tempo (BPM SYNC on, a sample tempo known)
    };
    WantedStretch wantedStretch (double tempoBpm) const;

    /** [message] updateTempoSync asked for by an offline render whose block plays at another
        tempo than the stretch in place was made for. */
    class TempoCheck : public juce::AsyncUpdater
    {
    public:
        explicit TempoCheck (ZoralAudioProcessor& p)
            : processor (p)
        {
        }
        ~TempoCheck() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.updateTempoSync(); }

    private:
        ZoralAudioProcessor& processor;
    };
    TempoCheck tempoCheck{*this};
    /** [audio] The request the offline wait budget belongs to, and what is left of it, ms. */
    std::uint32_t offlineWaitRequest = ~std::uint32_t{0};
    double offlineWaitLeftMs = 0.0;

    /** The texts getStateInformation writes besides the parameters, kept by the message thread
        (refreshStateMirror) so that a host may save from any thread. */
    struct StateMirror
    {
        juce::String samplePath;
        juce::String freeSlicesText; ///< empty when no cuts are to be saved
    };
    /** A restore made off the message thread whose sample and cuts the message thread has not
        taken over yet: saves name them meanwhile. */
    struct PostedRestore
    {
        std::uint64_t number = 0; ///< counts the restores posted; the latest is the one shown
        bool waiting = false;
        juce::String samplePath;
        juce::String freeSlicesText;
    };
    /** Taken by the message thread (refreshStateMirror) and by whatever thread saves or restores
        the state; never by the audio thread. Guards stateMirror and postedRestore. */
    juce::CriticalSection stateMirrorLock;
    StateMirror stateMirror;
    PostedRestore postedRestore;
    /** Puts a posted restore's sample and cuts over stateMirror while it waits. Called with
        stateMirrorLock held. (ProcessorState.cpp) */
    void overlayPostedRestore();

    JUCE_DECLARE_NON_COPYABLE (ZoralAudioProcessor)

    // Last member, so it is cleared first: weak references held by pool jobs and posted callbacks
    // yield null from the start of destruction on.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ZoralAudioProcessor)
};

static_assert (std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
               "the audio thread reads these atomics and must never fall back to a lock");

} // namespace zoral
