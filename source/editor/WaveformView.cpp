// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform strip: its sample, its cuts, its picture and its painting. The pointer and file
// drops are in WaveformViewEditing.cpp.

#include "editor/WaveformView.h"

#include "editor/AccessibleText.h"
#include "editor/FittedText.h"
#include "editor/HostKeys.h"
#include "editor/Skin.h"
#include "editor/ShownNumber.h"
#include "engine/ParameterCurves.h"
#include "engine/TakeFiles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zoral
{
namespace
{
const juce::Colour white{0xFFFFFFFF};
const juce::Colour pointColour{0xFF38D8FF};
const juce::Colour missingColour{0xFFE0604A};
const juce::Colour recordColour{0xFFFF2D55};
const juce::Colour boxColour{0xB208080A};
/** Darker than the readout's plate: the message crosses the loudest part of the waveform. */
const juce::Colour errorPlateColour{0xE608080A};
/** Space the retrigger readout keeps from the recording counter, px. */
constexpr float readoutGapToCounter = 8.0f;
/** How far a selection handle reaches to each side of its line, px: its band outwards, and its band
    and flag (below the flag's top rows) inwards. Texts keep out of that. */
constexpr float handleOuterReach = 6.0f;
constexpr float handleInnerReach = 7.0f;
/** The file line's margin from the strip's ends and edges, px. */
constexpr float fileLineMargin = 8.0f;
/** The width of the playhead's glow, px. */
constexpr float playheadGlowWidth = 7.0f;

juce::Font counterFont()
{
    return skin::font (12.0f, true);
}

juce::String fileNameOf (const SampleData& s)
{
    return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (s.path.c_str())).getFileName();
}

/** The sample's file name, rate and channels, as the strip's top line shows them. */
juce::String sampleLine (const SampleData& s)
{
    return fileNameOf (s) + "   " + shownNumber (s.sampleRate / 1000.0, 1) + " kHz  " + (s.numChannels == 1 ? "mono" : "stereo");
}

const char* const dropPrompt = "DROP A SAMPLE HERE  (WAV / AIFF, mono or stereo)";

/** True when the paint's clip reaches 'area', or the pixel round it its soft edges touch: what
    lies wholly outside is left out, as JUCE would draw none of it, without its path being built. */
bool reaches (juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.expanded (1.0f).getSmallestIntegerContainer());
}

/** A vertical line across the strip, 'width' thick, centred on x. */
void verticalLine (juce::Graphics& g, float x, float h, float width)
{
    if (reaches (g, {x - width / 2.0f, 0.0f, width, h}))
        g.drawLine (x, 0.0f, x, h, width);
}

/** The playhead: a soft pink glow under a white line. */
void playhead (juce::Graphics& g, float x, float h)
{
    g.setColour (skin::pink.withAlpha (static_cast<juce::uint8> (0x59)));
    verticalLine (g, x, h, playheadGlowWidth);
    g.setColour (white);
    verticalLine (g, x, h, 2.0f);
}

void triangle (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    if (!reaches (g, juce::Rectangle<float> (a, b).getUnion (juce::Rectangle<float> (c, c))))
        return;
    juce::Path p;
    p.addTriangle (a, b, c);
    g.fillPath (p);
}
} // namespace

WaveformView::WaveformView (ZoralAudioProcessor& p)
    : processor (p)
{
    processor.addChangeListener (this);
    sample = processor.activeSample;
    setTitle ("SAMPLE");
    leaveKeysToTheHost (*this);
}

WaveformView::~WaveformView()
{
    processor.removeChangeListener (this);
    peaks = {};
    sample.reset();
}

void WaveformView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only here does the strip let go of the sample it shows, on the message thread, where the
    // processor also frees the samples it retires.
    sample = processor.activeSample;
    updateSlices();
    rebuildPeaks();
    repaint();
}

void WaveformView::resized()
{
    rebuildPeaks();
}

//==================================================================================================
// Cuts and picture

