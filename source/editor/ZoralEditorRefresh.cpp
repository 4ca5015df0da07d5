// SPDX-License-Identifier: GPL-3.0-or-later
// The window's 16 ms refresh: it polls the processor and the parameters and brings every control
// up to date. Everything is change-driven: a window where nothing moves repaints nothing.

#include "editor/ZoralEditor.h"

#include "editor/Skin.h"
#include "editor/ShownNumber.h"
#include "editor/Tooltips.h"
#include "engine/EngineConfig.h"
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
/** One LED's share of the scale (17 segments). */
constexpr float meterSegmentLevel = 1.0f / 17.0f;
/** Both meters with their glow, in window pixels. */
const juce::Rectangle<int> meterArea{462, 289, 39, 202};

/** Space the strip's retrigger readout keeps from the status line's text, px. */
constexpr float readoutGapToStatus = 8.0f;
/** A stretch ratio this close to 1 counts as no stretch. */
constexpr double syncedRatioTolerance = 0.0005;

bool isOn (const std::atomic<float>* raw)
{
    return raw->load() >= 0.5f;
}

/** The level shown after 'shown' fell for one tick (by 'decay') towards the live level 'live'.
    Once the fall reaches the bottom LED it lands on the live level: below there a tick's fall is
    too small to be worth a repaint, so the level would stop with that LED partly lit for good. */
float fallenLevel (float shown, float decay, float live)
{
    const float level = std::max (shown * decay, live);
    return level > live && level < meterSegmentLevel ? live : level;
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

/** Gives 'client' the tooltip 'tip' (one of Tooltips.h) unless 'shown', the one it was last given,
    is already that one. */
void swapTooltip (juce::SettableTooltipClient& client, const char*& shown, const char* tip)
{
    if (shown == tip)
        return;
    shown = tip;
    client.setTooltip (tip);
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

    const auto modes = readModes();
    refreshControls (modes);
    refreshReadouts (modes);
    refreshTempoBox (modes);
    refreshTransport (modes);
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

    // Until the first audio reaches the take there is no time to show: REC stays lit without
    // counting (with no audio device, or a host that does not call the processor, none comes).
    const bool recording = p.recording.load();
    const double seconds = p.takeSeconds.load();
    setToggle (recButton, recording);
    recButton.setButtonText (recording && seconds > 0.0 ? shownNumber (seconds, 1) + "s"
                                                        : (!recording && p.takeLoadPending ? "..." : "REC"));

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
        // The recording counter's tenths of a second, as its text shows them.
        p.recording.load() ? std::floor (p.takeSeconds.load() * 10.0 + 0.5) : -1.0,
        // The frame of the cut a drag holds: the strip leaves the repaint of its moves to this tick.
        w.draggingCut >= 1 && w.draggingCut < w.slices.count ? static_cast<double> (w.slices.bounds[w.draggingCut])
                                                             : -1.0,
    };

    // What the cuts are made from: mode, slice count, sensitivity, slicing, selection.
    constexpr int cutInputs[] = {10, 11, 12, 13, 18, 19};

    bool changed = false;
    for (int i = 0; i < n; ++i)
        changed = changed || !(state[i] == w.lastState[i]); // NaN never equals: it repaints
    if (!changed)
        return;

    // While something plays, most ticks only move a playhead or light and darken a few slices:
    // those areas alone are repainted.
    constexpr int playheadEntry = 0, soundingLow = 14, soundingHigh = 15, chopPlayheadEntry = 16;
    bool onlyMotion = w.hasValidSample();
    for (int i = 0; i < n && onlyMotion; ++i)
        onlyMotion = i == playheadEntry || i == soundingLow || i == soundingHigh || i == chopPlayheadEntry
                     || state[i] == w.lastState[i];
    if (onlyMotion)
    {
        juce::RectangleList<int> area;
        for (const int i : {playheadEntry, chopPlayheadEntry})
            if (!(state[i] == w.lastState[i]))
                for (const double position : {w.lastState[i], state[i]})
                    if (position >= 0.0)
                        area.add (w.playheadArea (position));
        const auto maskOf = [] (const double* entries)
        { return static_cast<std::uint64_t> (entries[soundingLow]) | (static_cast<std::uint64_t> (entries[soundingHigh]) << 32); };
        const auto flipped = maskOf (state) ^ maskOf (w.lastState);
        for (int i = 0; i < 64; ++i)
            if (((flipped >> i) & 1u) != 0)
                area.add (w.sliceArea (i));
        std::copy (std::begin (state), std::end (state), std::begin (w.lastState));
        // A playhead's old and new areas overlap or touch: one rectangle, not the pieces the list
        // splits them into, as every rectangle of a repaint is a transfer to the screen of its own.
        area.consolidate();
        for (const auto& r : area)
            w.repaint (r);
        return;
    }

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
    const float left = fallenLevel (meterLevelLeft, decay, meterLevel (processorRef.outputPeakLeft.load()));
    const float right = fallenLevel (meterLevelRight, decay, meterLevel (processorRef.outputPeakRight.load()));
    if (!(std::abs (left - meterLevelLeft) > meterRepaintStep || std::abs (right - meterLevelRight) > meterRepaintStep))
        return;

    // Only the segments whose strength changes: mostly the few at the top of each column.
    auto rows = skin::ledMeterRowsChanged (meterLevelLeft, left);
    const auto rightRows = skin::ledMeterRowsChanged (meterLevelRight, right);
    rows = rows.isEmpty() ? rightRows : rightRows.isEmpty() ? rows : rows.getUnionWith (rightRows);
    meterLevelLeft = left;
    meterLevelRight = right;
    const auto changed = juce::Rectangle<float> (static_cast<float> (meterArea.getX()), rows.getStart(),
                                                 static_cast<float> (meterArea.getWidth()), rows.getLength())
                             .getSmallestIntegerContainer();
    if (const auto area = meterArea.getIntersection (changed).getIntersection (getLocalBounds()); !area.isEmpty())
        repaint (area);
}

