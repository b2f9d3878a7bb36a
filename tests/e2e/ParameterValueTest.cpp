// Parameter values through the bridge, as a host sees them: the changes of a block, the
// controller's setParamNormalized with and without a playing transport, the MIDI-controller
// parameters, and the changes the instrument makes itself, which the host's values follow only
// after setComponentState.

#include "BridgedInstrument.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <utility>

using namespace shimbridge::test;
namespace testhost = shimbridge::testhost;
using Steinberg::Vst::ParamID;
using testhost::Transport;

namespace
{

// TestSynthManyParams: 101 parameters and two programs, every parameter at 0.5 to begin with.
constexpr float initialValue = 0.5f;

/** A value as the instrument's log writes it: at most six decimals, no trailing zeros. */
std::string logged (double value)
{
    auto text = std::to_string (value);
    text.erase (text.find_last_not_of ('0') + 1);

    if (text.back() == '.')
        text.pop_back();

    return text;
}

/** The log lines that contain the text, without their "#<serial> " prefix. */
std::vector<std::string> calls (const BridgedInstrument& bridged, const std::string& text)
{
    auto lines = bridged.logLinesWith (text);

    for (auto& line : lines)
        line.erase (0, line.find (' ') + 1);

    return lines;
}

std::vector<std::string> setParameterCalls (const BridgedInstrument& bridged, int index)
{
    return calls (bridged, "setParameter " + std::to_string (index) + " ");
}

std::string setParameterCall (int index, double value)
{
    return "setParameter " + std::to_string (index) + " " + logged (value);
}

float instrumentValue (const BridgedInstrument& bridged, int index)
{
    const auto values = bridged.probe->parameters();
    return values.size() > (size_t)index ? values[(size_t)index] : -1.0f;
}

/** Whether the controller began, performed or ended an edit of the id. */
bool editedBy (const std::vector<testhost::HandlerCall>& handlerCalls, ParamID id)
{
    for (const auto& call : handlerCalls)
        if (call.kind != testhost::HandlerCall::Kind::restartComponent && call.id == id)
            return true;

    return false;
}

/** Whether the last block's output parameter changes name the id. */
bool reportedInTheLastBlock (const BridgedInstrument& bridged, ParamID id)
{
    auto* changes = bridged.host().outputParameterChanges();

    for (Steinberg::int32 i = 0; i < changes->getParameterCount(); ++i)
        if (changes->getParameterData (i)->getParameterId() == id)
            return true;

    return false;
}

//==============================================================================
struct BlockCase
{
    const char* name;
    int index;
    std::vector<std::pair<Steinberg::int32, double>> points; // sample offset, value
    std::vector<std::string> expectedCalls;
};

std::ostream& operator<< (std::ostream& os, const BlockCase& c)
{
    return os << c.name;
}

class ParameterValueBlock : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (ParameterValueBlock, ReachesTheInstrumentOnceWithTheLastValueOfTheQueue)
{
    const auto& c = GetParam();
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);
    processBlock (bridged);
    bridged.probe->clear();

    std::vector<testhost::ParameterPoint> changes;

    for (const auto& [offset, value] : c.points)
        changes.push_back ({ids::ofIndex (c.index), offset, value});

    processBlock (bridged, changes);