void WaveformView::updateSlices()
{
    slices.count = 0;
    if (!hasValidSample())
        return;

    const auto& s = *sample;
    const long mode = std::lround (processor.chopSliceModeParam->load());
    // The region the audio thread cuts and plays, worked out as it does.
    const auto region =
        chop::selectionRange (processor.selStartParam->load(), processor.selEndParam->load(), s.numFrames);
    if (mode == 2)
    {
        // The hand-placed cuts, the last slice ending where its audio does.
        slices = processor.freeSlices;
        chop::endAtSelection (slices, region);
        return;
    }

    const int sliceCount = chop::kSliceCounts[sliceCountIndex (processor.chopSlicesParam->load())];
    chop::choose (s.numFrames, s.sampleRate, s.onsets, sliceCount, processor.chopSensParam->load(), mode == 1, slices,
                  region.start, region.end);
}

void WaveformView::rebuildPeaks()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 2 || h < 2)
        return;

    peaks = juce::Image (juce::Image::ARGB, w, h, true);
    if (!hasValidSample())
        return;

    const auto& s = *sample;
    const double framesPerColumn = static_cast<double> (s.numFrames) / w;
    const float mid = static_cast<float> (h) * 0.5f;
    const float amp = mid - 2.0f;

    juce::Graphics g (peaks);
    for (int i = 0; i < w; ++i)
    {
        // Neighbouring columns share a frame, so a steep edge shows in both.
        const int first = static_cast<int> (i * framesPerColumn);
        const int last = std::min (static_cast<int> ((i + 1) * framesPerColumn) + 1, s.numFrames);

        // Both start at 0, so every bar reaches the centre line and silence draws a 1 px line.
        float hi = 0.0f;
        float lo = 0.0f;
        for (const auto& channel : s.channels)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channel.data() + first, last - first);
            hi = std::max (hi, range.getEnd());
            lo = std::min (lo, range.getStart());
        }

        const float top = mid - hi * amp;
        const float bottom = std::max (top + 1.0f, mid - lo * amp);
        g.setColour (skin::pink.interpolatedWith (skin::cyan, static_cast<float> (i) / static_cast<float> (w - 1))
                         .withAlpha (static_cast<juce::uint8> (0xE6)));
        g.fillRect (juce::Rectangle<float> (static_cast<float> (i), top, 1.0f, bottom - top));
    }
}

//==================================================================================================
// Painting

juce::Rectangle<int> WaveformView::playheadArea (double position) const
{
    // The glow, and a pixel more on each side for its soft edges.
    const auto x = static_cast<float> (getWidth() - 1) * static_cast<float> (position);
    const auto width = playheadGlowWidth + 2.0f;
    return juce::Rectangle<float> (x - width / 2.0f, 0.0f, width, static_cast<float> (getHeight()))
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

juce::Rectangle<int> WaveformView::sliceArea (int i) const
{
    if (!hasValidSample() || i < 0 || i >= slices.count)
        return {};
    return sliceReach (sliceColumn (*sample, i, getWidth(), static_cast<float> (getHeight()))).getIntersection (getLocalBounds());
}

juce::Rectangle<int> WaveformView::sliceReach (juce::Rectangle<float> column)
{
    // The column, and the cut lines at its sides, which reach 4 px beyond a cut.
    return column.withLeft (column.getX() - 5.0f).withRight (column.getRight() + 5.0f).getSmallestIntegerContainer();
}

juce::Rectangle<float> WaveformView::sliceColumn (const SampleData& s, int i, int w, float h) const
{
    const double framesToX = static_cast<double> (w - 1) / std::max (1, s.numFrames - 1);
    const auto x0 = static_cast<float> (slices.bounds[i] * framesToX);
    const auto x1 = static_cast<float> (slices.bounds[i + 1] * framesToX);
    // Even a slice narrower than a pixel gets a column, so a sounding one always shows.
    return {x0, 0.0f, std::max (x1 - x0, 1.0f), h};
}

void WaveformView::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    // No background of its own: the window's artwork shows through.
    if (peaks.isValid())
        peaksOnScreen.draw (g, peaks, {});

    const bool valid = hasValidSample();
    if (!valid)
        paintNoSample (g, w, h);
    else if (processor.chopModeActive.load())
        paintChop (g, *sample, w, h);
    else
        paintScratch (g, *sample, w, h);

    if (valid)
    {
        paintSelection (g, w, h);
        paintFileLine (g, *sample, w, h);
        paintLoadError (g, w, h);
    }

    if (processor.recording.load())
        paintRecording (g, w, h);
    else if (valid)
        paintChip (g, w, h);

    if (dragOver)
    {
        g.setColour (skin::cyan.withAlpha (static_cast<juce::uint8> (0x40)));
        g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h), 6.0f);
    }
}