ZoralEditor::Modes ZoralEditor::readModes() const
{
    auto& p = processorRef;
    Modes m;
    m.chop = isOn (p.playModeParam);
    m.pitchLock = isOn (p.speedModeParam);
    m.hz = isOn (p.retrigModeParam);
    m.bpmSync = isOn (p.bpmSyncParam);
    m.hostTempo = p.hostTempoValid.load();
    m.sliceMode = static_cast<int> (std::lround (p.chopSliceModeParam->load()));
    m.sliceCount = p.chopSliceCount.load();
    m.keyRange = m.sliceCount <= 0 ? juce::String ("-")
                                   : juce::String (chop::noteName (config::firstChopKey)) + " - "
                                         + chop::noteName (config::firstChopKey - 1 + m.sliceCount);
    return m;
}

juce::String ZoralEditor::valueText (const char* id) const
{
    return processorRef.apvts.getParameter (id)->getCurrentValueAsText();
}

void ZoralEditor::refreshControls (const Modes& m)
{
    // The control set and the toggles follow their parameters, whoever changed them.
    if (m.chop != chopLayoutShown)
        showChopLayout (m.chop);
    chopButton.setToggleState (m.chop, juce::dontSendNotification);
    setToggle (pitchLockButton, m.pitchLock);
    setToggle (varispeedButton, !m.pitchLock);
    setToggle (hzButton, m.hz);
    setToggle (syncButton, !m.hz);
    retrigKnob.detents = m.hz ? 0 : sync::kNumDivisions;
    swapTooltip (retrigKnob, retrigRecordTip, m.hz ? tooltips::retrigRecordHz : tooltips::retrigRecordSync);
    setToggle (transientButton, m.sliceMode == 0);
    setToggle (evenButton, m.sliceMode == 1);
    setToggle (bpmSyncButton, m.bpmSync);

    // The tempo rotary matters only while it is the tempo in use.
    if (const bool tempoFree = !(m.hostTempo || m.chop || m.bpmSync); bpmSlider.isEnabled() != tempoFree)
        bpmSlider.setEnabled (tempoFree);
}

void ZoralEditor::refreshReadouts (const Modes& m)
{
    auto& p = processorRef;

    // ---- Left: the speed and what the engine makes of it, or the volume under the pointer.
    const auto speedText = valueText ("speed");
    juce::String left;
    if (m.bpmSync)
    {
        const double ratio = p.syncRatio.load();
        left = speedText + (std::abs (ratio - 1.0) > syncedRatioTolerance ? "   SYNCED  x" + shownNumber (1.0 / ratio, 3)
                                                                           : juce::String ("   SYNC: SET THE SAMPLE BPM"));
    }
    else
    {
        left = speedText + "   (engine " + shownNumber (p.engineRate.load(), 3) + "x"
               + (m.pitchLock ? ", pitch locked)" : ")");
    }
    if (volumeSlider.isMouseOverOrDragging())
        left = "VOLUME   " + valueText ("volume");
    speedReadout.setText (left, juce::dontSendNotification);

    // ---- Right, SCRATCH: the retrigger and its period, or the rotary under the pointer.
    juce::String right = valueText ("retrig");
    if (const float period = p.retrigPeriodSeconds.load(); period > 0.0f)
        right += "   (" + shownNumber (period * 1000.0, 0) + " ms" + (p.retrigOnGrid.load() ? ", on grid)" : ")");
    if (retrigPointSlider.isMouseOverOrDragging())
        right = "POINT   " + valueText ("retrigPoint");
    else if (bpmSlider.isMouseOverOrDragging())
        right = m.hostTempo ? juce::String ("TEMPO   set by the DAW") : "TEMPO   " + valueText ("bpm");

    // ---- Right, CHOP: what the cutting found.
    if (m.chop)
    {
        const int asked = chop::kSliceCounts[sliceCountIndex (p.chopSlicesParam->load())];
        if (p.activeSample == nullptr)
        {
            right = "LOAD A SAMPLE TO CHOP";
        }
        else
        {
            juce::String suffix;
            if (m.sliceMode == 2)
                suffix = "  FREE";
            else if (m.sliceMode != 1 && m.sliceCount < asked)
                suffix = "  (" + juce::String (asked) + " asked)";
            right = juce::String (m.sliceCount) + (m.sliceCount == 1 ? " SLICE" : " SLICES") + suffix + "   "
                    + (isOn (p.chopVoicesParam) ? "OVERLAP" : "ONE AT A TIME");
        }
        if (chopSensSlider.isMouseOverOrDragging())
            right = "SENSITIVITY   " + valueText ("chopSens");
    }

    // With BPM SYNC on in CHOP the tempo box shows the stretch, so the keys move here.
    if (m.bpmSync && m.chop)
        right += "   " + m.keyRange;
    retrigReadout.setText (right, juce::dontSendNotification);
}

