/*
 * Gives each test its own temporary machine: a uniquely named folder that holds plug-in bundles,
 * product install folders and a registry. The registry is stored as directories for keys and files
 * for values under config, which XDG_CONFIG_HOME points at while the object lives. The destructor
 * puts the variable back and deletes the folder. Error boxes are read back by parsing the
 * "Shimbridge: " lines of captured standard error.
 */
#include "TestInstallation.h"

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace shimbridge::test
{

namespace
{

/** Unique among the test processes that run at the same time (CTest runs many): the process id,
    and a count within the process.
*/
juce::String uniqueFolderName()
{
    // The process id separates concurrent test processes; the atomic count separates installations
    // within one process, even across threads.
    static std::atomic<int> count{0};
    return "shimbridge-test-" + juce::String ((int)getpid()) + "-" + juce::String (++count);
}

} // namespace

TestInstallation::TestInstallation()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (uniqueFolderName()))
{
    root.createDirectory();

    // Remembers whether the variable existed, so the destructor can either restore it or unset it.
    if (const auto* current = std::getenv ("XDG_CONFIG_HOME"))
    {
        hadConfigHome = true;
        previousConfigHome = current;
    }

    // setenv changes the environment of the whole process, so any code that reads the variable
    // later finds the registry under root/config.
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
}

TestInstallation::~TestInstallation()
{
    if (hadConfigHome)
        setenv ("XDG_CONFIG_HOME", previousConfigHome.c_str(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");

    root.deleteRecursively();
}

juce::File TestInstallation::installDeliverable (const Deliverable& deliverable, const juce::String& name)
{
    const auto bundle = root.getChildFile ("plugins").getChildFile (name + ".vst3");
    // For name "Foo": plugins/Foo.vst3/Contents/x86_64-linux/Foo.so, with the directories created
    // first.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (name + ".so");
    library.getParentDirectory().createDirectory();
    juce::File (deliverable.builtModule).copyFileTo (library);
    return bundle;
}

juce::File TestInstallation::installLibrary (const juce::String& sourcePath, const juce::String& folder,
                                             const juce::String& fileName)
{
    const auto target = root.getChildFile ("products").getChildFile (folder).getChildFile (fileName);
    target.getParentDirectory().createDirectory();
    juce::File (sourcePath).copyFileTo (target);
    return target;
}

std::string TestInstallation::productFolderPath (const juce::String& folder) const
{
    // The trailing separator matches how the registry records folders, e.g. ".../products/Foo/".
    return root.getChildFile ("products").getChildFile (folder).getFullPathName().toStdString() + "/";
}

juce::File TestInstallation::registryKey (const juce::String& keyName) const
{
    // A key is a directory; each value is a file inside it.
    return root.getChildFile ("config/mirav-registry/Software/Mirav").getChildFile (keyName);
}

void TestInstallation::createRegistryKey (const juce::String& keyName)
{
    registryKey (keyName).createDirectory();
}

void TestInstallation::writeRegistryPath (const juce::String& keyName, const std::string& bytes)
{
    registryPathValue (keyName).replaceWithData (bytes.data(), bytes.size());
}

juce::File TestInstallation::registryPathValue (const juce::String& keyName)
{
    // The key is created first, so the value file's parent exists.
    createRegistryKey (keyName);
    return registryKey (keyName).getChildFile ("Path");
}

std::ostream& operator<< (std::ostream& os, const LoggedBox& box)
{
    return os << '"' << box.title << "\" / \"" << box.text << '"';
}

namespace
{

/** Reads one "..." field with \\, \" and \n escapes, starting at the opening quote. */
bool readQuoted (const std::string& line, size_t& position, std::string& result)
{
    // On a missing opening quote, position stays where it was.
    if (position >= line.size() || line[position] != '"')
        return false;

    result.clear();

    for (++position; position < line.size(); ++position)
    {
        const char c = line[position];

        if (c == '"')
        {
            ++position;
            return true;
        }

        if (c == '\\' && position + 1 < line.size())
        {
            const char escaped = line[++position];
            result += escaped == 'n' ? '\n' : escaped;
        }
        else
        {
            result += c;
        }
    }

    // An unterminated field fails, so its line yields no box.
    return false;
}

} // namespace

std::vector<LoggedBox> parseErrorBoxLines (const std::string& capturedStandardError)
{
    static const std::string prefix = "Shimbridge: ";
    std::vector<LoggedBox> boxes;
    std::istringstream lines (capturedStandardError);
    std::string line;

    while (std::getline (lines, line))
    {
        // An rfind at position 0 tests for the prefix at the very start of the line.
        if (line.rfind (prefix, 0) != 0)
            continue;

        size_t position = prefix.size();
        LoggedBox box;

        // The format is a quoted title, one space, then a quoted text: Shimbridge: "Error" "a\nb"
        // gives title Error and text a, newline, b. Lines in any other form are skipped, and
        // anything after the text is ignored.
        if (readQuoted (line, position, box.title) && position < line.size() && line[position] == ' ' &&
            readQuoted (line, ++position, box.text))
            boxes.push_back (box);
    }

    return boxes;
}

} // namespace shimbridge::test
