// The wrapper's buses, layout, sample rate and block size reach the hosted instance: at each
// preparation, through the layout questions, and through bus-count changes.

#include "WrapperProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shimbridge;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{

using Set = juce::AudioChannelSet;
using BusesLayout = juce::AudioProcessor::BusesLayout;

/** Reaches the protected bus callbacks of any processor, so the wrapper's own answers can be
    tested without JUCE's checks in front of them.
*/
struct BusCallbacks : juce::AudioProcessor
{
    using Properties = BusProperties;
    using Buses = BusesProperties;

    // Takes the member pointer through this derived class, where the protected callback is
    // reachable; the call still goes to p's own override, here the wrapper's.
    static bool isLayoutSupported (juce::AudioProcessor& p, const BusesLayout& layout)
    {
        return (p.*(&BusCallbacks::isBusesLayoutSupported)) (layout);
    }

    static bool applyLayout (juce::AudioProcessor& p, const BusesLayout& layout)
    {
        return (p.*(&BusCallbacks::canApplyBusesLayout)) (layout);
    }

    // out is passed by reference, so a test can see whether the wrapper wrote a bus description
    // into it.
    static bool applyBusCountChange (juce::AudioProcessor& p, bool isInput, bool isAdding, Properties& out)
    {
        return (p.*(&BusCallbacks::canApplyBusCountChange)) (isInput, isAdding, out);
    }
};

using BusProperties = BusCallbacks::Properties;

std::string directionName (bool isInput)
{
    return isInput ? "input" : "output";
}

/** A hosted instance whose buses can be added and removed (or not), and which can refuse
    layouts. It records each bus-count request, layout question, release and preparation
    together with the sample rate and block size it has at that moment.
*/
class ReshapingInstance final : public juce::AudioPluginInstance
{
public:
    // Starts with the buses it is given; permissions are set afterwards through the public fields
    // below.
    explicit ReshapingInstance (const BusesProperties& buses)
        : AudioPluginInstance (buses)
    {
    }

    // How isBusesLayoutSupported answers: anyLayout accepts every layout, currentLayoutOnly only a
    // layout equal to the instance's current one.
    enum class Accepts
    {
        anyLayout,
        currentLayoutOnly
    };

    // The answer canAddBus and canRemoveBus give; false makes JUCE's addBus and removeBus on this
    // instance refuse.
    bool allowsBusCountChanges = true;
    Accepts accepts = Accepts::anyLayout;
    // Mutable so the const callbacks can record; each entry ends with the rate and block size the
    // instance had at that moment, so a test can tell whether the wrapper set them before or after
    // the call.
    mutable std::vector<std::string> calls;

    void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = getName(); }
    const juce::String getName() const override { return "Reshaping Instrument"; }

    // The rate is recorded as a whole number, so 48000.0 shows as 48000.
    void prepareToPlay (double rate, int block) override
    {
        record ("prepareToPlay " + std::to_string ((int)rate) + " " + std::to_string (block));
    }

    // Recorded so tests can see the wrapper release the instance before each preparation.
    void releaseResources() override { record ("releaseResources"); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // JUCE's addBus and removeBus ask these first, once per request.
    bool canAddBus (bool isInput) const override
    {
        record ("addBus " + directionName (isInput));
        return allowsBusCountChanges;
    }

    bool canRemoveBus (bool isInput) const override
    {
        record ("removeBus " + directionName (isInput));
        return allowsBusCountChanges;
    }

protected:
    // Recorded before answering, so a test can count how often the wrapper asked.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        record ("isBusesLayoutSupported");
        return accepts == Accepts::anyLayout || layout == getBusesLayout();
    }

    // A bus added here looks like no bus the instance started with: a mono bus, off by default.
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& out) override
    {
        // Only an addition needs a description; the name counts the new bus, so adding to one
        // input bus gives "Added input 2".
        if (isAdding)
        {
            out.busName = juce::String ("Added ") + directionName (isInput) + " " +
                          juce::String (getBusCount (isInput) + 1);
            out.defaultLayout = Set::mono();
            out.isActivatedByDefault = false;
        }

        // Allows every change; refusals come earlier, from canAddBus and canRemoveBus.
        return true;
    }

