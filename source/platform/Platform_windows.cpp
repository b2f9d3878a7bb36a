// Windows: the module's own path, the current user's registry through the ANSI functions,
// the C runtime's fopen, and the error box as a task-modal native message box.

#include "Platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <windows.h>

#include <cstdio>
#include <vector>

namespace shimbridge
{
namespace
{

class WindowsPlatform final : public Platform
{
public:
    std::string getModuleFileName() override
    {
        // JUCE finds the module through the handle its DllMain recorded.
        const auto path = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getFullPathName()
                              .toStdString();
        const auto lastBackslash = path.rfind ('\\');
        return lastBackslash == std::string::npos ? path : path.substr (lastBackslash + 1);
    }

    std::optional<juce::MemoryBlock> readCurrentUserRegistryValue (const char* subKey,
                                                                   const char* valueName) override
    {
        HKEY key = nullptr;

        if (RegOpenKeyExA (HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;

        DWORD size = 0;
        RegQueryValueExA (key, valueName, nullptr, nullptr, nullptr, &size);

        juce::MemoryBlock value (size, true);
        const auto status =
            RegQueryValueExA (key, valueName, nullptr, nullptr, static_cast<LPBYTE> (value.getData()), &size);
        RegCloseKey (key);

        if (status != ERROR_SUCCESS)
            return std::nullopt;

        value.setSize (size);
        return value;
    }

    std::string getNativeLibraryFileName (const char* tableFileName) override { return tableFileName; }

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
        // JUCE shows it with MessageBoxW, no owner, and
        // MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND.
        juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, text);
    }
};

} // namespace

Platform& Platform::getNative()
{
    static WindowsPlatform platform;
    return platform;
}

} // namespace shimbridge
