// SPDX-License-Identifier: GPL-3.0-or-later
// The window's 16 ms refresh: it polls the processor and the parameters and brings every control
// up to date. Everything is change-driven: a window where nothing moves repaints nothing.

#include "editor/ZoralEditor.h"

#include "editor/Skin.h"
#include "engine/NumberFormat.h"
#include "engine/ParameterCurves.h"
#include "engine/Slicing.h"
#include "engine/SyncDivisions.h"

#include <cmath>
#include <cstdint>

namespace zoral
{
namespace
{
/** Longest time step one tick may take, seconds: a stalled message thread does not fling the records. */
constexpr double largestStepSeconds = 0.1;

// ---- Record spin, revolutions per second -----------------------------------------------------------
/** 33 1/3 rpm at +1x. */
constexpr double speedSpinPerRate = 0.5556;
constexpr double retrigSpinPerHz = 0.03;
constexpr double retrigSpinBase = 0.15;
constexpr double chopSpinPerIndex = 0.05;
constexpr double chopSpinBase = 0.12;

// ---- LED meters -----------------------------------------------------------------------------------
constexpr float meterFloorDb = -60.0f;
/** The meters show the top 48 dB: -48 dBFS is dark, 0 dBFS and above fully lit. */
constexpr float meterRangeDb = 48.0f;
constexpr double meterFallSeconds = 0.3;
/** Smaller level changes are not worth a repaint. */
constexpr float meterRepaintStep = 0.002f;
/** Both meters with their glow, in window pixels. */
const juce::Rectangle<int> meterArea{462, 289, 39, 202};

/** A stretch ratio this close to 1 counts as no stretch. */
constexpr double syncedRatioTolerance = 0.0005;
/** The lowest key and the first slice's key. */
constexpr int firstSliceKey = 36;

bool isOn (const std::atomic<float>* raw)
{
    return raw->load() >= 0.5f;
}

juce::String decimals (double x, int d)
{
    return formatDecimals (x, d);
}

/** The displayed level 0..1 of an output peak (linear, 1 = full scale). */
float meterLevel (float peak)
{
    if (!(peak > 0.0f))
        return 0.0f;
    const float db = std::max (20.0f * std::log10 (peak), meterFloorDb);
    return juce::jlimit (0.0f, 1.0f, (db + meterRangeDb) / meterRangeDb);
}

void setToggle (juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

/** The box never opens on a single click and always keeps what was typed; only whether a double
    click opens it changes. Set only on a change, as each set also rebuilds its accessibility. */
void setEditableOnDoubleClick (juce::Label& box, bool editable)
{
    if (box.isEditableOnSingleClick() || box.isEditableOnDoubleClick() != editable || box.doesLossOfFocusDiscardChanges())
        box.setEditable (false, editable, false);
}

const auto tempoWhite = juce::Colours::white.withAlpha (static_cast<juce::uint8> (230));
const auto tempoCyan = skin::cyan.withAlpha (static_cast<juce::uint8> (230));
const auto hostTempoWhite = juce::Colours::white.withAlpha (static_cast<juce::uint8> (140));
} // namespace

void ZoralEditor::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double dt = juce::jlimit (0.0, largestStepSeconds, (now - lastTickMs) * 0.001);
    lastTickMs = now;

