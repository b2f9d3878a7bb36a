// Debian's amsynth as the product's instrument, through the whole bridge: its parameters and
// program names as a host sees them, a host's changes of its parameters, and its settings back
// after a save, change, restore cycle, from the bridge's own state and from the state its own
// VST2 plug-in stores.

#include "BridgedInstrument.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// What amsynth itself does wrong, and nothing else (the tests install it as Quillfrost's library,
// QuillfrostX64.so, and this executable loads no other library under that name):
// - its effSetChunk takes the chunk for a C string and runs strlen past the size it is given;
// - it leaves allocations behind when its instances are closed.
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_lib:QuillfrostX64.so\n";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QuillfrostX64.so\n";
}
#endif

using namespace shimbridge::test;
namespace testhost = shimbridge::testhost;

namespace
{

constexpr const char* amsynthPath = "/usr/lib/vst/amsynth_vst.so";
constexpr Steinberg::Vst::ParamID programId = ids::program;

/** Leak reports name a library only while it is loaded: the copy of amsynth that a test
    installs is loaded before the bridge loads it and stays loaded until the process ends, so
    that the suppressions above match.
*/
void keepLoadedUntilExit (const juce::File& library)
{
    ASSERT_NE (dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NODELETE), nullptr)
        << dlerror();
}

/** amsynth keeps its user banks under $XDG_DATA_HOME/amsynth and creates only that last
    folder itself: each test gives it a data folder of its own that exists.
*/
class Amsynth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!juce::File (amsynthPath).existsAsFile())
            GTEST_SKIP() << amsynthPath << " is not installed";

        if (const auto* current = std::getenv ("XDG_DATA_HOME"))
            previousDataHome = current;

        ASSERT_TRUE (dataHome.createDirectory());
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        bridged = std::make_unique<BridgedInstrument> (amsynthPath, "Quillfrost", keepLoadedUntilExit);
        ASSERT_TRUE (bridged->isLoaded());
    }

    void TearDown() override
    {
        bridged.reset();

        if (previousDataHome.has_value())
            setenv ("XDG_DATA_HOME", previousDataHome->c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");

        dataHome.deleteRecursively();
    }

    // Named by process: the tests run in processes of their own, side by side.
    juce::File dataHome =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile ("shimbridge-amsynth-data-" + juce::String (::getpid()), {}, false);
    std::optional<std::string> previousDataHome;
    std::unique_ptr<BridgedInstrument> bridged;
};

/** amsynth's settings inside a stored state: the "<parameter> name value" lines of its chunk.
    The chunk also names the current program; restoring a chunk brings the settings back but
    leaves that name as it is.
*/
std::vector<std::string> amsynthSettings (const std::vector<std::uint8_t>& state)
{
    std::istringstream text (std::string (state.begin(), state.end()));
    std::vector<std::string> settings;

    for (std::string line; std::getline (text, line);)
        if (line.rfind ("<parameter> ", 0) == 0)
            settings.push_back (line);

    return settings;
}

TEST_F (Amsynth, ShowsItsParametersAndItsProgramNames)
{
    const auto list = bridged->parameterList();

    // amsynth 1.13.2: 41 parameters, and 3712 programs (29 banks of 128), so "Program" is there.
    constexpr size_t n = 41;
    ASSERT_EQ (list.size(), n + 2082);
    EXPECT_EQ (list[0].title, "amp_attack");
    EXPECT_EQ (list[11].title, "filter_cutoff");
    EXPECT_EQ (list[40].title, "portamento_mode");
    EXPECT_EQ (list[n].title, "Bypass");
    EXPECT_EQ (list[n + 1].id, programId);
    EXPECT_EQ (list[n + 1].stepCount, 3711);

    // amsynth cannot name programs by index: these names come from the bridge's one cache.
    const auto lists = testhost::readProgramLists (*bridged->host().componentUnitInfo());
    ASSERT_EQ (lists.size(), 1u);
    ASSERT_EQ (lists[0].programCount, 3712);
    EXPECT_EQ (lists[0].programNames.at (0), "Derren 1");
    EXPECT_EQ (lists[0].programNames.at (1), "Synth Strings 1");
    EXPECT_EQ (lists[0].programNames.at (130), "basic13");

    // Slots its banks leave unused are unnamed; every other program has its name.
    const auto named = std::count_if (lists[0].programNames.begin(), lists[0].programNames.end(),
                                      [] (const std::string& name) { return !name.empty(); });
    EXPECT_EQ (named, 3508);
}

