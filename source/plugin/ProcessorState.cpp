// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-in state: the saved block, its restore, and the restore's sample and slice follow-ups.
//
// Hosts save and restore from whatever thread they like, while the sample and the cuts are
// message-thread data. So the two texts the block carries besides the parameters are mirrored
// (refreshStateMirror) under a lock that only non-audio threads take, and a restore off the message
// thread replaces the parameters at once (the parameter tree has its own lock) and posts the rest
// to the message thread, finding the processor again through its weak reference.

#include "plugin/PluginProcessor.h"

#include "engine/FreeSliceText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace zoral
{
namespace
{
const juce::Identifier samplePathId{"samplePath"};
const juce::Identifier freeSlicesId{"chopFreeSlices"};
// The bytes of a sample path that is not UTF-8, which samplePath cannot carry (base64).
const juce::Identifier samplePathBytesId{"samplePathBytes"};

/** The first four bytes of JUCE's XML state block, "VC2!" read as a little-endian int. */
constexpr juce::uint32 stateBlockMagic = 0x21324356;

/** True when a processing instruction ("<?") appears anywhere but as the declaration at the very
    start, where JUCE's writer puts it (it writes no other). JUCE's parser loops forever on a
    processing instruction inside an element that is followed by text. */
bool hasInnerProcessingInstruction (std::string_view text)
{
    auto from = text.find_first_not_of (" \t\r\n");
    if (from != std::string_view::npos && text.compare (from, 2, "<?") == 0)
    {
        const auto end = text.find ("?>", from + 2);
        from = end == std::string_view::npos ? text.size() : end + 2;
    }
    return from != std::string_view::npos && text.find ("<?", from) != std::string_view::npos;
}

/** True when an element of 'xml' (or of its children) names an attribute twice. Such a text is
    not well-formed XML; JUCE reads it anyway and keeps both values in the tree, but writes only
    one of them back, so a state restored from it saves differently each time. */
bool hasDuplicateAttribute (const juce::XmlElement& xml)
{
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        for (int j = i + 1; j < xml.getNumAttributes(); ++j)
            if (xml.getAttributeName (i) == xml.getAttributeName (j))
                return true;
    for (const auto* child : xml.getChildIterator())
        if (hasDuplicateAttribute (*child))
            return true;
    return false;
}

/** The XML text of a state block, read the way JUCE's getXmlFromBinary reads it: more than 8
    bytes, the magic, a length above 0 (signed), at most the bytes present. Empty otherwise, and
    also for two kinds of text on which JUCE's parser fails badly, which are not XML anyway: text
    that is not valid UTF-8 (the parser steps over the terminating zero of a text that ends inside
    a multi-byte sequence and reads past the end of its buffer) and an inner processing
    instruction. */
juce::String stateBlockText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateBlockMagic)
        return {};
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const int available = std::min (sizeInBytes - 8, length);
    if (!juce::CharPointer_UTF8::isValidString (text, available) ||
        hasInnerProcessingInstruction (std::string_view (text, strnlen (text, static_cast<size_t> (available)))))
        return {};
    return juce::String::fromUTF8 (text, available);
}

/** JUCE's parser takes some cut-off texts for whole documents (a root start tag or closing tag
    that ends with the text), which would restore a state without most of its parameters. A
    complete document ends by closing its root element. */
bool endsWithRootClosed (const juce::String& text, const juce::String& rootTag)
{
    const juce::String trimmed = text.trimEnd();
    if (trimmed.endsWith ("/>"))
        return true; // a root closed in its own start tag; anything else ending so fails to parse
    const int close = trimmed.lastIndexOf ("</");
    return close >= 0 && trimmed.endsWithChar ('>') &&
           trimmed.substring (close + 2, trimmed.length() - 1).trimEnd() == rootTag;
}

/** Drops the value of every PARAM child that reads as NaN, so that parameter takes its default.
    The tree would hand NaN to the parameter unchecked (clamping lets NaN through), and from there
    to the audio thread and into every state saved afterwards. Infinities are left alone: they
    clamp to the ends of the range like any other out-of-range value. */
void dropNaNParameterValues (juce::ValueTree& tree)
{
    static const juce::Identifier valueProperty{"value"};
    for (auto child : tree)
        if (std::isnan (static_cast<float> (child.getProperty (valueProperty))))
            child.removeProperty (valueProperty, nullptr);
}

