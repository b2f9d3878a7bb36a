// The error boxes on a real display without a window manager (an Xvfb of the test's own): each
// one is a window captioned with the box's title that stays up until the user closes it, and the
// host's thread that creates the instance waits for it meanwhile; every box also leaves its line
// on standard error. No box meets an X error, which would end a host that installs no X error
// handler of its own.

#include "EndToEnd.h"
#include "ErrorBoxTexts.h"
#include "XvfbDisplay.h"
#include "platform/Platform.h"
#include "platform/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace shimbridge::test;
using shimbridge::testhost::Vst3Instance;
using shimbridge::testhost::Vst3Module;

namespace
{

constexpr std::chrono::seconds boxTimeout{10};

#define SKIP_WITHOUT_XVFB_ELSE_GET(display)                                                                  \
    if (!XvfbDisplay::isInstalled())                                                                         \
        GTEST_SKIP() << "Xvfb is not installed";                                                             \
    std::string displayError;                                                                                \
    auto* display = XvfbDisplay::get (displayError);                                                         \
    ASSERT_NE (display, nullptr) << displayError

/** Ends a test that waits for a box it cannot close: stopping the X server breaks every
    connection to it, and the process ends with the failure already reported.
*/
[[noreturn]] void giveUp (XvfbDisplay& display, const std::string& why)
{
    ADD_FAILURE() << why << "; stopping the X server to end the test";
    std::fflush (stdout);
    display.kill();
    std::this_thread::sleep_for (boxTimeout);
    std::_Exit (1);
}

struct DisplayCase
{
    const char* what;
    std::function<void (TestInstallation&)> setUp;
    std::vector<LoggedBox> boxes;
    bool plays;
};

std::ostream& operator<< (std::ostream& os, const DisplayCase& c)
{
    return os << c.what;
}

class BoxesOnDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

double renderedRms (Vst3Instance& instance)
{
    return instance.renderMainOutput (8);
}

TEST_P (BoxesOnDisplay, EachBoxIsAWindowTheCreatingThreadWaitsForUntilTheUserClosesIt)
{
    SKIP_WITHOUT_XVFB_ELSE_GET (display);
    const auto& c = GetParam();

    TestInstallation installation;
    c.setUp (installation);
    std::string error;
    auto module =
        Vst3Module::load (installation.installDeliverable (deliverableNamed ("Quillfrost"), "quillfrost")
                              .getFullPathName()
                              .toStdString(),
                          error);
    ASSERT_NE (module, nullptr) << error;

    ::testing::internal::CaptureStderr();
    std::atomic<bool> returned{false};
    auto creation = std::async (std::launch::async,
                                [&]
                                {
                                    auto instance = Vst3Instance::create (module, error);
                                    returned = true;
                                    return instance;
                                });

    XWindowId previous = 0;

    for (const auto& box : c.boxes)
    {
        SCOPED_TRACE ("box " + box.title + ": " + box.text);
        const auto window = display->waitForWindowCaptioned (box.title, boxTimeout, previous);

        if (!window)
            giveUp (*display, "no window captioned \"" + box.title + "\" came up");

        EXPECT_EQ (display->processIdOf (*window), static_cast<long> (::getpid()));
        EXPECT_EQ (display->windowsCaptioned (box.title).size(), 1u) << "one box at a time";

        // The box stays up, and creation with it, until someone closes the box.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_FALSE (returned.load()) << "creation went on while the box was up";
        EXPECT_FALSE (display->waitUntilGone (*window, std::chrono::milliseconds (0)));

        display->clickAndPressReturn (*window);

        if (!display->waitUntilGone (*window, boxTimeout))
            giveUp (*display, "Return did not close the box \"" + box.title + "\"");

        previous = *window;
    }

    if (creation.wait_for (boxTimeout) != std::future_status::ready)
        giveUp (*display, "creation did not return after the last box");

    auto instance = creation.get();
    EXPECT_EQ (parseErrorBoxLines (::testing::internal::GetCapturedStderr()), c.boxes);
    ASSERT_NE (instance, nullptr) << error;

    if (c.plays)
        EXPECT_GT (renderedRms (*instance), 0.05);
    else
        EXPECT_EQ (renderedRms (*instance), 0.0);

    EXPECT_EQ (display->errorsOfOtherConnections(), 0);
}

const LoggedBox unrecognisedName{boxes::unrecognisedNameTitle, "quillfrost"};

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, BoxesOnDisplay, ::testing::Values (
    DisplayCase { "unrecognised name, then the Kestrin product plays",
                  [] (TestInstallation& i) { installProduct (i, { "Kestrin", "KestrinX64.so" }); },
                  { unrecognisedName }, true },
    DisplayCase { "unrecognised name and nothing installed: four boxes in a row, two with one title",
                  [] (TestInstallation&) {},
                  { unrecognisedName,
                    { boxes::missingRegistryTitle, boxes::missingRegistryText },
                    { boxes::missingLibraryTitle, boxes::missingLibraryText },
                    { boxes::creationFailedTitle, boxes::creationFailedText } }, false }),
    [] (const auto& testInfo) { return testNameOf (testInfo.param.what); });