    const auto feel = loadFeel (processorRef.feel);
    refreshKnobs (dt, feel);
    refreshStrip();
    refreshMeters (dt);
    refreshTexts();
}

void ZoralEditor::refreshKnobs (double dt, const FeelSettings& feel)
{
    auto& p = processorRef;

    // The records turn with the knobs' positions and rates, whether or not anything plays.
    speedKnob.spinSpeed = speedCurve (p.speedParam->load(), feel) * speedSpinPerRate;
    const float retrigHz = p.retrigHz.load();
    retrigKnob.spinSpeed = retrigHz > 0.0f ? retrigHz * retrigSpinPerHz + retrigSpinBase : 0.0;
    chopKnob.spinSpeed = sliceCountIndex (p.chopSlicesParam->load()) * chopSpinPerIndex + chopSpinBase;

    // Mouse scratching follows feel changes at once.
    for (auto* knob : {&speedKnob, &retrigKnob, &chopKnob})
    {
        knob->pixelsPerRange = static_cast<float> (feel.dragPixels);
        knob->fineMultiplier = static_cast<float> (feel.shiftFine);
    }

    // A double click returns the speed record to +1x of the live feel, not to the parameter's
    // default; while the calibration panel is open the knob marks that place.
    const float unity = unitySpeedKnob (feel);
    speedKnob.doubleClickValue = unity;
    retrigKnob.doubleClickValue = 0.0f;
    speedKnob.marker = calibrationPanel.isVisible() ? unity : -1.0f;

    const bool recording = p.recording.load();
    setToggle (recButton, recording);
    recButton.setButtonText (recording ? decimals (p.takeSeconds.load(), 1) + "s"
                                       : (p.takeLoadPending ? "..." : "REC"));

    for (auto* knob : {&speedKnob, &retrigKnob, &chopKnob})
        knob->advanceSpin (dt);
    for (auto* knob : {&speedKnob, &retrigKnob, &chopKnob})
        knob->repaintIfChanged();
}

void ZoralEditor::refreshStrip()
{
    auto& p = processorRef;
    auto& w = waveform;
    const auto mask = p.soundingSliceMask.load();
    const auto cutsAndPress = [&w]
    { return w.slices.count * 100000.0 + w.hoveredCut * 1000.0 + w.pressedSlice; };

    constexpr int n = static_cast<int> (std::size (decltype (w.lastState){}));
    constexpr int cutsEntry = 17;
    const double state[n] = {
        p.mainVoiceAudible.load() ? p.playheadPosition.load() : -1.0,
        p.retrigPointParam->load(),
        p.retrigParam->load(),
        p.retrigModeParam->load(),
        p.retrigPeriodSeconds.load(),
        p.engineRate.load(),
        p.tempoInUse.load(),
        p.retrigOnGrid.load() ? 1.0 : 0.0,
        p.hostTempoValid.load() ? 1.0 : 0.0,
        w.dragOver ? 1.0 : 0.0,
        p.chopModeActive.load() ? 1.0 : 0.0,
        p.chopSlicesParam->load(),
        p.chopSensParam->load(),
        p.chopSliceModeParam->load(),
        static_cast<double> (static_cast<std::uint32_t> (mask)),
        static_cast<double> (static_cast<std::uint32_t> (mask >> 32)),
        p.chopPlayheadPosition.load(),
        cutsAndPress(),
        juce::jlimit (0.0f, 1.0f, p.selStartParam->load()),
        juce::jlimit (0.0f, 1.0f, p.selEndParam->load()),
        (p.recording.load() ? 100.0 : 0.0) + w.draggingHandle * 10.0 + w.hoveredHandle,
    };

    // What the cuts are made from: mode, slice count, sensitivity, slicing, selection.
    constexpr int cutInputs[] = {10, 11, 12, 13, 18, 19};

    bool changed = false;
    for (int i = 0; i < n; ++i)
        changed = changed || !(state[i] == w.lastState[i]); // NaN never equals: it repaints
    if (!changed)
        return;

    bool cutsChanged = false;
    for (const int i : cutInputs)
        cutsChanged = cutsChanged || !(state[i] == w.lastState[i]);

    std::copy (std::begin (state), std::end (state), std::begin (w.lastState));
    if (cutsChanged)
    {
        w.updateSlices();
        // Remember the cuts the strip now shows, so the next tick does not repaint for them again.
        w.lastState[cutsEntry] = cutsAndPress();
    }
    w.repaint();
}

void ZoralEditor::refreshMeters (double dt)
{
    const auto decay = static_cast<float> (std::exp (dt / -meterFallSeconds));
    const float left = std::max (meterLevelLeft * decay, meterLevel (processorRef.outputPeakLeft.load()));
    const float right = std::max (meterLevelRight * decay, meterLevel (processorRef.outputPeakRight.load()));
    if (!(std::abs (left - meterLevelLeft) > meterRepaintStep || std::abs (right - meterLevelRight) > meterRepaintStep))
        return;

    meterLevelLeft = left;
    meterLevelRight = right;
    if (const auto area = meterArea.getIntersection (getLocalBounds()); !area.isEmpty())
        repaint (area);
}

void ZoralEditor::refreshTexts()
{
    auto& p = processorRef;
    const auto valueText = [&p] (const char* id) { return p.apvts.getParameter (id)->getCurrentValueAsText(); };

    // Control set and the mode buttons follow their parameters, whoever changed them.
    const bool chopMode = isOn (p.playModeParam);
    if (chopMode != chopLayoutShown)
        showChopLayout (chopMode);
    chopButton.setToggleState (chopMode, juce::dontSendNotification);

    const bool pitchLock = isOn (p.speedModeParam);
    setToggle (pitchLockButton, pitchLock);
    setToggle (varispeedButton, !pitchLock);

    const bool bpmSync = isOn (p.bpmSyncParam);
    const bool hostTempo = p.hostTempoValid.load();
    const float tempoInUse = p.tempoInUse.load();

    // ---- Left readout: the speed and what the engine makes of it.
    const auto speedText = valueText ("speed");
    juce::String left;
    if (bpmSync)
    {
        const double ratio = p.syncRatio.load();
        left = speedText + (std::abs (ratio - 1.0) > syncedRatioTolerance ? "   SYNCED  x" + decimals (1.0 / ratio, 3)
                                                                           : juce::String ("   SYNC: SET THE SAMPLE BPM"));
    }
    else
    {
        left = speedText + "   (engine " + decimals (p.engineRate.load(), 3) + "x"
               + (pitchLock ? ", pitch locked)" : ")");
    }
    if (volumeSlider.isMouseOverOrDragging())
        left = "VOLUME   " + valueText ("volume");
    speedReadout.setText (left, juce::dontSendNotification);

    // ---- Retrigger mode.
    const bool hz = isOn (p.retrigModeParam);
    setToggle (hzButton, hz);
    setToggle (syncButton, !hz);
    retrigKnob.detents = hz ? 0 : sync::kNumDivisions;

    // ---- Right readout, SCRATCH: the retrigger and its period.
    juce::String right = valueText ("retrig");
    if (const float period = p.retrigPeriodSeconds.load(); period > 0.0f)
        right += "   (" + decimals (period * 1000.0, 0) + " ms" + (p.retrigOnGrid.load() ? ", on grid)" : ")");
    if (retrigPointSlider.isMouseOverOrDragging())
        right = "POINT   " + valueText ("retrigPoint");
    else if (bpmSlider.isMouseOverOrDragging())
        right = hostTempo ? juce::String ("TEMPO   set by the DAW") : "TEMPO   " + valueText ("bpm");

    // ---- Slicing and the keys that play the slices.
    const auto sliceMode = std::lround (p.chopSliceModeParam->load());
    setToggle (transientButton, sliceMode == 0);
    setToggle (evenButton, sliceMode == 1);

    const int count = p.chopSliceCount.load();
    const juce::String keyRange =
        count <= 0 ? juce::String ("-")
                   : juce::String (chop::noteName (firstSliceKey)) + " - " + chop::noteName (firstSliceKey - 1 + count);

    // ---- Right readout, CHOP: what the cutting found.
    if (chopMode)
    {
        const int asked = chop::kSliceCounts[sliceCountIndex (p.chopSlicesParam->load())];
        if (p.activeSample == nullptr)
        {
            right = "LOAD A SAMPLE TO CHOP";
        }
        else
        {
            juce::String suffix;
            if (sliceMode == 2)
                suffix = "  FREE";
            else if (sliceMode != 1 && count < asked)
                suffix = "  (" + juce::String (asked) + " asked)";
            right = juce::String (count) + (count == 1 ? " SLICE" : " SLICES") + suffix + "   "
                    + (isOn (p.chopVoicesParam) ? "OVERLAP" : "ONE AT A TIME");
        }
        if (chopSensSlider.isMouseOverOrDragging())
            right = "SENSITIVITY   " + valueText ("chopSens");
    }

    // ---- BPM SYNC: with it on in CHOP the tempo box shows the stretch, so the keys move here.
    setToggle (bpmSyncButton, bpmSync);
    if (bpmSync && chopMode)
        right += "   " + keyRange;
    retrigReadout.setText (right, juce::dontSendNotification);

    // ---- The tempo rotary matters only when it is the tempo in use.
    if (const bool tempoFree = !(hostTempo || chopMode || bpmSync); bpmSlider.isEnabled() != tempoFree)
        bpmSlider.setEnabled (tempoFree);

    // ---- Tempo box; left alone while the user types in it, except in CHOP where it only shows keys.
    if (bpmSync)
    {
        if (!tempoEditing)
        {
            const bool stretching = p.stretchBusy.load();
            const float sampleTempo = p.effectiveSampleBpm.load();
            setEditableOnDoubleClick (tempoBox, true);
            tempoBox.setColour (juce::Label::textColourId, stretching ? tempoCyan : tempoWhite);
            tempoBox.setText (stretching ? juce::String ("STRETCHING")
                              : sampleTempo > 0.0f ? decimals (sampleTempo, 1) + "  >  " + decimals (tempoInUse, 1)
                                                   : juce::String ("NO TEMPO FOUND"),
                              juce::dontSendNotification);
        }
    }
    else if (chopMode)
    {
        setEditableOnDoubleClick (tempoBox, false);
        tempoBox.setColour (juce::Label::textColourId, tempoWhite);
        tempoBox.setText (keyRange, juce::dontSendNotification);
    }
    else if (!tempoEditing)
    {
        setEditableOnDoubleClick (tempoBox, !hostTempo);
        tempoBox.setColour (juce::Label::textColourId, hostTempo ? hostTempoWhite : tempoWhite);
        tempoBox.setText (hostTempo ? decimals (tempoInUse, 1) + " HOST" : decimals (p.bpmParam->load(), 1) + " BPM",
                          juce::dontSendNotification);
    }

    // ---- PLAY and the status line.
    const bool playing = p.transportPlaying.load();
    const bool hostPlaying = p.hostPlaying.load();
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setButtonText (playing ? "PAUSE" : "PLAY");

    juce::String status;
    if (p.recording.load())
    {
        // Nothing: the strip's recording frame writes "RECORDING  <seconds>s" in this very place
        // (the status line lies over the strip's lower right corner), and two copies a few pixels
        // apart read as neither.
    }
    else if (chopMode)
    {
        const int sounding = p.chopVoicesSounding.load();
        status = sounding > 0 ? "CHOP  -  " + juce::String (sounding) + " PLAYING" : "CHOP  -  PLAY KEYS " + keyRange;
    }
    else if (playing)
        status = hostPlaying && !p.transportRequests.userPausedHost.load() ? "FOLLOWING DAW TRANSPORT" : "INTERNAL CLOCK";
    else if (hostPlaying)
        status = "PAUSED  (DAW RUNNING)";
    statusLabel.setText (status, juce::dontSendNotification);
}

} // namespace zoral
