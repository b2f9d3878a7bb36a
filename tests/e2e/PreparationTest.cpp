// What a VST3 host sees of preparation and bus layouts, and what reaches the instrument:
// every activation restarts the instrument with the host's sample rate and block size, a
// 64-bit setup is accepted only from an instrument with double-precision processing, and
// bus arrangements and bus activation follow JUCE 7.0.5's VST3 client.

#include "EndToEnd.h"
#include "TestInstrumentProbe.h"

#include <gmock/gmock.h>

using namespace shimbridge::test;
using namespace Steinberg;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

/** One installed Quillfrost whose library is the given test instrument, with a probe on it. */
struct Prepared
{
    explicit Prepared (const char* instrument = TestInstrumentPaths::testSynth)
        : library (installProduct (installation, {"Quillfrost", "QuillfrostX64.so"}, instrument))
        , plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"))
        , probe (library.getFullPathName().toStdString())
    {
    }

    /** The log lines about preparation since the last clear, without their serials. */
    std::vector<std::string> preparation() const
    {
        std::vector<std::string> lines;

        for (const auto& line : probe.log())
        {
            const auto text = line.substr (line.find (' ') + 1);

            for (const char* call : {"mainsChanged", "setSampleRate", "setBlockSize", "setProcessPrecision",
                                     "setSpeakerArrangement"})
                if (text.rfind (call, 0) == 0)
                    lines.push_back (text);
        }

        return lines;
    }

    Vst::SpeakerArrangement outputArrangement (int32 bus = 0) const
    {
        Vst::SpeakerArrangement arrangement = -1;
        plugin.instance->getBusArrangement (Vst::kOutput, bus, arrangement);
        return arrangement;
    }

    TestInstallation installation;
    juce::File library;
    LoadedPlugin plugin;
    TestInstrumentProbe probe;
};

const std::vector<std::string> restartAt44100And1024{"mainsChanged 0", "setSpeakerArrangement 0 2",
                                                     "setSampleRate 44100", "setBlockSize 1024",
                                                     "mainsChanged 1"};

TEST (Preparation, EachActivationStopsTheInstrumentThenPreparesItEvenWithUnchangedSettings)
{
    Prepared p;
    auto& instance = *p.plugin.instance;
    ASSERT_TRUE (p.probe.isValid());
    p.probe.clear();

    ASSERT_EQ (instance.setupProcessing ({48000.0, 256}), kResultOk);
    // JUCE 7.0.5 prepares only on activation: the setup alone reaches nothing.
    EXPECT_THAT (p.preparation(), IsEmpty());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (instance.setActive (true), kResultOk);
        EXPECT_THAT (p.preparation(),
                     ElementsAre ("mainsChanged 0", "setSpeakerArrangement 0 2", "setSampleRate 48000",
                                  "setBlockSize 256", "mainsChanged 1"));
        p.probe.clear();
        ASSERT_EQ (instance.setActive (false), kResultOk);
        EXPECT_THAT (p.preparation(), ElementsAre ("mainsChanged 0"));
        p.probe.clear();
    }
}

TEST (Preparation, BeforeAnySetupTheInstrumentIsPreparedAt44100HzAnd1024Samples)
{
    Prepared p;
    ASSERT_TRUE (p.probe.isValid());
    // Creating and initialising the component does not switch the instrument on.
    for (const auto& line : p.preparation())
        EXPECT_NE (line, "mainsChanged 1");

    p.probe.clear();
    ASSERT_EQ (p.plugin.instance->setActive (true), kResultOk);
    EXPECT_EQ (p.preparation(), restartAt44100And1024);
}

