#pragma once

// An X server of the tests' own (Debian's Xvfb) and what a user does on it: see which windows
// are up, read their captions, click into one and press a key.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace shimbridge::test
{

using XWindowId = unsigned long;

/** One Xvfb for the whole test process, started on first use; DISPLAY points at it from then
    on. No window manager runs on it, and nothing is created on it in advance: whatever a window
    manager would create (its atoms, for one) does not exist unless a client creates it. The kernel stops the
   server when the process ends (a parent-death signal), so it outlives every X connection JUCE opens in the
   process, also the one of a plug-in module that is never unloaded, and no run leaves a server behind, not
   even a killed one.
*/
class XvfbDisplay
{
public:
    static bool isInstalled();

    /** The process's server, started when first asked for; nullptr with `error` set when it
        cannot be started.
    */
    static XvfbDisplay* get (std::string& error);

    /** The mapped top-level windows captioned `caption` (WM_NAME). */
    std::vector<XWindowId> windowsCaptioned (const std::string& caption);

    /** Waits up to `timeout` for a mapped top-level window captioned `caption` other than
        `previous`, and returns it.
    */
    std::optional<XWindowId> waitForWindowCaptioned (const std::string& caption,
                                                     std::chrono::milliseconds timeout,
                                                     XWindowId previous = 0);

    /** Waits up to `timeout` until the window is neither mapped nor alive any more. */
    bool waitUntilGone (XWindowId window, std::chrono::milliseconds timeout);

    /** The process id the window names as its owner (_NET_WM_PID), or -1. */
    long processIdOf (XWindowId window);

    /** A top-level window of the test's own, shown as a host shows the window it puts a
        plug-in's editor into.
    */
    XWindowId createHostWindow (int width, int height);

    void destroyWindow (XWindowId window);

    /** The window's children that are mapped and viewable. */
    std::vector<XWindowId> viewableChildrenOf (XWindowId window);

    /** How many X errors the process's other connections to this server have met so far (the
        ones JUCE opens, in the test and in a plug-in). Xlib's default handler, which a host
        without a handler of its own keeps, ends the process at the first of them.
    */
    int errorsOfOtherConnections() const;

    /** What a user does: moves the pointer into the window, clicks into it and presses Return,
        all through the server (XTest) as a real mouse and keyboard would.
    */
    void clickAndPressReturn (XWindowId window);

    /** Stops the server at once: the last resort that ends a test stuck on a box nobody can
        close (every X client in the process then loses its connection).
    */
    void kill();

    const std::string& name() const { return displayName; }

private:
    XvfbDisplay() = default;
    bool start (std::string& error);
    std::string captionOf (XWindowId window);

    int serverProcess = -1;
    std::string displayName;
    _XDisplay* connection = nullptr;
};

} // namespace shimbridge::test
