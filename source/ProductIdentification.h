#pragma once

#include "ProductTable.h"
#include "platform/Platform.h"

#include <string>
#include <string_view>

namespace shimbridge
{

/** The outcome of reading a module file name. */
struct ProductIdentification
{
    /** The selected row: the one the derived name names, or the Kestrin fallback. */
    const Product* product;

    /** False when the derived name matched no row (the fallback was taken). */
    bool recognised;

    /** The module file name less its last five bytes, at most 255 bytes; this is what the
        error box for an unrecognised name shows.
    */
    std::string derivedName;
};

/** Derives the product from a module file name (UTF-8 bytes, e.g. "Quillfrost.vst3").

    The last five bytes are dropped without being examined; the rest must equal an accepted
    name byte for byte. A name shorter than five bytes, or one that leaves 256 bytes or more,
    is not recognised.
*/
ProductIdentification identifyProduct (std::string_view moduleFileName);

/** Reads the module's own file name and identifies its product; an unrecognised name is
    reported in the error box before the Kestrin fallback is taken.
*/
const Product& selectProduct (Platform& platform);

/** Each byte taken as one ISO 8859-1 character, the way 8-bit text becomes a string here. */
juce::String latin1ToString (std::string_view bytes);

} // namespace shimbridge