/** The path's bytes as text that the XML carries unchanged: each UTF-8 character as it is, and
    U+FFFD for each byte that is not part of one. JUCE keeps a file name's bytes whatever they are
    (Linux allows any but "/" and zero), but its XML writer decodes them as UTF-8 and writes what a
    broken sequence decodes to: "caf\xe9.wav" was saved as "caf\t.wav". */
juce::String readableText (const std::string& bytes)
{
    juce::String text;
    for (size_t i = 0; i < bytes.size();)
    {
        const auto byteAt = [&bytes] (size_t at)
        { return static_cast<juce::uint32> (static_cast<unsigned char> (bytes[at])); };
        const juce::uint32 lead = byteAt (i);
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        bool whole = length > 0 && i + length <= bytes.size();
        juce::uint32 code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; whole && k < length; ++k)
        {
            whole = (byteAt (i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byteAt (i + k) & 0x3F);
        }
        // Only the shortest form of a character, and no surrogate halves, is UTF-8.
        static constexpr juce::uint32 smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        whole = whole && code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        text += juce::String::charToString (static_cast<juce::juce_wchar> (whole ? code : 0xFFFD));
        i += whole ? length : 1;
    }
    return text;
}

/** Sets samplePath to 'path', and samplePathBytes to its bytes when samplePath cannot hold them. */
void writeSamplePath (juce::ValueTree& state, const juce::String& path)
{
    const std::string bytes = path.toStdString();
    const juce::String readable = readableText (bytes);
    state.setProperty (samplePathId, readable, nullptr);
    if (readable.toStdString() != bytes)
        state.setProperty (samplePathBytesId, juce::Base64::toBase64 (bytes.data(), bytes.size()), nullptr);
    else
        state.removeProperty (samplePathBytesId, nullptr);
}

/** The sample path a restored state names: samplePathBytes where it stands for samplePath (so a
    samplePath changed by anything that does not know of the bytes still holds), else samplePath. */
juce::String readSamplePath (const juce::ValueTree& state)
{
    const juce::String text = state[samplePathId].toString();
    if (!state.hasProperty (samplePathBytesId))
        return text;
    juce::MemoryOutputStream decoded;
    if (!juce::Base64::convertFromBase64 (decoded, state[samplePathBytesId].toString()))
        return text;
    const std::string bytes (static_cast<const char*> (decoded.getData()), decoded.getDataSize());
    if (bytes.find ('\0') != std::string::npos || readableText (bytes) != text)
        return text;
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace

void ZoralAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state = apvts.copyState();

    StateMirror texts;
    {
        const juce::ScopedLock lock (stateMirrorLock);
        texts = stateMirror;
    }
    writeSamplePath (state, texts.samplePath);
    // The cuts in place now, or restored ones still waiting for their sample; none when there are
    // none, whatever an earlier restore left in the tree.
    if (texts.freeSlicesText.isNotEmpty())
        state.setProperty (freeSlicesId, texts.freeSlicesText, nullptr);
    else
        state.removeProperty (freeSlicesId, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZoralAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::String text = stateBlockText (data, sizeInBytes);
    const auto xml = juce::parseXML (text);
    const juce::Identifier type = apvts.state.getType();
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (type.toString()) ||
        !endsWithRootClosed (text, xml->getTagName()) || hasDuplicateAttribute (*xml))
        return;

    // Rebuilt under the live type, so a root written in another case is saved as "ZORAL" again.
    juce::ValueTree restored (type);
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    dropNaNParameterValues (restored);
    const juce::String cutsText = restored[freeSlicesId].toString();
    const juce::String samplePath = readSamplePath (restored);

    apvts.replaceState (restored);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        restoreCutsAndSample (cutsText, samplePath, 0);
        return;
    }

    // Until the message thread gets to it, a save from here or elsewhere names what this restore
    // brings, as it will once the message thread has taken it over.
    std::uint64_t posted = 0;
    {
        const juce::ScopedLock lock (stateMirrorLock);
        posted = ++postedRestore.number;
        postedRestore.waiting = true;
        postedRestore.samplePath = samplePath;
        postedRestore.freeSlicesText = cutsText;
        overlayPostedRestore();
    }
    postSampleWork ([cutsText, samplePath, posted] (ZoralAudioProcessor& processor)
                    { processor.restoreCutsAndSample (cutsText, samplePath, posted); });
}

