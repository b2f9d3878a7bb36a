// Linux stand-ins for what the plug-in asks of Windows.
//
// - Module file name: the module is Name.vst3/Contents/x86_64-linux/Name.so. Its "file name"
//   is the bundle folder's name when the .so lies in that shape, else the .so's own name
//   with ".so" replaced by ".vst3".
// - Registry: the current user's registry is a folder tree under $XDG_CONFIG_HOME
//   (default ~/.config)/mirav-registry: each key a folder, each value a regular file (or a
//   symlink to one) of at most 4 KiB that holds the value's bytes exactly. Anything else in a
//   value's place (a device, a FIFO, a larger file) is no value.
// - Library files end in ".so" where the product table says ".dll".
// - Error box: a modal JUCE alert window on JUCE's message thread when a display is
//   reachable, and always one line on standard error.

#include "ErrorBoxLogLine.h"
#include "Platform.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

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

/** Larger than any registry string a product's installer writes (a path). */
constexpr off_t maxRegistryValueSize = 4096;

bool isSmallRegularFile (const struct stat& info)
{
    return S_ISREG (info.st_mode) && info.st_size <= maxRegistryValueSize;
}

/** Reads until the buffer is full or the file ends; the number of bytes read, or -1. */
ssize_t readAtMost (int descriptor, char* buffer, size_t size)
{
    size_t length = 0;

    while (length < size)
    {
        const auto numRead = ::read (descriptor, buffer + length, size - length);

        if (numRead == 0 || (numRead < 0 && errno != EINTR))
            return numRead < 0 ? -1 : (ssize_t)length;

        length += (size_t)std::max<ssize_t> (numRead, 0);
    }

    return (ssize_t)length;
}

/** The bytes of a registry value's file, when it is a small regular file. It is opened without
    waiting for a writer, and checked again once open, in case it was replaced meanwhile. */
std::optional<juce::MemoryBlock> readRegistryValueFile (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::stat (path, &info) != 0 || !isSmallRegularFile (info))
        return std::nullopt;

    const auto descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return std::nullopt;

    char bytes[maxRegistryValueSize + 1];
    const auto length = ::fstat (descriptor, &info) == 0 && isSmallRegularFile (info)
                            ? readAtMost (descriptor, bytes, sizeof (bytes))
                            : -1;
    ::close (descriptor);

    if (length < 0 || length > maxRegistryValueSize)
        return std::nullopt;

    return juce::MemoryBlock (bytes, (size_t)length);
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

        return readRegistryValueFile (key.getChildFile (valueName));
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
