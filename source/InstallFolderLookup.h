#pragma once

#include "ProductTable.h"
#include "platform/Platform.h"

#include <array>
#include <string_view>

namespace shimbridge
{

/** The full path of a product's VST2.4 library: the install folder read from the registry
    followed directly by the library's file name, as 8-bit text of at most 1023 bytes.

    A folder and file name that together do not fit are not cut short into some other path:
    the path is marked as not fitting, reads as empty text, and counts as a missing library.
*/
class LibraryPath
{
public:
    static constexpr size_t capacity = 1024; // bytes, the terminating zero included

    /** The path as zero-terminated text; empty when it did not fit. */
    const char* getText() const noexcept { return fits ? text.data() : ""; }
    bool doesFit() const noexcept { return fits; }

    void clear() noexcept;
    void assign (std::string_view bytes) noexcept;
    void append (std::string_view bytes) noexcept;

private:
    std::array<char, capacity> text{};
    size_t length = 0;
    bool fits = true;
};

/** Reads the value "Path" under the current user's registry key into the path.

    Returns true when the value was read. The text is taken up to its first zero byte, and
    never beyond the bytes the read returned, so a value stored without a terminating zero or
    with a non-string type still gives zero-terminated text. On failure the path is empty.
*/
bool readRegistryPath (Platform& platform, const char* registryKey, LibraryPath& path);

/** The library path of a product, with its error boxes: "Error" when the registry holds no
    install folder, "Critical error!" when no file can be opened at the path. Creation goes on
    after either; the path is returned as it stands.
*/
juce::String locateLibrary (Platform& platform, const Product& product);

} // namespace shimbridge