private:
    void record (const std::string& call) const
    {
        // Before the instance is first prepared, rate and block size read 0, which is where the
        // "@0/0" entries in the expected calls come from.
        calls.push_back (call + " @" + std::to_string ((int)getSampleRate()) + "/" +
                         std::to_string (getBlockSize()));
    }
};

// Builds a layout from the sets given, in bus order.
BusesLayout layoutOf (std::vector<Set> inputs, std::vector<Set> outputs)
{
    BusesLayout layout;

    for (const auto& set : inputs)
        layout.inputBuses.add (set);

    for (const auto& set : outputs)
        layout.outputBuses.add (set);

    return layout;
}

// Every bus is stereo and enabled, named In 1, In 2 and Out 1, Out 2 and so on; both sides in
// Wrapped start from this.
BusCallbacks::Buses busesOf (int inputs, int outputs)
{
    BusCallbacks::Buses buses;

    for (int i = 0; i < inputs; ++i)
        buses.addBus (true, "In " + juce::String (i + 1), Set::stereo(), true);

    for (int i = 0; i < outputs; ++i)
        buses.addBus (false, "Out " + juce::String (i + 1), Set::stereo(), true);

    return buses;
}

/** A wrapper around a ReshapingInstance that starts with the given stereo buses. */
struct Wrapped
{
    // hosted is taken before ownership moves to the wrapper; the tests rely on the wrapper keeping
    // this same instance.
    Wrapped (int inputs, int outputs)
    {
        auto instance = std::make_unique<ReshapingInstance> (busesOf (inputs, outputs));
        hosted = instance.get();
        wrapper = std::make_unique<WrapperProcessor> (std::move (instance));
    }

    /** Adds (positive) or removes (negative) buses on the hosted instance alone. */
    void reshapeHosted (int inputChange, int outputChange)
    {
        // Inputs change before outputs. Each step goes through the instance's own addBus and
        // removeBus, so allowsBusCountChanges must still be true here.
        for (const auto& [isInput, change] : {std::pair{true, inputChange}, std::pair{false, outputChange}})
        {
            for (int i = 0; i < change; ++i)
                EXPECT_TRUE (hosted->addBus (isInput));

            for (int i = 0; i > change; --i)
                EXPECT_TRUE (hosted->removeBus (isInput));
        }
    }

    ReshapingInstance* hosted;
    // Owns the instance that hosted points to.
    std::unique_ptr<WrapperProcessor> wrapper;
};

//==============================================================================
struct ReconciliationCase
{
    const char* name;
    int inputs, outputs; // buses both sides start with
    // Buses added to (positive) or removed from (negative) the hosted instance alone, before the
    // wrapper prepares.
    int hostedInputChange, hostedOutputChange;
    std::vector<std::string> requests; // what the preparation asks of the hosted instance, in order
};

std::ostream& operator<< (std::ostream& os, const ReconciliationCase& c)
{
    return os << c.name;
}

// Each case runs with bus-count changes allowed and refused, and the test name ends in Allowed or
// Refused to match.
class PreparationBringsTheBusCountsTogether
    : public ::testing::TestWithParam<std::tuple<ReconciliationCase, bool>>
{
};

