/*
 * Gives each Windows test its own temporary folder and an emptied HKEY_CURRENT_USER\Software\Mirav
 * tree, then installs built plug-ins and test instruments there and records product folders in the
 * registry. A BoxWatcher runs a background thread that polls for visible dialog-class windows of
 * this process, records each box's title, message and traits, posts IDOK and waits for the box to
 * go. CreatedPlugin loads a module and creates an instance while a watcher lives, tells it when
 * creation has returned, and copies out what it saw before the watcher's destructor stops and
 * joins its thread. prepareWindowSystem must run on the constructing thread before the watcher
 * thread starts.
 */
#include "WindowsTestMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace shimbridge::wintest
{

namespace fs = std::filesystem;

namespace
{

// Root of every key the tests create, so deleting this one tree clears all test state.
constexpr const char* miravKey = "Software\\Mirav";

std::string toUtf8 (const std::wstring& text)
{
    if (text.empty())
        return {};

    // The first call, with no buffer, returns the byte count needed, and the second fills a string
    // of exactly that size, so no terminating zero ends up inside it; L"é" gives a size of 2.
    const auto size =
        WideCharToMultiByte (CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string result ((size_t)size, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text.data(), (int)text.size(), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring windowText (HWND window)
{
    std::wstring text (4096, L'\0');
    // GetWindowTextW returns the number of characters copied, so the resize drops the unused
    // zeros; titles of 4096 or more characters are cut.
    text.resize ((size_t)GetWindowTextW (window, text.data(), (int)text.size()));
    return text;
}

std::wstring boxMessage (HWND box)
{
    // The message is the static control with id 0xFFFF.
    std::wstring text (4096, L'\0');
    text.resize ((size_t)GetDlgItemTextW (box, 0xFFFF, text.data(), (int)text.size()));
    return text;
}

void removeMiravKeys()
{
    // The result is ignored, so a tree that does not exist yet is no error.
    RegDeleteTreeA (HKEY_CURRENT_USER, miravKey);
}

HKEY createKey (const std::string& keyName)
{
    HKEY key = nullptr;
    const auto path = std::string (miravKey) + "\\" + keyName;

    // An existing key is opened rather than failing, so repeated writes to one product key work.
    if (RegCreateKeyExA (HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error ("cannot create HKCU\\" + path);

    return key;
}

struct BoxSearch
{
    HWND found = nullptr;
};

BOOL CALLBACK findMessageBox (HWND window, LPARAM context)
{
    DWORD process = 0;
    GetWindowThreadProcessId (window, &process);
    // Sixteen bytes hold "#32770", the standard dialog class that message boxes use; a longer
    // class name is truncated and still cannot match.
    char className[16] = {};
    GetClassNameA (window, className, sizeof (className));

    if (process == GetCurrentProcessId() && std::string (className) == "#32770" && IsWindowVisible (window))
    {
        reinterpret_cast<BoxSearch*> (context)->found = window;
        // Returning FALSE ends the enumeration at the first match, so each search yields one box.
        return FALSE;
    }

    return TRUE;
}

struct ChildSurvey
{
    HICON icon = nullptr;
    std::vector<std::string> visibleButtons;
};

BOOL CALLBACK surveyChild (HWND child, LPARAM context)
{
    auto& survey = *reinterpret_cast<ChildSurvey*> (context);
    char className[16] = {};
    GetClassNameA (child, className, sizeof (className));
    const auto style = (DWORD)GetWindowLongPtrA (child, GWL_STYLE);

    // Found by its style: the icon's control id differs between Windows and Wine.
    if (_stricmp (className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
        survey.icon = (HICON)SendMessageA (child, STM_GETICON, 0, 0);

    // Hidden buttons are left out, so the list holds only what a user could press.
    if (_stricmp (className, "Button") == 0 && IsWindowVisible (child))
    {
        char text[64] = {};
        GetWindowTextA (child, text, sizeof (text));
        survey.visibleButtons.push_back (text);
    }

    return TRUE;
}

struct ThreadWindows
{
    HWND box = nullptr;
    int others = 0, enabledOthers = 0;
};

BOOL CALLBACK countThreadWindow (HWND window, LPARAM context)
{
    auto& windows = *reinterpret_cast<ThreadWindows*> (context);

    // The box itself is skipped, so only the thread's other top-level windows are counted.
    if (window != windows.box)
    {
        ++windows.others;
        windows.enabledOthers += IsWindowEnabled (window) ? 1 : 0;
    }

    return TRUE;
}

/** A task-modal box disables every other top-level window of its thread while it is open
    (JUCE's hidden message window is one). */
bool isTaskModal (HWND box)
{
    ThreadWindows windows;
    windows.box = box;
    EnumThreadWindows (GetWindowThreadProcessId (box, nullptr), countThreadWindow,
                       reinterpret_cast<LPARAM> (&windows));
    // A thread with no other window gives false, so a box counts as task-modal only when at least
    // one other window exists and every one of them is disabled.
    return windows.others > 0 && windows.enabledOthers == 0;
}

/** Loads the window system's driver on the calling thread, once, before any other thread
    looks for windows. Under Wine, a first search for windows on another thread, while this one
    loads a module whose initialisation uses the window system, deadlocks on the loader lock. */
void prepareWindowSystem()
{
    // A function-local static runs the lambda exactly once per process, and other callers wait
    // until it has finished.
    static const bool ready = []
    {
        BoxSearch search;
        EnumWindows (findMessageBox, reinterpret_cast<LPARAM> (&search));
        return GetDesktopWindow() != nullptr;
    }();
    (void)ready;
}

} // namespace

//==============================================================================
std::string windowsPath (const std::string& buildMachinePath)
{
    // The input is expected to start with '/', so "/a/b" becomes "Z:/a/b" and then "Z:\a\b".
    auto path = "Z:" + buildMachinePath;
    std::replace (path.begin(), path.end(), '/', '\\');
    return path;
}

const test::Deliverable& deliverableNamed (const std::string& pluginName)
{
    // The first match wins when two deliverables share a plug-in name.
    for (const auto& d : builtDeliverables)
        if (pluginName == d.pluginName)
            return d;

    throw std::invalid_argument ("no deliverable " + pluginName);
}

std::string testNameOf (const std::string& text)
{
    std::string name;

    // Casting to unsigned char keeps bytes above 127 valid for isalnum; "Synth 2 (x64)" becomes
    // "Synth2x64".
    for (const char c : text)
        if (std::isalnum ((unsigned char)c))
            name += c;

    return name;
}

//==============================================================================
TestMachine::TestMachine()
{
    char temp[MAX_PATH] = {};
    GetTempPathA (MAX_PATH, temp);
    // The serial, with the process id, makes every machine's folder distinct, e.g.
    // "<temp>shimbridge-1234-1" and then "-2"; GetTempPathA's result already ends in a backslash.
    static int serial = 0;
    rootFolder = std::string (temp) + "shimbridge-" + std::to_string (GetCurrentProcessId()) + "-" +
                 std::to_string (++serial);
    // Clears any leftover folder of that name so each test starts empty.
    fs::remove_all (rootFolder);
    fs::create_directories (rootFolder);
    removeMiravKeys();
}

TestMachine::~TestMachine()
{
    removeMiravKeys();
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if files are still locked.
    fs::remove_all (rootFolder, ignored);
}

std::string TestMachine::installDeliverable (const test::Deliverable& deliverable, const std::string& name)
{
    // The name is UTF-8 text; the file system takes it as such, whatever the ANSI code page.
    const auto fileName = fs::u8path (name + ".vst3");
    const auto bundle = fs::path (rootFolder) / "plugins" / fileName;
    const auto moduleFolder = bundle / "Contents" / "x86_64-win";
    fs::create_directories (moduleFolder);
    // The built module lies on the build machine, reached through Wine's Z: drive.
    fs::copy_file (windowsPath (deliverable.builtModule), moduleFolder / fileName,
                   fs::copy_options::overwrite_existing);
    return bundle.u8string();
}

std::string TestMachine::installLibrary (const char* instrument, const std::string& folder,
                                         const std::string& fileName)
{
    const auto target = fs::path (rootFolder) / "products" / folder / fileName;
    fs::create_directories (target.parent_path());
    fs::copy_file (windowsPath (instrument), target, fs::copy_options::overwrite_existing);
    return target.string();
}

std::string TestMachine::productFolderPath (const std::string& folder) const
{
    return (fs::path (rootFolder) / "products" / folder).string() + "\\";
}

void TestMachine::writeRegistryPath (const std::string& keyName, const std::string& bytes, DWORD type)
{
    const auto key = createKey (keyName);
    // The size is exactly bytes.size(), so tests can store values with or without a terminating
    // zero; failures are not reported.
    RegSetValueExA (key, "Path", 0, type, reinterpret_cast<const BYTE*> (bytes.data()), (DWORD)bytes.size());
    RegCloseKey (key);
}

void TestMachine::createRegistryKey (const std::string& keyName)
{
    RegCloseKey (createKey (keyName));
}

std::string TestMachine::installProduct (const std::string& keyName, const std::string& fileName,
                                         const char* instrument)
{
    const auto library = installLibrary (instrument, keyName, fileName);
    // The appended '\0' makes the stored bytes include the terminator that a REG_SZ value normally
    // carries.
    writeRegistryPath (keyName, productFolderPath (keyName) + '\0');
    return library;
}

//==============================================================================
std::ostream& operator<< (std::ostream& os, const ShownBox& box)
{
    return os << "\"" << box.title << "\" \"" << box.text << "\"";
}

BoxWatcher::BoxWatcher()
{
    prepareWindowSystem();
    // Started only after prepareWindowSystem, so the thread's first window search cannot meet the
    // loader deadlock.
    thread = std::thread ([this] { watch(); });
}

BoxWatcher::~BoxWatcher()
{
    // stop is read once per loop pass, so the join may wait for a closeBox in progress, up to
    // about 5.1 seconds.
    stop = true;
    thread.join();
}

std::vector<ShownBox> BoxWatcher::boxes() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seen;
}

std::vector<BoxLooks> BoxWatcher::looks() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return seenLooks;
}

void BoxWatcher::watch()
{
    while (!stop)
    {
        BoxSearch search;
        EnumWindows (findMessageBox, reinterpret_cast<LPARAM> (&search));

        // Polls every 5 ms while no box is shown; after a box closes the loop searches again at
        // once.
        if (search.found != nullptr)
            closeBox (search.found);
        else
            Sleep (5);
    }
}

void BoxWatcher::closeBox (HWND box)
{
    ChildSurvey survey;
    EnumChildWindows (box, surveyChild, reinterpret_cast<LPARAM> (&survey));

    BoxLooks looks;
    // The null check stops a box without an icon from matching if LoadIcon fails and also returns
    // null.
    looks.informationIcon = survey.icon != nullptr && survey.icon == LoadIcon (nullptr, IDI_INFORMATION);
    looks.onlyAnOkButton = survey.visibleButtons == std::vector<std::string>{"OK"};
    looks.noOwner = GetWindow (box, GW_OWNER) == nullptr;
    looks.foreground = GetForegroundWindow() == box;
    looks.taskModal = isTaskModal (box);

    // Still open a while later, and its creator still inside the call that showed it.
    Sleep (100);
    // returned is set by creatorReturned on the creating thread; the 100 ms pause gives the
    // creator time to return if the box did not block it.
    looks.creatorWaited = !returned && IsWindow (box);

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Read before OK is posted, while the window still exists.
        seen.push_back ({toUtf8 (windowText (box)), toUtf8 (boxMessage (box))});
        seenLooks.push_back (looks);
    }

    // Posted, not sent, so the watcher never blocks on the thread that owns the box.
    PostMessageA (box, WM_COMMAND, IDOK, 0);

    // Waits at most 1000 × 5 ms for the box to vanish, so the next search does not record it
    // twice.
    for (int i = 0; i < 1000 && IsWindow (box); ++i)
        Sleep (5);
}

//==============================================================================
CreatedPlugin::CreatedPlugin (const std::string& bundleOrModule)
{
    // Created before loading, so boxes shown while the DLL loads and while the instance is created
    // are both caught.
    BoxWatcher watcher;
    module = testhost::Vst3Module::load (bundleOrModule, error);

    if (module != nullptr)
        instance = testhost::Vst3Instance::create (module, error);

    // Marks creation as returned before reading, so any box still open then gets creatorWaited
    // false.
    watcher.creatorReturned();
    boxes = watcher.boxes();
    looks = watcher.looks();
}

double CreatedPlugin::render (int blocks)
{
    // -1.0 signals that no instance was created.
    return instance != nullptr ? instance->renderMainOutput (blocks) : -1.0;
}

std::vector<std::uint8_t> CreatedPlugin::storedState()
{
    auto stream = testhost::MemoryStream::create();
    // EXPECT_EQ records a failure without stopping the test, so whatever the stream holds is still
    // returned.
    EXPECT_EQ (instance->getState (stream.get()), Steinberg::kResultOk);
    return stream->data();
}

} // namespace shimbridge::wintest
