/*
 * Unit tests for WrapperProcessor, which takes ownership of a hosted RecordingInstance and is
 * checked only through calls on the wrapper and the state the instance records. The tests cover
 * several areas. Buses are copied with their default layouts. Audio, lifecycle and query calls are
 * forwarded to the hosted instance. Play head, offline flag, listeners, latency and bypass stay on
 * the wrapper. The instance is deleted exactly once, while the wrapper's buses still exist. The
 * editor can be reopened, and a negative state size is dropped.
 */
#include "WrapperProcessor.h"
#include "RecordingInstance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace shimbridge;
using shimbridge::test::RecordingInstance;
using ::testing::ElementsAre;

namespace
{

using BusesProperties = RecordingInstance::Buses;

struct Wrapped
{
    // The default gives one enabled stereo output bus; passing an empty BusesProperties, as
    // NoBusesGiveNoBuses does, gives a wrapper with no buses at all.
    explicit Wrapped (const BusesProperties& buses =
                          BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        auto instance = std::make_unique<RecordingInstance> (buses);
        // The raw pointer is taken before the instance is moved into the wrapper, so tests can
        // inspect the instance afterwards; it is only valid while the wrapper is alive.
        hosted = instance.get();
        wrapper = std::make_unique<WrapperProcessor> (std::move (instance));
    }

