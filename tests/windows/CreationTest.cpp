// Creation on Windows, as the user sees it: the product chosen from the module's own path, the
// install folder read from the registry through the real API, the library checked, and every
// problem reported in a native message box, one after another, each waited for.

#include "ErrorBoxTexts.h"
#include "WindowsTestMachine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace shimbridge::wintest;

namespace
{

namespace boxes = shimbridge::test::boxes;

// Each fixed box pairs a title with its text, and a case's whole sequence is compared with ==, so
// title and text must both match exactly.
const ShownBox missingRegistry{boxes::missingRegistryTitle, boxes::missingRegistryText};
const ShownBox missingLibrary{boxes::missingLibraryTitle, boxes::missingLibraryText};
const ShownBox creationFailed{boxes::creationFailedTitle, boxes::creationFailedText};

// Only the title is fixed here: the text is the name derived from the installed module, so a case
// passes the exact bytes it expects to see, which may differ from the name it installed under.
ShownBox unrecognisedName (const std::string& derivedName)
{
    return {boxes::unrecognisedNameTitle, derivedName};
}

// One scenario: how the machine is prepared, the name the Quillfrost deliverable is installed
// under, the boxes that must appear in order, and whether sound follows.
struct BoxCase
{
    // Used as the printed case and, through testNameOf, as the generated test name, so each case
    // needs its own text.
    const char* what;
    const char* installedAs;
    // Runs on the fresh machine before the deliverable is installed, so registry values and
    // libraries are in place when the plug-in is created.
    std::function<void (TestMachine&)> setUp;
    std::vector<ShownBox> expectedBoxes;
    // True expects a render level above 0.05; false expects exactly 0.0.
    bool plays;
};

// Lets gtest print a failing case by its description.
std::ostream& operator<< (std::ostream& os, const BoxCase& c)
{
    return os << c.what;
}

class CreationReports : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P (CreationReports, TheBoxesThatApplyEachAWaitedForNativeBoxThenPlaysOrStaysSilent)
{
    const auto& c = GetParam();
    TestMachine machine;
    c.setUp (machine);
    CreatedPlugin plugin (machine.installDeliverable (deliverableNamed ("Quillfrost"), c.installedAs));
    // Asserted for every case, including those ending with the creation-failed box: they still
    // yield an instance, and their failure shows only as boxes and a silent render.
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    // Vector equality checks the count, the order and each title and text, so an extra or
    // reordered box fails the case.
    EXPECT_EQ (plugin.boxes, c.expectedBoxes);

    // One entry per shown box; with no expected boxes the loop does nothing.
    for (const auto& looks : plugin.looks)
    {
        EXPECT_TRUE (looks.informationIcon);
        EXPECT_TRUE (looks.onlyAnOkButton);
        EXPECT_TRUE (looks.noOwner);
        EXPECT_TRUE (looks.foreground);
        EXPECT_TRUE (looks.taskModal);
        EXPECT_TRUE (looks.creatorWaited);
    }

