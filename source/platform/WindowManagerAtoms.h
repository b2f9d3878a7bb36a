#pragma once

#include <memory>

namespace shimbridge
{

/** Makes sure that the window manager's atoms JUCE's windows need exist on the display JUCE
    connects to.

    A window manager creates atoms such as WM_PROTOCOLS and _NET_WM_STATE when it starts. JUCE
    7.0.5 looks them up, only if they exist, once when it opens its display connection, and later
    uses the missing ones as property names all the same. On a display without a window manager
    (Xvfb on a render machine or in CI) the server answers each window JUCE opens with BadAtom,
    and Xlib's default error handler ends a host that installs none of its own.

    Construction connects to the display JUCE will open ($DISPLAY, else ":0.0") and creates
    whichever of these atoms is missing; an atom that merely exists changes nothing for any other
    client. Since an X server forgets its atoms when its last client leaves, the object keeps that
    connection open for as long as it lives when it had to create any, and closes it at once
    otherwise. Without a reachable display, or without libxcb, it does nothing. It installs no X
    error handler: libxcb reports errors to the caller instead of ending the process.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    struct HeldConnection;
    std::unique_ptr<HeldConnection> held;
};

} // namespace shimbridge
