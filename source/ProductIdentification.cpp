/*
 * Turns the module's file name into a product row by dropping its last five bytes and looking the
 * rest up in the product table. A name that is too short, too long or unmatched takes the fallback
 * row. selectProduct reports such a name in an error box, decoding its bytes as Latin-1.
 */
#include "ProductIdentification.h"

namespace shimbridge
{
namespace
{

constexpr size_t droppedEndingLength = 5; // normally ".vst3"
constexpr size_t nameBufferSize = 256;    // the derived name and its terminating zero

} // namespace

ProductIdentification identifyProduct (std::string_view moduleFileName)
{
    // For example, "x.vs" (4 bytes) is too short and reports an empty derived name.
    if (moduleFileName.size() < droppedEndingLength)
        return {&getFallbackProduct(), false, {}};

    const auto derived = moduleFileName.substr (0, moduleFileName.size() - droppedEndingLength);

    // For example, a 300-byte remainder keeps only its first 255 bytes for the error box.
    if (derived.size() >= nameBufferSize)
        return {&getFallbackProduct(), false, std::string (derived.substr (0, nameBufferSize - 1))};

    if (const auto* product = findProduct (derived))
        return {product, true, std::string (derived)};

    return {&getFallbackProduct(), false, std::string (derived)};
}

const Product& selectProduct (Platform& platform)
{
    const auto identification = identifyProduct (platform.getModuleFileName());

    if (!identification.recognised)
        platform.showErrorBox ("Error: This is not valid VST3 plugin-name",
                               latin1ToString (identification.derivedName));

    return *identification.product;
}

juce::String latin1ToString (std::string_view bytes)
{
    juce::String text;
    // Each byte becomes at most two UTF-8 bytes, hence the doubled size.
    text.preallocateBytes (bytes.size() * 2);

    for (const char byte : bytes)
        text +=
            juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte)));

    return text;
}

} // namespace shimbridge
