#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace shimbridge
{

/** What the plug-in needs from the operating system while it creates an instance.

    One implementation per platform (Platform_windows.cpp, Platform_linux.cpp; CMake picks
    the file). The product lookup takes a Platform by reference, so tests hand it a fake.
*/
class Platform
{
public:
    virtual ~Platform() = default;

    /** The module's own file name, as product identification reads it: the text after the
        last path separator of the module's full path, as UTF-8 bytes ("Quillfrost.vst3").
    */
    virtual std::string getModuleFileName() = 0;

    /** The raw bytes of a registry value under the current user's key, exactly as many as the
        read returned; nothing when the key cannot be opened or the value cannot be read.
    */
    virtual std::optional<juce::MemoryBlock> readCurrentUserRegistryValue (const char* subKey,
                                                                           const char* valueName) = 0;

    /** The file name under which a product's VST2.4 library lies on this platform, given the
        name the product table holds ("QuillfrostX64.dll").
    */
    virtual std::string getNativeLibraryFileName (const char* tableFileName) = 0;

    /** True when a file at the path can be opened for reading (opened and closed at once). */
    virtual bool canOpenForReading (const char* path) = 0;

    /** Shows the modal error box and returns when the user has closed it. */
    virtual void showErrorBox (const juce::String& title, const juce::String& text) = 0;

    /** The platform this module runs on. */
    static Platform& getNative();
};

} // namespace shimbridge
