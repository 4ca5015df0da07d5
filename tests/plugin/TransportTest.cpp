// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/Transport.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using zoral::HostPosition;
using zoral::TransportBlock;
using zoral::TransportRequests;
using zoral::test::TestPlayHead;

// At this rate and 120 BPM one beat lasts 60 / 120 × 48000 = 24000 frames, so a 512-frame block
// covers 512 / 24000 ≈ 0.0213 beats.
constexpr double kRate = 48000.0;
// Used as a host tempo that must be read as no tempo at all.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Used both as a tempo and as a ppq, to show that each is dropped on its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

//==================================================================================================
// The host's position

struct PositionCase
{
    const char* name;
    // False makes the test play head report no position at all, whatever the other fields hold.
    bool hasPosition;
    std::optional<double> bpm;
    bool playing;
    std::optional<double> ppq;
    // The reading this row must give; a default HostPosition means nothing valid and not playing.
    HostPosition expected;
};

// An invalid tempo (zero, negative, infinite or NaN) gives the default result here only because
// those rows also report stopped with no ppq. A missing tempo keeps playing and ppq, a NaN ppq
// reads as invalid with ppq 0, and a negative ppq stays a valid position.
const PositionCase kPositionCases[] = {
    {"nothing reported", false, 128.0, true, 4.0, {}},
    {"tempo, playing, ppq", true, 128.0, true, 4.5, {true, 128.0, true, true, 4.5}},
    {"stopped without ppq", true, 90.0, false, std::nullopt, {true, 90.0, false, false, 0.0}},
    {"no tempo", true, std::nullopt, true, 0.0, {false, 0.0, true, true, 0.0}},
    {"tempo 0 is not a tempo", true, 0.0, false, std::nullopt, {}},
    {"negative tempo", true, -120.0, false, std::nullopt, {}},
    {"infinite tempo", true, kInf, false, std::nullopt, {}},
    {"NaN tempo", true, kNaN, false, std::nullopt, {}},
    {"NaN ppq", true, 120.0, true, kNaN, {true, 120.0, true, false, 0.0}},
    {"negative ppq (pre-roll) is a position", true, 120.0, true, -2.0, {true, 120.0, true, true, -2.0}},
};

TEST (TransportTest, ReadsOnlyWhatTheHostReportsValidly)
{
    for (const auto& c : kPositionCases)
    {
        SCOPED_TRACE (c.name);
        TestPlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        head.playing = c.playing;
        head.ppq = c.ppq;
        // Reads the position straight from the test play head through its pointer.
        const auto h = zoral::readHostPosition (&head);
        EXPECT_EQ (h.tempoValid, c.expected.tempoValid);
        EXPECT_EQ (h.playing, c.expected.playing);
        EXPECT_EQ (h.ppqValid, c.expected.ppqValid);
        // The bpm is compared only when the tempo is valid, because these rows expect nothing of
        // it otherwise. The ppq is compared in every row, so an invalid ppq must read as exactly
        // 0.0.
        if (c.expected.tempoValid)
        {
            EXPECT_EQ (h.bpm, c.expected.bpm);
        }
        EXPECT_EQ (h.ppq, c.expected.ppq);
    }
}

TEST (TransportTest, NoPlayHeadReportsNothing)
{
    // A null play head must read like a host that reports nothing.
    const auto h = zoral::readHostPosition (nullptr);
    EXPECT_FALSE (h.tempoValid);
    EXPECT_FALSE (h.playing);
    EXPECT_FALSE (h.ppqValid);
    EXPECT_EQ (h.ppq, 0.0);
}

//==================================================================================================
// A looping host's jump back inside a block

struct LoopWrapCase
{
    const char* name;
    bool looping;
    double loopStart, loopEnd, beat;
    bool following;
    // The first frame of the block that plays at or past the loop's end.
    int expectedFrame; // -1: no jump inside the 512 frames
    // The beat that frame plays after the jump back.
    double expectedBeat;
};

