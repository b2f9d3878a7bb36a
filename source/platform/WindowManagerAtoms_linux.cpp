#include "WindowManagerAtoms.h"

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace shimbridge
{
namespace
{

/** The atoms that JUCE 7.0.5 looks up only if they exist when it opens its display, and then
    uses as they came back (XWindowSystemUtilities::Atoms).
*/
constexpr std::array<const char*, 9> atomsJuceExpects{
    "WM_PROTOCOLS", "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW", "_NET_WM_PING",        "WM_CHANGE_STATE",
    "WM_STATE",     "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN"};

/** The display JUCE opens, chosen as JUCE chooses it. */
std::string displayJuceOpens()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && name[0] != 0 ? name : ":0.0";
}

/** The few libxcb functions used here. The library is loaded at run time, as JUCE loads Xlib,
    so that the module still loads on a machine without any X library.
*/
struct Xcb
{
    static std::optional<Xcb> load()
    {
        Xcb xcb;
        xcb.library = ::dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);

        if (xcb.library == nullptr)
            return std::nullopt;

        if (xcb.find (xcb.connect, "xcb_connect") && xcb.find (xcb.hasError, "xcb_connection_has_error") &&
            xcb.find (xcb.internAtom, "xcb_intern_atom") &&
            xcb.find (xcb.internAtomReply, "xcb_intern_atom_reply") &&
            xcb.find (xcb.disconnect, "xcb_disconnect"))
            return xcb;

        xcb.unload();
        return std::nullopt;
    }

    void unload() const { ::dlclose (library); }

    void* library = nullptr;
    decltype (&xcb_connect) connect = nullptr;
    decltype (&xcb_connection_has_error) hasError = nullptr;
    decltype (&xcb_intern_atom) internAtom = nullptr;
    decltype (&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype (&xcb_disconnect) disconnect = nullptr;

private:
    template <typename Function> bool find (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (::dlsym (library, name));
        return function != nullptr;
    }
};

/** Asks the server for every atom JUCE expects, creating the missing ones unless
    `onlyIfTheyExist`, and answers how many it did not get. Waits for every answer, so that the
    atoms exist when it returns.
*/
std::size_t internAtoms (const Xcb& xcb, xcb_connection_t* connection, bool onlyIfTheyExist)
{
    std::array<xcb_intern_atom_cookie_t, atomsJuceExpects.size()> requests{};

    for (std::size_t i = 0; i < atomsJuceExpects.size(); ++i)
        requests[i] =
            xcb.internAtom (connection, onlyIfTheyExist ? 1 : 0,
                            static_cast<uint16_t> (std::char_traits<char>::length (atomsJuceExpects[i])),
                            atomsJuceExpects[i]);

    std::size_t notGot = 0;

    for (const auto request : requests)
    {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb.internAtomReply (connection, request, &error);
        notGot += reply == nullptr || reply->atom == XCB_ATOM_NONE ? 1 : 0;
        std::free (reply);
        std::free (error);
    }

    return notGot;
}

bool someAtomIsMissing (const Xcb& xcb, xcb_connection_t* connection)
{
    return internAtoms (xcb, connection, true) > 0;
}

void createAtoms (const Xcb& xcb, xcb_connection_t* connection)
{
    internAtoms (xcb, connection, false);
}

} // namespace

struct WindowManagerAtoms::HeldConnection
{
    Xcb xcb;
    xcb_connection_t* connection;
};

WindowManagerAtoms::WindowManagerAtoms()
{
    const auto xcb = Xcb::load();

    if (!xcb)
        return;

    auto* connection = xcb->connect (displayJuceOpens().c_str(), nullptr);
    const auto reachable = xcb->hasError (connection) == 0;

    if (reachable && someAtomIsMissing (*xcb, connection))
    {
        createAtoms (*xcb, connection);
        held = std::make_unique<HeldConnection> (HeldConnection{*xcb, connection});
        return;
    }

    xcb->disconnect (connection);
    xcb->unload();
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (held != nullptr)
    {
        held->xcb.disconnect (held->connection);
        held->xcb.unload();
    }
}

} // namespace shimbridge
