// SPDX-License-Identifier: GPL-3.0-or-later
// The whole instrument with its window open, as in a long session in a host. The host's audio
// thread renders blocks of changing sizes with random MIDI, following a host tempo that changes.
// On the message thread the window runs its own 16 ms refresh (the loop is pumped between
// actions, so its timer, the processor's and every posted completion come in as they would), and
// a user works it through pointer events on the window's peer: drops files on the strip (good
// ones, truncated ones, a text file named .wav, a long one followed at once by another), clicks
// every button, turns the knobs, drags the selection, places, moves and removes cuts, records
// takes and drags them out, drags selections out, turns BPM SYNC on and off while the host
// changes tempo, opens and closes the calibration panel. The host restores and saves states, and
// every few seconds closes the window and opens a new one (now and then at a new sample rate).
//
// Throughout, every output sample must be a number no louder than +24 dBFS and no block may
// allocate (plain build). At the end the user's last actions decide the state: the processor must
// hold exactly the sample, selection, cuts and parameters they asked for, and save them so; with
// the window gone and everything drained, the memory must be back to what the processor and its
// samples account for. Under the sanitizers the same run finds races, leaks and bad accesses.
//
// TAVO_SOAK_SECONDS and TAVO_SOAK_SEED as for the processor soak (SoakSupport.h); a slow (sanitized)
// build goes on past that length until the user has taken 300 actions.

#include "editor/EditorFixtures.h"
#include "editor/ZoralEditor.h"
#include "engine/TakeFiles.h"
#include "soak/SoakSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zoral::test
{
namespace
{
using namespace soak;

/** Seconds between the host closing the window and opening a new one. */
constexpr double windowLifeSeconds = 3.0;
/** Actions the user takes at least, however slowly the window draws (under a sanitizer a frame
    takes a good part of a second): the soak goes on past its length for them, up to six times
    that length. */
constexpr int leastActions = 300;
constexpr double hostRates[] = {48000.0, 44100.0, 96000.0};

/** A host's play head that the message thread changes while the audio thread reads it: tempo,
    whether one is reported at all, and the transport, in atomics; the beat position moves on
    after each block while the transport plays. */
class SoakPlayHead : public juce::AudioPlayHead
{
public:
    std::atomic<double> bpm{120.0};
    std::atomic<bool> reportsTempo{true};
    std::atomic<bool> playing{false};

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (reportsTempo.load())
        {
            info.setBpm (bpm.load());
            info.setPpqPosition (ppq.load());
        }
        info.setIsPlaying (playing.load());
        return info;
    }

    /** [audio] After a block of 'frames' at 'rate'. */
    void advance (int frames, double rate)
    {
        if (playing.load())
            ppq.store (ppq.load() + frames * bpm.load() / (60.0 * rate));
    }

private:
    std::atomic<double> ppq{0.0};
};

/** The plug-in's window as a host shows it: asked of the processor, put on the virtual display
    with its own refresh running, and deleted when the host closes it. Files the user drags out of
    it are counted instead of being handed to the system's drag-and-drop. */
class HostWindow
{
public:
    explicit HostWindow (ZoralAudioProcessor& p)
        : editor (dynamic_cast<ZoralEditor*> (p.createEditorIfNeeded()))
    {
        editor->waveform.dragOut = [this] (const juce::File& f, juce::Component&) { draggedOut (f); };
        editor->waveform.reveal = [] (const juce::File&, juce::Component&) {};
        editor->recButton.dragOut = [this] (const juce::File& f, juce::Component&) { draggedOut (f); };
        mouse = std::make_unique<WindowPointer> (*editor);
    }

    ~HostWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mouse.reset();
        editor.reset();
    }

    /** Where 'c' (any component in the window) has its centre, in window coordinates. */
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return editor->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    /** Window coordinates of a point in the strip. */
    juce::Point<float> inStrip (float x, float y) const
    {
        return editor->getLocalPoint (&editor->waveform, juce::Point<float> (x, y));
    }

    ZoralEditor& operator*() { return *editor; }
    ZoralEditor* operator->() { return editor.get(); }

    std::unique_ptr<ZoralEditor> editor;
    std::unique_ptr<WindowPointer> mouse;
    int filesDragged = 0;

private:
    void draggedOut (const juce::File& f)
    {
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
        ++filesDragged;
    }
};