// At 120 BPM and 48 kHz, 24000 frames a beat: 512 frames are 0.0213 beats.
const LoopWrapCase kLoopWrapCases[] = {
    {"the end 100 frames in", true, 0.0, 4.0, 4.0 - 100.0 / 24000.0, true, 100, 0.0},
    {"the end between frames: the next frame plays past the start", true, 1.0, 3.0, 3.0 - 99.5 / 24000.0, true, 100,
     1.0 + 0.5 / 24000.0},
    {"a block that ends at the end (a host that cuts it)", true, 0.0, 4.0, 4.0 - 512.0 / 24000.0, true, -1, 0.0},
    {"a block that starts at the end (just cut there)", true, 0.0, 4.0, 4.0, true, -1, 0.0},
    {"playing on past the loop", true, 0.0, 4.0, 6.0, true, -1, 0.0},
    {"in pre-roll before the loop", true, 0.0, 4.0, -1.0, true, -1, 0.0},
    {"not looping", false, 0.0, 4.0, 4.0 - 100.0 / 24000.0, true, -1, 0.0},
    {"a loop that ends where it starts", true, 4.0, 4.0, 4.0 - 100.0 / 24000.0, true, -1, 0.0},
    {"a loop that ends before it starts", true, 8.0, 4.0, 4.0 - 100.0 / 24000.0, true, -1, 0.0},
    {"paused while the host loops", true, 0.0, 4.0, 4.0 - 100.0 / 24000.0, false, -1, 0.0},
    {"a loop starting beyond the grid's reach", true, -1e300, 4.0, 4.0 - 100.0 / 24000.0, true, -1, 0.0},
};

// Row one: the block starts 100 frames before the end at 4, so frame 100 reaches the end and plays
// beat 0. Row two: the end lies 99.5 frames in, so frame 99 is still half a frame short, and frame
// 100 is half a frame past the end and plays 1 + 0.5 / 24000.
TEST (TransportTest, ALoopingHostJumpsBackOnTheFrameThatReachesTheLoopsEnd)
{
    for (const auto& c : kLoopWrapCases)
    {
        SCOPED_TRACE (c.name);
        TestPlayHead head;
        head.playing = true;
        head.ppq = c.beat;
        if (c.looping)
            head.loop = std::make_pair (c.loopStart, c.loopEnd);
        TransportRequests requests;
        // With the gate open and the host running, this press sets the pause, so the block no
        // longer follows the host and no jump is reported.
        if (!c.following)
            requests.pressPlay (true, true); // PAUSED while the host runs
        double internalBeat = 0.0;
        // The tempo parameter is 120, the mode is not chop, and the last gate is passed as open;
        // internalBeat is taken by reference.
        const auto block = zoral::beginTransportBlock (zoral::readHostPosition (&head), 120.0, kRate, false, requests,
                                                       true, internalBeat);
        // Searches the next 512 frames; -1 means the loop's end is not crossed inside them.
        const auto wrap = zoral::findLoopWrap (block, 512);
        EXPECT_EQ (wrap.frame, c.expectedFrame);
        if (c.expectedFrame >= 0)
        {
            EXPECT_NEAR (wrap.beat, c.expectedBeat, 1e-9);
        }
    }
}

//==================================================================================================
// Tempo in use

struct TempoCase
{
    const char* name;
    bool hostValid;
    double hostBpm;
    double parameter;
    double expected;
};

// The limits are 40 and 300 BPM, inclusive, and they apply whether the tempo comes from the host
// or from the parameter.
const TempoCase kTempoCases[] = {
    {"host tempo wins over the parameter", true, 128.0, 90.0, 128.0},
    {"host 20 is clamped to 40", true, 20.0, 120.0, 40.0},
    {"host 400 is clamped to 300", true, 400.0, 120.0, 300.0},
    {"host exactly at the limits", true, 40.0, 120.0, 40.0},
    {"no host tempo: the parameter", false, 0.0, 97.5, 97.5},
    {"parameter above the range", false, 0.0, 999.0, 300.0},
    {"parameter below the range", false, 0.0, 1.0, 40.0},
};

TEST (TransportTest, TempoIsTheHostsWhenValidElseTheParameterClampedTo40To300)
{
    for (const auto& c : kTempoCases)
    {
        SCOPED_TRACE (c.name);
        HostPosition host;
        host.tempoValid = c.hostValid;
        host.bpm = c.hostBpm;
        // chooseTempo is checked alone first, then the same tempo must come out of a full block.
        EXPECT_EQ (zoral::chooseTempo (host, c.parameter), c.expected);

        TransportRequests requests;
        double internalBeat = 0.0;
        const auto block = zoral::beginTransportBlock (host, c.parameter, kRate, false, requests, false, internalBeat);
        EXPECT_EQ (block.tempo, c.expected);
        // At 120 BPM: 120 / 60 = 2 beats a second, divided by 48000 gives 1/24000 beats per
        // sample.
        EXPECT_DOUBLE_EQ (block.beatsPerSample, c.expected / 60.0 / kRate);
    }
}

