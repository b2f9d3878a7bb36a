// The parameter list a host sees through the bridge, field by field, for instruments with no,
// two and 101 parameters, with and without a program list; and its ids for instruments of every
// size, each id its own.

#include "BridgedInstrument.h"
#include "ParameterIds.h"

#include <set>

using namespace shimbridge::test;

namespace
{

struct ListCase
{
    const char* instrument;
    const char* path;
    int numParameters, numPrograms;
};

std::ostream& operator<< (std::ostream& os, const ListCase& c)
{
    return os << c.instrument;
}

/** The instrument's names, within the 8 bytes (7 characters) a VST2.4 parameter name may use. */
std::string expectedTitle (int index)
{
    return (index == 0 ? "Level" : index == 1 ? "Pitch" : "Param" + std::to_string (index + 1)).substr (0, 7);
}

class ParameterList : public ::testing::TestWithParam<ListCase>
{
};

TEST_P (ParameterList, HasTheInstrumentsEntriesThenBypassProgramAndTheMidiControllers)
{
    const auto& c = GetParam();
    BridgedInstrument bridged (c.path);
    ASSERT_TRUE (bridged.isLoaded());
    const auto list = bridged.parameterList();
    const auto n = (size_t)c.numParameters;
    const bool hasProgram = c.numPrograms > 1;

    ASSERT_EQ (list.size(), n + (hasProgram ? 2082u : 2081u));

    for (size_t i = 0; i < n; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = list[i];
        EXPECT_EQ (p.id, ids::ofIndex ((int)i));
        EXPECT_EQ (p.title, expectedTitle ((int)i));
        EXPECT_EQ (p.shortTitle, expectedTitle ((int)i)); // JUCE's VST2 hosting does not shorten
        EXPECT_EQ (p.units, i == 0 ? "dB" : i == 1 ? "Hz" : "");
        EXPECT_EQ (p.stepCount, 0);
        EXPECT_EQ (p.defaultNormalizedValue, 0.0); // no vstxml: JUCE's VST2 hosting answers 0
        EXPECT_EQ (p.flags, Steinberg::Vst::ParameterInfo::kCanAutomate);
        EXPECT_EQ (p.unitId, Steinberg::Vst::kRootUnitId);
    }

    const auto& bypass = list[n];
    EXPECT_EQ (bypass.id, ids::bypass);
    EXPECT_EQ (bypass.title, "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.flags, 0x10001);

    if (hasProgram)
    {
        const auto& program = list[n + 1];
        EXPECT_EQ (program.id, ids::program);
        EXPECT_EQ (program.title, "Program");
        EXPECT_EQ (program.shortTitle, "Program");
        EXPECT_EQ (program.stepCount, c.numPrograms - 1);
        EXPECT_EQ (program.flags, 0x8001);
    }

    const auto firstMidi = n + (hasProgram ? 2 : 1);
    int wrong = 0;

    for (int channel = 0; channel < 16; ++channel)
    {
        for (int controller = 0; controller < 130; ++controller)
        {
            const auto& p = list[firstMidi + (size_t)(130 * channel + controller)];
            const auto id = ids::ofMidiController (channel, controller);
            const auto title = "MIDI CC " + std::to_string (channel) + "|" + std::to_string (controller);

            if (p.id != id || p.title != title || !p.shortTitle.empty() || !p.units.empty() ||
                p.stepCount != 0 || p.defaultNormalizedValue != 0.0 || p.flags != 0)
                ++wrong;

            Steinberg::Vst::ParamID mapped = 0;

            if (bridged.host().midiControllerAssignment (channel % 2, (Steinberg::int16)channel,
                                                         (Steinberg::Vst::CtrlNumber)controller,
                                                         mapped) != Steinberg::kResultTrue ||
                mapped != id)
                ++wrong;
        }
    }

    EXPECT_EQ (wrong, 0);

    for (const auto& p : list)
        EXPECT_EQ (p.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly, 0) << p.title;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Instruments, ParameterList, ::testing::Values (
    ListCase { "NoParameters",       TestInstrumentPaths::testSynthNoParams,    0,   2 },
    ListCase { "OneProgram",         TestInstrumentPaths::testSynthOneProgram,  2,   1 },
    ListCase { "NoPrograms",         TestInstrumentPaths::testSynthNoPrograms,  2,   0 },
    ListCase { "TwoPrograms",        TestInstrumentPaths::testSynth,            2,   2 },
    ListCase { "HundredAndOne",      TestInstrumentPaths::testSynthManyParams,  101, 2 }),
    [] (const auto& testCase) { return std::string (testCase.param.instrument); });
// clang-format on

TEST (ParameterIds, AreTheFixedNumbersHostsHaveStored)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
    ASSERT_TRUE (bridged.isLoaded());
    const auto list = bridged.parameterList();

    for (const auto& [index, id] : {std::pair{0, 48u}, {9, 57u}, {10, 1567u}, {99, 1824u}, {100, 48625u}})
        EXPECT_EQ (list.at ((size_t)index).id, id) << index;
}

//==============================================================================
// For every size of instrument, each entry has an id of its own: the instrument's parameters
// keep the ids made from their indexes, and Bypass, Program and the MIDI controllers have fixed
// ids outside their range. The sizes are those where an entry counted on from n would meet an
// instrument parameter's id (48 to 57, 1567 to 1824) or run past them.
struct IdCase
{
    int numParameters;
    const char* path;
};

std::ostream& operator<< (std::ostream& os, const IdCase& c)
{
    return os << c.numParameters << " parameters";
}

class ParameterIdsFor : public ::testing::TestWithParam<IdCase>
{
};

TEST_P (ParameterIdsFor, EveryEntryHasAnIdOfItsOwn)
{
    const auto& c = GetParam();
    BridgedInstrument bridged (c.path);
    ASSERT_TRUE (bridged.isLoaded());
    const auto list = bridged.parameterList();
    const auto n = (size_t)c.numParameters;
    ASSERT_EQ (list.size(), n + 2082u); // every instrument here has two programs

    std::set<Steinberg::Vst::ParamID> seen;

    for (const auto& p : list)
        EXPECT_TRUE (seen.insert (p.id).second) << "id " << p.id << " of \"" << p.title << "\" used twice";

    int wrong = 0;

    for (size_t i = 0; i < n; ++i)
        wrong += list[i].id != ids::ofIndex ((int)i);

    EXPECT_EQ (wrong, 0) << "instrument parameters whose id is not made from their index";
    EXPECT_EQ (list[n].id, ids::bypass);
    EXPECT_EQ (list[n].title, "Bypass");
    EXPECT_EQ (list[n + 1].id, ids::program);
    EXPECT_EQ (list[n + 2].id, ids::ofMidiController (0, 0));
    EXPECT_EQ (list.back().id, ids::ofMidiController (15, 129));
    EXPECT_EQ (list.back().title, "MIDI CC 15|129");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Sizes, ParameterIdsFor, ::testing::Values (
    IdCase { 0,    TestInstrumentPaths::testSynthNoParams },
    IdCase { 1,    TestInstrumentPaths::testSynthParams1 },
    IdCase { 2,    TestInstrumentPaths::testSynth },
    IdCase { 9,    TestInstrumentPaths::testSynthParams9 },
    IdCase { 10,   TestInstrumentPaths::testSynthParams10 },
    IdCase { 41,   TestInstrumentPaths::testSynthParams41 },
    IdCase { 47,   TestInstrumentPaths::testSynthParams47 },
    IdCase { 48,   TestInstrumentPaths::testSynthParams48 },
    IdCase { 50,   TestInstrumentPaths::testSynthParams50 },
    IdCase { 57,   TestInstrumentPaths::testSynthParams57 },
    IdCase { 58,   TestInstrumentPaths::testSynthParams58 },
    IdCase { 100,  TestInstrumentPaths::testSynthParams100 },
    IdCase { 101,  TestInstrumentPaths::testSynthManyParams },
    IdCase { 1565, TestInstrumentPaths::testSynthParams1565 },
    IdCase { 1566, TestInstrumentPaths::testSynthParams1566 },
    IdCase { 1567, TestInstrumentPaths::testSynthParams1567 },
    IdCase { 1600, TestInstrumentPaths::testSynthParams1600 },
    IdCase { 2000, TestInstrumentPaths::testSynthParams2000 },
    IdCase { 5000, TestInstrumentPaths::testSynthParams5000 }),
    [] (const auto& testCase) { return std::to_string (testCase.param.numParameters); });
// clang-format on

TEST (ParameterFields, ComeFromTheHostedParameterExceptStepsWhichStayZero)
{
    // A vstxml file next to the library gives "Level" a long name, a short name, a default and
    // ten steps, as JUCE's VST2 hosting reads it.
    BridgedInstrument bridged (TestInstrumentPaths::testSynth, "Quillfrost",
                               [] (const juce::File& library)
                               {
                                   library.withFileExtension ("vstxml").replaceWithText (
                                       "<VSTPluginProperties><VSTParametersStructure>"
                                       "<Param id=\"0\" name=\"Output Level\" shortName=\"Lvl\""
                                       " label=\"dB\" numberOfStates=\"10\" defaultValue=\"0.25\"/>"
                                       "</VSTParametersStructure></VSTPluginProperties>");
                               });
    ASSERT_TRUE (bridged.isLoaded());
    const auto level = bridged.parameterList().at (0);
    EXPECT_EQ (level.title, "Output Level");
    EXPECT_EQ (level.shortTitle, "Lvl");
    EXPECT_EQ (level.units, "dB");
    EXPECT_DOUBLE_EQ (level.defaultNormalizedValue, 0.25);
    EXPECT_EQ (level.stepCount, 0);
}

} // namespace
