/*
 * Tests identifyProduct, which drops the last five bytes of a module file name without looking at
 * them and finds the rest in the product table by exact, case-sensitive match. A name that is
 * found gives its row with recognised true. Any other name gives the fallback row, numbered 13,
 * with recognised false. The derived name is reported either way, cut to at most 255 bytes.
 * Further tests check row fields returned by findProduct and latin1ToString, which turns each byte
 * into one character.
 */
#include "ProductIdentification.h"

#include <gtest/gtest.h>

using namespace shimbridge;

namespace
{

// One module file name with the product number, recognition flag and derived name identifyProduct
// should give for it.
struct NameCase
{
    std::string moduleFileName;
    int expectedProduct;
    bool recognised;
    std::string derivedName;
};

// Prints the name in quotes, so empty and space-padded names stay visible in failure output.
std::ostream& operator<< (std::ostream& os, const NameCase& c)
{
    return os << '"' << c.moduleFileName << '"';
}

class ProductFromModuleFileName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P (ProductFromModuleFileName, SelectsTheRowOrFallsBackToKestrin)
{
    const auto& c = GetParam();
    // The product pointer is dereferenced without a check; every case, recognised or not, expects
    // a row.
    const auto identification = identifyProduct (c.moduleFileName);

    EXPECT_EQ (identification.product->number, c.expectedProduct);
    EXPECT_EQ (identification.recognised, c.recognised);
    EXPECT_EQ (identification.derivedName, c.derivedName);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (ModuleNames, ProductFromModuleFileName, ::testing::Values (
    NameCase { "Quillfrost.vst3",        12, true,  "Quillfrost" },
    NameCase { "Quillfrost Demo.vst3",  112, true,  "Quillfrost Demo" },
    NameCase { "Mordan Demo.vst3",      111, true,  "Mordan Demo" },
    NameCase { "Thornvale.vst3",          8, true,  "Thornvale" },
    NameCase { "Thornvale Demo.vst3",   108, true,  "Thornvale Demo" },
    NameCase { "Vintrel Demo.vst3",     114, true,  "Vintrel Demo" },
    NameCase { "Farhorizon Demo.vst3",  115, true,  "Farhorizon Demo" },
    NameCase { "Pellin.vst3",            16, true,  "Pellin" },
    NameCase { "Wendrix.vst3",           10, true,  "Wendrix" },
    NameCase { "Wendrix Demo.vst3",     110, true,  "Wendrix Demo" },
    NameCase { "Kestrin Demo.vst3",     113, true,  "Kestrin Demo" },
    // the last five bytes are dropped without being looked at
    NameCase { "Quillfrost.VST3",        12, true,  "Quillfrost" },
    NameCase { "Quillfrost.dll",         13, false, "Quillfros" },
    // case, copies and demo rows that do not exist
    NameCase { "quillfrost.vst3",        13, false, "quillfrost" },
    NameCase { "Quillfrost (2).vst3",    13, false, "Quillfrost (2)" },
    NameCase { "Pellin Demo.vst3",       13, false, "Pellin Demo" },
    NameCase { "Quillfr\xc3\xb6st.vst3", 13, false, "Quillfr\xc3\xb6st" },
    // too short to drop five bytes, exactly five, and too long for the name buffer
    NameCase { ".vst3",                  13, false, "" },
    NameCase { "vst3",                   13, false, "" },
    NameCase { "",                       13, false, "" },
    NameCase { std::string (255, 'a') + ".vst3", 13, false, std::string (255, 'a') },
    NameCase { std::string (256, 'a') + ".vst3", 13, false, std::string (255, 'a') },
    NameCase { "Quillfrost" + std::string (250, ' ') + ".vst3", 13, false,
               ("Quillfrost" + std::string (250, ' ')).substr (0, 255) }));
// clang-format on

TEST (ProductTable, RowsCarryTheirRegistryKeyAndLibrary)
{
    // Vintrel Demo's row uses the VintrelX key and a demo library, so neither field can be built
    // from the product's name.
    const auto* vintrelDemo = findProduct ("Vintrel Demo");
    ASSERT_NE (vintrelDemo, nullptr);
    EXPECT_STREQ (vintrelDemo->registryKey, "Software\\Mirav\\VintrelX\\");
    EXPECT_STREQ (vintrelDemo->libraryFileName, "VintrelX64demo.dll");

    const auto* thornvale = findProduct ("Thornvale");
    ASSERT_NE (thornvale, nullptr);
    // Thornvale's key also differs from its name, ending in 2.
    EXPECT_STREQ (thornvale->registryKey, "Software\\Mirav\\Thornvale2\\");

    const auto* wendrix = findProduct ("Wendrix Demo");
    ASSERT_NE (wendrix, nullptr);
    // Wendrix rows hold null for both fields, which locateLibrary turns into an empty path and
    // both boxes.
    EXPECT_EQ (wendrix->registryKey, nullptr);
    EXPECT_EQ (wendrix->libraryFileName, nullptr);

    // Number 13 is the product every unrecognised name in the table above is expected to give.
    EXPECT_EQ (getFallbackProduct().number, 13);
    EXPECT_STREQ (getFallbackProduct().libraryFileName, "KestrinX64.dll");
}

TEST (Latin1Text, EachByteBecomesOneCharacter)
{
    // Eleven bytes, two of them one UTF-8 sequence; read one byte per character they become two
    // separate characters, which the expected string spells as their own UTF-8 encodings.
    const auto text = latin1ToString ("Quillfr\xc3\xb6st");
    EXPECT_EQ (text.length(), 11);
    EXPECT_EQ (text, juce::String (juce::CharPointer_UTF8 ("Quillfr\xc3\x83\xc2\xb6st")));
}

} // namespace
