#include "WrapperProcessor.h"

namespace shimbridge
{

juce::AudioProcessor::BusesProperties WrapperProcessor::describeBusesOf (const juce::AudioPluginInstance& instance)
{
    BusesProperties buses;

    for (const bool isInput : { true, false })
    {
        for (int index = 0; index < instance.getBusCount (isInput); ++index)
        {
            if (const auto* bus = instance.getBus (isInput, index))
                buses.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
        }
    }

    return buses;
}

namespace
{

void matchBusCount (juce::AudioProcessor& hosted, bool isInput, int wrapperCount)
{
    const auto hostedCount = hosted.getBusCount (isInput);

    for (int i = hostedCount; i < wrapperCount; ++i)
        hosted.addBus (isInput);

    for (int i = wrapperCount; i < hostedCount; ++i)
        hosted.removeBus (isInput);
}

} // namespace

WrapperProcessor::WrapperProcessor (std::unique_ptr<juce::AudioPluginInstance> hostedInstance)
    : AudioProcessor (describeBusesOf (*hostedInstance))
    , hostedPlugin (std::move (hostedInstance))
{
}

WrapperProcessor::~WrapperProcessor()
{
    hostedPlugin.reset();
}

const juce::String WrapperProcessor::getName() const { return hostedPlugin->getName(); }

//==============================================================================
void WrapperProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    hostedPlugin->releaseResources();
    hostedPlugin->setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    matchBusCount (*hostedPlugin, true, getBusCount (true));
    matchBusCount (*hostedPlugin, false, getBusCount (false));
    hostedPlugin->setBusesLayout (getBusesLayout());

    hostedPlugin->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void WrapperProcessor::releaseResources() { hostedPlugin->releaseResources(); }

bool WrapperProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.inputBuses.size() == hostedPlugin->getBusCount (true)
           && layout.outputBuses.size() == hostedPlugin->getBusCount (false)
           && hostedPlugin->checkBusesLayoutSupported (layout);
}

bool WrapperProcessor::canApplyBusesLayout (const BusesLayout& layout) const
{
    return hostedPlugin->setBusesLayout (layout);
}

bool WrapperProcessor::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& out)
{
    if (! isAddingBuses)
        return hostedPlugin->removeBus (isInput);

    const auto newIndex = hostedPlugin->getBusCount (isInput);

    if (! hostedPlugin->addBus (isInput))
        return false;

    const auto* newBus = hostedPlugin->getBus (isInput, newIndex);

    if (newBus == nullptr)
        return false;

    out.busName = newBus->getName();
    out.defaultLayout = newBus->getDefaultLayout();
    out.isActivatedByDefault = newBus->isEnabledByDefault();
    return true;
}

//==============================================================================
void WrapperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    hostedPlugin->processBlock (buffer, midi);
}

void WrapperProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    hostedPlugin->processBlock (buffer, midi);
}

void WrapperProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    hostedPlugin->processBlockBypassed (buffer, midi);
}

void WrapperProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    hostedPlugin->processBlockBypassed (buffer, midi);
}

bool WrapperProcessor::canAddBus (bool isInput) const { return hostedPlugin->canAddBus (isInput); }
bool WrapperProcessor::canRemoveBus (bool isInput) const { return hostedPlugin->canRemoveBus (isInput); }
bool WrapperProcessor::supportsDoublePrecisionProcessing() const { return hostedPlugin->supportsDoublePrecisionProcessing(); }
double WrapperProcessor::getTailLengthSeconds() const { return hostedPlugin->getTailLengthSeconds(); }
bool WrapperProcessor::acceptsMidi() const { return hostedPlugin->acceptsMidi(); }
bool WrapperProcessor::producesMidi() const { return hostedPlugin->producesMidi(); }
bool WrapperProcessor::supportsMPE() const { return hostedPlugin->supportsMPE(); }
bool WrapperProcessor::isMidiEffect() const { return hostedPlugin->isMidiEffect(); }
void WrapperProcessor::reset() { hostedPlugin->reset(); }

//==============================================================================
juce::AudioProcessorEditor* WrapperProcessor::createEditor() { return hostedPlugin->createEditor(); }
bool WrapperProcessor::hasEditor() const { return hostedPlugin->hasEditor(); }

//==============================================================================
int WrapperProcessor::getNumPrograms() { return hostedPlugin->getNumPrograms(); }
int WrapperProcessor::getCurrentProgram() { return hostedPlugin->getCurrentProgram(); }
void WrapperProcessor::setCurrentProgram (int index) { hostedPlugin->setCurrentProgram (index); }
const juce::String WrapperProcessor::getProgramName (int index) { return hostedPlugin->getProgramName (index); }

void WrapperProcessor::changeProgramName (int index, const juce::String& newName)
{
    hostedPlugin->changeProgramName (index, newName);
}

void WrapperProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    hostedPlugin->getStateInformation (destData);
}

void WrapperProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    hostedPlugin->getCurrentProgramStateInformation (destData);
}

void WrapperProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's client can arrive here with a negative size from a malformed stored state.
    if (sizeInBytes >= 0)
        hostedPlugin->setStateInformation (data, sizeInBytes);
}

void WrapperProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    hostedPlugin->setCurrentProgramStateInformation (data, sizeInBytes);
}

} // namespace shimbridge