namespace
{
juce::String missingSampleText (const ZoralAudioProcessor& p)
{
    return "MISSING SAMPLE: " + p.missingSamplePath + "   (" + p.statusMessage + ")  -  drop a file to replace it";
}
} // namespace

std::unique_ptr<juce::AccessibilityHandler> WaveformView::createAccessibilityHandler()
{
    return textValueHandler (*this, juce::AccessibilityRole::group,
                             [this]
                             {
                                 if (!hasValidSample())
                                     return processor.missingSamplePath.isEmpty() ? juce::String (dropPrompt)
                                                                                  : missingSampleText (processor);
                                 return sampleLine (*sample);
                             });
}

void WaveformView::paintNoSample (juce::Graphics& g, int w, int h) const
{
    const auto font = skin::font (14.0f, false);
    if (processor.missingSamplePath.isEmpty())
    {
        g.setColour (juce::Colour (0xB2FFFFFF));
        skin::drawFittedText (g, dropPrompt, font, juce::Rectangle<int> (0, 0, w, h).toFloat(),
                              juce::Justification::centred);
        return;
    }
    g.setColour (missingColour);
    skin::drawFittedText (g, missingSampleText (processor), font,
                          juce::Rectangle<int> (10, 0, std::max (0, w - 20), std::max (0, h)).toFloat(),
                          juce::Justification::centredLeft, skin::Cut::middle);
}

void WaveformView::paintLoadError (juce::Graphics& g, int w, int h) const
{
    // A drop that failed while a sample plays: the sample stays, and the message sits over it on
    // a dark plate, clear of the chip, until the next sample arrives.
    if (processor.missingSamplePath.isEmpty())
        return;
    const auto text = missingSampleText (processor);
    const auto font = skin::font (14.0f, false);
    const float room = static_cast<float> (std::max (0, w - 150));
    const float plate = std::min (room, std::ceil (font.getStringWidthFloat (text)) + 12.0f);
    const juce::Rectangle<float> area (10.0f, static_cast<float> (h) * 0.5f - 10.0f, plate, 20.0f);
    g.setColour (errorPlateColour);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (missingColour);
    skin::drawFittedText (g, text, font, area.reduced (6.0f, 0.0f), juce::Justification::centredLeft, skin::Cut::middle);
}

void WaveformView::paintChop (juce::Graphics& g, const SampleData& s, int w, int h) const
{
    const float fh = static_cast<float> (h);
    const std::uint64_t sounding = processor.soundingSliceMask.load();

    const auto noteFont = skin::font (11.5f, true);
    for (int i = 0; i < slices.count; ++i)
    {
        const auto column = sliceColumn (s, i, w, fh);
        // A playhead's or a sounding slice's repaint reaches a few of them.
        if (!g.clipRegionIntersects (sliceReach (column)))
            continue;
        const float x0 = column.getX();
        const bool isSounding = i < 64 && ((sounding >> i) & 1u) != 0;

        if (isSounding)
            g.setColour (skin::cyan.withAlpha (static_cast<juce::uint8> (0x42)));
        else if (i == pressedSlice)
            g.setColour (skin::cyan.withAlpha (static_cast<juce::uint8> (0x1F)));
        else if ((i & 1) != 0)
            g.setColour (white.withAlpha (static_cast<juce::uint8> (0x09)));
        if (isSounding || i == pressedSlice || (i & 1) != 0)
            g.fillRect (column);

        // The region's outer bounds get no line: only the cuts between slices can be moved.
        if (i >= 1)
        {
            if (i == hoveredCut || i == draggingCut)
            {
                g.setColour (skin::cyan.withAlpha (static_cast<juce::uint8> (0x73)));
                g.fillRect (juce::Rectangle<float> (x0 - 4.0f, 0.0f, 8.0f, fh));
                g.setColour (white);
                g.fillRect (juce::Rectangle<float> (x0 - 1.0f, 0.0f, 2.0f, fh));
            }
            else
            {
                g.setColour (skin::cyan.withAlpha (static_cast<juce::uint8> (0x38)));
                g.fillRect (juce::Rectangle<float> (x0 - 2.0f, 0.0f, 4.0f, fh));
                g.setColour (skin::cyan.withAlpha (isSounding ? 1.0f : 0.8f));
                g.fillRect (juce::Rectangle<float> (x0 - 0.6f, 0.0f, 1.2f, fh));
            }
        }

        if (column.getWidth() >= 24.0f)
        {
            // Set smaller where a narrow slice has no room for all of it ("D#6"): never a part of it.
            g.setColour (isSounding ? white : skin::cyan.withAlpha (static_cast<juce::uint8> (0xE6)));
            skin::drawFittedText (g, chop::noteName (config::firstChopKey + i), noteFont,
                                  juce::Rectangle<float> (x0 + 4.0f, 3.0f, column.getWidth() - 6.0f, 14.0f), juce::Justification::topLeft);
        }
    }

    const float chopHead = processor.chopPlayheadPosition.load();
    if (chopHead >= 0.0f)
        playhead (g, static_cast<float> (w - 1) * chopHead, fh);
}

