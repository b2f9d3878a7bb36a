#pragma once

#include "Deliverable.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace shimbridge::test
{

/** A machine of its own for one test: a temporary folder that holds installed plug-ins, the
    products' install folders and the current user's registry ($XDG_CONFIG_HOME points into
    it while the installation lives). Everything is removed afterwards.
*/
class TestInstallation
{
public:
    TestInstallation();
    ~TestInstallation();

    /** Installs a deliverable's bundle under another name, the way a user installs it:
        plugins/<name>.vst3/Contents/x86_64-linux/<name>.so. Returns the bundle folder.
    */
    juce::File installDeliverable (const Deliverable& deliverable, const juce::String& name);

    /** Copies a library into a product's install folder (products/<folder>/<fileName>). */
    juce::File installLibrary (const juce::String& sourcePath, const juce::String& folder,
                               const juce::String& fileName);

    /** The install folder of a product, with a final separator, as the registry records it. */
    std::string productFolderPath (const juce::String& folder) const;

    /** Writes the value "Path" of Software\Mirav\<keyName>\ with exactly these bytes. */
    void writeRegistryPath (const juce::String& keyName, const std::string& bytes);

    /** Creates Software\Mirav\<keyName>\ without any value. */
    void createRegistryKey (const juce::String& keyName);

    /** Where the value "Path" of Software\Mirav\<keyName>\ lies, its key created, so that a
        test can put something other than a file there. */
    juce::File registryPathValue (const juce::String& keyName);

    const juce::File& getRoot() const { return root; }

private:
    juce::File registryKey (const juce::String& keyName) const;

    juce::File root;
    std::string previousConfigHome;
    bool hadConfigHome = false;
};

/** One error box, as its line on standard error tells it. */
struct LoggedBox
{
    std::string title, text;
    bool operator== (const LoggedBox& other) const { return title == other.title && text == other.text; }
};

std::ostream& operator<< (std::ostream& os, const LoggedBox& box);

/** The error boxes in the order their lines appear in captured standard error. */
std::vector<LoggedBox> parseErrorBoxLines (const std::string& capturedStandardError);

} // namespace shimbridge::test
