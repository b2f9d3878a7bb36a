#include "HostedInstrument.h"

#include <cstring>

namespace shimbridge
{

namespace vst2
{
// Our own VST2.4 interface header, in a namespace of its own so that its AEffect is not
// confused with the one JUCE declares at global scope.
struct AEffect;
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace vst2

namespace
{

vst2::AEffect* vst2EffectOf (const juce::AudioPluginInstance& instance)
{
    struct EffectFinder final : public juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override
        {
            effect = reinterpret_cast<vst2::AEffect*> (client.getAEffectPtr());
        }

        vst2::AEffect* effect = nullptr;
    };

    EffectFinder finder;
    instance.getExtensions (finder);
    return finder.effect;
}

/** A four-character tag in either byte order, as JUCE's VST2 hosting compares them. */
bool hasTagAt (const void* bytes, int offset, const char* tag)
{
    const auto* found = static_cast<const char*> (bytes) + offset;
    const char reversed[] = {tag[3], tag[2], tag[1], tag[0]};
    return std::memcmp (found, tag, 4) == 0 || std::memcmp (found, reversed, 4) == 0;
}

bool canNameProgramsByIndex (vst2::AEffect& effect)
{
    // The same question JUCE's VST2 hosting asks; the buffer is larger than the 24 characters
    // the interface allows, as some instruments write more.
    char name[264] = {};
    return effect.dispatcher (&effect, vst2::effGetProgramNameIndexed, 0, -1, name, 0.0f) != 0;
}

} // namespace

bool isVst2PresetImage (const void* data, int sizeInBytes) noexcept
{
    constexpr int headerSize = 28; // chunkMagic, byteSize, fxMagic, version, fxID, fxVersion, count

    if (data == nullptr || sizeInBytes < headerSize)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    const auto hasTag = [bytes] (int offset, const char* tag) { return hasTagAt (bytes, offset, tag); };

    return hasTag (0, "CcnK") &&
           (hasTag (8, "FxBk") || hasTag (8, "FxCk") || hasTag (8, "FBCh") || hasTag (8, "FPCh"));
}

bool isCompleteVst2PresetImage (const void* data, int sizeInBytes, int currentProgram) noexcept
{
    if (!isVst2PresetImage (data, sizeInBytes))
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto bigEndianAt = [bytes] (juce::int64 offset)
    { return (juce::int32)juce::ByteOrder::bigEndianInt (bytes + offset); };
    const auto fits = [sizeInBytes] (juce::int64 end) { return end <= sizeInBytes; };
    const auto hasKind = [bytes] (const char* tag) { return hasTagAt (bytes, 8, tag); };

    constexpr juce::int64 programHeader = 56; // 7 numbers and a 28-byte name, then the values
    constexpr juce::int64 bankHeader = 156;   // 7 numbers and 128 reserved bytes, then the programs

    // JUCE reads a program's 28-byte name (at byte 28 of its record) as a C string, up to the
    // first zero byte, which need not lie within the name.
    const auto nameEndsWithinData = [bytes, sizeInBytes] (juce::int64 offset)
    {
        return offset < sizeInBytes &&
               std::memchr (bytes + offset, 0, (size_t)(sizeInBytes - offset)) != nullptr;
    };

    // A whole program record at that offset, with as many values as it says it has.
    const auto programFitsAt = [&] (juce::int64 offset)
    {
        if (!fits (offset + programHeader) || !nameEndsWithinData (offset + 28))
            return false;

        const auto numParams = bigEndianAt (offset + 24);
        return numParams >= 0 && fits (offset + programHeader + 4 * (juce::int64)numParams);
    };

    if (hasKind ("FxCk"))
        return programFitsAt (0);

    if (hasKind ("FPCh"))
        return fits (programHeader + 4) &&
               fits (programHeader + 4 + (juce::uint32)bigEndianAt (programHeader)) &&
               nameEndsWithinData (28);

    if (hasKind ("FBCh"))
        return fits (bankHeader + 4) && fits (bankHeader + 4 + (juce::uint32)bigEndianAt (bankHeader));

    // "FxBk": the programs one after another, each as long as the first says.
    const auto numPrograms = bigEndianAt (24);

    if (numPrograms < 0)
        return true; // restores nothing

    // JUCE restores the current program's record last, at its index: before the bank for an
    // instrument that answers a negative current program.
    if (currentProgram < 0)
        return false;

    if (!programFitsAt (bankHeader))
        return false;

    const auto stride = programHeader + 4 * (juce::int64)bigEndianAt (bankHeader + 24);
    const auto lastProgram = juce::jmax ((juce::int64)numPrograms, (juce::int64)currentProgram + 1);

    for (juce::int64 program = 0; program < lastProgram; ++program)
        if (!programFitsAt (bankHeader + program * stride))
            return false;

    return true;
}

bool isVst2Instance (const juce::AudioPluginInstance& instance)
{
    return vst2EffectOf (instance) != nullptr;
}

bool restoreWholeImage (juce::AudioPluginInstance& instance, const void* data, int sizeInBytes)
{
    if (!isCompleteVst2PresetImage (data, sizeInBytes, instance.getCurrentProgram()))
        return false;

    instance.setStateInformation (data, sizeInBytes);
    return true;
}

juce::StringArray readProgramNamesOfUnindexedInstrument (juce::AudioPluginInstance& instance)
{
    const auto numPrograms = instance.getNumPrograms();
    auto* effect = vst2EffectOf (instance);

    if (effect == nullptr || numPrograms <= 0 || canNameProgramsByIndex (*effect))
        return {};

    juce::MemoryBlock savedState;
    instance.getStateInformation (savedState);
    const auto originalProgram = instance.getCurrentProgram();

    // The hosted instance answers the current program's name with effGetProgramName.
    juce::StringArray names;

    for (int program = 0; program < numPrograms; ++program)
    {
        instance.setCurrentProgram (program);
        names.add (instance.getProgramName (program));
    }

    if (juce::isPositiveAndBelow (originalProgram, numPrograms))
        instance.setCurrentProgram (originalProgram);

    restoreWholeImage (instance, savedState.getData(), (int)savedState.getSize());
    return names;
}

} // namespace shimbridge
