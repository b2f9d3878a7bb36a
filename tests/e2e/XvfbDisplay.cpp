/*
 * Starts private Xvfb servers and drives them through Xlib and XTest for the end-to-end tests.
 * XvfbServer forks Xvfb with -displayfd on a close-on-exec pipe and reads back the display number
 * it writes, so the constructor leaves either a running process with a name or a stopped one with
 * an error. XvfbDisplay::get starts one non-resetting server on first use, opens the test's own
 * connection, requires XTEST, installs a process-wide error handler and points DISPLAY at the
 * server. The window queries scan the root's viewable children by WM_NAME, polling every 20 ms
 * until a deadline.
 */
#include "XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace shimbridge::test
{
namespace
{

// Tries each PATH folder in order, or /usr/bin:/bin when PATH is unset; end > start skips empty
// segments, so "/a::/b" tries /a, then /b.
std::string findXvfb()
{
    const auto* path = std::getenv ("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";

    // The <= lets the segment after the last colon be tried: find gives npos there, min turns it
    // into size, and start then becomes size + 1, which ends the loop.
    for (std::size_t start = 0; start <= folders.size();)
    {
        const auto end = std::min (folders.find (':', start), folders.size());
        const auto candidate = folders.substr (start, end - start) + "/Xvfb";

        if (end > start && ::access (candidate.c_str(), X_OK) == 0)
            return candidate;

        start = end + 1;
    }

    return {};
}

/** Reads the display number Xvfb writes once it accepts connections ("-displayfd"). */
std::optional<std::string> readDisplayNumber (int fd, std::chrono::milliseconds timeout)
{
    // Reads one byte per poll, each poll waiting only for the time left, so the whole read never
    // outlasts the timeout. An empty line, end of file, a read error or the timeout all give
    // nullopt.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd request{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
            deadline - std::chrono::steady_clock::now());

        // Clamped at 0 because poll waits forever on a negative timeout; a deadline just passed
        // then polls once without waiting.
        if (::poll (&request, 1, static_cast<int> (std::max<long long> (left.count(), 0))) <= 0)
            break;

        char c = 0;

        if (::read (fd, &c, 1) != 1)
            break;

        if (c == '\n')
            return number.empty() ? std::nullopt : std::optional<std::string> (number);

        number += c;
    }

    return std::nullopt;
}

// The process's X error handler, in place of Xlib's default one, which ends the process on any
// error. Errors of the test's own connection are ignored: a window that closes while the test
// looks at it is no error of the test's. Those of any other connection are counted.
Display* testsOwnConnection = nullptr;
std::atomic<int> otherConnectionsErrors{0};

int countXError (Display* connection, XErrorEvent*)
{
    if (connection != testsOwnConnection)
        ++otherConnectionsErrors;

    return 0;
}

// The sleep between checks in the waiting methods below.
constexpr std::chrono::milliseconds pollInterval{20};

} // namespace

bool XvfbDisplay::isInstalled()
{
    return !findXvfb().empty();
}

// A failed start leaves startError non-empty, since every failure path of start sets it, so later
// calls return nullptr with the same error and do not try again.
XvfbDisplay* XvfbDisplay::get (std::string& error)
{
    static std::unique_ptr<XvfbDisplay> display;
    static std::string startError;

    if (display == nullptr && startError.empty())
    {
        std::unique_ptr<XvfbDisplay> started (new XvfbDisplay());

        if (started->start (startError))
            display = std::move (started);
    }

    error = startError;
    return display.get();
}

