// Linux stand-ins for what the plug-in asks of Windows.
//
// - Module file name: the module is Name.vst3/Contents/x86_64-linux/Name.so. Its "file name"
//   is the bundle folder's name when the .so lies in that shape, else the .so's own name
//   with ".so" replaced by ".vst3".
// - Registry: the current user's registry is a folder tree under $XDG_CONFIG_HOME
//   (default ~/.config)/mirav-registry: each key a folder, each value a file that holds the
//   value's bytes exactly.
// - Library files end in ".so" where the product table says ".dll".
// - Error box: a modal JUCE alert window on JUCE's message thread when a display is
//   reachable, and always one line on standard error.

#include "ErrorBoxLogLine.h"
#include "Platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <iostream>

namespace shimbridge
{
namespace
{

bool endsWith (const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}

bool liesInBundleShape (const juce::File& library)
{
    const auto architectureFolder = library.getParentDirectory();
    const auto contentsFolder = architectureFolder.getParentDirectory();
    const auto bundleFolder = contentsFolder.getParentDirectory();

    return architectureFolder.getFileName().endsWith ("-linux") &&
           contentsFolder.getFileName() == "Contents" && bundleFolder.getFileName().endsWith (".vst3");
}

juce::File getRegistryRoot()
{
    const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
    auto base = (configHome != nullptr && configHome[0] == '/')
                    ? juce::File (juce::CharPointer_UTF8 (configHome))
                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return base.getChildFile ("mirav-registry");
}

bool isDisplayReachable()
{
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}

struct AlertRequest
{
    const juce::String& title;
    const juce::String& text;
};

void* showAlertOnMessageThread (void* request)
{
    const auto& alert = *static_cast<AlertRequest*> (request);

    // With no display JUCE cannot open a window at all; the log line stands alone then.
    if (isDisplayReachable())
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, alert.title, alert.text, "OK");

    return nullptr;
}

class LinuxPlatform final : public Platform
{
public:
    std::string getModuleFileName() override
    {
        const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

        if (liesInBundleShape (library))
            return library.getParentDirectory()
                .getParentDirectory()
                .getParentDirectory()
                .getFileName()
                .toStdString();

        auto name = library.getFileName().toStdString();

        if (endsWith (name, ".so"))
            name.replace (name.size() - 3, 3, ".vst3");

        return name;
    }

    std::optional<juce::MemoryBlock> readCurrentUserRegistryValue (const char* subKey,
                                                                   const char* valueName) override
    {
        const auto key = getRegistryRoot().getChildFile (juce::String (subKey).replaceCharacter ('\\', '/'));

        if (!key.isDirectory())
            return std::nullopt;

        juce::MemoryBlock value;

        if (!key.getChildFile (valueName).loadFileAsData (value))
            return std::nullopt;

        return value;
    }

    std::string getNativeLibraryFileName (const char* tableFileName) override
    {
        std::string name (tableFileName);

        if (endsWith (name, ".dll"))
            name.replace (name.size() - 4, 4, ".so");

        return name;
    }

    bool canOpenForReading (const char* path) override
    {
        if (auto* file = std::fopen (path, "rb"))
        {
            std::fclose (file);
            return true;
        }

        return false;
    }

    void showErrorBox (const juce::String& title, const juce::String& text) override
    {
        std::cerr << formatErrorBoxLogLine (title, text) << std::endl;

        AlertRequest request{title, text};
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (showAlertOnMessageThread, &request);
    }
};

} // namespace

Platform& Platform::getNative()
{
    static LinuxPlatform platform;
    return platform;
}

} // namespace shimbridge