//==================================================================================================
// The four SCRATCH play states, block by block

/** Drives the transport as processBlock does: one settle per block, gate remembered for the next,
    PLAY decided on what the last block published. */
class TransportSim
{
public:
    // What the host reports for the next block; the tests change it between blocks.
    bool hostPlaying = false;
    // No value makes the block's host ppq invalid and 0.0.
    std::optional<double> hostPpq;
    bool isChop = false;
    // May stay null; pressPlay is then given no play head to ask.
    TestPlayHead* playHead = nullptr;

    // Only playing and ppq are set on the host position, and the tempo parameter is fixed at 120.
    // The gate from this block is kept as the next block's last gate. The clock advances only
    // after the block is begun, so the block's beat is the clock's value at its start.
    TransportBlock block (int numSamples = 512)
    {
        HostPosition host;
        host.playing = hostPlaying;
        host.ppqValid = hostPpq.has_value();
        host.ppq = hostPpq.value_or (0.0);
        last = zoral::beginTransportBlock (host, 120.0, kRate, isChop, requests, lastPlayGate, internalBeat);
        lastPlayGate = last.gate;
        zoral::advanceInternalClock (last, numSamples, internalBeat);
        return last;
    }

    // PLAY is decided on the gate and host state of the last block, as the editor sees them, not
    // on the host fields already changed for the next block.
    void play() { zoral::pressPlay (playHead, last.gate, last.host.playing, requests); }

    enum class State
    {
        stopped,
        internalClock,
        followingDaw,
        pausedDawRunning,
        inconsistent
    };

    // Derives the state from the two request flags and whether the host runs. A pause while the
    // host is stopped, or an internal request while the host runs, is inconsistent.
    State state() const
    {
        const bool p = requests.userPausedHost.load();
        const bool r = requests.internalPlayRequested.load();
        if (!hostPlaying && !p)
            return r ? State::internalClock : State::stopped;
        if (hostPlaying && !r)
            return p ? State::pausedDawRunning : State::followingDaw;
        return State::inconsistent;
    }

    // Shared by play() and block(), which is how a press reaches the next block.
    TransportRequests requests;
    bool lastPlayGate = false;
    // Advanced by each block while the clock runs; the tests read it directly.
    double internalBeat = 0.0;
    TransportBlock last;
};

using State = TransportSim::State;

// The steps a transition case applies in order, each followed by one block.
enum class Step
{
    play,       // PLAY pressed, then one block
    hostStarts, // the host reports playing from this block on
    hostStops,  // the host reports stopped from this block on
    block       // one more block, nothing changed
};

struct TransitionCase
{
    const char* name;
    std::vector<Step> steps;
    State expected;
};

const TransitionCase kTransitions[] = {
    {"STOPPED, PLAY: INTERNAL CLOCK", {Step::play}, State::internalClock},
    {"STOPPED, host starts: FOLLOWING DAW", {Step::hostStarts}, State::followingDaw},
    {"INTERNAL CLOCK, PLAY: STOPPED", {Step::play, Step::play}, State::stopped},
    {"INTERNAL CLOCK, host starts: FOLLOWING DAW", {Step::play, Step::hostStarts}, State::followingDaw},
    {"FOLLOWING DAW, PLAY: PAUSED", {Step::hostStarts, Step::play}, State::pausedDawRunning},
    {"FOLLOWING DAW, host stops: STOPPED", {Step::hostStarts, Step::hostStops}, State::stopped},
    {"PAUSED, PLAY: FOLLOWING DAW", {Step::hostStarts, Step::play, Step::play}, State::followingDaw},
    {"PAUSED, host stops: STOPPED", {Step::hostStarts, Step::play, Step::hostStops}, State::stopped},
    {"PAUSED stays paused while the host runs",
     {Step::hostStarts, Step::play, Step::block, Step::block, Step::block},
     State::pausedDawRunning},
    {"after a pause the host stops; the next PLAY starts the internal clock",
     {Step::hostStarts, Step::play, Step::hostStops, Step::play},
     State::internalClock},
    {"INTERNAL CLOCK keeps running over many blocks", {Step::play, Step::block, Step::block}, State::internalClock},
    {"host starts and stops under the internal clock: STOPPED",
     {Step::play, Step::hostStarts, Step::hostStops},
     State::stopped},
};