TEST (Preparation, A64BitSetupIsAcceptedOnlyFromAnInstrumentThatProcessesDoubles)
{
    {
        Prepared p (TestInstrumentPaths::testSynth);
        EXPECT_EQ (p.plugin.instance->canProcessSampleSize (true), kResultFalse);
        EXPECT_EQ (p.plugin.instance->setupProcessing ({44100.0, 512, true}), kResultFalse);
    }

    Prepared p (TestInstrumentPaths::testSynthDouble);
    auto& instance = *p.plugin.instance;
    ASSERT_TRUE (p.probe.isValid());
    EXPECT_EQ (instance.canProcessSampleSize (true), kResultTrue);
    ASSERT_EQ (instance.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    ASSERT_EQ (instance.setupProcessing ({44100.0, 512, true}), kResultOk);
    p.probe.clear();
    ASSERT_EQ (instance.setActive (true), kResultOk);
    ASSERT_EQ (instance.setProcessing (true), kResultOk);

    for (int i = 0; i < 4; ++i)
        ASSERT_EQ (instance.process(), kResultOk);

    // The instrument is told single precision, yet the blocks reach its double-precision entry.
    EXPECT_THAT (p.preparation(), ::testing::Contains ("setProcessPrecision 0"));
    EXPECT_THAT (p.preparation(), ::testing::Not (::testing::Contains ("setProcessPrecision 1")));
    EXPECT_EQ (p.probe.counter ("processDoubleReplacing"), 4);
    EXPECT_EQ (p.probe.counter ("processReplacing"), 0);
    EXPECT_NE (instance.channel64 (Vst::kOutput, 0, 0), nullptr);
    EXPECT_GT (instance.outputRms(), 0.05);
}

//==============================================================================
TEST (BusArrangements, WhatTheHostSeesOfEachRequest)
{
    Prepared p;
    auto& instance = *p.plugin.instance;
    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kOutput), 1);
    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kInput), 0);

    // The instrument's own layout.
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kStereo}), kResultTrue);
    EXPECT_EQ (p.outputArrangement(), Vst::SpeakerArr::kStereo);

    // Fewer channels: accepted, and the instrument is told at the next activation.
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kMono}), kResultTrue);
    EXPECT_EQ (p.outputArrangement(), Vst::SpeakerArr::kMono);
    p.probe.clear();
    ASSERT_EQ (instance.setActive (true), kResultOk);
    EXPECT_THAT (p.preparation(), ::testing::Contains ("setSpeakerArrangement 0 1"));
    ASSERT_EQ (instance.setActive (false), kResultOk);

    // Too many buses: JUCE 7.0.5 answers kResultOk (its "false" is 0) and changes nothing.
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo}),
               kResultOk);
    EXPECT_EQ (instance.setBusArrangements ({Vst::SpeakerArr::kStereo}, {Vst::SpeakerArr::kStereo}),
               kResultOk);
    EXPECT_EQ (p.outputArrangement(), Vst::SpeakerArr::kMono);
    EXPECT_EQ (instance.busCount (Vst::kAudio, Vst::kOutput), 1);

    // More channels than the instrument has: refused, yet JUCE 7.0.5 moves to its "next best"
    // layout, here the bus's default.
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::k51}), kResultFalse);
    EXPECT_EQ (p.outputArrangement(), Vst::SpeakerArr::kStereo);
}

TEST (BusActivation, ADeactivatedOutputReachesTheInstrumentAtTheNextActivationAndComesBack)
{
    Prepared p;
    auto& instance = *p.plugin.instance;
    ASSERT_EQ (instance.setupProcessing ({}), kResultOk);

    const auto renderAfterActivation = [&]
    {
        p.probe.clear();
        EXPECT_EQ (instance.setActive (true), kResultOk);
        EXPECT_EQ (instance.setProcessing (true), kResultOk);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (instance.process(), kResultOk);

        EXPECT_EQ (instance.setProcessing (false), kResultOk);
        EXPECT_EQ (instance.setActive (false), kResultOk);
        return instance.outputRms();
    };

    ASSERT_EQ (instance.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);
    EXPECT_GT (renderAfterActivation(), 0.05);

    EXPECT_EQ (instance.activateBus (Vst::kAudio, Vst::kOutput, 0, false), kResultTrue);
    EXPECT_EQ (renderAfterActivation(), 0.0);
    EXPECT_THAT (p.preparation(), ::testing::Contains ("setSpeakerArrangement 0 0"));

    EXPECT_EQ (instance.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);
    EXPECT_GT (renderAfterActivation(), 0.05);
    EXPECT_THAT (p.preparation(), ::testing::Contains ("setSpeakerArrangement 0 2"));
}

