#include "SilentInstance.h"
#include "WrapperProcessor.h"

#include <gtest/gtest.h>

using namespace shimbridge;

namespace
{

TEST (SilentStandIn, OneStereoOutputOfSilenceAndNothingElse)
{
    WrapperProcessor wrapper (std::make_unique<SilentInstance>());

    EXPECT_EQ (wrapper.getBusCount (true), 0);
    ASSERT_EQ (wrapper.getBusCount (false), 1);
    EXPECT_EQ (wrapper.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (wrapper.getNumPrograms(), 0);
    EXPECT_FALSE (wrapper.hasEditor());

    wrapper.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 256);
    juce::MidiBuffer midi;
    wrapper.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (SilentStandIn, HandsBackExactlyTheStateItWasGiven)
{
    WrapperProcessor wrapper (std::make_unique<SilentInstance>());
    juce::MemoryBlock saved;

    wrapper.getStateInformation (saved);
    EXPECT_EQ (saved.getSize(), 0u);

    const std::vector<char> projectState{'C', 'c', 'n', 'K', 0, 1, 2, '\xff'};
    wrapper.setStateInformation (projectState.data(), (int)projectState.size());
    wrapper.getStateInformation (saved);
    EXPECT_EQ (saved, juce::MemoryBlock (projectState.data(), projectState.size()));

    wrapper.setStateInformation (projectState.data(), 0);
    wrapper.getStateInformation (saved);
    EXPECT_EQ (saved.getSize(), 0u);
}

} // namespace
