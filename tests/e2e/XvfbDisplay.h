#pragma once

// An X server of the tests' own (Debian's Xvfb) and what a user does on it: see which windows
// are up, read their captions, click into one and press a key.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace shimbridge::test
{

using XWindowId = unsigned long;

/** An Xvfb process of the test's own, on a free display. The kernel stops it when the test
    process ends (a parent-death signal), so no run leaves a server behind, not even a killed one;
    stop() ends it sooner.
*/
class XvfbServer
{
public:
    /** Starts a server. One that `resetsWhenLastClientLeaves` does what X servers do unless told
        otherwise: when its last client disconnects, it starts afresh and forgets every atom its
        clients created. Check isRunning(); `error` says why not.
    */
    XvfbServer (bool resetsWhenLastClientLeaves, std::string& error);

    bool isRunning() const { return process > 0; }
    const std::string& name() const { return displayName; }

    void stop();

private:
    int process = -1;
    std::string displayName;
};

/** One Xvfb for the whole test process, started on first use, that keeps its state when its
    clients leave; DISPLAY points at it from then on. No window manager runs on it, and nothing
    is made on it in advance: what a window manager would create (its atoms, for one) does not
    exist unless a client creates it. The server is never stopped before the process ends, so it
    outlives every X connection JUCE opens in the process, also the one of a plug-in module that
    is never unloaded.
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

    const std::string& name() const { return server->name(); }

private:
    XvfbDisplay() = default;
    bool start (std::string& error);
    std::string captionOf (XWindowId window);

    std::unique_ptr<XvfbServer> server;
    _XDisplay* connection = nullptr;
};

} // namespace shimbridge::test
