/*
 * Builds the processor handed to the host. The module's file name selects a product, and its
 * library is scanned with JUCE's default formats; the first plug-in found is created and wrapped
 * in a WrapperProcessor. When nothing can be created, an error box is shown and a SilentInstance
 * is wrapped instead, so createPluginFilter always gets a processor.
 */
#include "PluginCreation.h"
#include "InstallFolderLookup.h"
#include "ProductIdentification.h"
#include "SilentInstance.h"
#include "WrapperProcessor.h"

namespace shimbridge
{

std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (const juce::String& libraryPath)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::KnownPluginList pluginList;
    juce::AudioPluginFormatManager formatManager;
    formatManager.addDefaultFormats();

    // Every format scans the same file and appends to found, so the first entry comes from the
    // first format that accepts it.
    for (auto* format : formatManager.getFormats())
        pluginList.scanAndAddFile (libraryPath, true, found, *format);

    if (found.isEmpty())
        return {};

    juce::String errorText;
    // A failed creation comes back as null, which createWrapperProcessor answers with the silent
    // instance.
    return formatManager.createPluginInstance (*found.getFirst(), initialSampleRate, initialBlockSize,
                                               errorText);
}

std::unique_ptr<juce::AudioProcessor> createWrapperProcessor (Platform& platform)
{
    const auto& product = selectProduct (platform);
    const auto libraryPath = locateLibrary (platform, product);

    auto hostedInstance = createHostedInstance (libraryPath);

    if (hostedInstance == nullptr)
    {
        platform.showErrorBox ("Critical error!", "The Wrapper instance could not be created!");
        hostedInstance = std::make_unique<SilentInstance>();
    }

    return std::make_unique<WrapperProcessor> (std::move (hostedInstance));
}

} // namespace shimbridge

// Called by JUCE's VST3 client each time the host creates the audio-module class.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // release() hands ownership of the new processor to JUCE's client.
    return shimbridge::createWrapperProcessor (shimbridge::Platform::getNative()).release();
}
