#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace shimbridge
{

class WrapperProcessor;

/** One of the hosted instrument's parameters, as the wrapper presents it to JUCE's VST3 client.

    It holds no value of its own: every answer comes from the wrapper's index-based parameter
    calls, which hand them on to the hosted instance. Its parameter ID is what the wrapper
    answers for its index (the index as decimal text for a VST2.4 instrument), so the VST3
    id made from it is the one hosts have stored in their projects.

    The wrapper gives JUCE's client parameter objects rather than only index-based calls because
    only then does the client number the MIDI-controller entries and Bypass apart from the
    instrument's parameters (from 0x6d636d00 and "byps"). With index-based calls alone it counts
    them on from the number of parameters, into the range of the instrument's own ids.

    What the client would otherwise learn from a parameter object is kept as it was for an
    index-based parameter: never discrete, the generic category, and the display text of the
    current value.
*/
class WrapperParameter final : public juce::AudioProcessorParameterWithID
{
public:
    WrapperParameter (WrapperProcessor& wrapper, int index, const juce::String& parameterID);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    bool isOrientationInverted() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;
    Category getCategory() const override;
    juce::String getCurrentValueAsText() const override;

    /** The current value's text, whatever value is asked about: a VST2.4 instrument names only
        the value it has.
    */
    juce::String getText (float value, int maximumStringLength) const override;

    /** The hosted parameter's reading of the text, limited to 0 to 1. */
    float getValueForText (const juce::String& text) const override;

private:
    WrapperProcessor& wrapper;
    const int index;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrapperParameter)
};

} // namespace shimbridge