XvfbServer::XvfbServer (bool resetsWhenLastClientLeaves, std::string& error)
{
    const auto server = findXvfb();
    std::array<int, 2> pipeEnds{};

    // O_CLOEXEC keeps both pipe ends out of any other program the process runs; the child clears
    // the flag on the write end only.
    if (server.empty() || ::pipe2 (pipeEnds.data(), O_CLOEXEC) != 0)
    {
        error = "cannot run Xvfb";
        return;
    }

    // Everything the child needs is made before fork: it may only make async-signal-safe calls.
    const auto writeEnd = std::to_string (pipeEnds[1]);
    // The two unnamed elements start as nullptr, so the list ends at index 8 and, once -noreset is
    // written there, at index 9, as execv needs.
    std::array<const char*, 11> arguments{server.c_str(), "-displayfd", writeEnd.c_str(),
                                          "-screen",      "0",          "1024x768x24",
                                          "-nolisten",    "tcp",        nullptr};

    if (!resetsWhenLastClientLeaves)
        arguments[8] = "-noreset";

    // Taken before fork: if the parent dies before prctl takes effect, getppid no longer matches
    // and the child exits instead of leaving an orphaned Xvfb.
    const auto parent = ::getpid();
    process = ::fork();

    if (process == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (::getppid() != parent)
            ::_exit (1);

        ::fcntl (pipeEnds[1], F_SETFD, 0);
        // Xvfb's standard streams go to /dev/null; only the write end, now kept across exec, stays
        // open for -displayfd.
        const auto nothing = ::open ("/dev/null", O_RDWR);
        ::dup2 (nothing, 0);
        ::dup2 (nothing, 1);
        ::dup2 (nothing, 2);
        ::execv (arguments[0], const_cast<char* const*> (arguments.data()));
        ::_exit (127);
    }

    ::close (pipeEnds[1]);
    // The parent's write end is already closed, so if Xvfb exits without writing, the read meets
    // end of file at once instead of waiting 15 s. A failed fork (-1) skips the read.
    const auto number =
        process > 0 ? readDisplayNumber (pipeEnds[0], std::chrono::seconds (15)) : std::nullopt;
    ::close (pipeEnds[0]);

    if (number)
    {
        // A line "1" gives ":1".
        displayName = ":" + *number;
        return;
    }

    error = "Xvfb did not start";
    stop();
}

// waitpid reaps the killed child; setting -1 makes repeated calls harmless and isRunning false.
void XvfbServer::stop()
{
    if (process > 0)
    {
        ::kill (process, SIGKILL);
        ::waitpid (process, nullptr, 0);
        process = -1;
    }
}

// false adds -noreset, so atoms survive when every client has left.
bool XvfbDisplay::start (std::string& error)
{
    server = std::make_unique<XvfbServer> (false, error);

    if (server->isRunning())
        connection = XOpenDisplay (server->name().c_str());

    if (connection == nullptr)
    {
        // The server's own error, when it set one, is kept over the generic one.
        error = error.empty() ? "cannot connect to Xvfb" : error;
        kill();
        return false;
    }

    int event = 0, errorBase = 0, major = 0, minor = 0;

    if (!XTestQueryExtension (connection, &event, &errorBase, &major, &minor))
    {
        error = "Xvfb offers no XTEST extension";
        kill();
        return false;
    }

    // Set only once the connection exists, so the handler can tell the test's errors from others.
    testsOwnConnection = connection;
    XSetErrorHandler (countXError);
    ::setenv ("DISPLAY", server->name().c_str(), 1);
    return true;
}

std::string XvfbDisplay::captionOf (XWindowId window)
{
    Atom type = None;
    int format = 0;
    unsigned long length = 0, remaining = 0;
    unsigned char* bytes = nullptr;
    std::string caption;

    // Length counts 32-bit units, so up to 16384 bytes are read; a property not of format 8 leaves
    // the caption empty.
    if (XGetWindowProperty (connection, window, XA_WM_NAME, 0, 4096, False, AnyPropertyType, &type, &format,
                            &length, &remaining, &bytes) == Success &&
        bytes != nullptr)
    {
        if (format == 8)
            caption.assign (reinterpret_cast<const char*> (bytes), length);

        XFree (bytes);
    }

    return caption;
}

