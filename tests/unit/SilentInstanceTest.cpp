/*
 * Tests SilentInstance hosted inside a WrapperProcessor. The wrapper shows no input bus, one
 * stereo output, no programs and no editor. Processing replaces whatever the buffer held with
 * silence. Its state is a plain byte store: setStateInformation keeps exactly the bytes given, a
 * size of zero clears them, and getStateInformation hands them back unchanged, whatever they look
 * like.
 */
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
    // Every sample is set to 0.5 first, so a magnitude of zero shows the block was cleared rather
    // than left alone.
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

    // Begins with a preset image's magic tag but is far shorter than the 28-byte header, with a
    // zero byte and a high byte inside.
    const std::vector<char> projectState{'C', 'c', 'n', 'K', 0, 1, 2, '\xff'};
    wrapper.setStateInformation (projectState.data(), (int)projectState.size());
    wrapper.getStateInformation (saved);
    EXPECT_EQ (saved, juce::MemoryBlock (projectState.data(), projectState.size()));

    // A size of zero replaces the stored bytes with none, even though the pointer is valid.
    wrapper.setStateInformation (projectState.data(), 0);
    wrapper.getStateInformation (saved);
    EXPECT_EQ (saved.getSize(), 0u);
}

TEST (SilentStandIn, KeepsImagesThatAHostedInstrumentCouldNotTakeByteForByte)
{
    // A bank image cut short, or with its tags in the other byte order, would be judged and
    // dropped on the way to a hosted VST2.4 instrument; the stand-in keeps every byte.
    std::string bank ("CcnK\0\0\1\0FBCh\0\0\0\2", 16);
    // Padding to 156 bytes places the next four bytes, the chunk size field, at 156 to 159; the
    // size they give is larger than the 32 bytes that follow.
    bank.resize (156, '\0');
    bank += std::string ("\0\0\1\0", 4) + std::string (32, 'x'); // says 256 bytes of chunk, holds 32

    // Four images: the bank with the short chunk, the same with both tags in the other byte order,
    // its first 40 bytes, and a 13-byte bank header.
    const std::vector<std::string> states{bank, "KncC" + bank.substr (4, 4) + "hCBF" + bank.substr (12),
                                          bank.substr (0, 40), std::string ("CcnK\0\0\0\0FxBk", 12) + "\xff"};

    for (const auto& state : states)
    {
        // A new wrapper for each image, so bytes stored for an earlier image cannot be read back
        // instead.
        WrapperProcessor wrapper (std::make_unique<SilentInstance>());
        wrapper.setStateInformation (state.data(), (int)state.size());
        juce::MemoryBlock saved;
        wrapper.getStateInformation (saved);
        EXPECT_EQ (saved, juce::MemoryBlock (state.data(), state.size())) << state.size() << " bytes";
    }
}

} // namespace
