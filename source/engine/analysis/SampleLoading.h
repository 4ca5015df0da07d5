// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SampleData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <string>

namespace zoral
{

/** The texts a failed load reports, shown to the user as they are. */
namespace loadError
{
inline constexpr const char* fileNotFound = "File not found";
inline constexpr const char* unsupportedFormat = "Unsupported format";
inline constexpr const char* emptyOrTooLong = "Sample is empty or too long";
inline constexpr const char* readFailed = "Read failed";
} // namespace loadError

/** What a load produced: a complete, valid sample and no error, or no sample and one of the
    loadError texts. */
struct SampleLoadResult
{
    std::shared_ptr<SampleData> sample;
    juce::String error;
};

/** Asked between pieces of a load; returning true abandons it. */
using StopRequest = std::function<bool()>;

/** [worker] Decodes a whole audio file (WAV, AIFF, FLAC, Ogg Vorbis and whatever else JUCE's basic
    formats open on this platform) and analyses it: the first two channels, non-finite values
    replaced by 0, then onsets and tempo. The decoded floats go straight into the sample's
    channels, so the load needs about the sample's own size (the analysis keeps a few floats per
    block of audio, never a copy of it).
    Errors: "File not found" (empty path, nothing there, a directory), "Unsupported format" (not a
    plain file but a named pipe, socket or device, no format opens it, its frames are empty or wider than 5760 bytes, which JUCE's readers cannot
    step through, or it is a WAV or AIFF with a metadata chunk that JUCE would allocate at a claimed length
    longer than the file, or an Ogg Vorbis file of chained streams of which a later one has fewer
    channels than the first), "Sample is empty or too long" (fewer than 2 or more than 30,000,000 frames,
    or no channels), "Read failed" (the decoder fails, or memory runs out). 'stopRequested', when
    given, is asked on the calling thread only, every few milliseconds (between pieces of the
    decoding and of the analysis); a load it stops ends with no sample and "Read failed" (it is
    meant for an owner that is going away).

    WAV and AIFF files, whose frames can be read from anywhere, are read by a reader per core;
    the analysis runs on every core as well. */
SampleLoadResult loadSample (const juce::File& file, const StopRequest& stopRequested = {});

/** [worker] The same load from a reader that is already open, read by that reader alone, a
    million frames at a time; path is stored in the sample. */
SampleLoadResult loadSample (juce::AudioFormatReader& reader, const std::string& path,
                             const StopRequest& stopRequested = {});

/** [worker] The decoding part of a load alone: the sample without its onsets and tempo. */
SampleLoadResult decodeSample (juce::AudioFormatReader& reader, const std::string& path,
                               const StopRequest& stopRequested = {});

} // namespace zoral
