// What Windows and a host see of each module file before anything is created: the export
// directory and the imported DLLs, the version resource, the entry points, the factory and
// its class records with the class ids in Windows byte order.

#include "ModuleFaceExpectations.h"
#include "WindowsTestMachine.h"

#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace shimbridge::wintest;
using namespace shimbridge::testhost;

namespace
{

/** A module mapped by the loader, read through its PE headers. */
struct MappedModule
{
    // LoadLibraryA maps the image; module stays null if loading fails, and callers check that
    // before reading any header.
    explicit MappedModule (const std::string& path)
        : module (LoadLibraryA (path.c_str()))
    {
    }

    ~MappedModule()
    {
        // Frees only a module that was actually loaded.
        if (module != nullptr)
            FreeLibrary (module);
    }

    // An HMODULE is the mapped image's base address, so any RVA from the headers becomes a pointer
    // by adding it to that base.
    template <class T> const T* at (DWORD rva) const { return reinterpret_cast<const T*> (base() + rva); }
    const char* base() const { return reinterpret_cast<const char*> (module); }

    // Follows e_lfanew from the DOS header to the NT headers and reads them in the 64-bit layout,
    // which holds only for x64 images.
    const IMAGE_DATA_DIRECTORY& directory (int index) const
    {
        const auto* dos = at<IMAGE_DOS_HEADER> (0);
        return at<IMAGE_NT_HEADERS64> ((DWORD)dos->e_lfanew)->OptionalHeader.DataDirectory[index];
    }