/** amsynth's setting of one parameter, as its state stores it. */
std::string amsynthSetting (const BridgedInstrument& bridged, const std::string& name)
{
    for (const auto& line : amsynthSettings (bridged.storedState()))
        if (line.rfind ("<parameter> " + name + " ", 0) == 0)
            return line;

    return {};
}

TEST_F (Amsynth, AHostsChangesOfItsParametersReachItOnBothRoads)
{
    // amsynth's 41 parameter ids once were MIDI-controller ids as well (counted on from 43).
    const auto list = bridged->parameterList();
    startProcessing (*bridged);
    processBlock (*bridged);

    for (const int index : {0, 9, 10, 40})
    {
        const auto id = ids::ofIndex (index);
        const auto name = list.at ((size_t)index).title;
        SCOPED_TRACE (name);
        ASSERT_EQ (list[(size_t)index].id, id);

        processBlock (*bridged, {{id, 0, 0.0}});
        const auto atZero = amsynthSetting (*bridged, name);
        processBlock (*bridged, {{id, 0, 1.0}});
        const auto atOne = amsynthSetting (*bridged, name);
        ASSERT_FALSE (atZero.empty());
        EXPECT_NE (atZero, atOne);

        // The controller acts only on a value other than the one it holds (the default, here).
        bridged->host().setParamNormalized (id, 0.5);
        EXPECT_EQ (bridged->host().setParamNormalized (id, 0.0), Steinberg::kResultTrue);
        EXPECT_EQ (amsynthSetting (*bridged, name), atZero);
        EXPECT_EQ (bridged->host().setParamNormalized (id, 1.0), Steinberg::kResultTrue);
        EXPECT_EQ (amsynthSetting (*bridged, name), atOne);

        // The controller whose id this parameter's id used to be is a MIDI message now, not this
        // parameter.
        const auto offset = (int)id - 43;
        processBlock (*bridged, {{ids::ofMidiController (offset / 130, offset % 130), 0, 0.0}});
        EXPECT_EQ (amsynthSetting (*bridged, name), atOne);
    }
}

TEST_F (Amsynth, ASaveChangeRestoreCycleBringsItsSettingsBack)
{
    const auto saved = bridged->storedState();
    ASSERT_EQ (amsynthSettings (saved).size(), 41u);

    // Read whole, and from streams that hand over 1, 7 or 100 bytes per read.
    const std::vector<std::pair<Steinberg::int32, double>> cases{{0, 0.5}, {1, 0.25}, {7, 0.5}, {100, 0.25}};

    for (const auto& [bytesPerRead, otherProgram] : cases)
    {
        SCOPED_TRACE (bytesPerRead);
        ASSERT_EQ (bridged->host().setParamNormalized (programId, otherProgram), Steinberg::kResultOk);
        ASSERT_NE (amsynthSettings (bridged->storedState()), amsynthSettings (saved));

        EXPECT_EQ (bridged->restore (saved, {bytesPerRead}), Steinberg::kResultTrue);
        EXPECT_EQ (amsynthSettings (bridged->storedState()), amsynthSettings (saved));
    }
}

TEST_F (Amsynth, TheStateItsOwnVst2PluginStoredBringsItsSettingsBack)
{
    const auto saved = bridged->storedState();

    // amsynth's own chunk, from the bank image inside the bridge's state, as a VST2 host stores
    // it for amsynth's VST2 plug-in: "CcnK"/"FBCh" with amsynth's own id and version.
    constexpr size_t bank = 176;
    ASSERT_EQ (textAt (saved, bank + 8, 4), "FBCh");
    ASSERT_EQ (bigEndianAt (saved, bank + 16), fourCharCode ("amsy"));
    const auto chunk = slice (saved, bank + 160, bigEndianAt (saved, bank + 156));
    const auto vst2Project =
        vstwBlock (fbchBank (chunk, bigEndianAt (saved, bank + 16), bigEndianAt (saved, bank + 20),
                             bigEndianAt (saved, bank + 24)));

    ASSERT_EQ (bridged->host().setParamNormalized (programId, 0.5), Steinberg::kResultOk);
    ASSERT_NE (amsynthSettings (bridged->storedState()), amsynthSettings (saved));

    EXPECT_EQ (bridged->restore (vst2Project), Steinberg::kResultTrue);
    EXPECT_EQ (amsynthSettings (bridged->storedState()), amsynthSettings (saved));
}

} // namespace