    EXPECT_EQ (setParameterCalls (bridged, c.index), c.expectedCalls);
    EXPECT_FLOAT_EQ (instrumentValue (bridged, c.index), (float)c.points.back().second);
    EXPECT_EQ (calls (bridged, "setParameter").size(), c.expectedCalls.size()); // no other parameter
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Queues, ParameterValueBlock, ::testing::Values (
    BlockCase { "Level",    0,   { { 0, 0.25 }, { 100, 0.75 }, { 400, 0.125 } }, { setParameterCall (0, 0.125) } },
    BlockCase { "Param10",  9,   { { 0, 0.1 },  { 256, 0.9 },  { 511, 0.3 } },   { setParameterCall (9, 0.3) } },
    BlockCase { "Param101", 100, { { 10, 1.0 }, { 20, 0.0 },   { 30, 0.625 } },  { setParameterCall (100, 0.625) } },
    // Only the last point counts: it is the value the instrument already has, so nothing is set.
    BlockCase { "EndingOnTheCurrentValue", 2, { { 0, 0.25 }, { 300, (double)initialValue } }, {} }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

//==============================================================================
struct ControllerCase
{
    const char* name;
    std::vector<Transport> blocksBefore; // the transport of each block processed before the change
    double value, expectedValue;
    bool reachesAtOnce;
};

std::ostream& operator<< (std::ostream& os, const ControllerCase& c)
{
    return os << c.name;
}

class ParameterValueController : public ::testing::TestWithParam<ControllerCase>
{
};

TEST_P (ParameterValueController, ReachesTheInstrumentAtOnceUnlessTheLastBlockWasPlaying)
{
    const auto& c = GetParam();
    constexpr int index = 9;
    const auto id = ids::ofIndex (index);
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);

    for (const auto transport : c.blocksBefore)
        processBlock (bridged, {}, transport);

    bridged.probe->clear();
    bridged.host().componentHandler().clear();
    EXPECT_EQ (bridged.host().setParamNormalized (id, c.value), Steinberg::kResultTrue);

    EXPECT_EQ (bridged.host().getParamNormalized (id), c.expectedValue);
    EXPECT_FALSE (editedBy (bridged.host().componentHandler().calls(), id)); // no echo to the host

    if (c.reachesAtOnce)
    {
        EXPECT_EQ (setParameterCalls (bridged, index),
                   std::vector{setParameterCall (index, c.expectedValue)});
        EXPECT_FLOAT_EQ (instrumentValue (bridged, index), (float)c.expectedValue);
        return;
    }

    // While the transport plays the value is only stored: later blocks do not bring it, whatever
    // their transport, until the host sends it in one.
    processBlock (bridged, {}, Transport::playing);
    processBlock (bridged, {}, Transport::stopped);
    EXPECT_TRUE (setParameterCalls (bridged, index).empty());
    EXPECT_FLOAT_EQ (instrumentValue (bridged, index), initialValue);

    processBlock (bridged, {{id, 64, c.expectedValue}}, Transport::playing);
    EXPECT_EQ (setParameterCalls (bridged, index), std::vector{setParameterCall (index, c.expectedValue)});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Transports, ParameterValueController, ::testing::Values (
    ControllerCase { "BeforeAnyBlock",      {},                                       0.75, 0.75, true },
    ControllerCase { "WithoutProcessContext", { Transport::none },                    0.75, 0.75, true },
    ControllerCase { "Stopped",             { Transport::stopped },                   0.75, 0.75, true },
    ControllerCase { "PlayingThenStopped",  { Transport::playing, Transport::stopped }, 0.75, 0.75, true },
    ControllerCase { "AboveOneIsLimited",   { Transport::stopped },                   1.5,  1.0,  true },
    ControllerCase { "Playing",             { Transport::playing },                   0.75, 0.75, false },
    ControllerCase { "StoppedThenPlaying",  { Transport::stopped, Transport::playing }, 0.25, 0.25, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

//==============================================================================
/** The MIDI messages the instrument received, as "midi <status> <data1> <data2> @<offset>". */
std::vector<std::string> midiCalls (const BridgedInstrument& bridged)
{
    return calls (bridged, "midi ");
}

/** Whether a logged MIDI message is the expected one; "??" in the expected text stands for any
    byte (a two-byte message leaves the third byte of the VST2 event unspecified). */
bool sameMessage (const std::string& actual, const std::string& expected)
{
    std::istringstream a (actual), e (expected);
    std::string actualWord, expectedWord;

    while (e >> expectedWord)
        if (!(a >> actualWord) || (expectedWord != "??" && expectedWord != actualWord))
            return false;

    return !(a >> actualWord);
}

TEST (ParameterValueMidi, AControllerChangeArrivesAsItsMessageAtItsOffset)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);
    processBlock (bridged);
    bridged.probe->clear();

    struct
    {
        int channel, controller;
        double value;
        Steinberg::int32 offset;
        const char* message;
    } const table[] = {
        // Control change: status B0 + channel, controller number, value x 128 limited to 127.
        {0, 7, 0.5, 0, "midi b0 07 40 @0"},
        {9, 74, 1.0, 32, "midi b9 4a 7f @32"},
        {2, 127, 0.999, 48, "midi b2 7f 7f @48"},
        {15, 0, 0.0, 64, "midi bf 00 00 @64"},
        // 128: channel pressure, D0 + channel, value x 128.
        {3, 128, 0.25, 96, "midi d3 20 ?? @96"},
        {12, 128, 1.0, 112, "midi dc 7f ?? @112"},
        // 129: pitch bend, E0 + channel, value x 16384 limited to 16383, low 7 bits first.
        {0, 129, 0.5, 128, "midi e0 00 40 @128"},
        {15, 129, 0.3, 160, "midi ef 33 26 @160"}, // 4915 = 0x1333
        {1, 129, 1.0, 192, "midi e1 7f 7f @192"},
    };

    std::vector<testhost::ParameterPoint> changes;

    for (const auto& row : table)
        changes.push_back ({ids::ofMidiController (row.channel, row.controller), row.offset, row.value});

    processBlock (bridged, changes);

    const auto received = midiCalls (bridged);
    ASSERT_EQ (received.size(), std::size (table));

    for (size_t i = 0; i < received.size(); ++i)
        EXPECT_TRUE (sameMessage (received[i], table[i].message))
            << "MIDI CC " << table[i].channel << "|" << table[i].controller << ": " << received[i];

    // A MIDI-controller entry set through the controller alone makes no message.
    bridged.probe->clear();
    EXPECT_EQ (bridged.host().setParamNormalized (ids::ofMidiController (0, 7), 0.25),
               Steinberg::kResultTrue);
    processBlock (bridged);
    EXPECT_TRUE (midiCalls (bridged).empty());
}

TEST (ParameterValueMidi, EveryPointOfAControllerQueueBecomesAMessage)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);
    processBlock (bridged);
    bridged.probe->clear();