void WaveformView::paintScratch (juce::Graphics& g, const SampleData& s, int w, int h) const
{
    const float fw = static_cast<float> (w - 1);
    const float fh = static_cast<float> (h);
    const float point = processor.retrigPointParam->load();
    const float px = fw * point;
    const float period = processor.retrigPeriodSeconds.load();
    const float rate = processor.engineRate.load();
    const juce::Colour tint = processor.retrigOnGrid.load() ? pointColour : skin::cyan.withSaturation (0.45f);

    if (period > 0.0f)
    {
        // The stretch of record travelled in one retrigger period, on the side the record runs.
        const float span = static_cast<float> (rate * s.sampleRate * period / (s.numFrames - 1));
        const float lo = fw * std::clamp (point + std::min (span, 0.0f), 0.0f, 1.0f);
        const float hi = fw * std::clamp (point + std::max (span, 0.0f), 0.0f, 1.0f);
        g.setColour (tint.withAlpha (static_cast<juce::uint8> (0x33)));
        g.fillRect (juce::Rectangle<float> (lo, 0.0f, std::max (hi - lo, 1.0f), fh));
        g.setColour (tint.withAlpha (static_cast<juce::uint8> (0x8C)));
        g.drawLine (lo, fh - 2.0f, hi, fh - 2.0f, 2.0f);
        verticalLine (g, rate < 0.0f ? lo : hi, fh, 1.0f);
    }

    g.setColour (pointColour);
    verticalLine (g, px, fh, 1.5f);
    triangle (g, {px - 6.0f, 0.0f}, {px + 6.0f, 0.0f}, {px, 8.0f});

    if (processor.mainVoiceAudible.load())
        playhead (g, fw * processor.playheadPosition.load(), fh);

    // Over the playhead, which sweeps through the span the readout sits in: read, not struck through.
    if (period > 0.0f)
        paintRetrigReadout (g, px, tint, w, h);
}

