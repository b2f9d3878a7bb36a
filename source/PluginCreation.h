#pragma once

#include "platform/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace shimbridge
{

/** The sample rate and block size the instrument is created with, until the host's first
    preparation hands it its own.
*/
constexpr double initialSampleRate = 44100.0;
constexpr int initialBlockSize = 512;

/** Scans the library file with JUCE's default formats (VST2 first, then VST3) and creates an
    instance of the first plug-in found; null when nothing is found or nothing is created.
*/
std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (const juce::String& libraryPath);

/** The whole chain for one plug-in instance: identifies the product from the module's file
    name, locates and checks its library, creates the instrument and wraps it.

    Never returns null: when no instrument can be created, the "Critical error!" box is shown
    and the wrapper holds a silent stand-in that keeps any state the host restores.
*/
std::unique_ptr<juce::AudioProcessor> createWrapperProcessor (Platform& platform);

} // namespace shimbridge
