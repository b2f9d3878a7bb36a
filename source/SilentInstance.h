#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace shimbridge
{

/** What the wrapper holds when the product's instrument cannot be loaded: one stereo
    output of silence, no parameters, no programs, no editor.

    It keeps the bytes of any state the host restores and hands exactly those back when the
    host saves, so a project opened while the instrument is missing loses nothing when it is
    saved again.
*/
class SilentInstance final : public juce::AudioPluginInstance
{
public:
    SilentInstance();

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override { buffer.clear(); }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    juce::MemoryBlock keptState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SilentInstance)
};

} // namespace shimbridge
