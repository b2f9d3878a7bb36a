// A test instrument through a Windows module: it plays, its state stores and restores to the
// same bytes, and the host sees the parameter list that the Linux build shows for it.

#include "WindowsTestMachine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace shimbridge::wintest;
using namespace shimbridge::testhost;

namespace
{

/** Quillfrost installed with the given instrument as its library, and one instance of it. */
struct BridgedOnWindows
{
    explicit BridgedOnWindows (const char* instrument)
    {
        machine.installProduct ("Quillfrost", "QuillfrostX64.dll", instrument);
        bundle = machine.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost");
    }

    TestMachine machine;
    std::string bundle;
};

TEST (StateOnWindows, StoresAndRestoresToIdenticalBytes)
{
    // With 101 parameters the first one's id lies below the MIDI-controller ids, so a block's
    // change of it reaches the instrument as a parameter change.
    BridgedOnWindows bridged (TestInstrumentPaths::testSynthManyParams);
    CreatedPlugin first (bridged.bundle);
    ASSERT_NE (first.instance, nullptr) << first.error;
    EXPECT_TRUE (first.boxes.empty());
    const auto initial = first.storedState();

    // Move the first parameter within a block, so that the state holds a value of its own.
    ParameterInfoRecord level;
    ASSERT_EQ (first.instance->parameterInfo (0, level), Steinberg::kResultOk);
    EXPECT_GT (first.render (1), 0.0);
    const ParameterPoint change{level.id, 0, 0.25};
    ASSERT_EQ (first.instance->process ({0, &change, 1}), Steinberg::kResultOk);
    const auto stored = first.storedState();
    ASSERT_NE (stored, initial);

    // Back in the same instance after another change ...
    const ParameterPoint later{level.id, 0, 0.875};
    ASSERT_EQ (first.instance->process ({0, &later, 1}), Steinberg::kResultOk);
    auto again = MemoryStream::create (stored);
    EXPECT_EQ (first.instance->setState (again.get()), Steinberg::kResultOk);
    EXPECT_EQ (first.storedState(), stored);

    // ... and in a new one.
    CreatedPlugin second (bridged.bundle);
    ASSERT_NE (second.instance, nullptr) << second.error;
    auto restore = MemoryStream::create (stored);
    EXPECT_EQ (second.instance->setState (restore.get()), Steinberg::kResultOk);
    EXPECT_EQ (second.storedState(), stored);
}

struct ListCase
{
    const char* instrument;
    const char* path;
};

std::ostream& operator<< (std::ostream& os, const ListCase& c)
{
    return os << c.instrument;
}

class ParameterListOnWindows : public ::testing::TestWithParam<ListCase>
{
};

std::string linuxParameterList (const char* instrument)
{
    std::ifstream file (windowsPath (linuxParameterListFolder) + "\\" + instrument + ".txt",
                        std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_P (ParameterListOnWindows, IsTheListTheLinuxBuildShowsForTheSameInstrument)
{
    BridgedOnWindows bridged (GetParam().path);
    CreatedPlugin plugin (bridged.bundle);
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    const auto expected = linuxParameterList (GetParam().instrument);
    ASSERT_FALSE (expected.empty()) << "no list from the Linux build in " << linuxParameterListFolder;
    EXPECT_EQ (parameterListText (*plugin.instance), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Instruments, ParameterListOnWindows, ::testing::Values (
    ListCase { "TestSynth",           TestInstrumentPaths::testSynth },
    ListCase { "TestSynthNoParams",   TestInstrumentPaths::testSynthNoParams },
    ListCase { "TestSynthManyParams", TestInstrumentPaths::testSynthManyParams },
    ListCase { "TestSynthNoPrograms", TestInstrumentPaths::testSynthNoPrograms }),
    [] (const auto& nameOf) { return std::string (nameOf.param.instrument); });
// clang-format on

} // namespace
