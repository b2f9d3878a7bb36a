// Text conversions between the SDK's fixed-size UTF-16 and 8-bit fields and std::string.

#pragma once

#include "pluginterfaces/vst/vsttypes.h"

#include <cstddef>
#include <string>

namespace shimbridge::testhost
{

/** The UTF-8 form of a UTF-16 field, up to its first zero or maxChars units. */
std::string toUtf8 (const Steinberg::char16* text, std::size_t maxChars);

/** Converts a String128 field. */
inline std::string toUtf8 (const Steinberg::Vst::String128 text)
{
    return toUtf8 (text, 128);
}

/** An 8-bit field up to its first zero or maxChars bytes (a field need not be terminated). */
std::string fromField (const char* text, std::size_t maxChars);

/** Writes UTF-8 text into a String128, cut to fit and zero-terminated. */
void copyToString128 (const std::string& text, Steinberg::Vst::String128 result);

} // namespace shimbridge::testhost
