/*
 * Implements each wrapper parameter as a forwarder. Every call passes its stored index to the
 * WrapperProcessor, whose index-based calls reach the hosted instance's parameter at that index.
 * Three answers are fixed here, and text parsing goes straight to the hosted parameter object.
 * Each object holds a reference to the wrapper, so the wrapper must outlive it.
 */
#include "WrapperParameter.h"

#include "WrapperProcessor.h"

namespace shimbridge
{

WrapperParameter::WrapperParameter (WrapperProcessor& wrapperToUse, int indexInWrapper,
                                    const juce::String& parameterID)
    : AudioProcessorParameterWithID (juce::ParameterID (parameterID), {})
    , wrapper (wrapperToUse)
    , index (indexInWrapper)
{
}

// The wrapper's index-based calls are deprecated in JUCE, so deprecation warnings are silenced
// around these forwarders.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
JUCE_BEGIN_IGNORE_WARNINGS_MSVC (4996)

float WrapperParameter::getValue() const
{
    return wrapper.getParameter (index);
}
void WrapperParameter::setValue (float newValue)
{
    wrapper.setParameter (index, newValue);
}
float WrapperParameter::getDefaultValue() const
{
    return wrapper.getParameterDefaultValue (index);
}
juce::String WrapperParameter::getName (int maximumStringLength) const
{
    return wrapper.getParameterName (index, maximumStringLength);
}
juce::String WrapperParameter::getLabel() const
{
    return wrapper.getParameterLabel (index);
}
int WrapperParameter::getNumSteps() const
{
    return wrapper.getParameterNumSteps (index);
}
bool WrapperParameter::isOrientationInverted() const
{
    return wrapper.isParameterOrientationInverted (index);
}
bool WrapperParameter::isAutomatable() const
{
    return wrapper.isParameterAutomatable (index);
}
bool WrapperParameter::isMetaParameter() const
{
    return wrapper.isMetaParameter (index);
}
juce::String WrapperParameter::getCurrentValueAsText() const
{
    return wrapper.getParameterText (index);
}
juce::String WrapperParameter::getText (float, int maximumStringLength) const
{
    // The value argument is ignored, and the wrapper cuts the current value's text to
    // maximumStringLength characters.
    return wrapper.getParameterText (index, maximumStringLength);
}

JUCE_END_IGNORE_WARNINGS_MSVC
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// Answered here, not asked of the instrument: the wrapper's own answers for these are the
// parameter objects' answers, so asking the wrapper would come straight back.
bool WrapperParameter::isDiscrete() const
{
    return false;
}
bool WrapperParameter::isBoolean() const
{
    return false;
}
juce::AudioProcessorParameter::Category WrapperParameter::getCategory() const
{
    return genericParameter;
}

float WrapperParameter::getValueForText (const juce::String& text) const
{
    const auto* hosted = wrapper.hostedParameter (index);
    // A reading outside 0 to 1 is clamped, so 1.3 becomes 1. With no hosted parameter at this
    // index, the current value is returned, which is 0 from the wrapper.
    return hosted != nullptr ? juce::jlimit (0.0f, 1.0f, hosted->getValueForText (text)) : getValue();
}

} // namespace shimbridge
