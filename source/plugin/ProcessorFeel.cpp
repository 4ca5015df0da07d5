// SPDX-License-Identifier: GPL-3.0-or-later
// The live feel settings and the developer's feel file.

#include "plugin/PluginProcessor.h"

#include "engine/FileKinds.h"

namespace zoral
{
namespace
{
juce::File feelFile()
{
    return ZoralAudioProcessor::calibrationDir().getChildFile ("feel.txt");
}
} // namespace

void ZoralAudioProcessor::setFeel (const FeelSettings& settings)
{
    FeelSettings clean = settings;
    clean.sanitise();
    storeFeel (feel, clean);
    feelVersion.fetch_add (1);
}

juce::File ZoralAudioProcessor::calibrationDir()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("Morvenza ZORAL DEV");
}

void ZoralAudioProcessor::saveFeelToDisk() const
{
    const auto dir = calibrationDir();
    dir.createDirectory();
    const auto text = juce::String::fromUTF8 (loadFeel (feel).toText().c_str());
    // Written through a temporary file, UTF-8 without a byte-order mark, every "\n" as CR LF.
    feelFile().replaceWithText (text, false, false, "\r\n");
}

bool ZoralAudioProcessor::loadFeelFromDisk()
{
    const auto file = feelFile();
    // A named pipe in its place would hold the constructor, and the host adding the instrument,
    // until something wrote into it: read like a missing file.
    if (!file.existsAsFile() || isSpecialFile (file))
        return false;

    FeelSettings read;
    const int found = read.parseText (file.loadFileAsString().toStdString());
    if (found == 0)
        return false;

    setFeel (read);
    return true;
}

} // namespace zoral
