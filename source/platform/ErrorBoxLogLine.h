#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace shimbridge
{

/** The one line that every error box also leaves on standard error, so that hosts' logs and
    tests see each box in order: Shimbridge: "<title>" "<text>", with backslashes, quotes and
    line feeds escaped as \\, \" and \n.
*/
std::string formatErrorBoxLogLine (const juce::String& title, const juce::String& text);

} // namespace shimbridge
