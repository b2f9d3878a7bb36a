// The instrument's editor through the host's view: it can be opened, closed and opened again
// any number of times.

#include "EndToEnd.h"
#include "TestInstrumentProbe.h"

#include "pluginterfaces/gui/iplugview.h"

using namespace shimbridge::test;

namespace
{

// Each round asks the same instance for a fresh view and checks the size it reports. The view is
// released when `view` goes out of scope at the end of the round, so the next round's createView
// starts after the previous editor is gone.
TEST (Editor, OpensClosesAndReopensAnyNumberOfTimes)
{
    TestInstallation installation;
    // The editor-bearing test instrument stands in for the product's library, so the bridged
    // instance has an editor to offer.
    const auto library = installProduct (installation, {"Quillfrost", "QuillfrostX64.so"},
                                         TestInstrumentPaths::testSynthEditor);
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
    ASSERT_NE (plugin.instance, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto view = plugin.instance->createView();
        ASSERT_TRUE (view) << "the host gets no editor view";

        // Expect 400 by 300 every round, not just the first, so a reopened view reports the same
        // size.
        Steinberg::ViewRect size;
        EXPECT_EQ (view->getSize (&size), Steinberg::kResultOk);
        EXPECT_EQ (size.getWidth(), 400);
        EXPECT_EQ (size.getHeight(), 300);
    }
}

TEST (Editor, NoViewForAnInstrumentWithoutEditor)
{
    TestInstallation installation;
    // The default instrument path installs the plain test synth, which has no editor, so
    // createView must yield nothing.
    installProduct (installation, {"Quillfrost", "QuillfrostX64.so"});
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
    ASSERT_NE (plugin.instance, nullptr);
    EXPECT_FALSE (plugin.instance->createView());
}

} // namespace