TEST_P (PreparationBringsTheBusCountsTogether, ThenTakesTheLayoutAndPrepares)
{
    const auto& [c, allowed] = GetParam();
    Wrapped w (c.inputs, c.outputs);
    // The counts now differ by the case's changes; FewerInputs, for example, leaves the hosted
    // instance with no input while the wrapper keeps one.
    w.reshapeHosted (c.hostedInputChange, c.hostedOutputChange);

    // The hosted instance's main output differs from the wrapper's, so the layout step always
    // has something to apply.
    ASSERT_TRUE (w.hosted->setChannelLayoutOfBus (false, 0, Set::mono()));

    // Set only after reshaping, so refused cases still start from the intended counts; calls are
    // cleared so only the preparation's own calls are compared.
    w.hosted->allowsBusCountChanges = allowed;
    w.hosted->calls.clear();
    const auto hostedInputs = w.hosted->getBusCount (true);
    const auto hostedOutputs = w.hosted->getBusCount (false);

    w.wrapper->prepareToPlay (48000.0, 256);

    // Release comes first, before any rate is set, then one request per missing or extra bus at
    // the new rate and block size, then one layout question even when a request was refused, then
    // the preparation.
    std::vector<std::string> expected{"releaseResources @0/0"};
    expected.insert (expected.end(), c.requests.begin(), c.requests.end());
    expected.push_back ("isBusesLayoutSupported @48000/256");
    expected.push_back ("prepareToPlay 48000 256 @48000/256");
    EXPECT_THAT (w.hosted->calls, ElementsAreArray (expected));

    // Once the counts agree, the hosted instance takes the wrapper's layout; while they differ,
    // it keeps its own.
    if (allowed || c.requests.empty())
    {
        EXPECT_EQ (w.hosted->getBusCount (true), w.wrapper->getBusCount (true));
        EXPECT_EQ (w.hosted->getBusCount (false), w.wrapper->getBusCount (false));
        EXPECT_EQ (w.hosted->getBusesLayout(), w.wrapper->getBusesLayout());
    }
    else
    {
        EXPECT_EQ (w.hosted->getBusCount (true), hostedInputs);
        EXPECT_EQ (w.hosted->getBusCount (false), hostedOutputs);
        // The mono main output set before preparing is still there, so no layout reached the
        // hosted instance.
        EXPECT_EQ (w.hosted->getChannelLayoutOfBus (false, 0), Set::mono());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, PreparationBringsTheBusCountsTogether, ::testing::Combine (::testing::Values (
    ReconciliationCase { "EqualCounts",         1, 1,  0,  0, {} },
    ReconciliationCase { "FewerInputs",         1, 1, -1,  0, { "addBus input @48000/256" } },
    ReconciliationCase { "MoreInputs",          1, 1,  2,  0, { "removeBus input @48000/256", "removeBus input @48000/256" } },
    ReconciliationCase { "FewerOutputs",        0, 3,  0, -2, { "addBus output @48000/256", "addBus output @48000/256" } },
    ReconciliationCase { "MoreOutputs",         0, 1,  0,  1, { "removeBus output @48000/256" } },
    ReconciliationCase { "InputsBeforeOutputs", 2, 1, -1,  2, { "addBus input @48000/256",
                                                                "removeBus output @48000/256", "removeBus output @48000/256" } }),
    ::testing::Bool()),
    [] (const auto& test) { return std::string (std::get<0> (test.param).name) + (std::get<1> (test.param) ? "Allowed" : "Refused"); });
// clang-format on

TEST (WrapperPreparation, RestartsTheHostedInstanceEachTimeAndKeepsThePrecisionToItself)
{
    // No input and one stereo output.
    Wrapped w (0, 1);
    // Set before preparing, so the test can check the hosted instance stays in single precision
    // even though it supports double.
    w.wrapper->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

    w.wrapper->prepareToPlay (44100.0, 512);
    w.wrapper->prepareToPlay (44100.0, 512);
    // Each preparation releases first; each release shows the rate and block size of the
    // preparation before it.
    w.wrapper->prepareToPlay (96000.0, 64);

    EXPECT_THAT (w.hosted->calls,
                 ElementsAreArray ({"releaseResources @0/0", "prepareToPlay 44100 512 @44100/512",
                                    "releaseResources @44100/512", "prepareToPlay 44100 512 @44100/512",
                                    "releaseResources @44100/512", "prepareToPlay 96000 64 @96000/64"}));
    EXPECT_TRUE (w.wrapper->isUsingDoublePrecision());
    EXPECT_FALSE (w.hosted->isUsingDoublePrecision());
}

//==============================================================================
TEST (WrapperLayouts, AreJudgedByTheHostedInstanceAgainstItsOwnBusCounts)
{
    // The hosted instance has one output bus more than the wrapper.
    Wrapped w (1, 1);
    w.reshapeHosted (0, 1);
    // The bus added through reshapeHosted is off by default, so the hosted instance's current
    // outputs read as stereo, then disabled.
    const auto hostedOutputs = std::vector<Set>{Set::stereo(), Set::disabled()};

    struct Case
    {
        const char* name;
        BusesLayout layout;
        bool countsMatch;
    };

    // Only a layout with the hosted instance's counts, one input and two outputs, should pass; the
    // wrapper's own layout has a single output and fails the count check.
    const Case cases[] = {
        {"the hosted instance's counts", layoutOf ({Set::stereo()}, hostedOutputs), true},
        {"one input bus too many", layoutOf ({Set::stereo(), Set::stereo()}, hostedOutputs), false},
        {"one output bus too many", layoutOf ({Set::stereo()}, {Set::stereo(), Set::disabled(), Set::mono()}),
         false},
        {"the wrapper's counts", w.wrapper->getBusesLayout(), false},
    };

    for (const auto& c : cases)
    {
        for (const auto accepts :
             {ReshapingInstance::Accepts::anyLayout, ReshapingInstance::Accepts::currentLayoutOnly})
        {
            SCOPED_TRACE (std::string (c.name) +
                          (accepts == ReshapingInstance::Accepts::anyLayout ? ", any" : ", current only"));
            w.hosted->accepts = accepts;
            w.hosted->calls.clear();
            // What the hosted instance alone would answer; the wrapper's answer should match it
            // only when the counts match.
            const bool hostedAccepts =
                accepts == ReshapingInstance::Accepts::anyLayout || c.layout == w.hosted->getBusesLayout();

            EXPECT_EQ (BusCallbacks::isLayoutSupported (*w.wrapper, c.layout),
                       c.countsMatch && hostedAccepts);
            // A count mismatch is settled by the wrapper without asking the hosted instance, so
            // nothing is recorded.
            EXPECT_EQ (w.hosted->calls.size(), c.countsMatch ? 1u : 0u);
        }
    }
}

TEST (WrapperLayouts, ALayoutEqualToTheCurrentOneIsAcceptedWithoutAChange)
{
    Wrapped w (1, 1);
    w.hosted->accepts = ReshapingInstance::Accepts::currentLayoutOnly;
    w.hosted->calls.clear();
    const auto before = w.hosted->getBusesLayout();

    // A layout equal to the current one is accepted without asking the hosted instance, even
    // though it only takes its current layout, and no call is recorded.
    EXPECT_TRUE (BusCallbacks::applyLayout (*w.wrapper, before));
    EXPECT_THAT (w.hosted->calls, IsEmpty());
    EXPECT_EQ (w.hosted->getBusesLayout(), before);
}

TEST (WrapperLayouts, AnAcceptedLayoutReachesTheHostedInstanceARefusedOneChangesNeitherSide)
{
    Wrapped w (1, 1);
    // A mono main output against the wrapper's stereo, so a real change has to reach the hosted
    // instance.
    const auto monoOut = layoutOf ({Set::stereo()}, {Set::mono()});
    const auto stereo = w.wrapper->getBusesLayout();

    // JUCE's setBusesLayout on the wrapper asks canApplyBusesLayout, which applies the layout
    // to the hosted instance, and only then changes the wrapper.
    EXPECT_TRUE (w.wrapper->setBusesLayout (monoOut));
    EXPECT_EQ (w.hosted->getBusesLayout(), monoOut);
    EXPECT_EQ (w.wrapper->getBusesLayout(), monoOut);

    w.hosted->accepts = ReshapingInstance::Accepts::currentLayoutOnly;
    // Refused both through the callback and through setBusesLayout; both sides keep the mono
    // output.
    EXPECT_FALSE (BusCallbacks::applyLayout (*w.wrapper, stereo));
    EXPECT_FALSE (w.wrapper->setBusesLayout (stereo));
    EXPECT_EQ (w.hosted->getBusesLayout(), monoOut);
    EXPECT_EQ (w.wrapper->getBusesLayout(), monoOut);
}

//==============================================================================
const BusProperties untouched{"untouched", Set::quadraphonic(), true};

// Checks all three fields against the quadraphonic, enabled sentinel, so any write to out shows.
void expectUntouched (const BusProperties& out)
{
    EXPECT_EQ (out.busName, untouched.busName);
    EXPECT_EQ (out.defaultLayout, untouched.defaultLayout);
    EXPECT_EQ (out.isActivatedByDefault, untouched.isActivatedByDefault);
}

TEST (WrapperBusCountChange, AnAddedBusIsDescribedFromTheHostedInstancesNewBus)
{
    for (const bool isInput : {true, false})
    {
        SCOPED_TRACE (directionName (isInput));
        Wrapped w (1, 1);
        auto out = untouched;

        // The hosted instance gains a bus first, now 2, and out is filled from that bus: "Added
        // ... 2", mono, off by default.
        ASSERT_TRUE (BusCallbacks::applyBusCountChange (*w.wrapper, isInput, true, out));
        ASSERT_EQ (w.hosted->getBusCount (isInput), 2);
        EXPECT_EQ (out.busName, juce::String ("Added " + directionName (isInput) + " 2"));
        EXPECT_EQ (out.defaultLayout, Set::mono());
        EXPECT_FALSE (out.isActivatedByDefault);

        // Through JUCE's addBus the wrapper's new bus copies the hosted instance's.
        ASSERT_TRUE (w.wrapper->addBus (isInput));
        ASSERT_EQ (w.wrapper->getBusCount (isInput), 2);
        // One call to the wrapper's addBus adds one hosted bus, so the hosted count goes from 2 to
        // 3; the new bus's name ends in 3 because it was made as the hosted instance's third.
        EXPECT_EQ (w.hosted->getBusCount (isInput), 3);
        const auto* newBus = w.wrapper->getBus (isInput, 1);
        EXPECT_EQ (newBus->getName(), juce::String ("Added " + directionName (isInput) + " 3"));
        EXPECT_EQ (newBus->getDefaultLayout(), Set::mono());
        EXPECT_FALSE (newBus->isEnabledByDefault());
    }
}

TEST (WrapperBusCountChange, ARemovalRemovesTheHostedInstancesLastBusAndLeavesOutAlone)
{
    for (const bool isInput : {true, false})
    {
        SCOPED_TRACE (directionName (isInput));
        Wrapped w (2, 2);
        auto out = untouched;

        // The hosted instance drops its last bus, so of In 1 and In 2 only In 1 stays, and out is
        // left unwritten.
        EXPECT_TRUE (BusCallbacks::applyBusCountChange (*w.wrapper, isInput, false, out));
        expectUntouched (out);
        ASSERT_EQ (w.hosted->getBusCount (isInput), 1);
        EXPECT_EQ (w.hosted->getBus (isInput, 0)->getName(), juce::String (isInput ? "In 1" : "Out 1"));

        // The wrapper goes from two buses to one while the hosted instance goes from one to none:
        // each removal through the wrapper removes one hosted bus.
        EXPECT_TRUE (w.wrapper->removeBus (isInput));
        EXPECT_EQ (w.wrapper->getBusCount (isInput), 1);
        EXPECT_EQ (w.hosted->getBusCount (isInput), 0);
    }
}

TEST (WrapperBusCountChange, ARefusalAnswersFalseAndLeavesOutAndBothSidesAlone)
{
    for (const bool isInput : {true, false})
    {
        for (const bool isAdding : {true, false})
        {
            SCOPED_TRACE (directionName (isInput) + (isAdding ? " adding" : " removing"));
            Wrapped w (1, 1);
            w.hosted->allowsBusCountChanges = false;
            auto out = untouched;

            // With the hosted instance refusing, the callback returns false, and out and the
            // hosted count stay as they were.
            EXPECT_FALSE (BusCallbacks::applyBusCountChange (*w.wrapper, isInput, isAdding, out));
            expectUntouched (out);
            EXPECT_EQ (w.hosted->getBusCount (isInput), 1);

            // The wrapper's own addBus or removeBus then fails too, leaving it at one bus.
            EXPECT_FALSE (isAdding ? w.wrapper->addBus (isInput) : w.wrapper->removeBus (isInput));
            EXPECT_EQ (w.wrapper->getBusCount (isInput), 1);
        }
    }
}

} // namespace