//==============================================================================
TEST (StereoPairs, EachPairOfOutputPinsIsAStereoBusAndOnlyTheCurrentLayoutIsAccepted)
{
    Prepared p (TestInstrumentPaths::testSynthStereoPairs);
    auto& instance = *p.plugin.instance;
    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kInput), 0);
    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kOutput), 2);

    const char* names[] = {"Out 1-2", "Out 3-4"};

    for (int32 bus = 0; bus < 2; ++bus)
    {
        shimbridge::testhost::BusInfoRecord info;
        ASSERT_EQ (instance.busInfo (Vst::kAudio, Vst::kOutput, bus, info), kResultOk);
        EXPECT_EQ (info.name, names[bus]);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
    }

    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo}),
               kResultTrue);
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo}),
               kResultFalse);
    EXPECT_EQ (instance.setBusArrangements ({}, {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono}),
               kResultFalse);
    EXPECT_EQ (p.outputArrangement (0), Vst::SpeakerArr::kStereo);
    EXPECT_EQ (p.outputArrangement (1), Vst::SpeakerArr::kStereo);

    // Both pairs play: the second at half the first's level.
    ASSERT_EQ (instance.activateDefaultBuses(), kResultOk);
    ASSERT_EQ (instance.setupProcessing ({}), kResultOk);
    ASSERT_EQ (instance.setActive (true), kResultOk);
    ASSERT_EQ (instance.setProcessing (true), kResultOk);

    for (int i = 0; i < 4; ++i)
        ASSERT_EQ (instance.process(), kResultOk);

    EXPECT_GT (instance.outputRms (0), 0.05);
    EXPECT_NEAR (instance.outputRms (1), instance.outputRms (0) / 2.0, 0.01);
}

// A real instrument with many outputs: LSP's Multi-Sampler x12 DirectOut (Debian's
// lsp-plugins-vst) has 2 inputs and 26 outputs and describes none of its pins, so JUCE's VST2
// hosting makes one bus of each side, and that bus takes any smaller layout.
TEST (ManyOutputs, ARealInstrumentWithUndescribedPinsGivesOneBusPerSide)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sampler leaks memory from a library of its own that it unloads itself, "
                    "so LeakSanitizer cannot tell its leak from ours";
#endif

    const juce::File lspSampler ("/usr/lib/vst/lsp-plugins/multisampler-x12-do.so");

    if (!lspSampler.existsAsFile())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (tools/setup-debian.sh installs it)";

    TestInstallation installation;
    installProduct (installation, {"Quillfrost", "QuillfrostX64.so"},
                    lspSampler.getFullPathName().toRawUTF8());
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (instance.busCount (Vst::kAudio, Vst::kOutput), 1);
    shimbridge::testhost::BusInfoRecord input, output;
    ASSERT_EQ (instance.busInfo (Vst::kAudio, Vst::kInput, 0, input), kResultOk);
    ASSERT_EQ (instance.busInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (input.channelCount, 2);
    EXPECT_EQ (output.channelCount, 26);

    EXPECT_EQ (instance.setBusArrangements ({Vst::SpeakerArr::kStereo}, {Vst::SpeakerArr::kStereo}),
               kResultTrue);
    ASSERT_EQ (instance.activateDefaultBuses(), kResultOk);
    ASSERT_EQ (instance.setupProcessing ({}), kResultOk);
    ASSERT_EQ (instance.setActive (true), kResultOk);
    ASSERT_EQ (instance.setProcessing (true), kResultOk);
    EXPECT_EQ (instance.process(), kResultOk);
}

} // namespace