void ZoralEditor::refreshTempoBox (const Modes& m)
{
    auto& p = processorRef;
    const float tempoInUse = p.tempoInUse.load();

    // Left alone while the user types in it, except in CHOP, where it only shows the keys.
    if (m.bpmSync)
    {
        if (tempoEditing)
            return;
        const bool stretching = p.stretchBusy.load();
        const float sampleTempo = p.effectiveSampleBpm.load();
        setEditableOnDoubleClick (tempoBox, true);
        swapTooltip (tempoBox, tempoBoxTip, tooltips::tempoSynced);
        tempoBox.setColour (juce::Label::textColourId, stretching ? tempoCyan : tempoWhite);
        tempoBox.setText (stretching ? juce::String ("STRETCHING")
                          : sampleTempo > 0.0f ? shownNumber (sampleTempo, 1) + "  >  " + shownNumber (tempoInUse, 1)
                                               : juce::String ("NO TEMPO FOUND"),
                          juce::dontSendNotification);
    }
    else if (m.chop)
    {
        setEditableOnDoubleClick (tempoBox, false);
        swapTooltip (tempoBox, tempoBoxTip, tooltips::tempoKeys);
        tempoBox.setColour (juce::Label::textColourId, tempoWhite);
        tempoBox.setText (m.keyRange, juce::dontSendNotification);
    }
    else if (!tempoEditing)
    {
        setEditableOnDoubleClick (tempoBox, !m.hostTempo);
        swapTooltip (tempoBox, tempoBoxTip, m.hostTempo ? tooltips::tempoHost : tooltips::tempoTyped);
        tempoBox.setColour (juce::Label::textColourId, m.hostTempo ? hostTempoWhite : tempoWhite);
        tempoBox.setText (m.hostTempo ? shownNumber (tempoInUse, 1) + " HOST" : shownNumber (p.bpmParam->load(), 1) + " BPM",
                          juce::dontSendNotification);
    }
}

void ZoralEditor::refreshTransport (const Modes& m)
{
    auto& p = processorRef;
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
    else if (m.chop)
    {
        const int sounding = p.chopVoicesSounding.load();
        status = sounding > 0 ? "CHOP  -  " + juce::String (sounding) + " PLAYING" : "CHOP  -  PLAY KEYS " + m.keyRange;
    }
    else if (playing)
        status = hostPlaying && !p.transportRequests.userPausedHost.load() ? "FOLLOWING DAW TRANSPORT" : "INTERNAL CLOCK";
    else if (hostPlaying)
        status = "PAUSED  (DAW RUNNING)";
    statusLabel.setText (status, juce::dontSendNotification);
    keepReadoutClearOf (status);
}

void ZoralEditor::keepReadoutClearOf (const juce::String& status)
{
    // The status line's text ends at its right and lies over the strip's lower right corner, where
    // the strip also writes its retrigger readout: the readout goes left of the point rather than
    // under the text.
    float limit = -1.0f;
    if (status.isNotEmpty())
    {
        const auto textArea = statusLabel.getBorderSize().subtractedFrom (statusLabel.getBounds()).toFloat();
        const float textLeft = textArea.getRight() - statusLabel.getFont().getStringWidthFloat (status);
        limit = textLeft - static_cast<float> (waveform.getX()) - readoutGapToStatus;
    }
    if (limit == waveform.readoutLimit)
        return;
    waveform.readoutLimit = limit;
    // Only a readout on show can have moved.
    if (processorRef.retrigPeriodSeconds.load() > 0.0f)
        waveform.repaint();
}

} // namespace zoral
