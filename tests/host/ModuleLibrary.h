#pragma once

// Loading a shared library and entering a VST3 module, the way this platform does it. One file
// per platform (ModuleLibrary_linux.cpp, ModuleLibrary_windows.cpp), chosen by CMake.

#include <filesystem>
#include <string>

namespace shimbridge::testhost
{

/** Loads a shared library (the path in UTF-8); nullptr and the system's reason in error on failure. Loading a
    library that is already loaded hands out another reference on it. */
void* openLibrary (const std::string& path, std::string& error);

/** An exported function or variable of a loaded library, or nullptr. */
void* findLibrarySymbol (void* library, const char* name);

/** Gives back one reference on a library from openLibrary. */
void closeLibrary (void* library);

/** The module file inside a VST3 bundle folder on this platform:
    X.vst3/Contents/x86_64-linux/X.so, or X.vst3/Contents/x86_64-win/X.vst3. */
std::filesystem::path moduleInBundle (const std::filesystem::path& bundle);

/** The names of this platform's module entry and exit functions, for messages. */
extern const char* const moduleEntryPointNames;

/** Calls the module's entry function (ModuleEntry with the library handle, or InitDll); false
    when the module does not export its entry and exit functions or entering fails. */
bool enterModule (void* library);

/** Calls the module's exit function (ModuleExit or ExitDll). */
void exitModule (void* library);

} // namespace shimbridge::testhost
