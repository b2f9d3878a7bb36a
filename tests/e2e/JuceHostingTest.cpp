// A host implementation nobody here wrote: JUCE's own VST3 hosting loads each deliverable
// and plays its product's instrument.

#include "EndToEnd.h"

#include <juce_audio_processors/juce_audio_processors.h>

using namespace shimbridge::test;

namespace
{

// Parameterised over the same deliverableProducts list as the instrument audio test.
class LoadedByJuce : public ::testing::TestWithParam<DeliverableProduct>
{
};

// The product is installed first so the deliverable can find its instrument. JUCE's scan must then
// report the build's name, vendor, version and instrument flag before an instance is created and
// played.
TEST_P (LoadedByJuce, DescribesAndPlaysTheDeliverable)
{
    const auto& c = GetParam();
    TestInstallation installation;
    installProduct (installation, c.library);
    const auto bundle = installation.installDeliverable (deliverableNamed (c.pluginName), c.pluginName);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    // Exactly one description is required, since getFirst would return null on an empty array.
    ASSERT_EQ (found.size(), 1);

    const auto& description = *found.getFirst();
    EXPECT_EQ (description.name, c.pluginName);
    EXPECT_EQ (description.manufacturerName, "Mirav");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.isInstrument);

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;

    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;

    // Runs four 512-sample blocks with no MIDI into the same buffer. The RMS check therefore sees
    // only the last block's channel 0.
    for (int block = 0; block < 4; ++block)
        instance->processBlock (buffer, midi);

    EXPECT_GT (buffer.getRMSLevel (0, 0, 512), 0.05f);
    // Pairs with prepareToPlay before the instance is destroyed.
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Builds, LoadedByJuce, ::testing::ValuesIn (deliverableProducts),
                          [] (const auto& nameOf) { return testNameOf (nameOf.param.pluginName); });

} // namespace
