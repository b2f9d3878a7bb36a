/*
 * Builds an error box's standard-error line: a fixed prefix, then the title and the text, each in
 * double quotes with backslash, quote and line feed escaped.
 */
#include "ErrorBoxLogLine.h"

namespace shimbridge
{
namespace
{

std::string quoted (const juce::String& text)
{
    std::string result = "\"";

    for (const char c : text.toStdString())
    {
        switch (c)
        {
        case '\\':
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        case '\n':
            result += "\\n";
            break;
        // Every other byte, carriage returns and tabs included, passes through unchanged.
        default:
            result += c;
            break;
        }
    }

    return result + "\"";
}

} // namespace

std::string formatErrorBoxLogLine (const juce::String& title, const juce::String& text)
{
    return "Shimbridge: " + quoted (title) + " " + quoted (text);
}

} // namespace shimbridge