// The gate is open only while the internal clock runs or the host is followed.
bool gateOf (State s)
{
    return s == State::internalClock || s == State::followingDaw;
}

// Each case first settles into STOPPED with one block; after every step a block runs, and no step
// may leave the requests inconsistent with the host. The final block's gate, follow and run flags
// must match the expected state.
TEST (TransportTest, PlayStatesFollowTheTransitionTable)
{
    for (const auto& c : kTransitions)
    {
        SCOPED_TRACE (c.name);
        TransportSim sim;
        sim.block();
        ASSERT_EQ (sim.state(), State::stopped);
        for (const auto step : c.steps)
        {
            if (step == Step::play)
                sim.play();
            else if (step == Step::hostStarts)
                sim.hostPlaying = true;
            else if (step == Step::hostStops)
                sim.hostPlaying = false;
            sim.block();
            ASSERT_NE (sim.state(), State::inconsistent);
        }
        EXPECT_EQ (sim.state(), c.expected);
        EXPECT_EQ (sim.last.gate, gateOf (c.expected));
        EXPECT_EQ (sim.last.follow, c.expected == State::followingDaw);
        EXPECT_EQ (sim.last.run, c.expected == State::internalClock);
    }
}

// In chop mode the requests still move through their states, but the gate never opens.
TEST (TransportTest, ChopKeepsTheGateClosedWhileTheRequestsMoveOn)
{
    TransportSim sim;
    sim.isChop = true;
    sim.block();
    // Gate closed and host stopped, so this press requests the internal clock.
    sim.requests.pressPlay (false, false);
    EXPECT_FALSE (sim.block().gate);
    EXPECT_TRUE (sim.last.run);
    EXPECT_EQ (sim.state(), State::internalClock);

    sim.hostPlaying = true;
    EXPECT_FALSE (sim.block().gate);
    EXPECT_TRUE (sim.last.follow);
    EXPECT_EQ (sim.state(), State::followingDaw);
}

//==================================================================================================
// PLAY and a host that accepts transport control

TEST (TransportTest, PlayAsksAControllableHostToStartOrStop)
{
    // A controllable head records each start (true) or stop (false) request it is sent.
    TestPlayHead head;
    head.controllable = true;
    TransportSim sim;
    sim.playHead = &head;
    sim.block();

    // STOPPED, PLAY: internal clock at once, and the host is asked to start.
    sim.play();
    sim.block();
    EXPECT_EQ (head.playRequests, std::vector<bool> ({true}));
    EXPECT_EQ (sim.state(), State::internalClock);

    // The host obeys: FOLLOWING DAW, the internal request cleared.
    sim.hostPlaying = true;
    sim.block();
    EXPECT_EQ (sim.state(), State::followingDaw);
    EXPECT_FALSE (sim.requests.internalPlayRequested.load());

    // PLAY while following: paused, and the host is asked to stop; once it stops: STOPPED.
    sim.play();
    sim.block();
    EXPECT_EQ (head.playRequests, std::vector<bool> ({true, false}));
    EXPECT_EQ (sim.state(), State::pausedDawRunning);
    sim.hostPlaying = false;
    sim.block();
    EXPECT_EQ (sim.state(), State::stopped);
}

// Without a play head, or with one that takes no control, PLAY still starts the internal clock but
// sends the host nothing.
TEST (TransportTest, PlayWithoutTransportControlOnlyChangesTheRequests)
{
    for (const bool havePlayHead : {false, true})
    {
        SCOPED_TRACE (havePlayHead ? "play head without control" : "no play head");
        TestPlayHead head;
        TransportSim sim;
        sim.playHead = havePlayHead ? &head : nullptr;
        sim.block();
        sim.play();
        sim.block();
        EXPECT_TRUE (head.playRequests.empty());
        EXPECT_EQ (sim.state(), State::internalClock);
    }
}

//==================================================================================================
// Beat source and the internal clock

