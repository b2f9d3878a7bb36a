// Each deliverable, installed under its own name with its product's instrument in place,
// loads that instrument and plays it through the VST3 interface without a single error box.

#include "EndToEnd.h"
#include "TestInstrumentProbe.h"

using namespace shimbridge::test;

namespace
{

class DeliverablePlaysItsProduct : public ::testing::TestWithParam<DeliverableProduct>
{
};

TEST_P (DeliverablePlaysItsProduct, RendersTheInstrumentsAudio)
{
    const auto& c = GetParam();
    TestInstallation installation;
    const auto library = installProduct (installation, c.library);
    const auto bundle = installation.installDeliverable (deliverableNamed (c.pluginName), c.pluginName);

    std::unique_ptr<LoadedPlugin> plugin;
    EXPECT_TRUE (boxesWhileCreating (bundle, plugin).empty());
    ASSERT_NE (plugin->instance, nullptr);

    EXPECT_GT (plugin->render(), 0.05);

    // It was the product's own library that played.
    TestInstrumentProbe probe (library.getFullPathName().toStdString());
    ASSERT_TRUE (probe.isValid());
    EXPECT_GT (probe.counter ("processReplacing"), 0);
}

INSTANTIATE_TEST_SUITE_P (Builds, DeliverablePlaysItsProduct, ::testing::ValuesIn (deliverableProducts),
                          [] (const auto& nameOf) { return testNameOf (nameOf.param.pluginName); });

TEST (InstalledModule, AModuleOutsideABundleTakesItsOwnFileName)
{
    TestInstallation installation;
    installProduct (installation, {"VintrelX", "VintrelX64demo.so"});
    const auto bare = installation.getRoot().getChildFile ("Vintrel Demo.so");
    juce::File (deliverableNamed ("Vintrel").builtModule).copyFileTo (bare);

    std::unique_ptr<LoadedPlugin> plugin;
    EXPECT_TRUE (boxesWhileCreating (bare, plugin).empty());
    ASSERT_NE (plugin->instance, nullptr);
    EXPECT_GT (plugin->render(), 0.05);
}

} // namespace
