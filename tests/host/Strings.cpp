/*
 * Converts between the SDK's fixed-size text fields and std::string. UTF-16 fields are decoded,
 * surrogate pairs included, and re-encoded as UTF-8. 8-bit fields are cut at their first zero or
 * at their size. Plain ASCII text is written into String128 fields.
 */
#include "Strings.h"

namespace shimbridge::testhost
{

namespace
{
void appendUtf8 (std::string& out, char32_t codePoint)
{
    // Picks 1 to 4 bytes by range. For example, 0xe9 falls in the two-byte range and becomes 0xc3
    // 0xa9.
    if (codePoint < 0x80)
    {
        out += static_cast<char> (codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += static_cast<char> (0xc0 | (codePoint >> 6));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char> (0xe0 | (codePoint >> 12));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (codePoint >> 18));
        out += static_cast<char> (0x80 | ((codePoint >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((codePoint >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (codePoint & 0x3f));
    }
}

bool isHighSurrogate (char16_t unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}
bool isLowSurrogate (char16_t unit)
{
    return unit >= 0xdc00 && unit < 0xe000;
}
} // namespace

std::string toUtf8 (const Steinberg::char16* text, std::size_t maxChars)
{
    std::string result;

    if (text == nullptr)
        return result;

    // Stops at the first zero or at maxChars, whichever comes first, so an unterminated field is
    // never read past its end.
    for (std::size_t i = 0; i < maxChars && text[i] != 0; ++i)
    {
        const auto unit = static_cast<char16_t> (text[i]);

        // The low half is taken only when it also lies within maxChars. A pair cut by the limit
        // falls through to the replacement branch below.
        if (isHighSurrogate (unit) && i + 1 < maxChars &&
            isLowSurrogate (static_cast<char16_t> (text[i + 1])))
        {
            const auto low = static_cast<char16_t> (text[++i]);
            // Example: 0xd801 followed by 0xdc37 gives 0x10000 + (0x1 << 10) + 0x37 = 0x10437.
            appendUtf8 (result, 0x10000 + ((char32_t (unit) - 0xd800) << 10) + (char32_t (low) - 0xdc00));
        }
        else
        {
            // An unpaired high or low surrogate becomes U+FFFD instead of an invalid byte
            // sequence.
            appendUtf8 (result, (isHighSurrogate (unit) || isLowSurrogate (unit)) ? 0xfffd : char32_t (unit));
        }
    }

    return result;
}

std::string fromField (const char* text, std::size_t maxChars)
{
    std::size_t length = 0;

    while (length < maxChars && text[length] != 0)
        ++length;

    return std::string (text, length);
}

void copyToString128 (const std::string& text, Steinberg::Vst::String128 result)
{
    // Plain ASCII is all the host ever writes; other bytes become '?'.
    std::size_t i = 0;

    // At most 127 units are copied, so the terminator always fits in the 128-unit field. Each byte
    // of a multi-byte UTF-8 sequence becomes its own '?'.
    for (; i < text.size() && i < 127; ++i)
        result[i] =
            static_cast<unsigned char> (text[i]) < 0x80 ? static_cast<Steinberg::char16> (text[i]) : u'?';

    result[i] = 0;
}

} // namespace shimbridge::testhost
