/*
 * Implements the module-loading functions on Linux with dlopen, dlsym and dlclose. A VST3 module
 * is entered by passing the library handle to its ModuleEntry, and left through its ModuleExit.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>

namespace shimbridge::testhost
{

void* openLibrary (const std::string& path, std::string& error)
{
    // RTLD_NOW resolves every undefined symbol at load time, so a library with unresolved
    // references fails here rather than at a later call. RTLD_LOCAL keeps its symbols from
    // satisfying libraries loaded afterwards.
    auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        const auto* reason = dlerror();
        error = reason != nullptr ? reason : "unknown error";
    }

    return library;
}

void* findLibrarySymbol (void* library, const char* name)
{
    return dlsym (library, name);
}

void closeLibrary (void* library)
{
    dlclose (library);
}

std::filesystem::path moduleInBundle (const std::filesystem::path& bundle)
{
    // For "Some Name.vst3" the stem is "Some Name", which gives Contents/x86_64-linux/Some Name.so
    // inside the bundle.
    return bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
}

const char* const moduleEntryPointNames = "ModuleEntry, ModuleExit and GetPluginFactory";

bool enterModule (void* library)
{
    const auto entry = reinterpret_cast<bool (*) (void*)> (findLibrarySymbol (library, "ModuleEntry"));
    // Short-circuiting means ModuleEntry runs only after both entry points have been found, so a
    // module that is entered can also be exited.
    return entry != nullptr && findLibrarySymbol (library, "ModuleExit") != nullptr && entry (library);
}

void exitModule (void* library)
{
    if (const auto exit = reinterpret_cast<bool (*)()> (findLibrarySymbol (library, "ModuleExit")))
        exit();
}

} // namespace shimbridge::testhost
