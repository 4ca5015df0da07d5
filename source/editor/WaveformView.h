// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/DevicePixels.h"
#include "editor/FileDragOut.h"
#include "engine/SampleData.h"
#include "engine/Slicing.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zoral
{

/** The waveform strip at the top of the window: the loaded sample as a min/max picture with what
    the player needs of the engine drawn over it. SCRATCH shows the retrigger point, the stretch of
    record played between two retriggers with its rate readout, and the playhead; CHOP shows the
    slices, their cuts and key names, the sounding slices and the chop playhead. Both show the
    selection and its handles, the drag chip, a recording frame and a drop highlight; without a
    sample, a drop prompt or the missing-sample message.

    Editing (WaveformViewEditing.cpp): the selection handles; in SCRATCH a press sets and drags the
    retrigger point; in CHOP a press auditions the slice under it, a press on a cut drags the cut,
    a double-click removes or adds one (every cut edit switches slicing to FREE and publishes the
    cuts to the audio thread); the chip drags the selection out as a file (a right-click reveals
    it); a dropped audio file becomes the sample.

    Message thread only. The strip reads the processor's snapshot atomics and message-thread
    members without locks. It keeps its own reference to the sample it shows and swaps it only on
    the processor's change message, so a sample the processor has replaced stays valid here until
    then. The editor's 16 ms refresh decides when it repaints (lastState); the sample's frames are
    read only when the picture is rebuilt, never in paint. */
class WaveformView : public juce::Component,
                     public juce::FileDragAndDropTarget,
                     public juce::SettableTooltipClient,
                     public juce::ChangeListener
{
public:
    /** Shows the processor's active sample and listens for its change messages; computes neither
        slices nor the picture (the editor's set-up and first refresh do). */
    explicit WaveformView (ZoralAudioProcessor& processor);
    /** Stops listening before anything else goes. */
    ~WaveformView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /** Titled "SAMPLE"; its value is what it shows: the sample's line, the drop prompt or the
        missing-sample message. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** Rebuilds the picture at the new size. */
    void resized() override;
    /** True when at least one of the files has an accepted audio extension. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** Loads the first file with an accepted extension; the others are ignored. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    /** A sample was delivered, a load failed or a take stopped: takes the processor's active
        sample, recomputes the cuts, rebuilds the picture and repaints. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Recomputes the cuts shown: the processor's hand-placed cuts in FREE, otherwise
        chop::choose with the arguments the audio thread gives it, so the strip shows the cuts
        that play. */
    void updateSlices();
    /** Re-renders the min/max picture, one column per pixel; scans every frame once. A strip
        narrower or lower than 2 px keeps its previous picture. */
    void rebuildPeaks();

    /** A sample is shown (loaded and not empty). */
    bool hasValidSample() const noexcept;
    /** The strip's pixels a playhead at 'position' (0..1 of the sample) covers, its glow with it:
        what a move of the playhead repaints. */
    juce::Rectangle<int> playheadArea (double position) const;
    /** The pixels of slice i's column with the cut lines at both its sides: what its sounding or
        falling silent repaints. Empty without a sample or such a slice. */
    juce::Rectangle<int> sliceArea (int i) const;

    /** Selection handle within reach of pixel column x: 1 start, 2 end, 0 none (or no sample).
        The start handle wins a tie. */
    int selectionHandleAt (int x) const;
    /** Moves selection bound 'handle' (1 start, 2 end) to 'value', kept 0.002 away from the other
        bound, inside a host gesture opened and closed as asked. Without a gesture to open, a
        value the bound already holds tells the host nothing. */
    void setSelection (int handle, float value, bool beginGesture, bool endGesture);
    /** Sets the retrigger point to the fraction of column x, without gesture calls; a point
        already there tells the host nothing. */
    void setPointFromX (int x);
    /** Makes the cuts shown the hand-placed cuts: publishes them, then switches slicing to FREE
        (in that order, so the audio thread finds them when it enters FREE). No cuts, no change. */
    void startFreeEditing();

    // ---- State. The editor's refresh reads the interaction state and owns lastState; everything
    // else is written by the strip alone.

    ZoralAudioProcessor& processor;
    /** The sample shown; replaced only by changeListenerCallback. */
    std::shared_ptr<const SampleData> sample;
    /** The waveform, one column per pixel, the strip's size. */
    juce::Image peaks;
    /** 'peaks' as the screen shows it, at display scales where JUCE would resample it every paint. */
    device::ScreenCopy peaksOnScreen;
    /** An external file drag is over the strip. */
    bool dragOver = false;
    /** A SCRATCH press is moving the retrigger point. */
    bool draggingPoint = false;
    /** The values the strip was last repainted for; read and written by the editor's refresh. A
        drag of the point, a selection handle or a cut repaints through them, once a frame. */
    double lastState[23] = {};
    /** The cuts shown and edited, in frames of 'sample'. */
    chop::SliceSet slices;
    /** Slice being auditioned by a press, -1 none. */
    int pressedSlice = -1;
    /** A CHOP press is auditioning slices. */
    bool auditioning = false;
    /** Cut being dragged, 1 .. count - 1, -1 none. */
    int draggingCut = -1;
    /** Cut under the pointer, -1 none. */
    int hoveredCut = -1;
    /** The drag chip was pressed and no drag-out has started yet. */
    bool chipPressed = false;
    /** The pointer is over the drag chip. */
    bool chipHovered = false;
    /** Selection handle being dragged: 0 none, 1 start, 2 end. */
    int draggingHandle = 0;
    /** Selection handle under the pointer: 0 none, 1 start, 2 end. */
    int hoveredHandle = 0;

    /** The rightmost x (strip pixels) the retrigger readout may reach on the point's right before
        it goes to the point's left instead; negative: 4 px short of the strip's right edge. The
        window sets it so that the readout stays clear of its status line, which lies over the
        strip's lower right corner at the readout's height. */
    float readoutLimit = -1.0f;

    /** What the chip does with the exported file: drag it out (at 7 px) and reveal it
        (right-click). The system's calls unless a test replaces them. */
    FileAction dragOut = dragFileOut;
    FileAction reveal = revealFile;

private:
    // Painting, one layer each (WaveformView.cpp).
    void paintNoSample (juce::Graphics& g, int w, int h) const;
    void paintChop (juce::Graphics& g, const SampleData& s, int w, int h) const;
    /** Slice i's column in a strip w px wide and h high: at least a pixel wide. */
    juce::Rectangle<float> sliceColumn (const SampleData& s, int i, int w, float h) const;
    /** The pixels slice 'column' paints, with the cut lines at its sides. */
    static juce::Rectangle<int> sliceReach (juce::Rectangle<float> column);
    void paintScratch (juce::Graphics& g, const SampleData& s, int w, int h) const;
    void paintRetrigReadout (juce::Graphics& g, float px, juce::Colour tint, int w, int h) const;
    /** The width of the last text measured for one place, kept while the text and font stay: a
        playhead's repaint would measure the same text again on every frame. */
    struct MeasuredText
    {
        juce::String text;
        juce::Font font;
        float width = 0.0f;

        float widthOf (const juce::String& newText, const juce::Font& newFont);
    };
    mutable MeasuredText readoutText, fileLineText;
    void paintFileLine (juce::Graphics& g, const SampleData& s, int w, int h) const;
    void paintLoadError (juce::Graphics& g, int w, int h) const;
    void paintSelection (juce::Graphics& g, int w, int h) const;
    void paintChip (juce::Graphics& g, int w, int h) const;
    void paintRecording (juce::Graphics& g, int w, int h) const;
    /** The recording frame's counter, "RECORDING  12.3s", in its place at the bottom right. */
    juce::String recordingCounterText() const;
    static juce::Rectangle<float> recordingCounterArea (int w, int h);
    /** Where the counter's text starts, strip x. */
    float recordingCounterLeft (int w, int h) const;

    // Measures of the pointer and the picture (WaveformViewEditing.cpp).
    float pointerFraction (int x) const noexcept;
    int pointerFrame (int x) const noexcept;
    bool inChip (juce::Point<float> position) const noexcept;
    int nearestCut (int x) const noexcept;
    int sliceAt (int x) const noexcept;
    int cutGap() const noexcept;
    void publishCuts();
    void removeCut (int index);
    void addCut (int frame);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};

} // namespace zoral
