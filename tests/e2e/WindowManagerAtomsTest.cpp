// The window manager's atoms that the module makes when a host loads it, on a server that no
// other client uses, as a plug-in scanner or a command-line host meets a bare Xvfb: such a
// server forgets every atom as soon as its last client leaves, so the atoms have to last until
// JUCE opens its own connection after them.

#include "platform/WindowManagerAtoms.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace shimbridge::test;

namespace
{

/** The atoms JUCE 7.0.5 takes from the server when it opens its display, and uses whether or not
    they exist.
*/
constexpr std::array<const char*, 9> atomsJuceUses{
    "WM_PROTOCOLS", "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW", "_NET_WM_PING",        "WM_CHANGE_STATE",
    "WM_STATE",     "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN"};

/** The atoms a client connecting now does not find. */
std::vector<std::string> missingAtoms (const std::string& displayName)
{
    std::vector<std::string> missing;
    auto* connection = XOpenDisplay (displayName.c_str());

    if (connection == nullptr)
        return {"(no connection)"};

    for (const auto* name : atomsJuceUses)
        if (XInternAtom (connection, name, True) == None)
            missing.emplace_back (name);

    XCloseDisplay (connection);
    return missing;
}

/** Points DISPLAY at a server for as long as it lives. */
class ScopedDisplayVariable
{
public:
    explicit ScopedDisplayVariable (const std::string& name)
    {
        if (const auto* current = std::getenv ("DISPLAY"))
            previous = current;

        ::setenv ("DISPLAY", name.c_str(), 1);
    }

    ~ScopedDisplayVariable()
    {
        if (previous)
            ::setenv ("DISPLAY", previous->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

private:
    std::optional<std::string> previous;
};

TEST (WindowManagerAtoms, LastForClientsThatConnectLaterOnAServerNoOneElseUses)
{
    if (!XvfbDisplay::isInstalled())
        GTEST_SKIP() << "Xvfb is not installed";

    std::string error;
    XvfbServer server (true, error);
    ASSERT_TRUE (server.isRunning()) << error;
    const ScopedDisplayVariable display (server.name());

    // Nothing has connected to the server before: a client that had just left could still be
    // leaving, and the server, starting afresh then, would take the next client down with it.
    {
        const shimbridge::WindowManagerAtoms atoms;

        // Long enough for the server to start afresh, had it lost its last client.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_EQ (missingAtoms (server.name()), std::vector<std::string>{});
    }

    server.stop();
}

} // namespace