    const IMAGE_EXPORT_DIRECTORY& exports() const
    {
        return *at<IMAGE_EXPORT_DIRECTORY> (directory (IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    }

    /** Exported names with their ordinals. */
    std::map<std::string, DWORD> exportedNames() const
    {
        const auto& e = exports();
        const auto* names = at<DWORD> (e.AddressOfNames);
        const auto* ordinals = at<WORD> (e.AddressOfNameOrdinals);
        std::map<std::string, DWORD> result;

        // names[i] is the RVA of the i-th name and ordinals[i] its index into the function table;
        // adding Base turns that index into the exported ordinal, so with Base 1, index 0 becomes
        // ordinal 1.
        for (DWORD i = 0; i < e.NumberOfNames; ++i)
            result[at<char> (names[i])] = e.Base + ordinals[i];

        return result;
    }

    std::vector<std::string> importedDlls() const
    {
        std::vector<std::string> result;

        // The import table is a run of descriptors closed by an all-zero one, so a Name of 0 ends
        // the walk; each Name is the RVA of a DLL file name.
        for (auto* d = at<IMAGE_IMPORT_DESCRIPTOR> (directory (IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
             d->Name != 0; ++d)
            result.push_back (at<char> (d->Name));

        return result;
    }

    HMODULE module;
};

// Counts a DLL as a system one when a file of that name exists in the Windows system directory;
// only the file name is checked.
bool isSystemDll (const std::string& name)
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA (system, MAX_PATH);
    const auto path = std::string (system) + "\\" + name;
    return GetFileAttributesA (path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class EveryDeliverable : public ::testing::TestWithParam<shimbridge::test::Deliverable>
{
};

TEST_P (EveryDeliverable, ExportsTheThreeEntryPointsUnderItsModuleNameAndImportsOnlySystemDlls)
{
    TestMachine machine;
    const auto bundle = machine.installDeliverable (GetParam(), GetParam().pluginName);
    MappedModule module (moduleInBundle (bundle).string());
    ASSERT_NE (module.module, nullptr);

    // The export directory's Name is the RVA of the module name, expected to be the same for every
    // deliverable whatever its plugin name.
    EXPECT_STREQ (module.at<char> (module.exports().Name), "Shimbridge.vst3");
    EXPECT_EQ (module.exports().NumberOfFunctions, 3u);
    // std::map orders by name, so names and ordinals are compared together: ExitDll 1,
    // GetPluginFactory 2, InitDll 3.
    EXPECT_EQ (module.exportedNames(),
               (std::map<std::string, DWORD>{{"ExitDll", 1}, {"GetPluginFactory", 2}, {"InitDll", 3}}));

    const auto imports = module.importedDlls();
    // Without this, an empty import list would pass the loop below with no check made.
    EXPECT_FALSE (imports.empty());

    for (const auto& dll : imports)
        EXPECT_TRUE (isSystemDll (dll)) << dll << " is not a Windows system DLL";
}

TEST_P (EveryDeliverable, VersionResourceReadsAsBuiltThroughTheVersionApi)
{
    // Reads the built module directly, before any install, so no TestMachine is needed.
    const auto path = windowsPath (GetParam().builtModule);
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeA (path.c_str(), &ignored);
    ASSERT_GT (size, 0u);
    std::vector<char> info (size);
    ASSERT_TRUE (GetFileVersionInfoA (path.c_str(), 0, size, info.data()));

    // Returns null with a length of 0 when VerQueryValueA finds nothing, so each caller can assert
    // on the pointer.
    const auto query = [&info] (const std::string& key, UINT& length) -> void*
    {
        void* value = nullptr;
        length = 0;
        return VerQueryValueA (info.data(), key.c_str(), &value, &length) ? value : nullptr;
    };

    // Looked up under the block 040904E4: language 0x0409 with code page 0x04E4, the pair the
    // Translation value must also hold, since 0x04E4 is 1252.
    const std::pair<const char*, const char*> strings[] = {
        {"CompanyName", "Mirav Audio"},    {"LegalCopyright", "Copyright (C) Mirav Audio"},
        {"FileDescription", "Shimbridge"}, {"FileVersion", "1.0.0"},
        {"ProductName", "Shimbridge"},     {"ProductVersion", "1.0.0"}};

    for (const auto& [key, expected] : strings)
    {
        SCOPED_TRACE (key);
        UINT length = 0;
        const auto* value =
            static_cast<const char*> (query (std::string ("\\StringFileInfo\\040904E4\\") + key, length));
        ASSERT_NE (value, nullptr);
        EXPECT_STREQ (value, expected);
        // The length counts the terminating zero: 1.0.0 has 5 characters, so 6 is expected.
        EXPECT_EQ (length, std::strlen (expected) + 1);
    }

    UINT length = 0;
    const auto* translation = static_cast<const WORD*> (query ("\\VarFileInfo\\Translation", length));
    ASSERT_NE (translation, nullptr);
    // Translation holds language and code page as two WORDs, so exactly one pair gives 4 bytes.
    ASSERT_EQ (length, 4u);
    EXPECT_EQ (translation[0], 0x0409);
    EXPECT_EQ (translation[1], 1252);

    // For the root block the value is the VS_FIXEDFILEINFO itself, whose dwSignature must be the
    // format's fixed 0xFEEF04BD.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*> (query ("\\", length));
    ASSERT_NE (fixed, nullptr);
    ASSERT_EQ (length, sizeof (VS_FIXEDFILEINFO));
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00010000u); // 1.0
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);          // .0.0
    // The fixed product version is expected as zero, even though the ProductVersion string reads
    // 1.0.0.
    EXPECT_EQ (fixed->dwProductVersionMS, 0u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);
    EXPECT_EQ (fixed->dwFileFlags, 0u);
    EXPECT_EQ (fixed->dwFileOS, 0u);
    EXPECT_EQ (fixed->dwFileType, 0u);
    EXPECT_EQ (fixed->dwFileSubtype, 0u);
}

// One instance per entry in builtDeliverables, named after its plugin name.
INSTANTIATE_TEST_SUITE_P (Builds, EveryDeliverable, ::testing::ValuesIn (builtDeliverables),
                          [] (const auto& nameOf) { return testNameOf (nameOf.param.pluginName); });

//==============================================================================
/** The module's entry points, called directly the way a host does. */
struct EntryPoints
{
    // Resolves the three exports only when the module loaded; otherwise each pointer stays null,
    // which the test asserts before calling any.
    explicit EntryPoints (const std::string& bundle)
        : module (moduleInBundle (bundle).string())
    {
        if (module.module != nullptr)
        {
            initDll = reinterpret_cast<bool (*)()> (findLibrarySymbol (module.module, "InitDll"));
            exitDll = reinterpret_cast<bool (*)()> (findLibrarySymbol (module.module, "ExitDll"));
            getPluginFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (
                findLibrarySymbol (module.module, "GetPluginFactory"));
        }
    }

    // Declared first, so it is constructed, and the module loaded, before the constructor body
    // looks up symbols.
    MappedModule module;
    bool (*initDll)() = nullptr;
    bool (*exitDll)() = nullptr;
    Steinberg::IPluginFactory* (*getPluginFactory)() = nullptr;
};

// Gives ? when getClassInfo fails, so a failed lookup shows up as a mismatched name.
std::string className (Steinberg::IPluginFactory& factory, int index)
{
    Steinberg::PClassInfo info{};
    return factory.getClassInfo (index, &info) == Steinberg::kResultOk ? std::string (info.name) : "?";
}

TEST (EntryPoints, InitDllAndExitDllAnswerTrueInAnyOrderAndAHeldFactoryOutlivesExitDll)
{
    TestMachine machine;
    EntryPoints entry (machine.installDeliverable (deliverableNamed ("Vintrel"), "Vintrel"));
    ASSERT_TRUE (entry.initDll != nullptr && entry.exitDll != nullptr && entry.getPluginFactory != nullptr);

    // Unbalanced, repeated and out of order.
    for (const auto* sequence : {"EEIIIE", "IEEIE"})
        for (const auto* step = sequence; *step != 0; ++step)
            EXPECT_TRUE (*step == 'I' ? entry.initDll() : entry.exitDll()) << sequence;

    // Taken after sequences that ended on ExitDll; two more ExitDll calls must still answer true
    // and leave this factory usable.
    auto* factory = entry.getPluginFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_TRUE (entry.exitDll());
    EXPECT_TRUE (entry.exitDll());

    // Two classes are expected, and both index 0 here and index 1 after reinitialising report the
    // name Vintrel.
    EXPECT_EQ (factory->countClasses(), 2);
    EXPECT_EQ (className (*factory, 0), "Vintrel");
    // This second call hands out the same object again, so two releases follow and the second must
    // bring the count to 0.
    EXPECT_EQ (entry.getPluginFactory(), factory); // still the shared one
    factory->release();
    EXPECT_EQ (factory->release(), 0u);

    // After the last reference is gone, InitDll and GetPluginFactory must still produce a working
    // factory.
    EXPECT_TRUE (entry.initDll());
    auto* again = entry.getPluginFactory();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (className (*again, 1), "Vintrel");
    again->release();
    EXPECT_TRUE (entry.exitDll());
}

//==============================================================================
using IdentityCase =
    shimbridge::test::ClassIdentity; // ids: the 16 bytes in memory order, as Windows holds a GUID

class ClassIds : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P (ClassIds, FactoryAndAllThreeFormsOfBothRecordsCarryTheBuildSettingsInWindowsByteOrder)
{
    const auto& c = GetParam();
    TestMachine machine;
    std::string error;
    const auto module =
        Vst3Module::load (machine.installDeliverable (deliverableNamed (c.pluginName), c.pluginName), error);
    ASSERT_NE (module, nullptr) << error;

    // The helper compares the factory and class records with c; the lines below check the
    // controller id a second way, from a live component.
    shimbridge::test::expectFactoryAndClassRecords (*module, c);

    // The host finds the controller through the component's own answer.
    std::string instanceError;
    BoxWatcher watcher; // the instrument is not installed here: close the boxes that says so
    auto instance = Vst3Instance::create (module, instanceError);
    watcher.creatorReturned();
    ASSERT_NE (instance, nullptr) << instanceError;
    Steinberg::TUID controllerId{};
    ASSERT_EQ (instance->component()->getControllerClassId (controllerId), Steinberg::kResultOk);
    ClassId asBytes;
    // A TUID is 16 raw bytes; copying them unchanged keeps their memory order, the order the
    // expected hex strings are written in.
    std::memcpy (asBytes.data(), controllerId, asBytes.size());
    EXPECT_EQ (toHex (asBytes), c.controllerId);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Builds, ClassIds, ::testing::Values (
    // plug-in code W5TK, name "Tovik Pad 2": 57 54 53 56 54 35 74 4B 6F 76 69 6B 20 70 61 64
    IdentityCase { "Tovik Pad 2",     "575453565435744B6F76696B20706164", "574553565435744B6F76696B20706164" },
    IdentityCase { "Quillfrost",      "4D5453565133714675696C6C66726F73", "4D4553565133714675696C6C66726F73" },
    IdentityCase { "Quillfrost Demo", "4D5453565133714675696C6C66726F73", "4D4553565133714675696C6C66726F73" },
    IdentityCase { "Mordan Demo",     "4D5453564D336D446F7264616E206465", "4D4553564D336D446F7264616E206465" },
    IdentityCase { "Vintrel",         "4D5453565633764E696E7472656C0000", "4D4553565633764E696E7472656C0000" },
    IdentityCase { "Kestrin Demo",    "4D5453564B336B5365737472696E2064", "4D4553564B336B5365737472696E2064" }),
    [] (const auto& nameOf) { return testNameOf (nameOf.param.pluginName); });
// clang-format on

} // namespace
