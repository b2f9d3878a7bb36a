// What a host sees of each deliverable before it creates anything: the factory and its two
// class records, the class ids, and the shared factory's reference counting.

#include "EndToEnd.h"
#include "ModuleFaceExpectations.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <dlfcn.h>

using namespace shimbridge::test;
using namespace shimbridge::testhost;

namespace
{

using IdentityCase = ClassIdentity;

// Each case pairs a deliverable's plug-in name with the two class ids its factory must report,
// given as 32-digit hex strings.
class DeliverableIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

// Installs the deliverable under its own name and loads it the way a host would. It then hands the
// module and the expected ids to expectFactoryAndClassRecords.
TEST_P (DeliverableIdentity, FactoryAndClassRecordsCarryTheBuildSettings)
{
    const auto& c = GetParam();
    TestInstallation installation;
    const auto bundle = installation.installDeliverable (deliverableNamed (c.pluginName), c.pluginName);

    std::string error;
    const auto module = Vst3Module::load (bundle.getFullPathName().toStdString(), error);
    // This stops the test on a failed load, showing the loader's error text, because the next line
    // dereferences the module.
    ASSERT_NE (module, nullptr) << error;

    expectFactoryAndClassRecords (*module, c);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Builds, DeliverableIdentity, ::testing::Values (
    IdentityCase { "Quillfrost",      "5653544D3351467175696C6C66726F73", "5653454D3351467175696C6C66726F73" },
    IdentityCase { "Quillfrost Demo", "5653544D3351467175696C6C66726F73", "5653454D3351467175696C6C66726F73" },
    IdentityCase { "Mordan Demo",     "5653544D334D446D6F7264616E206465", "5653454D334D446D6F7264616E206465" },
    IdentityCase { "Vintrel",         "5653544D33564E76696E7472656C0000", "5653454D33564E76696E7472656C0000" },
    IdentityCase { "Kestrin Demo",    "5653544D334B536B65737472696E2064", "5653454D334B536B65737472696E2064" },
    // a build made only for this test: plug-in code W5TK, name "Tovik Pad 2"
    IdentityCase { "Tovik Pad 2",     "5653545735544B746F76696B20706164", "5653455735544B746F76696B20706164" }),
    [] (const auto& nameOf) { return testNameOf (nameOf.param.pluginName); });
// clang-format on

/** The module's entry points, called directly the way a host does. */
struct RawModule
{
    // The constructor finds the library inside the bundle and opens it with RTLD_NOW, so
    // unresolved symbols fail at dlopen rather than later. RTLD_LOCAL keeps the library's symbols
    // out of the global namespace. The constructor calls ModuleEntry before the test can ask for a
    // factory.
    explicit RawModule (const juce::File& bundle)
    {
        const auto library = Vst3Module::libraryPathFor (bundle.getFullPathName().toStdString());
        handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle != nullptr)
        {
            moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
            moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
            getPluginFactory =
                reinterpret_cast<Steinberg::IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
            moduleEntry (handle);
        }
    }

    // The destructor undoes only what the constructor did, so a failed dlopen leaves nothing to
    // close.
    ~RawModule()
    {
        if (handle != nullptr)
        {
            // ModuleExit has to run while the library is still mapped, because its pointer is
            // invalid after dlclose.
            moduleExit();
            dlclose (handle);
        }
    }

    void* handle = nullptr;
    bool (*moduleEntry) (void*) = nullptr;
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory* (*getPluginFactory)() = nullptr;
};

// Returns "?" when getClassInfo fails. A bad index then shows up as a readable name mismatch.
// Because info is zero-initialised, nothing is read from uninitialised memory.
std::string nameOfClass (Steinberg::IPluginFactory& factory, int index)
{
    Steinberg::PClassInfo info{};
    return factory.getClassInfo (index, &info) == Steinberg::kResultOk ? std::string (info.name)
                                                                       : std::string ("?");
}

// Two GetPluginFactory calls hand out the same object, and each call adds a reference. Releasing
// them counts down 1, then 0. A later call must build a working factory again, with both class
// records.
TEST (SharedFactory, IsSharedUntilItsLastReferenceGoesAndThenMadeAgain)
{
    TestInstallation installation;
    RawModule module (installation.installDeliverable (deliverableNamed ("Vintrel"), "Vintrel"));
    ASSERT_NE (module.handle, nullptr) << dlerror();

    auto* first = module.getPluginFactory();
    auto* second = module.getPluginFactory();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    EXPECT_EQ (first->countClasses(), 2);

    EXPECT_EQ (second->release(), 1u);
    EXPECT_EQ (first->release(), 0u);

    // The count reached zero above, so this call must make a fresh factory.
    auto* again = module.getPluginFactory();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->countClasses(), 2);
    EXPECT_EQ (nameOfClass (*again, 0), "Vintrel");
    EXPECT_EQ (nameOfClass (*again, 1), "Vintrel");
    // Drops the last reference so the count is back at zero before the destructor calls
    // ModuleExit.
    again->release();
}

TEST (SharedFactory, CreateInstanceOfAnUnknownClassAnswersNoInterface)
{
    TestInstallation installation;
    std::string error;
    const auto module =
        Vst3Module::load (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost")
                              .getFullPathName()
                              .toStdString(),
                          error);
    ASSERT_NE (module, nullptr) << error;

    Steinberg::TUID unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The out pointer starts non-null, so the check below proves createInstance writes nullptr
    // rather than leaving it untouched.
    void* object = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (module->factory()->createInstance (unknown, Steinberg::Vst::IComponent_iid, &object),
               Steinberg::kNoInterface);
    EXPECT_EQ (object, nullptr);
}

} // namespace
