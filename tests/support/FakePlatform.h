#pragma once

#include "platform/Platform.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace shimbridge::test
{

/** A platform whose module name, registry, files and boxes a test sets up and reads back. */
class FakePlatform final : public Platform
{
public:
    struct Box
    {
        juce::String title, text;
        bool operator== (const Box& other) const { return title == other.title && text == other.text; }
    };

    std::string moduleFileName = "Quillfrost.vst3";

    /** Registry values by "<key>|<value name>"; a key listed in openKeys exists without values. */
    std::map<std::string, juce::MemoryBlock> registryValues;

    /** Paths that open for reading; every other path fails. */
    std::vector<std::string> readableFiles;
    std::vector<std::string> openedPaths;
    std::vector<Box> boxes;

    void setRegistryText (const std::string& key, const std::string& text, bool withTerminatingZero = true)
    {
        registryValues[key + "|Path"] =
            juce::MemoryBlock (text.data(), text.size() + (withTerminatingZero ? 1 : 0));
    }

    std::string getModuleFileName() override { return moduleFileName; }

    std::optional<juce::MemoryBlock> readCurrentUserRegistryValue (const char* subKey,
                                                                   const char* valueName) override
    {
        const auto found = registryValues.find (std::string (subKey) + "|" + valueName);
        if (found == registryValues.end())
            return std::nullopt;
        return found->second;
    }

    std::string getNativeLibraryFileName (const char* tableFileName) override { return tableFileName; }

    bool canOpenForReading (const char* path) override
    {
        openedPaths.emplace_back (path);
        return std::find (readableFiles.begin(), readableFiles.end(), path) != readableFiles.end();
    }

    void showErrorBox (const juce::String& title, const juce::String& text) override
    {
        boxes.push_back ({title, text});
    }
};

inline std::ostream& operator<< (std::ostream& os, const FakePlatform::Box& box)
{
    return os << '"' << box.title << "\" / \"" << box.text.replace ("\n", "\\n") << '"';
}

} // namespace shimbridge::test
