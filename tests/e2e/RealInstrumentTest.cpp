// Debian's amsynth as the product's instrument, through the whole bridge.

#include "BridgedInstrument.h"

using namespace shimbridge::test;
namespace testhost = shimbridge::testhost;

namespace
{

constexpr const char* amsynthPath = "/usr/lib/vst/amsynth_vst.so";
constexpr Steinberg::Vst::ParamID programId = 1886548852; // "prst"

TEST (Amsynth, ShowsItsParametersAndEveryProgramName)
{
    if (!juce::File (amsynthPath).existsAsFile())
        GTEST_SKIP() << amsynthPath << " is not installed";

    BridgedInstrument bridged (amsynthPath);
    ASSERT_TRUE (bridged.isLoaded());

    const auto list = bridged.parameterList();
    ASSERT_GT (list.size(), 2082u);
    const auto n = list.size() - 2082; // amsynth has programs, so "Program" is there
    EXPECT_EQ (list[n].title, "Bypass");
    EXPECT_EQ (list[n + 1].id, programId);

    for (size_t i = 0; i < n; ++i)
        EXPECT_FALSE (list[i].title.empty()) << i;

    // amsynth cannot name programs by index: the names come from the bridge's one cache.
    const auto lists = testhost::readProgramLists (*bridged.host().componentUnitInfo());
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].programCount, list[n + 1].stepCount + 1);

    for (const auto& name : lists[0].programNames)
        EXPECT_FALSE (name.empty());
}

TEST (Amsynth, SaveChangeRestoreBringsItsSettingsBack)
{
    if (!juce::File (amsynthPath).existsAsFile())
        GTEST_SKIP() << amsynthPath << " is not installed";

    BridgedInstrument bridged (amsynthPath);
    ASSERT_TRUE (bridged.isLoaded());
    const auto saved = bridged.storedState();

    EXPECT_EQ (bridged.host().setParamNormalized (programId, 0.5), Steinberg::kResultOk); // another preset
    ASSERT_NE (bridged.storedState(), saved);

    EXPECT_EQ (bridged.restore (saved), Steinberg::kResultTrue);
    EXPECT_EQ (bridged.storedState(), saved);
}

TEST (Amsynth, AStateItsOwnVst2PluginStoredBringsItsSettingsBack)
{
    if (!juce::File (amsynthPath).existsAsFile())
        GTEST_SKIP() << amsynthPath << " is not installed";

    BridgedInstrument bridged (amsynthPath);
    ASSERT_TRUE (bridged.isLoaded());
    const auto saved = bridged.storedState();

    // amsynth's own chunk, from the bank image inside the bridge's state, as a VST2 host
    // stores it for amsynth's VST2 plug-in: "CcnK"/"FBCh" with its own id and version.
    const size_t bank = 176;
    ASSERT_EQ (textAt (saved, bank + 8, 4), "FBCh");
    const auto chunk = slice (saved, bank + 160, bigEndianAt (saved, bank + 156));
    const auto vst2Project =
        vstwBlock (fbchBank (chunk, bigEndianAt (saved, bank + 16), bigEndianAt (saved, bank + 20),
                             bigEndianAt (saved, bank + 24)));

    EXPECT_EQ (bridged.host().setParamNormalized (programId, 0.5), Steinberg::kResultOk);
    ASSERT_NE (bridged.storedState(), saved);

    EXPECT_EQ (bridged.restore (vst2Project), Steinberg::kResultTrue);
    EXPECT_EQ (bridged.storedState(), saved);
}

} // namespace
