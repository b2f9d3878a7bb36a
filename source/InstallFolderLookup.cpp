/*
 * Builds a product's VST2.4 library path in a fixed buffer that refuses rather than cuts text.
 * readRegistryPath fills it from the registry value "Path", locateLibrary appends the native
 * library file name, shows error boxes and returns the path whatever happened.
 */
#include "InstallFolderLookup.h"
#include "ProductIdentification.h"

#include <cstring>

namespace shimbridge
{

void LibraryPath::clear() noexcept
{
    text.fill (0);
    length = 0;
    fits = true;
}

void LibraryPath::assign (std::string_view bytes) noexcept
{
    clear();
    append (bytes);
}

void LibraryPath::append (std::string_view bytes) noexcept
{
    // One byte stays for the terminating zero: with length 1000, 23 bytes fit and 24 do not. Once
    // refused, every later append is refused until clear.
    if (!fits || bytes.size() >= capacity - length)
    {
        fits = false;
        return;
    }

    std::memcpy (text.data() + length, bytes.data(), bytes.size());
    length += bytes.size();
    text[length] = 0;
}

bool readRegistryPath (Platform& platform, const char* registryKey, LibraryPath& path)
{
    path.clear();

    const auto value = platform.readCurrentUserRegistryValue (registryKey, "Path");

    if (!value.has_value())
        return false;

    const auto size = value->getSize();

    if (size > 0)
    {
        const auto* bytes = static_cast<const char*> (value->getData());
        const auto* end = static_cast<const char*> (std::memchr (bytes, 0, size));
        // The value's first zero byte ends the text; without one, all returned bytes are taken.
        path.assign ({bytes, end != nullptr ? static_cast<size_t> (end - bytes) : size});
    }

    return true;
}

juce::String locateLibrary (Platform& platform, const Product& product)
{
    LibraryPath path;
    bool lookupSucceeded = false;

    if (product.registryKey != nullptr)
    {
        lookupSucceeded = readRegistryPath (platform, product.registryKey, path);
        // The file name is appended even after a failed read, leaving just the file name.
        path.append (platform.getNativeLibraryFileName (product.libraryFileName));
    }

    if (!lookupSucceeded)
        platform.showErrorBox ("Error",
                               "The reference path to the plugin is missing in the Registry.\n"
                               "You must rund the Standalone-version or reinstall the plugin to fix it.");

    if (!path.doesFit() || !platform.canOpenForReading (path.getText()))
        platform.showErrorBox ("Critical error!", "Your installation is damaged!\n"
                                                  "The VST2.4 plugin is missing.\n"
                                                  "You must run the installer to fix it.");

    return latin1ToString (path.getText());
}

} // namespace shimbridge
