#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace shimbridge
{

/** The audio processor JUCE's VST3 client presents to the host: it owns the hosted instance
    of the product's VST2.4 instrument and hands nearly every request on to it unchanged.

    What stays on the wrapper: the play head, the offline flag, listeners, the bypass
    parameter (JUCE's client adds its own), the processing precision and the latency (0).
    Its buses are copies of the hosted instance's, which follows them at each preparation.
*/
class WrapperProcessor final : public juce::AudioProcessor
{
public:
    /** Takes ownership of the hosted instance, which must exist. */
    explicit WrapperProcessor (std::unique_ptr<juce::AudioPluginInstance> hostedInstance);
    ~WrapperProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The index-based parameter calls: the wrapper's parameter objects (WrapperParameter)
    // answer through these, and JUCE's VST3 client also asks some of them directly.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    JUCE_BEGIN_IGNORE_WARNINGS_MSVC (4996)
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    juce::String getParameterName (int index, int maximumStringLength) override;
    juce::String getParameterID (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    juce::String getParameterText (int index, int maximumStringLength) override;
    int getParameterNumSteps (int index) override;
    float getParameterDefaultValue (int index) override;
    juce::String getParameterLabel (int index) const override;
    bool isParameterOrientationInverted (int index) const override;
    void setParameter (int index, float newValue) override;
    bool isParameterAutomatable (int index) const override;
    bool isMetaParameter (int index) const override;
    JUCE_END_IGNORE_WARNINGS_MSVC
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    bool canApplyBusesLayout (const BusesLayout& layout) const override;
    bool canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& out) override;

private:
    friend class WrapperParameter;

    /** One parameter object for each of the hosted instance's parameters, in index order. */
    juce::AudioProcessorParameterGroup createParameterTree();

    /** The hosted instance's buses, each with its name, default layout and enabled-by-default
        flag, inputs first.
    */
    static BusesProperties describeBusesOf (const juce::AudioPluginInstance& instance);

    /** The hosted instance's parameter object at that index, or nullptr. */
    juce::AudioProcessorParameter* hostedParameter (int index) const;

    std::unique_ptr<juce::AudioPluginInstance> hostedPlugin;

    /** Whether JUCE's VST2 hosting holds the instrument, whose state reading needs our checks. */
    const bool hostsVst2Instrument;

    /** The wrapper's one cache: the program names of an instrument that cannot name a program
        by its index, read once at construction (HostedInstrument.h). Empty otherwise.
    */
    const juce::StringArray programNamesReadAtStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrapperProcessor)
};

} // namespace shimbridge