/** Files for the drops: the processor soak's set, a long one (its decoding takes a while, so the
    next drop comes before it is done), a WAV cut off in the middle of its audio, and a text file
    named .wav. */
std::vector<juce::File> makeDropFiles (const juce::File& folder, juce::File& longFile)
{
    auto files = makeSoakFiles (folder);

    const auto loop = drumLoop (110.0, 64.0, 44100.0); // 35 s
    longFile = folder.getChildFile ("long.wav");
    juce::WavAudioFormat wav;
    writeAudioFile (longFile, wav, {loop, loop}, 44100.0, 16);
    files.push_back (longFile);

    juce::MemoryBlock whole;
    files[0].loadFileAsData (whole);
    files.push_back (folder.getChildFile ("cut-off.wav"));
    files.back().replaceWithData (whole.getData(), whole.getSize() / 3);

    files.push_back (folder.getChildFile ("notes.wav"));
    files.back().replaceWithText ("These are not samples.\nJust words in a file named like one.\n");
    return files;
}

/** The user and the host on the message thread. */
class WindowUser
{
public:
    WindowUser (ZoralAudioProcessor& p, SoakPlayHead& head, unsigned seed, std::vector<juce::File> dropFiles,
                juce::File longDrop)
        : processor (p)
        , playHead (head)
        , random (seed)
        , files (std::move (dropFiles))
        , longFile (std::move (longDrop))
    {
    }

    /** One random action, then the loop runs for a few milliseconds. */
    void act (HostWindow& w)
    {
        switch (random() % 16)
        {
        case 0:
            drop (w);
            break;
        case 1:
            clickAButton (w);
            break;
        case 2:
            turnAKnob (w);
            break;
        case 3:
            turnARotary (w);
            break;
        case 4:
        case 5:
            workTheStrip (w);
            break;
        case 6:
            record (w);
            break;
        case 7:
            dragOut (w);
            break;
        case 8:
            bpmSyncAtAnotherTempo (w);
            break;
        case 9:
            restoreState();
            break;
        case 10:
            saveState();
            break;
        case 11:
            rightClickRec (w);
            break;
        case 12:
            pickChopVoices (w);
            break;
        case 13:
            hostTransport();
            break;
        default:
            hover (w);
            break;
        }
        pumpMessages (static_cast<int> (2 + random() % 12));
        if (++actions % 64 == 0)
            removeOldFiles();
    }

