// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/CalibrationPanel.h"
#include "editor/DevicePixels.h"
#include "editor/HostKeys.h"
#include "editor/ScreenScale.h"
#include "editor/Skin.h"
#include "editor/SkinGeometry.h"
#include "editor/SkinLookAndFeel.h"
#include "editor/TakeButton.h"
#include "editor/WaveformView.h"
#include "editor/ZoralKnob.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace zoral
{

/** The instrument's window, 965 x 724 (965 x 1184 while the calibration panel is open), not
    resizable by the user.

    It owns every control: the waveform strip, the three record knobs (playback speed, and
    retrigger speed or chop slices: two are shown at a time), four small rotaries, ten buttons, the
    tempo box, five text lines, the calibration panel and a tooltip window. Two control sets share
    the lower half of the window, SCRATCH and CHOP; the refresh switches between them when the
    Mode parameter crosses over. The window paints only its background, the tempo box's plate and
    the two LED meters between the big knobs; everything else draws itself.

    Where things live: layout and painting in ZoralEditor.cpp, what the controls do in
    ZoralEditorActions.cpp, the 16 ms refresh in ZoralEditorRefresh.cpp.

    It changes parameters only by their IDs and only as host gestures, and reads the processor's
    snapshot atomics and message-thread members without locks; the processor never calls it.
    Message thread only. The members are public for tests, which drive the children as a user does
    and read what the refresh wrote. Members are declared in construction order; the destructor
    stops the timer and detaches the look-and-feel before any of them goes. */
class ZoralEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** The window's size, and its height while the calibration panel is open below the controls. */
    static constexpr int windowWidth = skin::geometry::windowWidth;
    static constexpr int windowHeight = skin::geometry::windowHeight;
    static constexpr int windowHeightWithPanel = 1184;

    /** Builds every child, ends at 965 x 724 in the SCRATCH control set with the refresh running. */
    explicit ZoralEditor (ZoralAudioProcessor& processorToEdit);
    /** Stops the refresh, ends what the user was doing (keeps a tempo being typed, ends a drag
        as its release would) and detaches the look-and-feel before the members go. */
    ~ZoralEditor() override;

    /** The fill, the background art in the top 965 x 724, the tempo box's plate and the meters. */
    void paint (juce::Graphics& g) override;
    /** Places every child by the layout table; the calibration panel too while it is shown. */
    void resized() override;
    /** The 16 ms refresh: polls the processor and brings every control up to date, repainting
        only what changed. (ZoralEditorRefresh.cpp) */
    void timerCallback() override;

    /** Shows the CHOP control set (true) or the SCRATCH one (false). */
    void showChopLayout (bool chop);

    /** The artwork of the three record knobs as the window installs it. CHOP SLICES turns the
        retrigger record, printed with a label of its own. */
    static ZoralKnob::Skin speedRecordSkin();
    static ZoralKnob::Skin retrigRecordSkin();
    static ZoralKnob::Skin chopRecordSkin();

    /** The CHOP button: back to SCRATCH in CHOP, else the voice menu. (ZoralEditorActions.cpp) */
    void onChopClicked();
    /** What a pick in the CHOP voice menu does: nothing when the window is gone or the menu was
        dismissed (0); else sets Chop Voices (2 OVERLAP, anything else ONE AT A TIME) and then
        the CHOP mode, each as one gesture. The menu's asynchronous callback. */
    static void chopMenuPicked (juce::Component::SafePointer<ZoralEditor> editor, int result);

    /** Where a control sits and when it is shown. */
    enum class Shown
    {
        both,
        scratch,
        chop
    };

    /** One child of the window as the layout table describes it. */
    struct LayoutRow
    {
        enum class Kind
        {
            strip,
            knob,
            text,
            button,
            tempoBox,
            rotary,
        };

        Kind kind;
        juce::Component* component;
        juce::Rectangle<int> bounds;
        Shown shown = Shown::both;
        const char* text = nullptr;    ///< a button's caption, a text line's first text, a rotary's title
        const char* skinWord = nullptr; ///< skinOn of a button, skinKnob of a rotary
        const char* tooltip = nullptr;
        int radioGroup = 0;             ///< buttons
        bool clickTogglesState = false; ///< buttons
        const char* parameterID = nullptr; ///< rotaries
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>* attachment = nullptr; ///< rotaries
        float fontHeight = 0.0f;        ///< text lines and the tempo box
        bool bold = false;
        juce::Colour textColour;
        juce::Justification justification = juce::Justification::centred;
    };

    // ---- Members, in construction order --------------------------------------------------------

    /** The control set on screen; written only by showChopLayout. */
    bool chopLayoutShown = false;
    skin::SkinLookAndFeel skinLookAndFeel;
    ZoralAudioProcessor& processorRef;
    juce::Image background;

    WaveformView waveform;
    ZoralKnob speedKnob;
    ZoralKnob retrigKnob;
    ZoralKnob chopKnob;

    Rotary volumeSlider, retrigPointSlider, bpmSlider, chopSensSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment, retrigPointAttachment,
        bpmAttachment, chopSensAttachment;

    juce::Label speedTitle, retrigTitle, speedReadout, retrigReadout, statusLabel;

    juce::TextButton playButton, syncButton, hzButton, varispeedButton, pitchLockButton, transientButton,
        evenButton, chopButton, bpmSyncButton;

    TypingBox tempoBox;
    /** The tempo box's text editor is open; the refresh leaves the box alone meanwhile. */
    bool tempoEditing = false;

    TakeButton recButton;
    CalibrationPanel calibrationPanel;
    juce::TooltipWindow tooltipWindow;

    /** LED meter levels as drawn, 0..1; kept by the refresh. */
    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    /** juce::Time::getMillisecondCounterHiRes at the start of the last tick (or construction). */
    double lastTickMs = 0.0;

private:
    /** Children the table places: the strip, 3 knobs, 5 text lines, 9 buttons, the tempo box,
        4 rotaries and REC. */
    static constexpr int numLayoutRows = 24;

    /** Every child the table places, in the order they are added (later ones on top). The
        constructor builds the children from it, resized places them, showChopLayout switches their
        visibility. */
    std::array<LayoutRow, numLayoutRows> layoutTable();

    void buildChild (const LayoutRow& row);
    /** Sends the release of a mouse button held on one of the window's children. */
    void letGoOfTheMouse();
    void installHandlers();
    void setParameter (const char* id, float plainValue);
    void commitTempoText();
    void toggleCalibrationPanel();
    void countKnobDrag();

    /** 'background' resampled once to the pixels it covers on the screen through 'mapping', so
        that a repaint copies it instead of resampling the full-size art. */
    const juce::Image& backgroundAt (const device::Mapping& mapping);

    /** What one tick reads of the modes, once for all of its steps. */
    struct Modes
    {
        bool chop = false;
        bool pitchLock = false;
        bool hz = false;
        bool bpmSync = false;
        bool hostTempo = false;
        int sliceMode = 0;     ///< 0 TRANSIENT, 1 EVEN, 2 FREE
        int sliceCount = 0;    ///< slices the audio thread cut
        juce::String keyRange; ///< "C1 - G1", or "-" without slices
    };

    // Steps of the refresh (ZoralEditorRefresh.cpp).
    void refreshKnobs (double dt, const FeelSettings& feel);
    void refreshStrip();
    void refreshMeters (double dt);
    Modes readModes() const;
    juce::String valueText (const char* id) const;
    void refreshControls (const Modes& m);
    void refreshReadouts (const Modes& m);
    void refreshTempoBox (const Modes& m);
    void refreshTransport (const Modes& m);
    /** Keeps the strip's retrigger readout clear of the status line's text 'status'. */
    void keepReadoutClearOf (const juce::String& status);

    juce::Image backgroundOnScreen;
    skin::LedSegmentPictures meterPictures;
    /** The mode-dependent tooltips last given to the tempo box and the retrigger record (texts of
        Tooltips.h, so a pointer names one), so that a tick swaps them only when the mode changed. */
    const char* tempoBoxTip = nullptr;
    const char* retrigRecordTip = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoralEditor)
};

} // namespace zoral