void WaveformView::paintFileLine (juce::Graphics& g, const SampleData& s, int w, int h) const
{
    // SCRATCH: the file's name, rate and channels at the top right; CHOP: its name at the bottom left.
    const bool chopLayer = processor.chopModeActive.load();
    const auto line = chopLayer ? fileNameOf (s) : sampleLine (s);
    const auto font = skin::font (12.0f, false);

    // The selection's handles would stand in the line and their shading would darken it: the line
    // goes in one of the three stretches they leave, over any shading. Its usual place wins while
    // the whole line fits there; otherwise the first stretch from that side where it fits, or else
    // the widest, where it is fitted.
    const float fw = static_cast<float> (w);
    const float scale = static_cast<float> (std::max (1, w - 1));
    const float sx = std::clamp (processor.selStartParam->load(), 0.0f, 1.0f) * scale;
    const float ex = std::clamp (processor.selEndParam->load(), 0.0f, 1.0f) * scale;
    std::array<juce::Range<float>, 3> stretches{{
        {fileLineMargin, sx - handleOuterReach},
        {std::max (fileLineMargin, sx + handleInnerReach), std::min (fw - fileLineMargin, ex - handleInnerReach)},
        {ex + handleOuterReach, fw - fileLineMargin},
    }};
    if (!chopLayer)
        std::reverse (stretches.begin(), stretches.end());

    const float needed = fileLineText.widthOf (line, font);
    const juce::Range<float>* chosen = nullptr;
    for (const auto& stretch : stretches)
        if (stretch.getLength() >= needed)
        {
            chosen = &stretch;
            break;
        }
    if (chosen == nullptr)
        chosen = &*std::max_element (stretches.begin(), stretches.end(), [] (const auto& a, const auto& b)
                                     { return a.getLength() < b.getLength(); });
    if (chosen->getLength() <= 0.0f)
        return;

    g.setColour (white.withAlpha (static_cast<juce::uint8> (0x8C)));
    const juce::Rectangle<float> area (chosen->getStart(), 3.0f, chosen->getLength(), static_cast<float> (std::max (0, h - 6)));
    skin::drawFittedText (g, line, font, area, chopLayer ? juce::Justification::bottomLeft : juce::Justification::topRight,
                          skin::Cut::middle);
}

void WaveformView::paintRetrigReadout (juce::Graphics& g, float px, juce::Colour tint, int w, int h) const
{
    auto text = processor.apvts.getParameter ("retrig")->getCurrentValueAsText();
    if (processor.retrigModeParam->load() < 0.5f)
    {
        text << "   -   " << shownNumber (processor.tempoInUse.load(), 1) << " BPM";
        if (processor.hostTempoValid.load())
            text << " (HOST)";
    }
    text << "   -   " << shownNumber (processor.retrigPeriodSeconds.load() * 1000.0, 0) << " ms";
    if (processor.retrigOnGrid.load())
        text << juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ON GRID"));

    const auto font = skin::font (12.0f, true);
    const float bw = std::ceil (readoutText.widthOf (text, font)) + 10.0f;
    // Beside the point, on its right unless that would run into the strip's right edge, into what
    // the window shows over the strip there, or into the recording counter. A point beyond that
    // limit has the readout end at the limit; where neither side has room for all of it, it takes
    // the roomier side and is fitted there.
    float limit = static_cast<float> (w) - 4.0f;
    if (readoutLimit >= 0.0f)
        limit = std::min (limit, readoutLimit);
    if (processor.recording.load())
        limit = std::min (limit, recordingCounterLeft (w, h) - readoutGapToCounter);

    const float roomLeft = std::min (px - 4.0f, limit);
    const float roomRight = limit - px - 4.0f;
    juce::Rectangle<float> box (px + 4.0f, static_cast<float> (h) - 17.0f, bw, 14.0f);
    if (px + bw >= limit)
    {
        if (roomLeft >= bw)
            box.setX (roomLeft - bw);
        else if (roomRight >= roomLeft)
            box.setWidth (std::max (0.0f, roomRight));
        else
            box = box.withX (0.0f).withWidth (std::max (0.0f, roomLeft));
    }
    // The text is fitted inside the box; the margin allows for its glyphs' soft edges.
    if (!reaches (g, box.expanded (2.0f)))
        return;
    g.setColour (boxColour);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (tint.brighter (0.2f));
    skin::drawFittedText (g, text, font, box, juce::Justification::centred);
}

float WaveformView::MeasuredText::widthOf (const juce::String& newText, const juce::Font& newFont)
{
    if (newText != text || newFont != font)
    {
        text = newText;
        font = newFont;
        width = font.getStringWidthFloat (text);
    }
    return width;
}

