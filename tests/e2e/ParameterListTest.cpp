// The parameter list a host sees through the bridge, field by field, for instruments with no,
// two and 101 parameters, with and without a program list.

#include "BridgedInstrument.h"

using namespace shimbridge::test;

namespace
{

constexpr Steinberg::Vst::ParamID bypassIdWithoutParameters = 1652125811; // "byps"
constexpr Steinberg::Vst::ParamID programId = 1886548852;                 // "prst"
constexpr Steinberg::Vst::ParamID midiIdWithoutParameters = 1835232512;   // "mdm\0"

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

/** The id JUCE gives the parameter whose id text is the decimal index: 31 h + c, top bit clear. */
Steinberg::Vst::ParamID idOfIndex (int index)
{
    std::uint32_t hash = 0;

    for (const char c : std::to_string (index))
        hash = 31 * hash + (std::uint32_t)c;

    return hash & 0x7fffffff;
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
        EXPECT_EQ (p.id, idOfIndex ((int)i));
        EXPECT_EQ (p.title, expectedTitle ((int)i));
        EXPECT_EQ (p.shortTitle, expectedTitle ((int)i)); // JUCE's VST2 hosting does not shorten
        EXPECT_EQ (p.units, i == 0 ? "dB" : i == 1 ? "Hz" : "");
        EXPECT_EQ (p.stepCount, 0);
        EXPECT_EQ (p.defaultNormalizedValue, 0.0); // no vstxml: JUCE's VST2 hosting answers 0
        EXPECT_EQ (p.flags, Steinberg::Vst::ParameterInfo::kCanAutomate);
        EXPECT_EQ (p.unitId, Steinberg::Vst::kRootUnitId);
    }

    const auto& bypass = list[n];
    EXPECT_EQ (bypass.id, n == 0 ? bypassIdWithoutParameters : (Steinberg::Vst::ParamID)n);
    EXPECT_EQ (bypass.title, "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.flags, 0x10001);

    if (hasProgram)
    {
        const auto& program = list[n + 1];
        EXPECT_EQ (program.id, programId);
        EXPECT_EQ (program.title, "Program");
        EXPECT_EQ (program.shortTitle, "Program");
        EXPECT_EQ (program.stepCount, c.numPrograms - 1);
        EXPECT_EQ (program.flags, 0x8001);
    }

    const auto firstMidi = n + (hasProgram ? 2 : 1);
    const auto firstMidiId = n == 0 ? midiIdWithoutParameters : (Steinberg::Vst::ParamID)firstMidi;
    int wrong = 0;

    for (int channel = 0; channel < 16; ++channel)
    {
        for (int controller = 0; controller < 130; ++controller)
        {
            const auto& p = list[firstMidi + (size_t)(130 * channel + controller)];
            const auto id = firstMidiId + (Steinberg::Vst::ParamID) (130 * channel + controller);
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