    int actions = 0;
    int takes = 0;
    int drops = 0;
    int restores = 0;

private:
    float unit() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); }
    float between (float lo, float hi) { return lo + (hi - lo) * unit(); }

    void click (HostWindow& w, juce::Component& c)
    {
        const auto at = w.centreOf (c);
        w.mouse->click (at.x, at.y);
    }

    /** A file dragged over the strip and let go, as the system's drag-and-drop delivers it; now
        and then the long file first, with another one right behind it. */
    void drop (HostWindow& w)
    {
        // Loads queue on one worker thread; a user cannot drop files much faster than it decodes.
        if (processor.pool.getNumJobs() >= 3)
            return;
        auto& strip = w->waveform;
        const juce::StringArray dropped (files[random() % files.size()].getFullPathName());
        const int x = static_cast<int> (random() % static_cast<unsigned> (strip.getWidth()));
        if (random() % 4 == 0)
        {
            strip.fileDragEnter (juce::StringArray (longFile.getFullPathName()), x, 20);
            strip.filesDropped (juce::StringArray (longFile.getFullPathName()), x, 20);
            pumpMessages (static_cast<int> (random() % 30));
        }
        strip.fileDragEnter (dropped, x, 40);
        if (random() % 8 == 0)
        {
            strip.fileDragExit (dropped); // changed their mind
            return;
        }
        strip.filesDropped (dropped, x, 40);
        ++drops;
    }

    void clickAButton (HostWindow& w)
    {
        auto& e = *w;
        juce::Button* buttons[] = {&e.playButton,    &e.syncButton,    &e.hzButton,     &e.varispeedButton,
                                   &e.pitchLockButton, &e.transientButton, &e.evenButton, &e.bpmSyncButton,
                                   &e.chopButton};
        auto* button = buttons[random() % std::size (buttons)];
        if (!button->isShowing())
            return;
        click (w, *button);
        // CHOP in SCRATCH opens the voice menu: the user picks or goes elsewhere.
        if (juce::PopupMenu::dismissAllActiveMenus())
            ZoralEditor::chopMenuPicked (w.editor.get(), static_cast<int> (random() % 3));
    }

    /** A record knob dragged up or down a random way, a few steps, sometimes with shift. */
    void turnAKnob (HostWindow& w)
    {
        auto& e = *w;
        ZoralKnob* knobs[] = {&e.speedKnob, &e.retrigKnob, &e.chopKnob};
        auto* knob = knobs[random() % std::size (knobs)];
        if (!knob->isShowing())
            return;
        dragVertically (w, w.centreOf (*knob), between (-200.0f, 200.0f), random() % 5 == 0);
    }

    void turnARotary (HostWindow& w)
    {
        auto& e = *w;
        juce::Slider* rotaries[] = {&e.volumeSlider, &e.retrigPointSlider, &e.bpmSlider, &e.chopSensSlider};
        auto* rotary = rotaries[random() % std::size (rotaries)];
        if (!rotary->isShowing())
            return;
        dragVertically (w, w.centreOf (*rotary), between (-120.0f, 120.0f), false);
    }

    void dragVertically (HostWindow& w, juce::Point<float> from, float distance, bool shift)
    {
        const int steps = 1 + static_cast<int> (random() % 6);
        w.mouse->press (from.x, from.y, shift ? Pointer::leftWithShift() : Pointer::left());
        for (int i = 1; i <= steps; ++i)
        {
            w.mouse->drag (from.x, from.y - distance * static_cast<float> (i) / static_cast<float> (steps));
            if (random() % 3 == 0)
                pumpMessages (static_cast<int> (random() % 20)); // the refresh ticks mid-drag
        }
        w.mouse->release (from.x, from.y - distance);
    }

    /** A press on the strip, a drag or not, and now and then a double-click: in SCRATCH it moves
        the retrigger point, on a handle the selection, in CHOP it auditions a slice, moves a cut,
        or adds or removes one. */
    void workTheStrip (HostWindow& w)
    {
        auto& strip = w->waveform;
        const float width = static_cast<float> (strip.getWidth());
        float x = between (0.0f, width - 1.0f);
        if (random() % 3 == 0)
        {
            // At a selection handle.
            const auto* bound = random() % 2 == 0 ? processor.selStartParam : processor.selEndParam;
            x = std::clamp (bound->load(), 0.0f, 1.0f) * (width - 1.0f);
        }
        const auto at = w.inStrip (x, between (5.0f, static_cast<float> (strip.getHeight()) - 5.0f));
        if (random() % 4 == 0)
        {
            w.mouse->click (at.x, at.y);
            w.mouse->press (at.x, at.y);
            w.mouse->release (at.x, at.y);
            return;
        }
        w.mouse->press (at.x, at.y);
        const float to = between (-200.0f, 200.0f);
        for (int i = 1; i <= 4; ++i)
            w.mouse->drag (at.x + to * static_cast<float> (i) / 4.0f, at.y);
        w.mouse->release (at.x + to, at.y);
    }

    /** REC starts a take, or stops the one recording (which then becomes the sample). */
    void record (HostWindow& w)
    {
        if (!processor.recording.load())
            ++takes;
        click (w, w->recButton);
    }

    /** The REC button or the strip's chip dragged past its slop, as to drop a file into the host. */
    void dragOut (HostWindow& w)
    {
        auto& strip = w->waveform;
        const auto from = random() % 2 == 0
                              ? w.centreOf (w->recButton)
                              : w.inStrip (static_cast<float> (strip.getWidth()) - 60.0f,
                                           static_cast<float> (strip.getHeight()) - 40.0f);
        w.mouse->press (from.x, from.y);
        w.mouse->drag (from.x, from.y + 4.0f);
        w.mouse->drag (from.x, from.y + 30.0f);
        w.mouse->release (from.x, from.y + 30.0f);
    }

    /** The host moves to another tempo (or reports none) and BPM SYNC goes on or off. */
    void bpmSyncAtAnotherTempo (HostWindow& w)
    {
        playHead.bpm.store (between (70.0f, 180.0f));
        playHead.reportsTempo.store (random() % 5 != 0);
        if (random() % 2 == 0)
            click (w, w->bpmSyncButton);
    }

    void hostTransport() { playHead.playing.store (!playHead.playing.load()); }

    void restoreState()
    {
        ++restores;
        states.restore (processor, random, files);
    }

    void saveState() { states.save (processor, random); }

    /** The calibration panel opens or closes (a right-click on REC). */
    void rightClickRec (HostWindow& w)
    {
        const auto at = w.centreOf (w->recButton);
        w.mouse->click (at.x, at.y, Pointer::right());
    }

    /** CHOP's voice menu answered by its callback as it is still open, or after it has gone. */
    void pickChopVoices (HostWindow& w)
    {
        if (processor.playModeParam->load() >= 0.5f)
            return;
        click (w, w->chopButton);
        pumpMessages (static_cast<int> (random() % 20));
        ZoralEditor::chopMenuPicked (w.editor.get(), 1 + static_cast<int> (random() % 2));
        juce::PopupMenu::dismissAllActiveMenus();
    }

    void hover (HostWindow& w)
    {
        for (int i = 0; i < 4; ++i)
            w.mouse->move (between (0.0f, static_cast<float> (w->getWidth())),
                           between (0.0f, static_cast<float> (w->getHeight())));
    }

    /** Takes and exported selections go now and then, so a long soak does not fill the disk; the
        last take and whatever a restored state names may be missing, as after a user tidied up. */
    void removeOldFiles()
    {
        const auto old = takefiles::folder().findChildFiles (juce::File::findFiles, false, "*.wav");
        if (old.size() > 12)
            for (const auto& file : old)
                if (file != processor.takeFile)
                    file.deleteFile();
    }

    ZoralAudioProcessor& processor;
    SoakPlayHead& playHead;
    std::mt19937 random;
    std::vector<juce::File> files;
    juce::File longFile;
    HostStates states;
};