// clang-format on

/** What the message thread finds while a box is up. */
struct SeenAlert
{
    juce::String name;
    juce::String description; // the title and the text, as the window gives them to screen readers
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::StringArray buttons;
    bool modal = false;
    bool callerWaiting = false;
    std::size_t windowsWithTheTitle = 0;
};

/** Polls, on the message thread, for the modal alert; once its window is on the display,
    records what it is and closes it.
*/
class AlertInspector final : private juce::Timer
{
public:
    AlertInspector (XvfbDisplay& d, const std::atomic<bool>& r)
        : display (d)
        , callerReturned (r)
    {
        startTimer (50);
    }

    std::optional<SeenAlert> seen;

private:
    void timerCallback() override
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (
            juce::ModalComponentManager::getInstance()->getModalComponent (0));

        if (alert == nullptr || display.windowsCaptioned (alert->getName().toStdString()).empty())
            return;

        SeenAlert s;
        s.name = alert->getName();
        s.description = alert->getDescription();
        s.icon = alert->getAlertType();

        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                s.buttons.add (button->getButtonText());

        s.modal = alert->isCurrentlyModal();
        s.callerWaiting = !callerReturned.load();
        s.windowsWithTheTitle = display.windowsCaptioned (alert->getName().toStdString()).size();
        seen = s;

        stopTimer();
        alert->exitModalState (0);
    }

    XvfbDisplay& display;
    const std::atomic<bool>& callerReturned;
};

TEST (ErrorBoxOnDisplay, IsAModalInformationAlertWithOneOkButtonOnTheMessageThreadWhileTheCallerWaits)
{
    SKIP_WITHOUT_XVFB_ELSE_GET (display);
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    // The box comes from the test's own JUCE here, which opens its display with the first box;
    // the module makes the window manager's atoms when a host loads it, as this does.
    const shimbridge::WindowManagerAtoms windowManagerAtoms;

    const juce::String title (boxes::missingLibraryTitle), text (boxes::missingLibraryText);
    std::atomic<bool> returned{false};
    AlertInspector inspector (*display, returned);

    ::testing::internal::CaptureStderr();
    std::thread caller (
        [&]
        {
            shimbridge::Platform::getNative().showErrorBox (title, text);
            returned = true;
        });

    for (const auto deadline = std::chrono::steady_clock::now() + boxTimeout;
         !returned && std::chrono::steady_clock::now() < deadline;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    if (!returned)
        giveUp (*display, "the box did not come up and go");

    caller.join();
    EXPECT_EQ (parseErrorBoxLines (::testing::internal::GetCapturedStderr()),
               (std::vector<LoggedBox>{{title.toStdString(), text.toStdString()}}));

    ASSERT_TRUE (inspector.seen.has_value()) << "no alert window on the display";
    EXPECT_EQ (inspector.seen->name, title);
    EXPECT_EQ (inspector.seen->description, title + ". " + text);
    EXPECT_EQ (inspector.seen->icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (inspector.seen->buttons, juce::StringArray ("OK"));
    EXPECT_TRUE (inspector.seen->modal);
    EXPECT_TRUE (inspector.seen->callerWaiting);
    EXPECT_EQ (inspector.seen->windowsWithTheTitle, 1u);
    EXPECT_EQ (display->errorsOfOtherConnections(), 0);
}

/** The test's environment for a host process, with LeakSanitizer off in a sanitizer build. When
    the host unloads the module, JUCE unloads Xlib with it, whose own caches (the locale's, for
    one) the alert windows filled; LeakSanitizer then no longer sees them held and reports them.
    The plug-in's leaks are checked in this process, where Xlib stays loaded.
*/
std::vector<std::string> hostEnvironment()
{
    const std::string asanOptions = "ASAN_OPTIONS=";
    std::vector<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).rfind (asanOptions, 0) != 0)
            variables.emplace_back (*variable);

    const auto* options = std::getenv ("ASAN_OPTIONS");
    variables.push_back (asanOptions + (options != nullptr ? std::string (options) + ":" : "") +
                         "detect_leaks=0");
    return variables;
}

