/*
 * Holds the fixed list of products the plug-in can stand for, with two lookups over it.
 * findProduct compares a derived name against each row's acceptedName in table order and returns
 * the first equal row. getFallbackProduct is that same lookup for one fixed name, so it depends on
 * that row staying in the table.
 */
#include "ProductTable.h"

#include <algorithm>

namespace shimbridge
{

// clang-format off
const std::array<Product, 15> productTable {{
    {   8, "Thornvale",       "Software\\Mirav\\Thornvale2\\", "ThornvaleX64.dll"      },
    { 108, "Thornvale Demo",  "Software\\Mirav\\Thornvale2\\", "ThornvaleX64demo.dll"  },
    {  10, "Wendrix",         nullptr,                         nullptr                 },
    { 110, "Wendrix Demo",    nullptr,                         nullptr                 },
    {  11, "Mordan",          "Software\\Mirav\\Mordan\\",     "MordanX64.dll"         },
    { 111, "Mordan Demo",     "Software\\Mirav\\Mordan\\",     "MordanDemoX64.dll"     },
    {  12, "Quillfrost",      "Software\\Mirav\\Quillfrost\\", "QuillfrostX64.dll"     },
    { 112, "Quillfrost Demo", "Software\\Mirav\\Quillfrost\\", "QuillfrostDemoX64.dll" },
    {  13, "Kestrin",         "Software\\Mirav\\Kestrin\\",    "KestrinX64.dll"        },
    { 113, "Kestrin Demo",    "Software\\Mirav\\Kestrin\\",    "KestrinDemoX64.dll"    },
    {  14, "Vintrel",         "Software\\Mirav\\VintrelX\\",   "VintrelX64.dll"        },
    { 114, "Vintrel Demo",    "Software\\Mirav\\VintrelX\\",   "VintrelX64demo.dll"    },
    {  15, "Farhorizon",      "Software\\Mirav\\Farhorizon\\", "FarhorizonX64.dll"     },
    { 115, "Farhorizon Demo", "Software\\Mirav\\Farhorizon\\", "FarhorizonDemoX64.dll" },
    {  16, "Pellin",          "Software\\Mirav\\Pellin\\",     "PellinX64.dll"         },
}};
// clang-format on

const Product* findProduct (std::string_view derivedName)
{
    // The comparison is byte for byte and case-sensitive, so a name differing only in letter case
    // matches no row. Rows with a null registry key and library still match on their name.
    const auto match =
        std::find_if (productTable.begin(), productTable.end(),
                      [derivedName] (const Product& p) { return derivedName == p.acceptedName; });
    return match != productTable.end() ? &*match : nullptr;
}

const Product& getFallbackProduct()
{
    // The dereference relies on the table holding a row with this accepted name; findProduct
    // returns null otherwise.
    return *findProduct ("Kestrin");
}

} // namespace shimbridge
