/*
 * Implements the module-loading functions on Windows with LoadLibraryW, GetProcAddress and
 * FreeLibrary, converting the UTF-8 path to UTF-16 first. A VST3 module is entered through its
 * InitDll export and left through ExitDll, which take no arguments.
 */
#include "ModuleLibrary.h"

#include <windows.h>

namespace shimbridge::testhost
{

void* openLibrary (const std::string& path, std::string& error)
{
    // The path is UTF-8 text, whatever the process's ANSI code page.
    std::wstring widePath (path.size() + 1, L'\0');
    // UTF-8 never needs more UTF-16 units than it has bytes, so path.size() + 1 units is room
    // enough. The explicit source length means no terminator is counted, and resize trims the
    // string to the units actually written.
    widePath.resize ((size_t)MultiByteToWideChar (CP_UTF8, 0, path.c_str(), (int)path.size(), widePath.data(),
                                                  (int)widePath.size()));
    auto* library = LoadLibraryW (widePath.c_str());

    if (library == nullptr)
        error = "LoadLibrary error " + std::to_string (GetLastError());

    return static_cast<void*> (library);
}

void* findLibrarySymbol (void* library, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
}

void closeLibrary (void* library)
{
    FreeLibrary (static_cast<HMODULE> (library));
}

std::filesystem::path moduleInBundle (const std::filesystem::path& bundle)
{
    // On Windows the module file keeps the bundle's own name, so X.vst3 contains
    // Contents/x86_64-win/X.vst3.
    return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

const char* const moduleEntryPointNames = "InitDll, ExitDll and GetPluginFactory";

bool enterModule (void* library)
{
    const auto entry = reinterpret_cast<bool (*)()> (findLibrarySymbol (library, "InitDll"));
    // ExitDll must exist as well before InitDll is called, mirroring the ModuleExit check on
    // Linux.
    return entry != nullptr && findLibrarySymbol (library, "ExitDll") != nullptr && entry();
}

void exitModule (void* library)
{
    if (const auto exit = reinterpret_cast<bool (*)()> (findLibrarySymbol (library, "ExitDll")))
        exit();
}

} // namespace shimbridge::testhost
