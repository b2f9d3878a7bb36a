// In steady state the audio thread allocates nothing, anywhere in the chain: the VST3
// process call, JUCE's client, the WrapperProcessor, JUCE's VST2 hosting and the instrument.

#include "AllocationCounter.h"
#include "EndToEnd.h"

using namespace shimbridge::test;

namespace
{

struct PlayingPlugin
{
    // The installation is declared before the plugin, so the plugin is destroyed first and the
    // installed files outlive the loaded module.
    PlayingPlugin()
    {
        installProduct (installation, {"Quillfrost", "QuillfrostX64.so"});
        plugin = std::make_unique<LoadedPlugin> (
            installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
    }

    TestInstallation installation;
    std::unique_ptr<LoadedPlugin> plugin;
};

// Counts only the process calls themselves: setup, warm-up and the reading of results stay outside
// the counting window. The return value is whatever stopCounting reports for that window.
long allocationsWhileProcessing (shimbridge::testhost::Vst3Instance& instance,
                                 const shimbridge::testhost::BlockOptions& block, int blocks)
{
    allocations::startCounting();

    for (int i = 0; i < blocks; ++i)
        instance.process (block);

    return allocations::stopCounting();
}

TEST (AudioThread, AllocatesNothingInSteadyState)
{
    PlayingPlugin playing;
    auto& plugin = *playing.plugin;
    ASSERT_NE (plugin.instance, nullptr);
    // Renders first, so one-time allocations of the first blocks fall outside the count. It also
    // requires sound, so a chain that has gone silent cannot pass with zero allocations.
    ASSERT_GT (plugin.render (16), 0.05);

    EXPECT_EQ (allocationsWhileProcessing (*plugin.instance, {}, 200), 0);
    EXPECT_GT (plugin.instance->outputRms(), 0.05);

    // The count does see the module's own allocations: storing the state makes some.
    auto stream = shimbridge::testhost::MemoryStream::create();
    // This is a control check: a counter that never fires would make the zero above meaningless.
    allocations::startCounting();
    plugin.instance->getState (stream.get());
    EXPECT_GT (allocations::stopCounting(), 0);
}

TEST (AudioThread, AllocatesNothingForParameterAndControllerChanges)
{
    PlayingPlugin playing;
    auto& plugin = *playing.plugin;
    ASSERT_NE (plugin.instance, nullptr);

    // The instrument's first parameter, and a MIDI controller right after Bypass and Program.
    shimbridge::testhost::ParameterInfoRecord level, controller;
    ASSERT_EQ (plugin.instance->parameterInfo (0, level), Steinberg::kResultOk);
    ASSERT_EQ (plugin.instance->parameterInfo (4, controller), Steinberg::kResultOk);

    const shimbridge::testhost::ParameterPoint changes[] = {
        {level.id, 0, 0.75}, {level.id, 100, 0.5}, {controller.id, 64, 0.25}};
    const shimbridge::testhost::BlockOptions block{0, changes, 3, shimbridge::testhost::Transport::playing};
    plugin.render (4);
    // The count from this warm-up is deliberately discarded.
    allocationsWhileProcessing (*plugin.instance, block, 4); // the first changes may size JUCE's queues

    EXPECT_EQ (allocationsWhileProcessing (*plugin.instance, block, 200), 0);
}

TEST (AudioThread, AllocatesNothingAfterABlockSizeChangeOrAReactivation)
{
    PlayingPlugin playing;
    auto& plugin = *playing.plugin;
    ASSERT_NE (plugin.instance, nullptr);
    ASSERT_GT (plugin.render (4), 0.05);
    auto& instance = *plugin.instance;

    // Keeps the VST3 order: processing off, then deactivate, setupProcessing only while inactive,
    // then activate and processing on. An ASSERT inside the lambda returns only from the lambda,
    // not from the test.
    const auto reactivate = [&] (const shimbridge::testhost::ProcessingOptions* newSetup)
    {
        ASSERT_EQ (instance.setProcessing (false), Steinberg::kResultOk);
        ASSERT_EQ (instance.setActive (false), Steinberg::kResultOk);

        if (newSetup != nullptr)
        {
            ASSERT_EQ (instance.setupProcessing (*newSetup), Steinberg::kResultOk);
        }

        ASSERT_EQ (instance.setActive (true), Steinberg::kResultOk);
        ASSERT_EQ (instance.setProcessing (true), Steinberg::kResultOk);
    };

    const shimbridge::testhost::ProcessingOptions largerBlocks{48000.0, 2048};
    reactivate (&largerBlocks);
    EXPECT_EQ (allocationsWhileProcessing (instance, {}, 100), 0);
    EXPECT_EQ (instance.lastBlockSize(), 2048);
    EXPECT_GT (instance.outputRms(), 0.05);

    // Passing nullptr reactivates without a new setup, so the previous 2048-sample setup stays in
    // force.
    reactivate (nullptr);
    EXPECT_EQ (allocationsWhileProcessing (instance, {}, 100), 0);
    EXPECT_GT (instance.outputRms(), 0.05);
}

} // namespace
