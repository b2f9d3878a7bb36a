/*
 * A test double for a JUCE plug-in instance that a wrapper can host, with buses a test chooses and
 * observable behaviour. It appends a text line to calls for preparing, releasing, resetting,
 * bypassed processing, state loading and editor creation. Normal processing is not logged: it
 * keeps the addresses of the last buffers and fills the output with 0.25. State and program live
 * in public fields, so a test can set them beforehand and read them back afterwards.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace shimbridge::test
{

/** A hosted instance of the test's own: buses as the test describes them, and a record of
    the calls it receives, so a test can see exactly what the wrapper hands on.
*/
class RecordingInstance : public juce::AudioPluginInstance
{
public:
    using Buses = BusesProperties;

    // By default there is one enabled stereo output; tests pass their own BusesProperties, also
    // reachable as Buses.
    explicit RecordingInstance (const BusesProperties& buses = BusesProperties().withOutput (
                                    "Output", juce::AudioChannelSet::stereo(), true))
        : AudioPluginInstance (buses)
    {
    }

    ~RecordingInstance() override
    {
        // Runs before the base class is destroyed, so a test can observe the moment its host
        // deletes the instance.
        if (onDelete)
            onDelete();
    }

    std::vector<std::string> calls;
    std::function<void()> onDelete;
    // These are only compared as addresses; processBlock adds nothing to calls.
    const void* lastFloatBuffer = nullptr;
    const void* lastDoubleBuffer = nullptr;
    const void* lastMidiBuffer = nullptr;
    // Returned as is by isBusesLayoutSupported; setting it false rejects every layout.
    bool acceptsAnyLayout = true;
    // Stays null unless a test creates it, so by default getBypassParameter returns null.
    std::unique_ptr<juce::AudioParameterBool> bypass;

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "Recording Instrument"; }

    void prepareToPlay (double rate, int block) override
    {
        // Logs both the arguments and what the base class already holds; rate 48000.0 and block
        // 256, with the details set beforehand, give "prepareToPlay 48000 256 (details 48000
        // 256)".
        calls.push_back ("prepareToPlay " + std::to_string ((int)rate) + " " + std::to_string (block) +
                         " (details " + std::to_string ((int)getSampleRate()) + " " +
                         std::to_string (getBlockSize()) + ")");
    }

    void releaseResources() override { calls.push_back ("releaseResources"); }
    void reset() override { calls.push_back ("reset"); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        lastFloatBuffer = &buffer;
        lastMidiBuffer = &midi;
        // 0.25 in every sample marks output that came from this instance rather than from silence.
        fill (buffer);
    }

    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override
    {
        lastDoubleBuffer = &buffer;
        lastMidiBuffer = &midi;
        fill (buffer);
    }

    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        calls.push_back ("processBlockBypassed float");
        // Cleared to zero, which tells bypassed output apart from the 0.25 of normal processing.
        buffer.clear();
    }

    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) override
    {
        calls.push_back ("processBlockBypassed double");
        buffer.clear();
    }

    bool supportsDoublePrecisionProcessing() const override { return true; }
    // Fixed answers, so tests can compare what the host reports against known constants.
    double getTailLengthSeconds() const override { return 1.5; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass.get(); }

    // Three programs, "Program 0" to "Program 2"; setCurrentProgram stores the index exactly as
    // given.
    int getNumPrograms() override { return 3; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override { currentProgram = index; }
    const juce::String getProgramName (int index) override { return "Program " + juce::String (index); }
    void changeProgramName (int, const juce::String&) override {}

    // Hands back state unchanged and is not logged; together with setStateInformation, a round
    // trip returns the same bytes.
    void getStateInformation (juce::MemoryBlock& destData) override { destData = state; }
    void setStateInformation (const void* data, int size) override
    {
        calls.push_back ("setStateInformation " + std::to_string (size));
        state.replaceAll (data, (size_t)size);
    }

    juce::MemoryBlock state;
    int currentProgram = 0;

protected:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return acceptsAnyLayout; }

private:
    template <typename Sample> static void fill (juce::AudioBuffer<Sample>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), (Sample)0.25,
                                               buffer.getNumSamples());
    }
};

/** An editor with nothing in it. */
class EmptyEditor final : public juce::AudioProcessorEditor
{
public:
    explicit EmptyEditor (juce::AudioProcessor& p)
        : AudioProcessorEditor (p)
    {
        setSize (100, 100);
    }
};

inline juce::AudioProcessorEditor* RecordingInstance::createEditor()
{
    // Logged before creation; the caller takes ownership of the returned editor.
    calls.push_back ("createEditor");
    return new EmptyEditor (*this);
}

} // namespace shimbridge::test