    // JUCE 7.0.5 turns each point of the queue into a message, not only the last.
    const auto id = ids::ofMidiController (0, 1);
    processBlock (bridged, {{id, 0, 0.25}, {id, 100, 0.5}, {id, 200, 0.75}});

    EXPECT_EQ (midiCalls (bridged),
               (std::vector<std::string>{"midi b0 01 20 @0", "midi b0 01 40 @100", "midi b0 01 60 @200"}));
}

//==============================================================================
// Instruments whose parameters once shared their ids with MIDI controllers (counted on from n + 2):
// a host's change of an instrument parameter reaches its setParameter on both roads, and a change
// of the MIDI controller that shared its id arrives as that controller's message, changing no
// parameter.
struct RoadsCase
{
    const char* instrument;
    const char* path;
    int numParameters;
    std::vector<int> indexes;
};

std::ostream& operator<< (std::ostream& os, const RoadsCase& c)
{
    return os << c.instrument;
}

/** The MIDI controller (channel, number) whose id the parameter's id used to be. */
std::pair<int, int> controllerOnceSharingTheIdOf (int index, int numParameters)
{
    const auto offset = (int)ids::ofIndex (index) - (numParameters + 2);
    return {offset / ids::midiControllersPerChannel, offset % ids::midiControllersPerChannel};
}

std::string controlChange (int channel, int controller, int value, int offset)
{
    char text[40];
    std::snprintf (text, sizeof (text), "midi b%x %02x %02x @%d", channel, controller, value, offset);
    return text;
}

class ParameterValueRoads : public ::testing::TestWithParam<RoadsCase>
{
};

TEST_P (ParameterValueRoads, AnInstrumentParameterAndTheControllerThatSharedItsIdEachReachTheirOwn)
{
    const auto& c = GetParam();
    BridgedInstrument bridged (c.path);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);
    processBlock (bridged);

    for (const int index : c.indexes)
    {
        SCOPED_TRACE ("index " + std::to_string (index));
        const auto id = ids::ofIndex (index);
        const auto [channel, controller] = controllerOnceSharingTheIdOf (index, c.numParameters);
        ASSERT_LT (controller, 128); // a control change, not channel pressure or pitch bend

        bridged.probe->clear();
        processBlock (bridged, {{id, 8, 0.25}});
        EXPECT_EQ (setParameterCalls (bridged, index), std::vector{setParameterCall (index, 0.25)});
        EXPECT_TRUE (midiCalls (bridged).empty());

        bridged.probe->clear();
        EXPECT_EQ (bridged.host().setParamNormalized (id, 0.75), Steinberg::kResultTrue);
        EXPECT_EQ (setParameterCalls (bridged, index), std::vector{setParameterCall (index, 0.75)});
        EXPECT_FLOAT_EQ (instrumentValue (bridged, index), 0.75f);

        bridged.probe->clear();
        processBlock (bridged, {{ids::ofMidiController (channel, controller), 16, 0.5}});
        EXPECT_EQ (midiCalls (bridged), std::vector{controlChange (channel, controller, 0x40, 16)});
        EXPECT_TRUE (calls (bridged, "setParameter").empty());
        EXPECT_FLOAT_EQ (instrumentValue (bridged, index), 0.75f);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Instruments, ParameterValueRoads, ::testing::Values (
    RoadsCase { "OneParameter",    TestInstrumentPaths::testSynthParams1,  1,  { 0 } },
    RoadsCase { "FortyOne",        TestInstrumentPaths::testSynthParams41, 41, { 0, 9, 10, 40 } }),
    [] (const auto& testCase) { return std::string (testCase.param.instrument); });