void WaveformView::paintSelection (juce::Graphics& g, int w, int h) const
{
    const float fh = static_cast<float> (h);
    const float scale = static_cast<float> (std::max (1, w - 1));
    const float sx = std::clamp (processor.selStartParam->load(), 0.0f, 1.0f) * scale;
    const float ex = std::clamp (processor.selEndParam->load(), 0.0f, 1.0f) * scale;

    g.setColour (juce::Colour (0x8C000000));
    if (sx > 0.5f)
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, sx, fh));
    if (ex < static_cast<float> (w) - 0.5f)
        g.fillRect (juce::Rectangle<float> (ex, 0.0f, static_cast<float> (w) - ex, fh));

    for (const int handle : {1, 2})
    {
        const float x = handle == 1 ? sx : ex;
        const bool active = hoveredHandle == handle || draggingHandle == handle;
        if (active)
        {
            g.setColour (skin::pink.withAlpha (static_cast<juce::uint8> (0x73)));
            g.fillRect (juce::Rectangle<float> (x - 3.5f, 0.0f, 7.0f, fh));
        }
        else
        {
            g.setColour (skin::pink.withAlpha (static_cast<juce::uint8> (0x38)));
            g.fillRect (juce::Rectangle<float> (x - 2.0f, 0.0f, 4.0f, fh));
        }
        g.setColour (active ? white : skin::pink);
        g.fillRect (juce::Rectangle<float> (x - 1.0f, 0.0f, 2.0f, fh));
        // The flags point into the selection.
        const float inward = handle == 1 ? 9.0f : -9.0f;
        triangle (g, {x, 0.0f}, {x + inward, 0.0f}, {x, 9.0f});
    }
}

void WaveformView::paintChip (juce::Graphics& g, int w, int h) const
{
    const juce::Rectangle<float> chip (static_cast<float> (w - 120), static_cast<float> (h - 52), 112.0f, 22.0f);
    // Its outline's stroke reaches beyond it by under a pixel.
    if (!reaches (g, chip.expanded (1.0f)))
        return;
    g.setColour (juce::Colour (0xD905070A));
    g.fillRoundedRectangle (chip, 5.0f);

    const juce::Rectangle<float> outline (chip.getX() + 0.5f, chip.getY() + 0.5f, 111.0f, 21.0f);
    if (chipHovered)
    {
        g.setColour (pointColour);
        g.drawRoundedRectangle (outline, 5.0f, 1.6f);
    }
    else
    {
        g.setColour (skin::cyan.withAlpha (0.7f));
        g.drawRoundedRectangle (outline, 5.0f, 1.0f);
    }

    // The chip's word says what a drag gives: the whole selection drags the last take as it is.
    const bool whole = takefiles::isWholeSelection (std::clamp (processor.selStartParam->load(), 0.0f, 1.0f),
                                                    std::clamp (processor.selEndParam->load(), 0.0f, 1.0f));
    g.setColour (chipHovered ? white : pointColour);
    skin::drawFittedText (g, whole ? "DRAG TAKE" : "DRAG SELECTION", skin::font (11.5f, true), chip,
                          juce::Justification::centred);
}

void WaveformView::paintRecording (juce::Graphics& g, int w, int h) const
{
    g.setColour (recordColour.withAlpha (static_cast<juce::uint8> (0x8C)));
    g.drawRoundedRectangle (1.5f, 1.5f, static_cast<float> (std::max (0, w - 3)), static_cast<float> (std::max (0, h - 3)),
                            6.0f, 3.0f);
    g.setColour (recordColour);
    skin::drawFittedText (g, recordingCounterText(), counterFont(), recordingCounterArea (w, h),
                          juce::Justification::bottomRight);
}

juce::String WaveformView::recordingCounterText() const
{
    // Seconds only once audio reaches the take: until then there is nothing to count.
    const double seconds = processor.takeSeconds.load();
    return seconds > 0.0 ? "RECORDING  " + shownNumber (seconds, 1) + "s" : juce::String ("RECORDING  -  WAITING FOR AUDIO");
}

juce::Rectangle<float> WaveformView::recordingCounterArea (int w, int h)
{
    return juce::Rectangle<int> (10, 6, std::max (0, w - 20), std::max (0, h - 12)).toFloat();
}

float WaveformView::recordingCounterLeft (int w, int h) const
{
    const auto area = recordingCounterArea (w, h);
    const auto fitted = skin::fitText (recordingCounterText(), counterFont(), area.getWidth());
    return area.getRight() - fitted.font.getStringWidthFloat (fitted.lines.joinIntoString ({}));
}

} // namespace zoral