    RecordingInstance* hosted;
    std::unique_ptr<WrapperProcessor> wrapper;
};

TEST (WrapperBuses, CopyEachBusOfTheHostedInstanceWithItsDefaultLayout)
{
    const auto buses = BusesProperties()
                           .withInput ("Sidechain", juce::AudioChannelSet::mono(), true)
                           .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
                           .withOutput ("Aux", juce::AudioChannelSet::quadraphonic(), false);
    auto instance = std::make_unique<RecordingInstance> (buses);
    // The current layout is changed to mono while the default stays stereo, so the stereo expected
    // below shows the wrapper took the default layout, not the current one.
    instance->getBus (false, 0)->setCurrentLayout (
        juce::AudioChannelSet::mono()); // current differs from default
    WrapperProcessor wrapper (std::move (instance));

    ASSERT_EQ (wrapper.getBusCount (true), 1);
    ASSERT_EQ (wrapper.getBusCount (false), 2);

    EXPECT_EQ (wrapper.getBus (true, 0)->getName(), "Sidechain");
    EXPECT_EQ (wrapper.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::mono());

    EXPECT_EQ (wrapper.getBus (false, 0)->getName(), "Main");
    EXPECT_EQ (wrapper.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (wrapper.getBus (false, 1)->getName(), "Aux");
    EXPECT_EQ (wrapper.getBus (false, 1)->getDefaultLayout(), juce::AudioChannelSet::quadraphonic());
    // Aux was declared with its enabled flag false, and the wrapper keeps that.
    EXPECT_FALSE (wrapper.getBus (false, 1)->isEnabled());
}

TEST (WrapperBuses, NoBusesGiveNoBuses)
{
    Wrapped w{BusesProperties()};
    EXPECT_EQ (w.wrapper->getBusCount (true), 0);
    EXPECT_EQ (w.wrapper->getBusCount (false), 0);
}

TEST (WrapperForwarding, AudioBlocksReachTheHostedInstanceInTheCallersBuffers)
{
    Wrapped w;
    juce::AudioBuffer<double> doubles (2, 64);
    juce::AudioBuffer<float> floats (2, 64);
    doubles.clear();
    floats.clear();
    juce::MidiBuffer midi;

    w.wrapper->processBlock (doubles, midi);
    // Comparing addresses shows the hosted instance got the caller's own buffer objects, not
    // copies; the 0.25 checked next must therefore be visible in the caller's buffer.
    EXPECT_EQ (w.hosted->lastDoubleBuffer, &doubles);
    EXPECT_EQ (w.hosted->lastMidiBuffer, &midi);
    EXPECT_DOUBLE_EQ (doubles.getSample (1, 63), 0.25);

    w.wrapper->processBlock (floats, midi);
    EXPECT_EQ (w.hosted->lastFloatBuffer, &floats);
    EXPECT_FLOAT_EQ (floats.getSample (0, 0), 0.25f);

    w.wrapper->processBlockBypassed (floats, midi);
    w.wrapper->processBlockBypassed (doubles, midi);
    // ElementsAre requires exactly these two entries in this order, so the float and double bypass
    // calls each reach the matching overload.
    EXPECT_THAT (w.hosted->calls, ElementsAre ("processBlockBypassed float", "processBlockBypassed double"));
}

TEST (WrapperForwarding, EveryReleaseAndResetReachesTheHostedInstance)
{
    Wrapped w;
    // Each call is made twice to show repeated calls are all forwarded, not collapsed into one.
    w.wrapper->releaseResources();
    w.wrapper->releaseResources();
    w.wrapper->reset();
    w.wrapper->reset();
    EXPECT_THAT (w.hosted->calls, ElementsAre ("releaseResources", "releaseResources", "reset", "reset"));
}

TEST (WrapperForwarding, QuestionsAreAnsweredByTheHostedInstance)
{
    Wrapped w;
    EXPECT_EQ (w.wrapper->getName(), "Recording Instrument");
    EXPECT_EQ (w.wrapper->getAlternateDisplayNames(), juce::StringArray ("Recording Instrument"));
    EXPECT_TRUE (w.wrapper->supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ (w.wrapper->getTailLengthSeconds(), 1.5);
    EXPECT_TRUE (w.wrapper->acceptsMidi());
    EXPECT_FALSE (w.wrapper->producesMidi());
    EXPECT_TRUE (w.wrapper->supportsMPE());
    EXPECT_FALSE (w.wrapper->isMidiEffect());
    EXPECT_TRUE (w.wrapper->hasEditor());
    EXPECT_FALSE (w.wrapper->canAddBus (true));
    EXPECT_EQ (w.wrapper->getNumPrograms(), 3);
    w.wrapper->setCurrentProgram (2);
    EXPECT_EQ (w.hosted->currentProgram, 2);
    EXPECT_EQ (w.wrapper->getProgramName (1), "Program 1");
}

TEST (WrapperOwnSettings, PlayHeadOfflineFlagListenersLatencyAndBypassStayOnTheWrapper)
{
    Wrapped w;
    // The hosted instance gets a bypass parameter and 100 samples of latency, so the wrapper still
    // reporting nullptr and 0 shows neither is taken from it.
    w.hosted->bypass = std::make_unique<juce::AudioParameterBool> ("bypass", "Bypass", false);
    w.hosted->setLatencySamples (100);

    struct NoPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    } playHead;
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    w.wrapper->setPlayHead (&playHead);
    w.wrapper->setNonRealtime (true);
    w.wrapper->addListener (&listener);

    EXPECT_EQ (w.hosted->getPlayHead(), nullptr);
    EXPECT_FALSE (w.hosted->isNonRealtime());
    EXPECT_EQ (w.wrapper->getLatencySamples(), 0);
    EXPECT_EQ (w.wrapper->getBypassParameter(), nullptr);

    // The listener is a local that is destroyed before w, so it is removed first to leave the
    // wrapper with no pointer to it.
    w.wrapper->removeListener (&listener);
}

TEST (WrapperLifetime, DeletesTheHostedInstanceOnceBeforeItsOwnBuses)
{
    int deletions = 0;
    int wrapperOutputBusesAtDeletion = -1;

    auto w = std::make_unique<Wrapped>();
    auto* wrapper = w->wrapper.get();
    // Reading the wrapper's output bus count when the instance is deleted gives 1 only if the
    // instance goes before the wrapper's buses are torn down.
    w->hosted->onDelete = [&]
    {
        ++deletions;
        wrapperOutputBusesAtDeletion = wrapper->getBusCount (false);
    };

    w.reset();
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (wrapperOutputBusesAtDeletion, 1);
}

TEST (WrapperEditor, OpensClosesAndReopensAnyNumberOfTimes)
{
    Wrapped w;

    // Three open and close rounds must each yield a fresh editor; the count of 3 below shows every
    // round asked the hosted instance for a new one.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (w.wrapper->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (w.wrapper->getActiveEditor(), editor.get());

        // What JUCE's VST3 client does when the host closes the view: it tells the editor's
        // own processor, then deletes the editor.
        editor->processor.editorBeingDeleted (editor.get());
        editor.reset();

        EXPECT_EQ (w.wrapper->getActiveEditor(), nullptr);
    }

    EXPECT_EQ (std::count (w.hosted->calls.begin(), w.hosted->calls.end(), "createEditor"), 3);
}

TEST (WrapperState, ANegativeSizeNeverReachesTheInstrument)
{
    Wrapped w;
    const char bytes[] = "state";
    // The -5 size must not be forwarded, so the only recorded call is the one with size 5.
    w.wrapper->setStateInformation (bytes, -5);
    w.wrapper->setStateInformation (bytes, 5);
    EXPECT_THAT (w.hosted->calls, ElementsAre ("setStateInformation 5"));
}

} // namespace
