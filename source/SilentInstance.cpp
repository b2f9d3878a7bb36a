/*
 * Implements the silent instance the wrapper falls back to. It has a fixed stereo-output
 * description and name, and its layout check allows only stereo or a disabled main output. It also
 * has a byte store that hands back exactly the state last restored.
 */
#include "SilentInstance.h"

namespace shimbridge
{

SilentInstance::SilentInstance()
    : AudioPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

void SilentInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.descriptiveName = getName();
    description.pluginFormatName = "Internal";
    description.category = "Synth";
    description.isInstrument = true;
    description.numInputChannels = 0;
    description.numOutputChannels = 2;
}

const juce::String SilentInstance::getName() const
{
    return "Shimbridge";
}

bool SilentInstance::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() ||
           layout.getMainOutputChannelSet().isDisabled();
}

void SilentInstance::getStateInformation (juce::MemoryBlock& destData)
{
    destData.replaceAll (keptState.getData(), keptState.getSize());
}

void SilentInstance::setStateInformation (const void* data, int sizeInBytes)
{
    // Null data or a negative size leaves the earlier bytes in place, while a size of zero empties
    // them.
    if (data != nullptr && sizeInBytes >= 0)
        keptState.replaceAll (data, static_cast<size_t> (sizeInBytes));
}

} // namespace shimbridge
