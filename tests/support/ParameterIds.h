// The VST3 parameter ids a host sees through the bridge, as hosts store them in projects.
#pragma once

#include <cstdint>
#include <string>

namespace shimbridge::test::ids
{

using ParamId = std::uint32_t;

constexpr ParamId bypass = 1652125811;              // "byps"
constexpr ParamId program = 1886548852;             // "prst"
constexpr ParamId firstMidiController = 1835232512; // "mdm\0"
constexpr int midiControllersPerChannel = 130;
constexpr int numMidiControllers = 16 * midiControllersPerChannel;

/** The instrument parameter's id: the hash of its index as decimal text (31 h + c), top bit
    clear. 0 -> 48, 9 -> 57, 10 -> 1567, 99 -> 1824, 100 -> 48625.
*/
inline ParamId ofIndex (int index)
{
    std::uint32_t hash = 0;

    for (const char c : std::to_string (index))
        hash = 31 * hash + (std::uint32_t)c;

    return hash & 0x7fffffff;
}

/** "MIDI CC <channel>|<controller>": 128 is channel pressure, 129 pitch bend. */
constexpr ParamId ofMidiController (int channel, int controller)
{
    return firstMidiController + (ParamId)(midiControllersPerChannel * channel + controller);
}

} // namespace shimbridge::test::ids
