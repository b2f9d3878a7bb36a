#pragma once

namespace shimbridge::test
{

/** One built deliverable: its CMake target, build settings and built module. */
struct Deliverable
{
    const char* target;
    const char* pluginName;
    const char* pluginCode;
    const char* builtModule; // .../Shimbridge.vst3/Contents/x86_64-linux/Shimbridge.so
};

} // namespace shimbridge::test
