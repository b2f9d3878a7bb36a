#pragma once

// What the end-to-end tests share: the built deliverables, the product each one stands for,
// and a few steps every test takes with an installed plug-in.

#include "BuiltDeliverables.h"
#include "TestInstallation.h"
#include "TestInstrumentPaths.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <stdexcept>

namespace shimbridge::test
{

/** A name usable as a GoogleTest parameter name: only the letters and digits of the text. */
inline std::string testNameOf (const std::string& text)
{
    std::string name;
    for (const char c : text)
        if (std::isalnum (static_cast<unsigned char> (c)))
            name += c;
    return name;
}

inline const Deliverable& deliverableNamed (const std::string& pluginName)
{
    for (const auto& d : builtDeliverables)
        if (pluginName == d.pluginName)
            return d;

    throw std::invalid_argument ("no deliverable " + pluginName);
}

/** Where a product keeps its library: its registry key name and the library's file name here. */
struct ProductLibrary
{
    const char* keyName;
    const char* fileName;
};

/** A deliverable and the library of the product it stands for under its own name. */
struct DeliverableProduct
{
    const char* pluginName;
    ProductLibrary library;
};

inline std::ostream& operator<< (std::ostream& os, const DeliverableProduct& p)
{
    return os << p.pluginName;
}

// clang-format off
inline const std::array<DeliverableProduct, 5> deliverableProducts {{
    { "Quillfrost",      { "Quillfrost", "QuillfrostX64.so" } },
    { "Mordan Demo",     { "Mordan",     "MordanDemoX64.so" } },
    { "Quillfrost Demo", { "Quillfrost", "QuillfrostDemoX64.so" } },
    { "Vintrel",         { "VintrelX",   "VintrelX64.so" } },
    { "Kestrin Demo",    { "Kestrin",    "KestrinDemoX64.so" } },
}};
// clang-format on

/** Installs the instrument at `instrumentPath` as the product's library, with the registry
    value pointing at its folder. Returns the installed library.
*/
inline juce::File installProduct (TestInstallation& installation, const ProductLibrary& product,
                                  const char* instrumentPath = TestInstrumentPaths::testSynth)
{
    const auto library = installation.installLibrary (instrumentPath, product.keyName, product.fileName);
    installation.writeRegistryPath (product.keyName, installation.productFolderPath (product.keyName));
    return library;
}

/** Loads an installed bundle and creates one instance, failing the test when either fails. */
struct LoadedPlugin
{
    explicit LoadedPlugin (const juce::File& bundle)
    {
        std::string error;
        module = testhost::Vst3Module::load (bundle.getFullPathName().toStdString(), error);

        if (module == nullptr)
        {
            ADD_FAILURE() << "cannot load " << bundle.getFullPathName() << ": " << error;
            return;
        }

        instance = testhost::Vst3Instance::create (module, error);

        if (instance == nullptr)
            ADD_FAILURE() << "cannot create an instance: " << error;
    }

    /** Switches the main output on, sets up 44.1 kHz and 512 samples, activates, and returns
        the RMS of the last of `blocks` blocks.
    */
    double render (int blocks = 8)
    {
        return instance != nullptr ? instance->renderMainOutput (blocks) : -1.0;
    }

    std::shared_ptr<testhost::Vst3Module> module;
    std::unique_ptr<testhost::Vst3Instance> instance;
};

/** Creates an instance of an installed bundle and returns the error boxes it showed. */
inline std::vector<LoggedBox> boxesWhileCreating (const juce::File& bundle,
                                                  std::unique_ptr<LoadedPlugin>& loaded)
{
    ::testing::internal::CaptureStderr();
    loaded = std::make_unique<LoadedPlugin> (bundle);
    const auto captured = ::testing::internal::GetCapturedStderr();
    std::cerr << captured; // still visible, for whoever reads the test's output
    return parseErrorBoxLines (captured);
}

} // namespace shimbridge::test