TEST (TransportTest, InternalClockStartsAtBeatZeroAndAdvancesWhileTheGateStaysOpen)
{
    TransportSim sim;
    sim.block (512);
    EXPECT_FALSE (sim.last.beatValid);
    EXPECT_EQ (sim.internalBeat, 0.0);

    sim.play();
    // The block reports the beat at its start, 0; the 480 samples move the clock on to 0.02
    // afterwards.
    auto b = sim.block (480);
    EXPECT_TRUE (b.beatValid);
    EXPECT_EQ (b.beat, 0.0);
    // 120 BPM at 48 kHz: 480 samples are 1/100 s, 0.02 beats; a second is 2 beats.
    EXPECT_NEAR (sim.internalBeat, 0.02, 1e-12);

    // 48000 samples at 2 beats a second add 2 beats: 0.02 + 2 = 2.02.
    b = sim.block (48000);
    EXPECT_NEAR (b.beat, 0.02, 1e-12);
    EXPECT_NEAR (sim.internalBeat, 2.02, 1e-9);

    // Stop and start again: the clock counts from 0 again.
    sim.play();
    // The press came while the gate was open, so this block stops the clock, and it reads 0 again.
    b = sim.block (512);
    EXPECT_FALSE (b.beatValid);
    EXPECT_EQ (sim.internalBeat, 0.0);
    sim.play();
    b = sim.block (512);
    EXPECT_TRUE (b.beatValid);
    EXPECT_EQ (b.beat, 0.0);
}

TEST (TransportTest, FollowingUsesTheHostsPpqOrNoBeat)
{
    TransportSim sim;
    sim.hostPlaying = true;
    sim.hostPpq = 17.25;
    // While following, the host's ppq is the beat, and the internal clock stays at 0.
    auto b = sim.block();
    EXPECT_TRUE (b.gate);
    EXPECT_TRUE (b.beatValid);
    EXPECT_EQ (b.beat, 17.25);
    EXPECT_EQ (sim.internalBeat, 0.0);

    sim.hostPpq.reset();
    // A host with no ppq still keeps the gate open, but gives no beat.
    b = sim.block();
    EXPECT_TRUE (b.gate);
    EXPECT_FALSE (b.beatValid);
    EXPECT_EQ (b.beat, 0.0);

    // Paused: no beat even though the host reports one.
    sim.hostPpq = 20.0;
    sim.play();
    b = sim.block();
    EXPECT_FALSE (b.gate);
    EXPECT_FALSE (b.beatValid);
}

//==================================================================================================
// The requests across two threads

/** An editor thread presses PLAY each time the published gate shows its last press took effect,
    while an audio thread runs blocks; every press must toggle the gate within a few blocks. */
TEST (TransportTest, EveryPressTogglesTheGateAcrossThreads)
{
    for (const bool hostRuns : {false, true})
    {
        SCOPED_TRACE (hostRuns ? "host running: follow / pause" : "host stopped: internal clock / stop");
        TransportRequests requests;
        // Starts at the gate the audio thread publishes before any press, so the first press reads
        // a true state.
        std::atomic<bool> publishedGate{hostRuns};
        std::atomic<bool> stop{false};
        std::atomic<long> blocks{0};

        std::thread audio (
            [&]
            {
                HostPosition host;
                host.playing = hostRuns;
                // Begins closed, as TransportSim does, and is fed back each block.
                bool lastGate = false;
                double internalBeat = 0.0;
                while (!stop.load())
                {
                    // Runs blocks in a loop with no wait; the internal clock is not advanced,
                    // since only the gate is checked.
                    const auto b =
                        zoral::beginTransportBlock (host, 120.0, kRate, false, requests, lastGate, internalBeat);
                    lastGate = b.gate;
                    publishedGate.store (b.gate);
                    blocks.fetch_add (1);
                }
            });

        constexpr int kPresses = 2000;
        int toggles = 0;
        for (int i = 0; i < kPresses; ++i)
        {
            const bool before = publishedGate.load();
            // Pressed on the gate last seen and the host state, as the editor thread would press
            // it.
            requests.pressPlay (before, hostRuns);
            // Each press gets up to 5 seconds; one that never toggles the gate ends the loop, so
            // toggles falls short of kPresses.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (publishedGate.load() == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            if (publishedGate.load() != before)
                ++toggles;
            else
                break;
        }
        // The audio thread must be told to stop before it is joined, or the join would wait
        // forever.
        stop.store (true);
        audio.join();
        EXPECT_EQ (toggles, kPresses);
        EXPECT_GT (blocks.load(), 0);
    }
}

} // namespace