/** The host's audio side at one sample rate; a new one follows a rate change. */
class HostAudio
{
public:
    HostAudio (ZoralAudioProcessor& p, SoakPlayHead& head, unsigned firstSeed)
        : processor (p)
        , playHead (head)
        , seed (firstSeed)
    {
        start (hostRates[0]);
    }

    /** The host stops its audio, prepares the processor for 'rate' and starts again. */
    void restartAt (double newRate)
    {
        stop();
        start (newRate);
    }

    void stop()
    {
        if (audio == nullptr)
            return;
        audio->stop();
        addFindings (total, audio->findings());
        seconds += static_cast<double> (audio->findings().frames) / rate;
        audio.reset();
    }

    AudioFindings total;
    double seconds = 0.0;
    double rate = 0.0;

private:
    void start (double newRate)
    {
        rate = newRate;
        processor.setPlayConfigDetails (0, 2, rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
        audio = std::make_unique<AudioRole> (processor, seed++, rate,
                                             [this, r = rate] (int frames) { playHead.advance (frames, r); });
    }

    ZoralAudioProcessor& processor;
    SoakPlayHead& playHead;
    unsigned seed;
    std::unique_ptr<AudioRole> audio;
};

/** Every parameter's value in its own units, by ID. */
std::map<std::string, float> parameterValues (ZoralAudioProcessor& p)
{
    std::map<std::string, float> values;
    for (auto* parameter : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        values[id.toStdString()] = parameterValue (p, id.toRawUTF8());
    }
    return values;
}

/** The state a host saves, as its XML text. */
juce::String savedStateText (ZoralAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    return xml != nullptr ? xml->toString() : juce::String();
}

/** The path of the sample the processor has loaded, "" for none. */
std::string activePath (ZoralAudioProcessor& p)
{
    return p.activeSample != nullptr ? p.activeSample->path : std::string();
}

TEST (EditorSoak, WindowOpenWhileEverythingHappensEndsInTheStateAskedFor)
{
    const double seconds = soakSeconds();
    const unsigned seed = soakSeed();
    std::cout << "editor soak: " << seconds << " s, TAVO_SOAK_SEED=" << seed << std::endl;

    const auto folder = freshFixtureFolder ("EditorSoak");
    juce::File longFile;
    const auto files = makeDropFiles (folder, longFile);
    const auto finalFile = folder.getChildFile ("slow.flac");
    takefiles::folder().deleteRecursively();

    ZoralAudioProcessor processor;
    SoakPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setPlayConfigDetails (0, 2, hostRates[0], maxBlock);
    processor.prepareToPlay (hostRates[0], maxBlock);
    // A first window, with the calibration panel, the CHOP controls and the CHOP menu shown once,
    // fills the framework's caches (typefaces, glyphs, images) that any window leaves behind.
    {
        HostWindow first (processor);
        const auto rec = first.centreOf (first->recButton);
        const auto chop = first.centreOf (first->chopButton);
        first.mouse->click (rec.x, rec.y, Pointer::right());
        pumpMessages (100);
        first.mouse->click (rec.x, rec.y, Pointer::right());
        first.mouse->click (chop.x, chop.y);
        pumpMessages (50);
        juce::PopupMenu::dismissAllActiveMenus();
        ZoralEditor::chopMenuPicked (first.editor.get(), 1);
        pumpMessages (100);
        first.mouse->click (chop.x, chop.y);
        pumpMessages (100);
        first.mouse->move (2000.0f, 2000.0f);
    }
    pumpMessages (100);
    // The skin's images stay in the framework's image cache for a while after the last window has
    // gone; they are let go here and at the end, so that they count in neither measure.
    juce::ImageCache::releaseUnusedImages();
    const long long processorBaseline = heapBytesInUse();

    HostAudio audio (processor, playHead, seed);
    WindowUser user (processor, playHead, seed + 1, files, longFile);
    auto window = std::make_unique<HostWindow> (processor);
    int windowsOpened = 1;
    int filesDragged = 0;
    const auto closeWindow = [&]
    {
        filesDragged += window->filesDragged;
        window.reset();
    };

    const auto end = after (seconds);
    const auto latest = after (6.0 * seconds);
    auto nextWindow = after (windowLifeSeconds);
    while (Clock::now() < end || (user.actions < leastActions && Clock::now() < latest))
    {
        user.act (*window);
        if (Clock::now() > nextWindow)
        {
            closeWindow();
            pumpMessages (static_cast<int> (user.actions % 50));
            if (windowsOpened % 3 == 0)
                audio.restartAt (hostRates[static_cast<size_t> (windowsOpened / 3) % std::size (hostRates)]);
            window = std::make_unique<HostWindow> (processor);
            ++windowsOpened;
            nextWindow = after (windowLifeSeconds);
        }
    }

    // ---- The last actions, each of which decides part of the final state --------------------------
    // Whatever is still recording, loading or stretching is left to finish on its own. The user
    // pauses first: a press on the strip just before could otherwise join the first press below
    // into a double-click (a double-click on a handle selects the whole sample), when both land
    // within a few pixels of each other.
    pumpMessages (juce::MouseEvent::getDoubleClickTimeout() + 100);
    auto& w = *window;
    auto& e = *w;
    if (e.calibrationPanel.isVisible())
        w.mouse->click (w.centreOf (e.recButton).x, w.centreOf (e.recButton).y, Pointer::right());
    if (processor.recording.load())
        w.mouse->click (w.centreOf (e.recButton).x, w.centreOf (e.recButton).y);
    // The host restores a project: CHOP on one voice, no BPM SYNC, TRANSIENT cuts, the rest wherever
    // it was saved.
    {
        juce::ValueTree state ("ZORAL");
        state.setProperty ("samplePath", files[0].getFullPathName(), nullptr);
        for (const auto& [id, value] : parameterValues (processor))
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", juce::String (id), nullptr);
            const float v = id == "playMode" ? 1.0f : id == "bpmSync" || id == "chopSliceMode" || id == "chopVoices" ? 0.0f
                                                                                                          : value;
            child.setProperty ("value", v, nullptr);
            state.appendChild (child, nullptr);
        }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    pumpMessages (40);
    auto expected = parameterValues (processor);

    // The user drops the long file and, before it has loaded, the one they meant.
    e.waveform.filesDropped (juce::StringArray (longFile.getFullPathName()), 100, 40);
    e.waveform.filesDropped (juce::StringArray (finalFile.getFullPathName()), 100, 40);
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                return processor.pool.getNumJobs() == 0 && !processor.stretchJobRunning.load() &&
                                       activePath (processor) == finalFile.getFullPathName().toStdString() &&
                                       e.waveform.sample == processor.activeSample;
                            },
                            120000))
        << "the last drop is not what the window shows: " << activePath (processor);

    // The selection dragged in from both ends, then two cuts added by double-clicks in it.
    const float right = static_cast<float> (e.waveform.getWidth() - 1);
    const auto dragHandle = [&] (float fromX, float toX)
    {
        const auto from = w.inStrip (fromX, 30.0f);
        const auto to = w.inStrip (toX, 30.0f);
        w.mouse->press (from.x, from.y);
        w.mouse->drag ((from.x + to.x) / 2.0f, from.y);
        w.mouse->drag (to.x, to.y);
        w.mouse->release (to.x, to.y);
        pumpMessages (40);
    };
    dragHandle (processor.selStartParam->load() * right, 100.0f);
    dragHandle (processor.selEndParam->load() * right, 700.0f);
    expected["selStart"] = 100.0f / right;
    expected["selEnd"] = 700.0f / right;
    EXPECT_NEAR (processor.selStartParam->load(), expected["selStart"], 1e-6f);
    EXPECT_NEAR (processor.selEndParam->load(), expected["selEnd"], 1e-6f);
    pumpMessages (100); // the refresh shows the cuts of the new selection

    const auto framesAt = [&] (float x)
    { return static_cast<int> (std::lround ((processor.activeSample->numFrames - 1) * x / right)); };
    std::vector<int> added;
    for (const float x : {333.0f, 555.0f})
    {
        // Clear of the transient cuts shown, so that the double-click adds one instead of removing it.
        float at = x;
        while (std::any_of (e.waveform.slices.bounds, e.waveform.slices.bounds + e.waveform.slices.count + 1,
                            [&] (int b) { return std::abs (b - framesAt (at)) < framesAt (16.0f); }))
            at += 17.0f;
        const auto p = w.inStrip (at, 50.0f);
        w.mouse->click (p.x, p.y);
        w.mouse->press (p.x, p.y);
        w.mouse->release (p.x, p.y);
        added.push_back (framesAt (at));
        pumpMessages (40);
    }
    expected["chopSliceMode"] = 2.0f; // cut edits switch to FREE

    // PITCH LOCK, then the host closes the window and opens it again.
    w.mouse->click (w.centreOf (e.pitchLockButton).x, w.centreOf (e.pitchLockButton).y);
    expected["speedMode"] = 1.0f;
    const auto cutsShown = e.waveform.slices;
    closeWindow();
    window = std::make_unique<HostWindow> (processor);
    pumpMessages (200);

    // ---- The state is what those actions asked for -----------------------------------------------
    EXPECT_EQ (activePath (processor), finalFile.getFullPathName().toStdString());
    ASSERT_NE (processor.activeSample, nullptr);
    EXPECT_EQ (processor.activeSample, processor.sourceSample) << "BPM SYNC is off: the sample is unstretched";
    EXPECT_EQ (processor.activeSample->numFrames, 5 * 48000) << "the whole file";
    EXPECT_EQ (processor.missingSamplePath, "");
    EXPECT_EQ (processor.statusMessage, "");

    const auto actual = parameterValues (processor);
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (actual.at (id), value, 1e-6f) << id;

    ASSERT_GE (cutsShown.count, 3);
    for (const int cut : added)
        EXPECT_NE (std::find (cutsShown.bounds, cutsShown.bounds + cutsShown.count + 1, cut),
                   cutsShown.bounds + cutsShown.count + 1)
            << "cut at " << cut;
    EXPECT_EQ (processor.freeSlices.count, cutsShown.count);
    EXPECT_TRUE (std::equal (cutsShown.bounds, cutsShown.bounds + cutsShown.count + 1, processor.freeSlices.bounds));
    EXPECT_EQ (processor.chopSliceCount.load(), cutsShown.count) << "the cuts the audio thread plays";
    // The new window shows them from its first refresh on (which a sanitized build may take a
    // while to get to).
    const auto& newStrip = (*window)->waveform;
    EXPECT_TRUE (pumpUntil ([&] { return newStrip.slices.count == cutsShown.count; }))
        << "the new window shows " << newStrip.slices.count << " slices";

    // ... and it is what the host saves: a fresh instance restored from it holds the same.
    {
        const auto text = savedStateText (processor);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        ZoralAudioProcessor restored;
        restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_TRUE (pumpUntil ([&] { return restored.activeSample != nullptr && restored.freeSlices.count > 0; }));
        EXPECT_EQ (activePath (restored), activePath (processor));
        EXPECT_EQ (savedStateText (restored), text);
    }

    // ---- The audio side and the memory ---------------------------------------------------------------
    filesDragged += window->filesDragged;
    window.reset();
    ASSERT_TRUE (
        pumpUntil ([&] { return processor.pool.getNumJobs() == 0 && !processor.stretchJobRunning.load(); }, 120000));
    pumpMessages (1200);
    audio.stop();
    pumpMessages (600);

    const auto& found = audio.total;
    std::cout << "editor soak: " << user.actions << " actions, " << windowsOpened << " windows, " << user.drops
              << " drops, " << user.takes << " takes, " << user.restores << " restores, " << filesDragged
              << " files dragged out, " << found.blocks << " blocks, " << audio.seconds << " s of audio, loudest |x| "
              << found.loudest << std::endl;
    expectCleanAudio (found);
    juce::ImageCache::releaseUnusedImages();
    // What the framework keeps of drawing a window in all its states (glyphs, typefaces) comes to
    // about 1.5 MB, most of it within the first seconds; a window kept alive would be more than
    // 6 MB (its background alone), the long sample 12 MB.
    expectMemoryGivenBack (processor, processorBaseline, 3 * 1024 * 1024, "editor soak");

    processor.setPlayHead (nullptr);
    takefiles::folder().deleteRecursively();
}

} // namespace
} // namespace zoral::test
