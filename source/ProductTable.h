#pragma once

#include <array>
#include <string_view>

namespace shimbridge
{

/** One of the maker's products, as the plug-in knows it. */
struct Product
{
    /** Identifies the row: full versions 8 and 10 to 16, a demo its full version + 100. */
    int number;

    /** The module file name, less its last five bytes, that selects this row. */
    const char* acceptedName;

    /** Sub-key of the current user's registry that holds the install folder in the value
        "Path"; null for products that record none.
    */
    const char* registryKey;

    /** File name of the product's 64-bit VST2.4 library; null where there is no key. */
    const char* libraryFileName;
};

/** Every product the plug-in can stand for. */
extern const std::array<Product, 15> productTable;

/** The row whose accepted name equals the derived name byte for byte, or null. */
const Product* findProduct (std::string_view derivedName);

/** The full Kestrin product, taken when a module's name is not recognised. */
const Product& getFallbackProduct();

} // namespace shimbridge
