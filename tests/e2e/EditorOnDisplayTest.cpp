// The instrument's editor on a real display without a window manager (an Xvfb of the test's
// own): the host puts the view into a window of its own, and the editor opens there and goes
// again, any number of times, without an X error, which would end a host that installs no X
// error handler of its own.

#include "EndToEnd.h"
#include "TestInstrumentProbe.h"
#include "XvfbDisplay.h"

#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <thread>

using namespace shimbridge::test;

namespace
{

constexpr std::chrono::seconds windowTimeout{10};

bool waitUntil (const std::function<bool()>& condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + windowTimeout;
         std::chrono::steady_clock::now() < deadline;)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return condition();
}

TEST (EditorOnDisplay, OpensInTheHostsWindowAndClosesThreeTimesWithoutAnXError)
{
    if (!XvfbDisplay::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";

    std::string displayError;
    auto* display = XvfbDisplay::get (displayError);
    ASSERT_NE (display, nullptr) << displayError;

    TestInstallation installation;
    installProduct (installation, {"Quillfrost", "QuillfrostX64.so"}, TestInstrumentPaths::testSynthEditor);
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
    ASSERT_NE (plugin.instance, nullptr);

    const auto hostWindow = display->createHostWindow (400, 300);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto view = plugin.instance->createView();
        ASSERT_TRUE (view) << "the host gets no editor view";
        ASSERT_EQ (
            view->attached (reinterpret_cast<void*> (hostWindow), Steinberg::kPlatformTypeX11EmbedWindowID),
            Steinberg::kResultTrue);
        EXPECT_TRUE (waitUntil ([&] { return !display->viewableChildrenOf (hostWindow).empty(); }))
            << "the editor did not show in the host's window";

        EXPECT_EQ (view->removed(), Steinberg::kResultOk);
        view.reset();
        EXPECT_TRUE (waitUntil ([&] { return display->viewableChildrenOf (hostWindow).empty(); }))
            << "the editor stayed in the host's window";
    }

    display->destroyWindow (hostWindow);
    EXPECT_EQ (display->errorsOfOtherConnections(), 0);
}

} // namespace
