// The instrument's programs as a host sees them: the list "Factory Presets" with every name,
// and program changes from the host.

#include "BridgedInstrument.h"

using namespace shimbridge::test;
namespace testhost = shimbridge::testhost;

namespace
{

constexpr Steinberg::Vst::ProgramListID programListId = 1886548852; // "prst"

// One parameterised case: the label that names the test instance, the instrument's library path,
// and the program names a host should read, in order. An empty names list stands for an instrument
// without programs, which must show no program list at all.
struct ProgramCase
{
    const char* instrument;
    const char* path;
    std::vector<std::string> names;
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
std::ostream& operator<< (std::ostream& os, const ProgramCase& c)
{
    return os << c.instrument;
}

class ProgramList : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P (ProgramList, NamesEveryProgramOfTheInstrument)
{
    const auto& c = GetParam();
    // Each case loads its own bridged instance, so no program state carries over from one case to
    // the next.
    BridgedInstrument bridged (c.path);
    ASSERT_TRUE (bridged.isLoaded());

    // JUCE 7.0.5 answers IUnitInfo on the component and on the controller alike.
    for (const auto& unitInfo : {bridged.host().componentUnitInfo(), bridged.host().controllerUnitInfo()})
    {
        ASSERT_TRUE (unitInfo);
        const auto lists = testhost::readProgramLists (*unitInfo);
        const auto units = testhost::readUnits (*unitInfo);
        // The single root unit is the only place a program list can be linked, so both interfaces
        // must report exactly one unit.
        ASSERT_EQ (units.size(), 1u);
        EXPECT_EQ (units[0].name, "Root Unit");

        if (c.names.empty())
        {
            EXPECT_TRUE (lists.empty());
            EXPECT_EQ (units[0].programListId, Steinberg::Vst::kNoProgramListId);
            // Moves on to the other interface instead of ending the test, so the controller's
            // answer is also checked for the empty case.
            continue;
        }

        ASSERT_EQ (lists.size(), 1u);
        EXPECT_EQ (lists[0].id, programListId);
        EXPECT_EQ (lists[0].name, "Factory Presets");
        // Compares the whole vector, so a missing, extra or reordered name fails, e.g. {"Loud",
        // "Soft"} against {"Soft", "Loud"}.
        EXPECT_EQ (lists[0].programNames, c.names);
        EXPECT_EQ (units[0].programListId, programListId); // JUCE 7.0.5 links the root unit

        // Asks for the name one past the last program, e.g. index 2 for "Soft", "Loud". The 'x' in
        // the first slot shows whether the failing call clears the buffer or leaves it untouched.
        Steinberg::Vst::String128 name{};
        name[0] = 'x';
        EXPECT_EQ (unitInfo->getProgramName (programListId, (Steinberg::int32)c.names.size(), name),
                   Steinberg::kResultFalse);
        EXPECT_EQ (name[0], 0);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Instruments, ProgramList, ::testing::Values (
    ProgramCase { "TwoPrograms",     TestInstrumentPaths::testSynth,               { "Soft", "Loud" } },
    ProgramCase { "NoIndexedNames",  TestInstrumentPaths::testSynthNoIndexedNames, { "Soft", "Loud" } },
    ProgramCase { "OneProgram",      TestInstrumentPaths::testSynthOneProgram,     { "Soft" } },
    ProgramCase { "NoPrograms",      TestInstrumentPaths::testSynthNoPrograms,     {} }),
    [] (const auto& testCase) { return std::string (testCase.param.instrument); });
// clang-format on

TEST (ProgramChange, ReachesTheInstrumentThroughTheControllerButNotFromABlockAlone)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynth);
    ASSERT_TRUE (bridged.isLoaded());
    bridged.plugin->render (1);

    // JUCE 7.0.5: a "Program" change inside a block only moves JUCE's own value.
    bridged.probe->clear();
    const testhost::ParameterPoint change{programListId, 0, 1.0};
    EXPECT_EQ (bridged.host().process ({0, &change, 1}), Steinberg::kResultOk);
    EXPECT_TRUE (bridged.logLinesWith ("setProgram").empty());

    EXPECT_EQ (bridged.host().setParamNormalized (programListId, 1.0), Steinberg::kResultOk);
    EXPECT_EQ (bridged.logLinesWith ("setProgram").size(), 1u);
    EXPECT_EQ (bridged.logLinesWith ("setProgram 1").size(), 1u);
}

} // namespace
