// Every way creation can go wrong, as the user sees it: which error boxes appear, in which
// order, with which texts, and whether the plug-in then plays the instrument or stays silent.

#include "EndToEnd.h"
#include "ErrorBoxTexts.h"

#include <functional>
#include <sys/stat.h>

using namespace shimbridge::test;

namespace
{

// Expected boxes are built from the shared title and text constants, so they compare equal to what
// parseErrorBoxLines reads back from standard error.
const LoggedBox missingRegistry{boxes::missingRegistryTitle, boxes::missingRegistryText};
const LoggedBox missingLibrary{boxes::missingLibraryTitle, boxes::missingLibraryText};
const LoggedBox creationFailed{boxes::creationFailedTitle, boxes::creationFailedText};

// Only this box's text varies: it carries the name derived from the installed bundle.
LoggedBox unrecognisedName (const std::string& derivedName)
{
    return {boxes::unrecognisedNameTitle, derivedName};
}

// The product's registry key name and the file name its library has in the product folder.
const ProductLibrary quillfrost{"Quillfrost", "QuillfrostX64.so"};

// `installedAs` is the name the Quillfrost deliverable's bundle is installed under. `setUp`
// prepares the installation before that install. `expectedBoxes` lists the boxes in the order they
// must appear. `plays` chooses between an RMS above 0.05 and exact silence.
struct BoxCase
{
    const char* what;
    const char* installedAs;
    std::function<void (TestInstallation&)> setUp;
    std::vector<LoggedBox> expectedBoxes;
    bool plays;
};

// Lets GoogleTest print a case by its description.
std::ostream& operator<< (std::ostream& os, const BoxCase& c)
{
    return os << c.what;
}

class CreationReports : public ::testing::TestWithParam<BoxCase>
{
};

// An instance must exist even after the creation-failed box, so a failed lookup yields a silent
// plug-in rather than no plug-in.
TEST_P (CreationReports, TheBoxesThatApplyThenPlaysOrStaysSilent)
{
    const auto& c = GetParam();
    TestInstallation installation;
    c.setUp (installation);
    const auto bundle = installation.installDeliverable (deliverableNamed ("Quillfrost"),
                                                         juce::String::fromUTF8 (c.installedAs));

    std::unique_ptr<LoadedPlugin> plugin;
    EXPECT_EQ (boxesWhileCreating (bundle, plugin), c.expectedBoxes);
    ASSERT_NE (plugin->instance, nullptr);

    if (c.plays)
        EXPECT_GT (plugin->render(), 0.05);
    else
        EXPECT_EQ (plugin->render(), 0.0);
}

// setUp for the cases that install nothing at all.
void nothing (TestInstallation&) {}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, CreationReports, ::testing::Values (
    BoxCase { "unrecognised name, then the Kestrin product", "quillfrost",
              [] (TestInstallation& i) { installProduct (i, { "Kestrin", "KestrinX64.so" }); },
              { unrecognisedName ("quillfrost") }, true },
    BoxCase { "unrecognised non-ASCII name, shown byte by byte", "Quillfr\xc3\xb6st",
              [] (TestInstallation& i) { installProduct (i, { "Kestrin", "KestrinX64.so" }); },
              { unrecognisedName ("Quillfr\xc3\x83\xc2\xb6st") }, true },
    BoxCase { "registry key missing: two boxes in a row", "Quillfrost",
              [] (TestInstallation& i) { i.installLibrary (TestInstrumentPaths::testSynth, "Quillfrost", "QuillfrostX64.so"); },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "registry key without the value", "Quillfrost",
              [] (TestInstallation& i) { i.createRegistryKey ("Quillfrost"); },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "empty value counts as recorded", "Quillfrost",
              [] (TestInstallation& i) { i.writeRegistryPath ("Quillfrost", std::string (1, '\0')); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "value with its terminating zero", "Quillfrost",
              [] (TestInstallation& i)
              {
                  // The recorded value is the folder path followed by one zero byte. No boxes are
                  // expected, so the trailing zero is accepted as part of a valid value.
                  installProduct (i, quillfrost);
                  i.writeRegistryPath ("Quillfrost", i.productFolderPath ("Quillfrost") + '\0');
              },
              {}, true },
    BoxCase { "value without a final separator joins folder and file name", "Quillfrost",
              [] (TestInstallation& i)
              {
                  // pop_back drops the folder path's final separator. Joining folder and file name
                  // as plain text then runs the folder's last name straight into
                  // "QuillfrostX64.so". The library is installed under exactly that joined name,
                  // with no key name, and the case expects it to be found and played.
                  auto folder = i.productFolderPath ("Quillfrost");
                  folder.pop_back();
                  i.writeRegistryPath ("Quillfrost", folder);
                  i.installLibrary (TestInstrumentPaths::testSynth, {}, "QuillfrostQuillfrostX64.so");
              },
              {}, true },
    // A value must be a small regular file (a symlink to one counts); anything else is no value,
    // never a read without end or a wait.
    BoxCase { "value a symlink to the product's folder written in a file", "Quillfrost",
              [] (TestInstallation& i)
              {
                  // The registry value file is replaced by a symlink to an ordinary file holding
                  // the folder path. It must read like the file itself and play without any box.
                  installProduct (i, quillfrost);
                  const auto target = i.getRoot().getChildFile ("path-value");
                  target.replaceWithText (i.productFolderPath ("Quillfrost"));
                  ASSERT_TRUE (i.registryPathValue ("Quillfrost").deleteFile());
                  ASSERT_TRUE (target.createSymbolicLink (i.registryPathValue ("Quillfrost"), false));
              },
              {}, true },
    BoxCase { "value a symlink to an endless device", "Quillfrost",
              [] (TestInstallation& i)
              {
                  // /dev/zero is not a regular file, so the value counts as missing. The three
                  // missing-value boxes follow although the library is installed.
                  installProduct (i, quillfrost);
                  ASSERT_TRUE (i.registryPathValue ("Quillfrost").deleteFile());
                  ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (i.registryPathValue ("Quillfrost"), false));
              },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "value a FIFO without a writer", "Quillfrost",
              [] (TestInstallation& i)
              {
                  installProduct (i, quillfrost);
                  // mkfifo needs the path free, hence the delete first. Opening the FIFO for
                  // reading would block because nothing writes to it.
                  const auto value = i.registryPathValue ("Quillfrost");
                  value.deleteFile();
                  ASSERT_EQ (mkfifo (value.getFullPathName().toRawUTF8(), 0600), 0);
              },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "value a file larger than 4 KiB", "Quillfrost",
              [] (TestInstallation& i)
              {
                  installProduct (i, quillfrost);
                  // The folder path followed by 4096 zero bytes pushes the file past 4 KiB. It is
                  // then treated as no value, even though it starts with a valid path.
                  i.writeRegistryPath ("Quillfrost", i.productFolderPath ("Quillfrost") + std::string (4096, '\0'));
              },
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "library missing", "Quillfrost",
              [] (TestInstallation& i) { i.writeRegistryPath ("Quillfrost", i.productFolderPath ("Quillfrost")); },
              { missingLibrary, creationFailed }, false },
    BoxCase { "a library that is not a VST2.4 library", "Quillfrost",
              [] (TestInstallation& i) { installProduct (i, quillfrost, TestInstrumentPaths::testNotAVst2); },
              { creationFailed }, false },
    BoxCase { "Wendrix records no install folder", "Wendrix", nothing,
              { missingRegistry, missingLibrary, creationFailed }, false },
    BoxCase { "Wendrix Demo records no install folder", "Wendrix Demo", nothing,
              { missingRegistry, missingLibrary, creationFailed }, false }),
    [] (const auto& nameOf) { return testNameOf (nameOf.param.what); });