// clang-format on

//==============================================================================
// Changes of the instrument's values that the host is not told of: the controller keeps the
// value it stored, and answers the instrument's value only after setComponentState.
struct InstrumentSideCase
{
    const char* name;
    void (*change) (BridgedInstrument& bridged, int index, float value);
};

std::ostream& operator<< (std::ostream& os, const InstrumentSideCase& c)
{
    return os << c.name;
}

void changeInABlock (BridgedInstrument& bridged, int index, float value)
{
    processBlock (bridged, {{ids::ofIndex (index), 0, value}});
}

void restoreAStateWithTheValue (BridgedInstrument& bridged, int index, float value)
{
    changeInABlock (bridged, index, value);
    const auto stored = bridged.storedState();
    changeInABlock (bridged, index, initialValue);
    ASSERT_FLOAT_EQ (instrumentValue (bridged, index), initialValue);
    EXPECT_EQ (bridged.restore (stored), Steinberg::kResultTrue);
}

void turnTheKnobInTheInstrumentsEditor (BridgedInstrument& bridged, int index, float value)
{
    // The instrument sets its own parameter and calls audioMasterAutomate, as its editor does.
    EXPECT_NE (bridged.probe->automate (0, index, value), -1);
    EXPECT_EQ (calls (bridged, "automate"),
               std::vector{"automate " + std::to_string (index) + " " + logged (value)});
}

class ParameterValueInstrumentSide : public ::testing::TestWithParam<InstrumentSideCase>
{
};

TEST_P (ParameterValueInstrumentSide, IsNotReportedAndTheHostSeesItAfterSetComponentState)
{
    constexpr int index = 2;
    constexpr float newValue = 0.75f;
    const auto id = ids::ofIndex (index);
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    startProcessing (bridged);
    processBlock (bridged);
    auto& handler = bridged.host().componentHandler();
    ASSERT_EQ (bridged.host().getParamNormalized (id), initialValue);
    bridged.probe->clear();
    handler.clear();

    GetParam().change (bridged, index, newValue);
    ASSERT_FLOAT_EQ (instrumentValue (bridged, index), newValue);

    // A change the controller hears of is reported as an edit on JUCE's message thread, or, heard
    // on another thread, in the output parameter changes of the next block. Neither happens.
    EXPECT_FALSE (reportedInTheLastBlock (bridged, id));
    const auto edited = [id] (const auto& handlerCalls) { return editedBy (handlerCalls, id); };
    EXPECT_FALSE (handler.waitFor (edited, std::chrono::milliseconds (300)));
    processBlock (bridged);
    EXPECT_FALSE (reportedInTheLastBlock (bridged, id));
    EXPECT_EQ (bridged.host().getParamNormalized (id), initialValue);

    // The display text is asked of the instrument anew, whatever value the host passes.
    std::string text;
    EXPECT_EQ (bridged.host().paramStringByValue (id, initialValue, text), Steinberg::kResultOk);
    EXPECT_EQ (text, "0.75");

    // Setting the value the host still sees changes nothing: the controller has it already.
    EXPECT_EQ (bridged.host().setParamNormalized (id, initialValue), Steinberg::kResultTrue);
    EXPECT_FLOAT_EQ (instrumentValue (bridged, index), newValue);

    // setComponentState refreshes every value from the instrument (the stream is not read; JUCE
    // answers the SDK base class's kNotImplemented) and asks the host to read them again.
    auto stream = testhost::MemoryStream::create (bridged.storedState());
    EXPECT_EQ (bridged.host().setControllerComponentState (stream.get()), Steinberg::kNotImplemented);
    EXPECT_EQ (bridged.host().getParamNormalized (id), newValue);
    EXPECT_FALSE (editedBy (handler.calls(), id));

    bool valuesChanged = false;

    for (const auto& call : handler.calls())
        valuesChanged |= call.kind == testhost::HandlerCall::Kind::restartComponent &&
                         (call.restartFlags & Steinberg::Vst::kParamValuesChanged) != 0;

    EXPECT_TRUE (valuesChanged);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Changes, ParameterValueInstrumentSide, ::testing::Values (
    InstrumentSideCase { "Block",         changeInABlock },
    InstrumentSideCase { "RestoredState", restoreAStateWithTheValue },
    InstrumentSideCase { "OwnEditor",     turnTheKnobInTheInstrumentsEditor }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
// clang-format on

} // namespace
