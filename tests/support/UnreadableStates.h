#pragma once

// Stored states that JUCE 7.0.5's VST3 client cannot read safely: one input for each class of
// source/JuceStateReading.h (some classes twice), each made from a stored state, and the helpers
// that make them. Standard C++ only, so that the fuzz target can seed its corpus with them.

#include "JuceStateReading.h"
#include "StateBytes.h"

#include <string>
#include <utility>
#include <vector>

namespace shimbridge::test
{

inline constexpr size_t headerBytes = 16 + 160; // "VstW" header and the bank around the instrument's state
inline constexpr size_t trailerBytes = 60;

inline Bytes firstBytes (const Bytes& bytes, size_t length)
{
    return slice (bytes, 0, length);
}

/** The length of the instrument's own state inside a stored state (without the trailer). */
inline size_t instrumentStateLength (const Bytes& stored)
{
    return bigEndianAt (stored, 172) - trailerBytes;
}

/** The stored state with another private-data tree in its trailer, all lengths fitted. */
inline Bytes withTrailerTree (const Bytes& stored, const Bytes& tree)
{
    auto bytes = firstBytes (stored, headerBytes + instrumentStateLength (stored));
    bytes.resize (bytes.size() + 8, 0);
    appendBytes (bytes, tree);
    appendLittleEndian (bytes, tree.size(), 8);
    appendText (bytes, "JUCEPrivateData");
    setBigEndianAt (bytes, 20, (std::uint32_t) (bytes.size() - 24));
    setBigEndianAt (bytes, 172, (std::uint32_t) (bytes.size() - headerBytes));
    return bytes;
}

/** A .vstpreset file holding the state as its "Comp" chunk (its data at byte 48). */
inline Bytes vstPreset (const Bytes& state)
{
    return vst3PresetFile ({{"Comp", state}});
}

inline constexpr size_t presetListOffset = 40;

inline size_t presetCompEntry (const Bytes& preset)
{
    return preset.size() - 20;
}

//==============================================================================
inline Bytes nestedTree (int depth)
{
    Bytes tree;

    for (int level = 0; level < depth; ++level)
        appendBytes (tree, {'a', 0, 0, 1, 1}); // type "a", no properties, one child

    appendBytes (tree, {'a', 0, 0, 0});
    return tree;
}

/** A tree "T" with one property "p" whose value is the given var bytes. */
inline Bytes treeWithProperty (const Bytes& var)
{
    Bytes tree{'T', 0, 1, 1, 'p', 0};
    appendBytes (tree, var);
    appendBytes (tree, {0});
    return tree;
}

/** Named inputs, from "1. ..." to "11. ...", each made from the given stored state (a "VstW"
    header, a bank, the instrument's state and the Bypass trailer). */
inline std::vector<std::pair<std::string, Bytes>> inputsJuceReadsOutsideOf (const Bytes& stored)
{
    const auto with = [&stored] (size_t offset, std::uint32_t value)
    {
        auto bytes = stored;
        setBigEndianAt (bytes, offset, value);
        return bytes;
    };
    auto treeTooLong = stored;
    setLittleEndianAt (treeTooLong, stored.size() - 23, 0x10000, 8);
    auto treeOneTooLong = stored;
    setLittleEndianAt (treeOneTooLong, stored.size() - 23, bigEndianAt (stored, 172) - 23 + 1, 8);

    auto preset = vstPreset (stored);
    auto presetListOutside = preset;
    setLittleEndianAt (presetListOutside, presetListOffset, 0x10000, 4);
    auto presetChunkWrapping = preset;
    setLittleEndianAt (presetChunkWrapping, presetCompEntry (preset) + 4, 0ull - 0x1000, 8);
    setLittleEndianAt (presetChunkWrapping, presetCompEntry (preset) + 12, 0x1000 + 48, 8);

    const Bytes hugeCount{0x04, 0xff, 0xff, 0xff, 0x7f};
    Bytes manyChildren{'T', 0, 0};
    appendBytes (manyChildren, hugeCount);
    appendBytes (manyChildren, {'a', 0, 0, 0});
    Bytes manyProperties{'T', 0};
    appendBytes (manyProperties, hugeCount);
    Bytes hugeArray{1, 1, 7};
    appendBytes (hugeArray, hugeCount);
    Bytes hugeBinary (hugeCount);
    appendBytes (hugeBinary, {8});

    // clang-format off
    return {
        { "1. \"VstW\" with 6 bytes: heap-buffer-overflow, W:2698",                        firstBytes (stored, 6) },
        { "2. VstW header length 0x10000: heap-buffer-overflow, W:2713",                   with (4, 0x10000) },
        { "3. a bank of 100 bytes: heap-buffer-overflow, W:2713",                          slice (stored, 16, 100) },
        { "4. bank data length 0x80000000: pointer overflow, W:2665",                      with (172, 0x80000000) },
        { "4. bank data length 0xffffffff (-1): pointer overflow, W:2665",                 with (172, 0xffffffff) },
        { "5. tree length 0x10000: pointer overflow, W:2681",                              treeTooLong },
        { "5. tree length one too long: pointer overflow, W:2681",                         treeOneTooLong },
        { "6. .vstpreset, chunk list at 0x10000: heap-buffer-overflow, W:2726",            presetListOutside },
        { "6. .vstpreset, Comp offset 2^64 - 4096: pointer overflow, W:2748",              presetChunkWrapping },
        { "7. 0x7fffffff children: int overflow, juce_ArrayBase.h:228",                    withTrailerTree (stored, manyChildren) },
        { "7. 0x7fffffff properties: minutes of looping, juce_ValueTree.cpp:1057",        withTrailerTree (stored, manyProperties) },
        { "7. an array of 0x7fffffff elements: out of memory, juce_Variant.cpp:865",       withTrailerTree (stored, treeWithProperty (hugeArray)) },
        { "7. a binary value of 2 GiB: allocated untouched, fails only where memory is short, juce_Variant.cpp:849",
                                                                                           withTrailerTree (stored, treeWithProperty (hugeBinary)) },
        { "8. a tree nested 100000 deep: stack-overflow, juce_ValueTree.cpp:1072",         withTrailerTree (stored, nestedTree (100000)) },
        { "8. a tree nested one level beyond the bridge's limit",                             withTrailerTree (stored, nestedTree (juceStateReading::maxTreeDepth + 1)) },
        { "9. a property count of -2^31: int overflow, juce_InputStream.cpp:130",          withTrailerTree (stored, {'T', 0, 0x84, 0, 0, 0, 0x80}) },
        { "10. VstW header length 9, the bank at byte 17: misaligned access, W:2711",      with (4, 9) },
        { "11. two empty binary values for one property: null to memcmp, juce_MemoryBlock.cpp:110",
                                                                                           withTrailerTree (stored, {'T', 0, 1, 2, 'p', 0, 1, 1, 8, 'p', 0, 1, 1, 8, 0}) },
    };
    // clang-format on
}

} // namespace shimbridge::test