    if (c.plays)
        EXPECT_GT (plugin.render(), 0.05);
    else
        EXPECT_EQ (plugin.render(), 0.0);
}

// Set-up for cases that use the machine exactly as TestMachine builds it, with nothing recorded
// for the product.
void nothing (TestMachine&) {}

// Cases append a zero character when the registry value should carry its terminator, or leave it
// off to test a value without one.
std::string folderOf (TestMachine& m, const char* folder)
{
    return m.productFolderPath (folder);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, CreationReports, ::testing::Values (
    BoxCase { "unrecognised name, then the Kestrin product", "quillfrost",
              [] (TestMachine& m) { m.installProduct ("Kestrin", "KestrinX64.dll"); },
              { unrecognisedName ("quillfrost") }, true },
    BoxCase { "unrecognised non-ASCII name, shown byte by byte", "Quillfr\xc3\xb6st",
              [] (TestMachine& m) { m.installProduct ("Kestrin", "KestrinX64.dll"); },
              { unrecognisedName ("Quillfr\xc3\x83\xc2\xb6st") }, true },
    BoxCase { "registry key missing", "Quillfrost",
              [] (TestMachine& m) { m.installLibrary (TestInstrumentPaths::testSynth, "Quillfrost", "QuillfrostX64.dll"); },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "registry key without the value", "Quillfrost",
              [] (TestMachine& m) { m.createRegistryKey ("Quillfrost"); },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "empty value counts as recorded", "Quillfrost",
              [] (TestMachine& m) { m.writeRegistryPath ("Quillfrost", std::string (1, '\0')); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "value of size 0 counts as recorded", "Quillfrost",
              [] (TestMachine& m) { m.writeRegistryPath ("Quillfrost", {}); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "value with its terminating zero", "Quillfrost",
              [] (TestMachine& m) { m.installProduct ("Quillfrost", "QuillfrostX64.dll"); },
              {}, true },
    BoxCase { "value without a terminating zero is read within its bytes", "Quillfrost",
              [] (TestMachine& m)
              {
                  // The library and folder are in place, but the value is REG_BINARY with no
                  // trailing zero, so the path must be read within the value's byte count; the
                  // case expects no boxes and sound.
                  m.installLibrary (TestInstrumentPaths::testSynth, "Quillfrost", "QuillfrostX64.dll");
                  m.writeRegistryPath ("Quillfrost", folderOf (m, "Quillfrost"), REG_BINARY);
              },
              {}, true },
    BoxCase { "value without a final separator joins folder and file name", "Quillfrost",
              [] (TestMachine& m)
              {
                  auto folder = folderOf (m, "Quillfrost");
                  // Drops the final separator the case name speaks of, so joining folder and file
                  // name gives, for a folder ending in Quillfrost, a path ending in
                  // QuillfrostQuillfrostX64.dll, the file installed next with an empty folder
                  // argument.
                  folder.pop_back();
                  m.writeRegistryPath ("Quillfrost", folder + '\0');
                  m.installLibrary (TestInstrumentPaths::testSynth, {}, "QuillfrostQuillfrostX64.dll");
              },
              {}, true },
    BoxCase { "a DWORD value is taken as its bytes", "Quillfrost",
              [] (TestMachine& m) { m.writeRegistryPath ("Quillfrost", std::string ("\x2a\0\0\0", 4), REG_DWORD); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "a folder that leaves no room for the file name", "Quillfrost",
              [] (TestMachine& m)
              {
                  m.installProduct ("Quillfrost", "QuillfrostX64.dll");
                  // Overwrites the value written by installProduct with the same folder plus 1010
                  // backslashes and a terminator; the library exists, yet the missing-library box
                  // is expected because the folder leaves no room for the file name.
                  m.writeRegistryPath ("Quillfrost", folderOf (m, "Quillfrost") + std::string (1010, '\\') + '\0');
              },
              { missingLibrary, creationFailed }, false },
    BoxCase { "library missing", "Quillfrost",
              [] (TestMachine& m) { m.writeRegistryPath ("Quillfrost", folderOf (m, "Quillfrost") + '\0'); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "a library that is not a VST2.4 library", "Quillfrost",
              [] (TestMachine& m) { m.installProduct ("Quillfrost", "QuillfrostX64.dll", TestInstrumentPaths::testNotAVst2); },
              { creationFailed }, false },
    BoxCase { "Wendrix records no install folder", "Wendrix", nothing,
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "Wendrix Demo records no install folder", "Wendrix Demo", nothing,
              { missingRegistry, missingLibrary, creationFailed }, false }),
    [] (const auto& nameOf) { return testNameOf (nameOf.param.what); });
// clang-format on

//==============================================================================
struct NameCase
{
    // The built deliverable to install; its name must come back as class 0's name.
    const char* deliverable;
    // Bundle name the deliverable is installed under; each row pairs it with the registry key and
    // library file the machine records.
    const char* installedAs;
    const char* registryKey;
    const char* libraryFileName;
};

std::ostream& operator<< (std::ostream& os, const NameCase& c)
{
    return os << c.deliverable << " as " << c.installedAs;
}

class InstalledName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (InstalledName, SelectsTheProductFromTheModulesOwnPathAndKeepsTheBuildsIdentity)
{
    const auto& c = GetParam();
    TestMachine machine;
    machine.installProduct (c.registryKey, c.libraryFileName);
    CreatedPlugin plugin (machine.installDeliverable (deliverableNamed (c.deliverable), c.installedAs));
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    EXPECT_TRUE (plugin.boxes.empty()) << ::testing::PrintToString (plugin.boxes);
    EXPECT_GT (plugin.render(), 0.05);
    // Class 0 keeps the deliverable's name: Vintrel installed as Mordan Demo plays through the
    // Mordan key and MordanDemoX64.dll, yet still reports Vintrel.
    EXPECT_EQ (plugin.module->classes().at (0).info.name, c.deliverable);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Names, InstalledName, ::testing::Values (
    NameCase { "Quillfrost",      "Quillfrost",      "Quillfrost", "QuillfrostX64.dll" },
    NameCase { "Mordan Demo",     "Mordan Demo",     "Mordan",     "MordanDemoX64.dll" },
    NameCase { "Quillfrost Demo", "Quillfrost Demo", "Quillfrost", "QuillfrostDemoX64.dll" },
    NameCase { "Vintrel",         "Vintrel",         "VintrelX",   "VintrelX64.dll" },
    NameCase { "Kestrin Demo",    "Kestrin Demo",    "Kestrin",    "KestrinDemoX64.dll" },
    NameCase { "Vintrel",         "Mordan Demo",     "Mordan",     "MordanDemoX64.dll" },
    NameCase { "Quillfrost",      "Thornvale",       "Thornvale2", "ThornvaleX64.dll" },
    NameCase { "Kestrin Demo",    "Pellin",          "Pellin",     "PellinX64.dll" }),
    [] (const auto& nameOf) { return testNameOf (nameOf.param.deliverable + std::string ("As") + nameOf.param.installedAs); });
// clang-format on

TEST (InstalledName, AModuleOutsideABundleTakesItsOwnFileName)
{
    TestMachine machine;
    // Only the demo library is recorded, so sound without boxes below relies on the name coming
    // from the copied file, Vintrel Demo, rather than from the bundle named Vintrel.
    machine.installProduct ("VintrelX", "VintrelX64demo.dll");
    const auto bundle = machine.installDeliverable (deliverableNamed ("Vintrel"), "Vintrel");
    // A single file in the machine root, outside any bundle.
    const auto bare = std::filesystem::path (machine.root()) / "Vintrel Demo.vst3";
    std::filesystem::copy_file (shimbridge::testhost::moduleInBundle (bundle), bare);

    CreatedPlugin plugin (bare.string());
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    EXPECT_TRUE (plugin.boxes.empty()) << ::testing::PrintToString (plugin.boxes);
    EXPECT_GT (plugin.render(), 0.05);
}

} // namespace