/** shimbridge-describe describing one bundle in a process of its own: a host that, like most,
    installs no X error handler, so that Xlib's default one ends it at the first X error. Its
    standard output and error go to files.
*/
class DescribeProcess
{
public:
    DescribeProcess (const juce::File& bundle, const juce::File& output, const juce::File& errorOutput)
    {
        const std::string program = SHIMBRIDGE_DESCRIBE_PATH,
                          bundlePath = bundle.getFullPathName().toStdString();
        std::array<char*, 3> arguments{const_cast<char*> (program.c_str()),
                                       const_cast<char*> (bundlePath.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, output.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errorOutput.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

        auto environment = hostEnvironment();
        std::vector<char*> variables;

        for (auto& variable : environment)
            variables.push_back (variable.data());

        variables.push_back (nullptr);

        if (posix_spawn (&process, program.c_str(), &actions, nullptr, arguments.data(), variables.data()) !=
            0)
            process = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~DescribeProcess()
    {
        if (isRunning())
        {
            ::kill (process, SIGKILL);
            ::waitpid (process, nullptr, 0);
        }
    }

    pid_t id() const { return process; }

    bool isRunning() { return process > 0 && !exitStatus && !collectExitStatus(); }

    /** The wait status once the process has ended within `timeout`. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout)
    {
        for (const auto deadline = std::chrono::steady_clock::now() + timeout;
             isRunning() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        return exitStatus;
    }

private:
    bool collectExitStatus()
    {
        int status = 0;

        if (::waitpid (process, &status, WNOHANG) != process)
            return false;

        exitStatus = status;
        return true;
    }

    pid_t process = -1;
    std::optional<int> exitStatus;
};

TEST (ErrorBoxOnDisplay, AHostWithoutAnXErrorHandlerShowsTheBoxesOfAMissingRegistryValueInTurnAndGoesOn)
{
    SKIP_WITHOUT_XVFB_ELSE_GET (display);

    TestInstallation installation;
    const auto bundle = installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost");
    const auto output = installation.getRoot().getChildFile ("describe.out");
    const auto errorOutput = installation.getRoot().getChildFile ("describe.err");
    const std::vector<LoggedBox> expected{{boxes::missingRegistryTitle, boxes::missingRegistryText},
                                          {boxes::missingLibraryTitle, boxes::missingLibraryText},
                                          {boxes::creationFailedTitle, boxes::creationFailedText}};

    DescribeProcess host (bundle, output, errorOutput);
    ASSERT_GT (host.id(), 0) << "cannot run " << SHIMBRIDGE_DESCRIBE_PATH;
    XWindowId previous = 0;

    for (const auto& box : expected)
    {
        SCOPED_TRACE ("box " + box.title + ": " + box.text);
        const auto window = display->waitForWindowCaptioned (box.title, boxTimeout, previous);

        if (!window)
            giveUp (*display, "no window captioned \"" + box.title + "\" came up; " +
                                  (host.isRunning() ? std::string ("the host still runs")
                                                    : "the host has ended:\n" +
                                                          errorOutput.loadFileAsString().toStdString()));

        EXPECT_EQ (display->processIdOf (*window), static_cast<long> (host.id()));
        EXPECT_EQ (display->windowsCaptioned (box.title).size(), 1u) << "one box at a time";
        EXPECT_TRUE (host.isRunning());

        display->clickAndPressReturn (*window);

        if (!display->waitUntilGone (*window, boxTimeout))
            giveUp (*display, "Return did not close the box \"" + box.title + "\"");

        previous = *window;
    }

    const auto status = host.waitForExit (boxTimeout);
    ASSERT_TRUE (status.has_value()) << "the host did not finish after the last box";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0)
        << "the host ended with status " << *status << ":\n"
        << errorOutput.loadFileAsString();
    EXPECT_EQ (parseErrorBoxLines (errorOutput.loadFileAsString().toStdString()), expected);
    EXPECT_TRUE (output.loadFileAsString().contains ("output RMS 0.000000")) << output.loadFileAsString();
}

} // namespace