// clang-format on

TEST (RenamedDeliverable, LoadsTheOtherProductButKeepsItsOwnNameAndIds)
{
    // Vintrel's deliverable is installed under the name "Mordan Demo", so it looks up the Mordan
    // key and MordanDemoX64.so. It must play that library with no boxes while its class keeps
    // Vintrel's name and a fixed class id.
    TestInstallation installation;
    const auto library = installProduct (installation, {"Mordan", "MordanDemoX64.so"});
    const auto bundle = installation.installDeliverable (deliverableNamed ("Vintrel"), "Mordan Demo");

    std::unique_ptr<LoadedPlugin> plugin;
    EXPECT_TRUE (boxesWhileCreating (bundle, plugin).empty());
    ASSERT_NE (plugin->instance, nullptr);
    EXPECT_GT (plugin->render(), 0.05);

    const auto& component = plugin->module->classes().at (0).info;
    EXPECT_EQ (component.name, "Vintrel");
    EXPECT_EQ (shimbridge::testhost::toHex (component.cid), "5653544D33564E76696E7472656C0000");
}

TEST (RepeatedCreation, EachInstanceLooksAgainAndUsesAValueWrittenMeanwhile)
{
    TestInstallation installation;
    installation.installLibrary (TestInstrumentPaths::testSynth, "Quillfrost", "QuillfrostX64.so");
    const auto bundle = installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost");

    std::unique_ptr<LoadedPlugin> first;
    // The library is installed but no registry value exists, so the first creation shows all three
    // boxes.
    EXPECT_EQ (boxesWhileCreating (bundle, first),
               (std::vector<LoggedBox>{missingRegistry, missingLibrary, creationFailed}));

    // Recording the value only after the first instance exists checks that it is read again for
    // each creation.
    installation.writeRegistryPath ("Quillfrost", installation.productFolderPath ("Quillfrost"));

    std::string error;
    ::testing::internal::CaptureStderr();
    // Created from the module already loaded, so success here shows the lookup runs per instance
    // rather than once at load.
    auto second = shimbridge::testhost::Vst3Instance::create (first->module, error);
    EXPECT_TRUE (parseErrorBoxLines (::testing::internal::GetCapturedStderr()).empty());
    ASSERT_NE (second, nullptr) << error;
}

// A failing getState is recorded through EXPECT_EQ, but the bytes written so far are still
// returned.
std::vector<std::uint8_t> savedState (shimbridge::testhost::Vst3Instance& instance)
{
    auto stream = shimbridge::testhost::MemoryStream::create();
    EXPECT_EQ (instance.getState (stream.get()), Steinberg::kResultOk);
    return stream->data();
}

TEST (MissingInstrument, AProjectSavedAgainLosesNothing)
{
    std::vector<std::uint8_t> projectState;
    {
        TestInstallation installation;
        installProduct (installation, quillfrost);
        LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));
        ASSERT_NE (plugin.instance, nullptr);
        // The state is saved while the instrument is installed, then its installation is destroyed
        // at the end of the block.
        projectState = savedState (*plugin.instance);
    }

    TestInstallation installation; // the instrument is gone now
    std::unique_ptr<LoadedPlugin> plugin;
    // The boxes are not checked here; only the instance matters.
    boxesWhileCreating (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"),
                        plugin);
    ASSERT_NE (plugin->instance, nullptr);

    auto restore = shimbridge::testhost::MemoryStream::create (projectState);
    // Restoring and saving again must give back the original bytes unchanged, though no instrument
    // stands behind the instance.
    EXPECT_EQ (plugin->instance->setState (restore.get()), Steinberg::kResultOk);
    EXPECT_EQ (savedState (*plugin->instance), projectState);
}

} // namespace
