#pragma once

// Bytes of stored states, as hosts hand them to a plug-in: the numbers and texts they are made
// of, the "VstW" header and VST2 bank a VST2 host writes, a .vstpreset file, and the test
// instrument's own bank chunk. Standard C++ only, so that the fuzz target can use it too.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace shimbridge::test
{

using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian (Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) (value >> shift));
}

inline void appendLittleEndian (Bytes& bytes, std::uint64_t value, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

inline void appendText (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
}

inline void appendBytes (Bytes& bytes, const Bytes& more)
{
    bytes.insert (bytes.end(), more.begin(), more.end());
}

inline std::uint32_t bigEndianAt (const Bytes& bytes, size_t offset)
{
    return ((std::uint32_t)bytes.at (offset) << 24) | ((std::uint32_t)bytes.at (offset + 1) << 16) |
           ((std::uint32_t)bytes.at (offset + 2) << 8) | (std::uint32_t)bytes.at (offset + 3);
}

inline void setBigEndianAt (Bytes& bytes, size_t offset, std::uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at (offset + i) = (std::uint8_t) (value >> (24 - 8 * i));
}

inline void setLittleEndianAt (Bytes& bytes, size_t offset, std::uint64_t value, size_t numBytes)
{
    for (size_t i = 0; i < numBytes; ++i)
        bytes.at (offset + i) = (std::uint8_t) (value >> (8 * i));
}

inline Bytes slice (const Bytes& bytes, size_t offset, size_t length)
{
    return {bytes.begin() + (std::ptrdiff_t)offset, bytes.begin() + (std::ptrdiff_t) (offset + length)};
}

inline std::string textAt (const Bytes& bytes, size_t offset, size_t length)
{
    const auto part = slice (bytes, offset, length);
    return {part.begin(), part.end()};
}

inline std::uint32_t fourCharCode (const char* code)
{
    return ((std::uint32_t) (unsigned char)code[0] << 24) | ((std::uint32_t) (unsigned char)code[1] << 16) |
           ((std::uint32_t) (unsigned char)code[2] << 8) | (std::uint32_t) (unsigned char)code[3];
}

/** The 160-byte "CcnK"/"FBCh" bank header a VST2 host writes around a bank chunk, then the chunk. */
inline Bytes fbchBank (const Bytes& chunk, std::uint32_t fxId, std::uint32_t fxVersion,
                       std::uint32_t numPrograms = 0)
{
    Bytes bank{'C', 'c', 'n', 'K'};
    appendBigEndian (bank, (std::uint32_t) (152 + chunk.size()));
    appendText (bank, "FBCh");
    appendBigEndian (bank, 2);
    appendBigEndian (bank, fxId);
    appendBigEndian (bank, fxVersion);
    appendBigEndian (bank, numPrograms);
    bank.resize (bank.size() + 128, 0);
    appendBigEndian (bank, (std::uint32_t)chunk.size());
    appendBytes (bank, chunk);
    return bank;
}

/** A "VstW" header (version 1 and the given bypass word) in front of a bank. */
inline Bytes vstwBlock (const Bytes& bank, bool bypassed = false)
{
    Bytes bytes{'V', 's', 't', 'W'};
    appendBigEndian (bytes, 8);
    appendBigEndian (bytes, 1);
    appendBigEndian (bytes, bypassed ? 1 : 0);
    appendBytes (bytes, bank);
    return bytes;
}

/** One entry of a .vstpreset file's chunk list, with its data. */
struct PresetChunk
{
    std::string id;
    Bytes data;
};

/** A VST3 preset file: "VST3", version 1, a component class id as 32 hex digits and the offset
    of the chunk list; the chunks' data, in reverse list order (so that the list's order, not the
    data's, decides); then the list: "List", the count, and per chunk its id, offset and size.
    Numbers are little-endian. With one chunk, its data starts at byte 48.
*/
inline Bytes vst3PresetFile (const std::vector<PresetChunk>& chunks,
                             const std::string& classIdHex = std::string (32, '0'))
{
    Bytes file{'V', 'S', 'T', '3'};
    appendLittleEndian (file, 1, 4);
    appendText (file, classIdHex);
    const auto listOffsetAt = file.size();
    appendLittleEndian (file, 0, 8);

    std::vector<size_t> offsets (chunks.size());

    for (auto i = chunks.size(); i-- > 0;)
    {
        offsets[i] = file.size();
        appendBytes (file, chunks[i].data);
    }

    setLittleEndianAt (file, listOffsetAt, file.size(), 8);
    appendText (file, "List");
    appendLittleEndian (file, chunks.size(), 4);

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        appendText (file, chunks[i].id);
        appendLittleEndian (file, offsets[i], 8);
        appendLittleEndian (file, chunks[i].data.size(), 8);
    }

    return file;
}

/** TestSynthChunks's own bank chunk (tests/fixtures/README.md): "TIbk", version 1, the current
    program, the parameter count 2, then Level and Pitch as little-endian floats.
*/
inline Bytes testInstrumentBankChunk (std::uint32_t program, float level, float pitch)
{
    Bytes chunk{'T', 'I', 'b', 'k'};
    appendLittleEndian (chunk, 1, 4);
    appendLittleEndian (chunk, program, 4);
    appendLittleEndian (chunk, 2, 4);

    for (const float value : {level, pitch})
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        appendLittleEndian (chunk, bits, 4);
    }

    return chunk;
}

} // namespace shimbridge::test
