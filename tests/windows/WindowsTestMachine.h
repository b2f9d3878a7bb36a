#pragma once

// What the Windows tests share: the built modules and test instruments at their Windows paths,
// a machine of their own for each test (a temporary folder and the current user's Mirav
// registry keys), and a watcher that reads and closes the message boxes the plug-in shows.

#include "Deliverable.h"
#include "ModuleLibrary.h"
#include "TestInstrumentPaths.h"
#include "Vst3TestHost.h"
#include "WindowsBuild.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace shimbridge::wintest
{

/** A path of the build machine as Wine shows it: "/a/b" becomes "Z:\a\b". */
std::string windowsPath (const std::string& buildMachinePath);

const test::Deliverable& deliverableNamed (const std::string& pluginName);

/** A name usable as a GoogleTest parameter name: only the letters and digits of the text. */
std::string testNameOf (const std::string& text);

/** A temporary folder for installed plug-ins and product folders, and the registry tree
    HKEY_CURRENT_USER\Software\Mirav, empty while the machine lives and removed afterwards.
*/
class TestMachine
{
public:
    TestMachine();
    ~TestMachine();
    TestMachine (const TestMachine&) = delete;
    TestMachine& operator= (const TestMachine&) = delete;

    /** Installs a deliverable as a user does: plugins\<name>.vst3\Contents\x86_64-win\<name>.vst3.
        Returns the bundle folder. */
    std::string installDeliverable (const test::Deliverable& deliverable, const std::string& name);

    /** Copies a built test instrument into products\<folder>\<fileName>; returns its path. */
    std::string installLibrary (const char* instrument, const std::string& folder,
                                const std::string& fileName);

    /** A product's install folder, with its final backslash, as the registry records it. */
    std::string productFolderPath (const std::string& folder) const;

    /** Writes the value "Path" of Software\Mirav\<keyName> with exactly these bytes and type. */
    void writeRegistryPath (const std::string& keyName, const std::string& bytes, DWORD type = REG_SZ);

    /** Creates Software\Mirav\<keyName> without any value. */
    void createRegistryKey (const std::string& keyName);

    /** The library installed and the registry value pointing at its folder; returns the library. */
    std::string installProduct (const std::string& keyName, const std::string& fileName,
                                const char* instrument = TestInstrumentPaths::testSynth);

    const std::string& root() const { return rootFolder; }

private:
    std::string rootFolder;
};

/** One message box as a user saw it. */
struct ShownBox
{
    std::string title, text;
    bool operator== (const ShownBox& other) const { return title == other.title && text == other.text; }
};

std::ostream& operator<< (std::ostream& os, const ShownBox& box);

/** How a box was made, read from the window itself. */
struct BoxLooks
{
    bool informationIcon = false; // the icon is the system's information icon
    bool onlyAnOkButton = false;  // one button, "OK"
    bool noOwner = false;
    bool foreground = false;
    bool taskModal = false;     // every other window of the creating thread disabled meanwhile
    bool creatorWaited = false; // the call that showed it had not returned before it was closed
};

/** While it lives, a thread finds every message box of this process, reads it and presses its
    OK button, one box at a time, in the order they appear. */
class BoxWatcher
{
public:
    BoxWatcher();
    ~BoxWatcher();

    /** Call when the call that may show boxes has returned. */
    void creatorReturned() { returned = true; }

    std::vector<ShownBox> boxes() const;
    std::vector<BoxLooks> looks() const;

private:
    void watch();
    void closeBox (HWND box);

    std::atomic<bool> stop{false}, returned{false};
    mutable std::mutex lock;
    std::vector<ShownBox> seen;
    std::vector<BoxLooks> seenLooks;
    std::thread thread;
};

/** A loaded module and one instance of its instrument, made while a BoxWatcher closes boxes. */
struct CreatedPlugin
{
    explicit CreatedPlugin (const std::string& bundleOrModule);

    /** Switches the main output on, sets up 44.1 kHz and 512 samples, activates, and returns
        the RMS of the last of `blocks` blocks (-1 without an instance). */
    double render (int blocks = 8);

    std::vector<std::uint8_t> storedState();

    std::shared_ptr<testhost::Vst3Module> module;
    std::unique_ptr<testhost::Vst3Instance> instance;
    std::vector<ShownBox> boxes;
    std::vector<BoxLooks> looks;
    std::string error;
};

} // namespace shimbridge::wintest