void ZoralAudioProcessor::restoreCutsAndSample (const juce::String& cutsText, const juce::String& samplePath,
                                                std::uint64_t posted)
{
    pendingFreeSlicesText = cutsText;
    if (samplePath.isNotEmpty())
    {
        // The cuts wait for the sample they were saved with; a sample loaded before, or a load
        // still under way from before, neither takes them nor resets the restored selection.
        restoreLoad = ++loadCount;
        restoringPath = samplePath;
    }
    else if (pendingFreeSlicesText.isNotEmpty() && activeSample != nullptr)
    {
        // No sample named: the cuts are for the one there.
        applyPendingFreeSlices();
    }

    if (posted != 0)
    {
        const juce::ScopedLock lock (stateMirrorLock);
        if (postedRestore.number == posted)
            postedRestore.waiting = false;
    }
    refreshStateMirror();
    if (samplePath.isNotEmpty())
        loadFromPath (samplePath, restoreLoad);
}

void ZoralAudioProcessor::requestLoadFromPath (const juce::String& path)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        loadFromPath (path, ++loadCount);
        return;
    }
    postSampleWork ([path] (ZoralAudioProcessor& processor) { processor.loadFromPath (path, ++processor.loadCount); });
}

void ZoralAudioProcessor::loadFromPath (const juce::String& path, std::uint64_t load)
{
    // Saved paths are absolute; anything else would resolve against whatever the host's working
    // folder happens to be, so it counts as not found.
    const bool usable = juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    if (!usable)
    {
        // The audio thread keeps what it plays until another sample arrives. Nothing of the
        // earlier sample may stand in for the missing one: BPM SYNC would stretch it and deliver
        // it, and the next save would name it.
        missingSamplePath = path;
        statusMessage = "File not found";
        activeSample.reset();
        sourceSample.reset();
        takeTempo = {};
        lastStretchRatio = 1.0;
        ++stretchGeneration;
        if (load >= restoreLoad)
            restoringPath.clear();
        refreshStateMirror();
        publishSampleReadiness();
        sendChangeMessage();
        return;
    }
    queueLoad (juce::File (path), load, false);
}

void ZoralAudioProcessor::applyPendingFreeSlices()
{
    // The saved fractions are of the sample the user cut, the unstretched one.
    const SampleData* measure = sourceSample != nullptr ? sourceSample.get() : activeSample.get();
    if (pendingFreeSlicesText.isEmpty() || activeSample == nullptr || measure->numFrames <= 1)
        return;

    const chop::SliceSet cuts = chop::freeSlicesFromText (pendingFreeSlicesText, measure->numFrames);
    pendingFreeSlicesText.clear();
    if (cuts.count > 0)
    {
        placedFreeSlices = cuts;
        showPlacedFreeSlices();
    }
}

void ZoralAudioProcessor::refreshStateMirror()
{
    StateMirror texts;
    if (restoringPath.isNotEmpty())
    {
        // A restore's sample on its way: it is the one the user will hear, with the restored cuts.
        texts.samplePath = restoringPath;
        texts.freeSlicesText = pendingFreeSlicesText;
    }
    else if (activeSample != nullptr)
    {
        // A stretched copy carries the path of its source file.
        texts.samplePath =
            juce::String::fromUTF8 (activeSample->path.data(), static_cast<int> (activeSample->path.size()));
    }
    else
    {
        texts.samplePath = missingSamplePath;
    }
    // The cuts as the user placed them, on the unstretched source.
    const SampleData* source = sourceSample != nullptr ? sourceSample.get() : activeSample.get();
    if (texts.freeSlicesText.isEmpty() && placedFreeSlices.count > 0 && source != nullptr && source->numFrames > 1)
        texts.freeSlicesText = chop::freeSlicesToText (placedFreeSlices, source->numFrames);
    // Restored cuts still waiting for a sample are saved as they came.
    if (texts.freeSlicesText.isEmpty())
        texts.freeSlicesText = pendingFreeSlicesText;

    const juce::ScopedLock lock (stateMirrorLock);
    stateMirror = texts;
    overlayPostedRestore();
}

void ZoralAudioProcessor::markProjectChanged()
{
    // Parameter changes reach the host on their own; the sample path and the cuts do not.
    updateHostDisplay (ChangeDetails{}.withNonParameterStateChanged (true));
}

void ZoralAudioProcessor::overlayPostedRestore()
{
    if (!postedRestore.waiting)
        return;
    if (postedRestore.samplePath.isNotEmpty())
        stateMirror.samplePath = postedRestore.samplePath;
    if (postedRestore.freeSlicesText.isNotEmpty())
        stateMirror.freeSlicesText = postedRestore.freeSlicesText;
}

} // namespace zoral