long XvfbDisplay::processIdOf (XWindowId window)
{
    Atom type = None;
    int format = 0;
    unsigned long length = 0, remaining = 0;
    unsigned char* bytes = nullptr;
    long pid = -1;
    // False creates the atom when the server does not yet know it.
    const auto pidAtom = XInternAtom (connection, "_NET_WM_PID", False);

    if (XGetWindowProperty (connection, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &length,
                            &remaining, &bytes) == Success &&
        bytes != nullptr)
    {
        // Xlib hands format-32 items back as longs in client memory, hence the read as long.
        if (format == 32 && length == 1)
            pid = *reinterpret_cast<const long*> (bytes);

        XFree (bytes);
    }

    return pid;
}

std::vector<XWindowId> XvfbDisplay::windowsCaptioned (const std::string& caption)
{
    std::vector<XWindowId> found;

    // With no window manager reparenting them, top-level windows are direct children of the root.
    for (const auto window : viewableChildrenOf (DefaultRootWindow (connection)))
        if (captionOf (window) == caption)
            found.push_back (window);

    return found;
}

std::optional<XWindowId> XvfbDisplay::waitForWindowCaptioned (const std::string& caption,
                                                              std::chrono::milliseconds timeout,
                                                              XWindowId previous)
{
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < deadline;)
    {
        // With previous left at 0 (None), the first match is returned.
        for (const auto window : windowsCaptioned (caption))
            if (window != previous)
                return window;

        std::this_thread::sleep_for (pollInterval);
    }

    return std::nullopt;
}

bool XvfbDisplay::waitUntilGone (XWindowId window, std::chrono::milliseconds timeout)
{
    for (const auto deadline = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < deadline;)
    {
        XWindowAttributes attributes{};

        // A status of 0 means the window no longer exists; the error this raises is the test's own
        // and so is not counted.
        if (XGetWindowAttributes (connection, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return true;

        std::this_thread::sleep_for (pollInterval);
    }

    return false;
}

XWindowId XvfbDisplay::createHostWindow (int width, int height)
{
    const auto window =
        XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, static_cast<unsigned> (width),
                             static_cast<unsigned> (height), 0, 0, 0);
    XStoreName (connection, window, "Host");
    XMapWindow (connection, window);
    // Flushes and waits, so the window is mapped on the server before any other client looks for
    // it.
    XSync (connection, False);
    return window;
}

void XvfbDisplay::destroyWindow (XWindowId window)
{
    XDestroyWindow (connection, window);
    XSync (connection, False);
}

std::vector<XWindowId> XvfbDisplay::viewableChildrenOf (XWindowId window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> found;

    if (XQueryTree (connection, window, &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};

        if (XGetWindowAttributes (connection, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
            found.push_back (children[i]);
    }

    // Xlib allocated the list; it is freed whether or not any child was viewable.
    if (children != nullptr)
        XFree (children);

    return found;
}

int XvfbDisplay::errorsOfOtherConnections() const
{
    return otherConnectionsErrors.load();
}

void XvfbDisplay::clickAndPressReturn (XWindowId window)
{
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (connection, window, &attributes) == 0)
        return;

    // Into the window's upper part, where the message is: the click gives the window the
    // focus (what a window manager would do on it) without pressing any button.
    XTestFakeMotionEvent (connection, -1, attributes.x + attributes.width / 2,
                          attributes.y + attributes.height / 4, CurrentTime);
    XTestFakeButtonEvent (connection, 1, True, CurrentTime);
    XTestFakeButtonEvent (connection, 1, False, CurrentTime);
    // No window manager runs to move the focus on a click, so it is set here directly.
    XSetInputFocus (connection, window, RevertToPointerRoot, CurrentTime);
    XSync (connection, False);
    // Gives the window time to take the focus before the key arrives.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto returnKey = XKeysymToKeycode (connection, XK_Return);
    XTestFakeKeyEvent (connection, returnKey, True, CurrentTime);
    XTestFakeKeyEvent (connection, returnKey, False, CurrentTime);
    XSync (connection, False);
}

void XvfbDisplay::kill()
{
    // Only the server process ends; connection and error handler stay as they are.
    server->stop();
}

} // namespace shimbridge::test
