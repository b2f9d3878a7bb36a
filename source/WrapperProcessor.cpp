#include "WrapperProcessor.h"

#include "HostedInstrument.h"
#include "WrapperParameter.h"

namespace shimbridge
{

juce::AudioProcessor::BusesProperties
WrapperProcessor::describeBusesOf (const juce::AudioPluginInstance& instance)
{
    BusesProperties buses;

    for (const bool isInput : {true, false})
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
    , hostsVst2Instrument (isVst2Instance (*hostedPlugin))
    , programNamesReadAtStart (readProgramNamesOfUnindexedInstrument (*hostedPlugin))
{
    setParameterTree (createParameterTree());
}

juce::AudioProcessorParameterGroup WrapperProcessor::createParameterTree()
{
    juce::AudioProcessorParameterGroup tree;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    for (int index = 0; index < getNumParameters(); ++index)
        tree.addChild (std::make_unique<WrapperParameter> (*this, index, getParameterID (index)));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    return tree;
}

WrapperProcessor::~WrapperProcessor()
{
    hostedPlugin.reset();
}

const juce::String WrapperProcessor::getName() const
{
    return hostedPlugin->getName();
}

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

void WrapperProcessor::releaseResources()
{
    hostedPlugin->releaseResources();
}

bool WrapperProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.inputBuses.size() == hostedPlugin->getBusCount (true) &&
           layout.outputBuses.size() == hostedPlugin->getBusCount (false) &&
           hostedPlugin->checkBusesLayoutSupported (layout);
}

bool WrapperProcessor::canApplyBusesLayout (const BusesLayout& layout) const
{
    return hostedPlugin->setBusesLayout (layout);
}

bool WrapperProcessor::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& out)
{
    if (!isAddingBuses)
        return hostedPlugin->removeBus (isInput);

    const auto newIndex = hostedPlugin->getBusCount (isInput);

    if (!hostedPlugin->addBus (isInput))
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

bool WrapperProcessor::canAddBus (bool isInput) const
{
    return hostedPlugin->canAddBus (isInput);
}
bool WrapperProcessor::canRemoveBus (bool isInput) const
{
    return hostedPlugin->canRemoveBus (isInput);
}
bool WrapperProcessor::supportsDoublePrecisionProcessing() const
{
    return hostedPlugin->supportsDoublePrecisionProcessing();
}
double WrapperProcessor::getTailLengthSeconds() const
{
    return hostedPlugin->getTailLengthSeconds();
}
bool WrapperProcessor::acceptsMidi() const
{
    return hostedPlugin->acceptsMidi();
}
bool WrapperProcessor::producesMidi() const
{
    return hostedPlugin->producesMidi();
}
bool WrapperProcessor::supportsMPE() const
{
    return hostedPlugin->supportsMPE();
}
bool WrapperProcessor::isMidiEffect() const
{
    return hostedPlugin->isMidiEffect();
}
void WrapperProcessor::reset()
{
    hostedPlugin->reset();
}

//==============================================================================
juce::AudioProcessorEditor* WrapperProcessor::createEditor()
{
    return hostedPlugin->createEditor();
}
bool WrapperProcessor::hasEditor() const
{
    return hostedPlugin->hasEditor();
}

//==============================================================================
// The parameter calls go to the hosted instance's parameter objects: that is what its own
// index-based calls do (juce::AudioPluginInstance), without their debug-build assertion
// against deprecated use. The answers for a missing index are those calls' answers too.
juce::AudioProcessorParameter* WrapperProcessor::hostedParameter (int index) const
{
    return hostedPlugin->getParameters()[index];
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
JUCE_BEGIN_IGNORE_WARNINGS_MSVC (4996)

int WrapperProcessor::getNumParameters()
{
    return hostedPlugin->getParameters().size();
}

const juce::String WrapperProcessor::getParameterName (int index)
{
    return getParameterName (index, 1024);
}

juce::String WrapperProcessor::getParameterName (int index, int maximumStringLength)
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getName (maximumStringLength) : juce::String();
}

juce::String WrapperProcessor::getParameterID (int index)
{
    // A hosted VST2.4 parameter's id is its index as decimal text, which is also what the
    // hosted instance answers for an index without a parameter.
    if (auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (hostedParameter (index)))
        return parameter->getParameterID();

    return juce::String (index);
}

float WrapperProcessor::getParameter (int index)
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

const juce::String WrapperProcessor::getParameterText (int index)
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

juce::String WrapperProcessor::getParameterText (int index, int maximumStringLength)
{
    return getParameterText (index).substring (0, maximumStringLength);
}

int WrapperProcessor::getParameterNumSteps (int index)
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getNumSteps() : AudioProcessor::getDefaultNumParameterSteps();
}

float WrapperProcessor::getParameterDefaultValue (int index)
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
}

juce::String WrapperProcessor::getParameterLabel (int index) const
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr ? parameter->getLabel() : juce::String();
}

bool WrapperProcessor::isParameterOrientationInverted (int index) const
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr && parameter->isOrientationInverted();
}

void WrapperProcessor::setParameter (int index, float newValue)
{
    if (auto* parameter = hostedParameter (index))
        parameter->setValue (newValue);
}

bool WrapperProcessor::isParameterAutomatable (int index) const
{
    const auto* parameter = hostedParameter (index);
    return parameter == nullptr || parameter->isAutomatable();
}

bool WrapperProcessor::isMetaParameter (int index) const
{
    const auto* parameter = hostedParameter (index);
    return parameter != nullptr && parameter->isMetaParameter();
}

JUCE_END_IGNORE_WARNINGS_MSVC
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
int WrapperProcessor::getNumPrograms()
{
    return hostedPlugin->getNumPrograms();
}
int WrapperProcessor::getCurrentProgram()
{
    return hostedPlugin->getCurrentProgram();
}
void WrapperProcessor::setCurrentProgram (int index)
{
    hostedPlugin->setCurrentProgram (index);
}
const juce::String WrapperProcessor::getProgramName (int index)
{
    auto name = hostedPlugin->getProgramName (index);

    // An instrument without indexed names only names its current program; the others come
    // from the names read at construction.
    if (name.isEmpty() && juce::isPositiveAndBelow (index, programNamesReadAtStart.size()))
        return programNamesReadAtStart[index];

    return name;
}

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
    if (sizeInBytes < 0)
        return;

    // The checks below guard JUCE's VST2 hosting. Anything else, the silent stand-in above all,
    // takes every byte as it is, so that a state it cannot judge is kept whole.
    if (!hostsVst2Instrument)
    {
        hostedPlugin->setStateInformation (data, sizeInBytes);
        return;
    }

    // A project saved with the product's own VST2 plug-in holds the instrument's raw bank
    // chunk where Shimbridge stores a whole bank image, and JUCE's client hands that chunk on
    // as it is. The hosted instance restores only images, so such bytes go to an instrument
    // that keeps its programs in chunks as its bank chunk (setChunkData does nothing for an
    // instrument without chunks, and then the bytes take the usual road).
    if (!isVst2PresetImage (data, sizeInBytes))
    {
        if (!juce::VSTPluginFormat::setChunkData (hostedPlugin.get(), data, sizeInBytes, false))
            hostedPlugin->setStateInformation (data, sizeInBytes);

        return;
    }

    // A truncated image would make JUCE's VST2 hosting read past its end: the instrument keeps
    // its settings, as it does for any other state it cannot take.
    restoreWholeImage (*hostedPlugin, data, sizeInBytes);
}

void WrapperProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    hostedPlugin->setCurrentProgramStateInformation (data, sizeInBytes);
}

} // namespace shimbridge
