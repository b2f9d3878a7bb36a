#pragma once

// Which stored states JUCE 7.0.5's VST3 client cannot read safely: the guard in front of its
// state reading (GuardedVst3Client.cpp refuses these states before JUCE sees them).
//
// The client's IComponent::setState takes the bytes apart before WrapperProcessor sees any of
// them, and trusts the lengths, offsets and counts written in them. juceReadsOutsideTheData()
// follows that reading step by step over the bytes, with the client's own integer types, as our
// Release and sanitizer builds run it (JUCE's assertions compiled out; a debug build's
// assertions read a few more bytes), for a stream that hands every byte over at once, as the
// guarded component hands them on. Standard C++ only: the fuzz target and the tests use it too.
//
// Line numbers are those of Debian's JUCE 7.0.5 under /usr/share/juce/modules:
//   W:  juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
//   VT: juce_data_structures/values/juce_ValueTree.cpp
//   V:  juce_core/containers/juce_Variant.cpp
//   IS: juce_core/streams/juce_InputStream.cpp
//   AB: juce_core/containers/juce_ArrayBase.h
//
// It answers true for these inputs (one class each):
//   1. "VstW" with 4 to 7 bytes: the header length is read from bytes 4-7 (W:2698).
//   2. A "VstW" header length that puts the bank so far out that the bank's data length,
//      160 bytes into it, lies outside the bytes (W:2698-2699, read at W:2713).
//   3. A "CcnK" bank (also after a "VstW" header) shorter than 160 bytes: its data length is
//      read at bytes 156-159 of the bank (W:2713).
//   4. A negative length for the bank's data: a bank data length of 0x80000000 or more
//      (W:2713 makes it a negative int), or a "Comp" chunk too short for the bank header. The
//      private-data check takes it as a huge unsigned size (W:2655) and adds it to the data's
//      address (W:2665): the pointer wraps around, which UndefinedBehaviorSanitizer reports, and
//      the 15 bytes read there lie before the data, outside the bytes unless the length is
//      small (0xFFFFFFFF reads the bank header).
//   5. A private-data trailer ("JUCEPrivateData" at the end) whose tree length plus 23 is
//      larger than the data it ends: the size wraps around (W:2678) and the tree's address
//      with it (W:2681, reported like class 4); the tree is read from before the data, outside
//      the bytes when it is longer than the bank too. A tree length whose low 32 bits are 2^31
//      or more becomes a negative int (W:2681), which the tree's stream takes as an unbounded
//      length, so the tree is read until its own structure ends.
//   6. "VST3" data of 48 bytes or more whose chunk-list offset (bytes 40-43) puts the list's
//      entry count outside (W:2724-2726), or whose "Comp" entry has an offset that only wraps
//      into range together with its size (W:2739-2742), so the "VstW" block is read outside
//      (W:2748, W:2698).
//   7. Counts in the private-data tree beyond the bytes left: JUCE loops or allocates by the
//      count alone, not by the data. Properties: a loop of that many reads on an exhausted
//      stream (VT:1049-1065; 0x7FFFFFFF of them take minutes). Children: storage for all of
//      them up front (VT:1068), 12 bytes each, whose size overflows an int above 1431655759
//      (AB:228). Arrays: that many void elements appended (V:865-866; 0x7FFFFFFF take 32 GiB).
//      Binary values: a block of that size allocated before reading (V:849; up to 2 GiB,
//      which fails only where memory is short, as the block is never touched). Harmless for
//      small counts, but nothing bounds them, so any count beyond the bytes counts.
//   8. A tree nested deeper than maxTreeDepth levels (children or arrays, VT:1072, V:866):
//      JUCE recurses without a limit, and deep enough nesting overflows the stack (between
//      10000 and 20000 levels on an 8 MiB stack in the clang sanitizer build; a host may call
//      setState on a thread with a smaller stack), and each level it adds notifies every level
//      above it, so the time grows with the square of the depth. A stored state has depth 1;
//      the limit leaves room for any tree a plug-in would keep there.
//   9. A compressed int in the tree that encodes -2147483648 (0x84 00 00 00 80): IS:130
//      negates it, an int overflow that UndefinedBehaviorSanitizer reports.
//  10. A bank that starts at an offset from the start of the bytes that is not a multiple of 4
//      (a "VstW" header length or a "Comp" chunk offset that is not): JUCE reads the bank's
//      fields through a pointer to its 4-byte aligned struct (W:2704, W:2711-2713), which
//      UndefinedBehaviorSanitizer reports as a misaligned access. Harmless on x86-64 and ARM64,
//      but undefined. (The host's bytes arrive in a block of JUCE's own, aligned as malloc does.)
//  11. A property that appears twice in one tree, both times with an empty binary value (or
//      both times an array holding one): NamedValueSet::set compares the two values
//      (VT:1062), and comparing two empty blocks passes null pointers to memcmp
//      (juce_core/memory/juce_MemoryBlock.cpp:110), which UndefinedBehaviorSanitizer reports.
//      Harmless (0 bytes compared), but undefined. For arrays this is cautious: JUCE compares
//      their elements only while they are equal.
// and wherever the reading hands WrapperProcessor::setStateInformation a range with a
// non-negative size that is not inside the bytes (W:2688). A negative size reaches our code
// when the tree length is just too long for the 8 bytes before the trailer (W:2683);
// WrapperProcessor ignores it, so that is no fault. Int overflows in W:2698, W:2699 and W:2712
// happen only with the bank outside the bytes (classes 2 and 6), and count as such.

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace shimbridge
{

namespace juceStateReading
{

/** Nesting of the private-data tree beyond which juceReadsOutsideTheData() answers true. */
inline constexpr int maxTreeDepth = 64;

/** The client's reading of one stored state, followed over the bytes. Offsets count from the
    start of the bytes, modulo 2^64 as the client's pointer arithmetic does.
*/
class Reading
{
public:
    Reading (const std::uint8_t* dataToRead, std::uint64_t numBytes)
        : data (dataToRead)
        , size (numBytes)
    {
    }

    /** True at the first step that leaves the bytes (or is otherwise unsafe, see above). */
    bool goesWrong()
    {
        loadStateData();
        return wrong;
    }

private:
    static constexpr std::uint64_t identifierSize = 15; // "JUCEPrivateData", without terminator

    // W:2790-2856: an empty state, or one of 2^31 - 1 bytes or more, is read no further.
    void loadStateData()
    {
        if (size == 0 || size >= 0x7fffffff)
            return;

        if (!loadVst2CompatibleState()) // W:2781-2788
            setStateInformation (0, (std::int32_t)size);
    }

    // W:2755-2778
    bool loadVst2CompatibleState()
    {
        if (size < 4)
            return false;

        if (std::memcmp (data, "VstW", 4) == 0)
        {
            loadVstWBlock (0, (std::int32_t)size);
            return true;
        }

        if (std::memcmp (data, "CcnK", 4) == 0)
        {
            loadCcnKBlock (0, (std::int32_t)size);
            return true;
        }

        if (std::memcmp (data, "VST3", 4) == 0)
            return loadVst3PresetFile();

        return false;
    }

    // W:2693-2700
    void loadVstWBlock (std::uint64_t offset, std::int32_t blockSize)
    {
        const auto headerLength = (std::int64_t) (std::int32_t)bigEndian32 (offset + 4) + 8;
        const auto bankSize = (std::int64_t)blockSize - headerLength;

        if (wrong || !fitsInt (headerLength) || !fitsInt (bankSize))
        {
            wrong = true;
            return;
        }

        loadCcnKBlock (offset + (std::uint64_t)headerLength, (std::int32_t)bankSize);
    }

    // W:2702-2715: the bank's data starts 160 bytes in; its length is the smaller of the bytes
    // left and the bank's data length field, both as int.
    void loadCcnKBlock (std::uint64_t offset, std::int32_t blockSize)
    {
        const auto dataLength = (std::int32_t)bigEndian32 (offset + 156);
        const auto bytesLeft = (std::int64_t)blockSize - 160;

        if (wrong || !fitsInt (bytesLeft) || offset % 4 != 0)
        {
            wrong = true;
            return;
        }

        setStateInformation (offset + 160, bytesLeft < dataLength ? (std::int32_t)bytesLeft : dataLength);
    }

    // W:2717-2753
    bool loadVst3PresetFile()
    {
        if (size < 48)
            return false;

        const auto listOffset = (std::int32_t)littleEndian32 (40);
        const auto entryCount = (std::int32_t)littleEndian32 ((std::uint64_t) ((std::int64_t)listOffset + 4));

        for (std::int64_t i = 0; !wrong && i < entryCount; ++i)
        {
            const auto entryOffset = (std::int64_t)listOffset + 8 + 20 * i;

            if (entryOffset + 20 > (std::int64_t)size)
                return false;

            if (std::memcmp (data + entryOffset, "Comp", 4) == 0)
            {
                const auto chunkOffset = littleEndian64 ((std::uint64_t)entryOffset + 4);
                const auto chunkSize = littleEndian64 ((std::uint64_t)entryOffset + 12);

                if (chunkOffset + chunkSize > size)
                    return false;

                loadVstWBlock (chunkOffset, (std::int32_t)chunkSize);
            }
        }

        return true;
    }

    // W:2649-2689: the private-data trailer is split off the end, and the rest goes to our code.
    void setStateInformation (std::uint64_t offset, std::int32_t sizeAsInt)
    {
        if (sizeAsInt < 0)
        {
            wrong = true; // W:2665 adds the wrapped size to the data's address
            return;
        }

        auto length = (std::uint64_t) (std::int64_t)sizeAsInt;

        if (length >= identifierSize + 8)
        {
            // W:2665: a String from the last 15 bytes; an empty one (first byte zero) is not copied.
            const auto magic = offset + length - identifierSize;

            if (!readable (magic, 1))
                return;

            if (data[magic] != 0)
            {
                if (!readable (magic, identifierSize))
                    return;

                if (std::memcmp (data + magic, "JUCEPrivateData", identifierSize) == 0)
                {
                    const auto treeLength = littleEndian64 (magic - 8);

                    if (wrong || treeLength + identifierSize + 8 > length)
                    {
                        wrong = true; // W:2678-2681: the size, and the tree's address, wrap around
                        return;
                    }

                    length -= treeLength + identifierSize + 8;

                    if (treeLength > 0)
                    {
                        // W:2621: ValueTree::readFromData (start, static_cast<size_t> (int))
                        TreeStream tree{offset + length,
                                        (std::uint64_t) (std::int64_t) (std::int32_t)treeLength};
                        readTree (tree, 1);

                        if (wrong)
                            return;
                    }

                    length -= 8;
                }
            }
        }

        // W:2687-2688, then WrapperProcessor::setStateInformation, which ignores negative sizes.
        const auto handedOn = (std::int32_t)length;

        if (length > 0 && handedOn > 0)
            readable (offset, (std::uint64_t)handedOn);
    }

    //==============================================================================
    // The private-data tree, read through a MemoryInputStream (VT:1040-1088, V:826-877).
    struct TreeStream
    {
        std::uint64_t start, length, position = 0;

        std::uint64_t remaining() const { return position < length ? length - position : 0; }
    };

    /** MemoryInputStream::read: up to `count` bytes; the first of them, or 0 when none. */
    std::uint8_t read (TreeStream& stream, std::uint64_t count)
    {
        const auto available = count < stream.remaining() ? count : stream.remaining();

        if (available == 0 || !readable (stream.start + stream.position, available))
            return 0;

        const auto first = data[stream.start + stream.position];
        stream.position += available;
        return first;
    }

    /** InputStream::readString. */
    std::string readString (TreeStream& stream)
    {
        std::string text;

        for (auto c = read (stream, 1); c != 0 && !wrong; c = read (stream, 1))
            text += (char)c;

        return text;
    }

    // IS:108-131
    std::int32_t readCompressedInt (TreeStream& stream)
    {
        const auto sizeByte = read (stream, 1);
        const auto numBytes = (std::uint64_t) (sizeByte & 0x7f);

        if (sizeByte == 0 || numBytes > 4)
            return 0;

        if (stream.remaining() < numBytes)
        {
            read (stream, numBytes); // a short read still consumes what there is
            return 0;
        }

        std::uint8_t bytes[4] = {};

        if (!readable (stream.start + stream.position, numBytes))
            return 0;

        std::memcpy (bytes, data + stream.start + stream.position, (size_t)numBytes);
        stream.position += numBytes;

        const auto number =
            (std::int32_t) ((std::uint32_t)bytes[0] | ((std::uint32_t)bytes[1] << 8) |
                            ((std::uint32_t)bytes[2] << 16) | ((std::uint32_t)bytes[3] << 24));

        if ((sizeByte & 0x80) != 0)
        {
            if (number == std::numeric_limits<std::int32_t>::min())
            {
                wrong = true; // IS:130
                return 0;
            }

            return -number;
        }

        return number;
    }

    /** A count that the bytes left cannot hold drives JUCE's loop or allocation alone. */
    void checkCount (const TreeStream& stream, std::int64_t count)
    {
        if (count > 0 && (std::uint64_t)count > stream.remaining())
            wrong = true;
    }

    /** What class 11 needs to know of a var: its kind (its marker in V:826-877, 0 for void)
        and whether it is, or is an array holding, an empty binary value. */
    struct Value
    {
        std::uint8_t marker = 0;
        bool holdsEmptyBinary = false;
    };

    // VT:1040-1082; false for an invalid (empty-typed) tree.
    bool readTree (TreeStream& stream, int depth)
    {
        if (depth > maxTreeDepth)
        {
            wrong = true;
            return false;
        }

        if (readString (stream).empty() || wrong)
            return false;

        const auto numProps = readCompressedInt (stream);
        checkCount (stream, numProps);

        if (wrong || numProps < 0)
            return true;

        std::map<std::string, Value> properties;

        for (std::int32_t i = 0; i < numProps && !wrong; ++i)
        {
            const auto name = readString (stream);

            if (name.empty() || wrong)
                continue;

            const auto value = readVar (stream, depth + 1);
            const auto previous = properties.find (name);

            if (previous != properties.end() && previous->second.marker == value.marker &&
                previous->second.holdsEmptyBinary && value.holdsEmptyBinary)
                wrong = true; // class 11

            properties[name] = value;
        }

        const auto numChildren = wrong ? 0 : readCompressedInt (stream);
        checkCount (stream, numChildren);

        for (std::int32_t i = 0; i < numChildren && !wrong; ++i)
            if (!readTree (stream, depth + 1))
                break;

        return true;
    }

    // V:826-877
    Value readVar (TreeStream& stream, int depth)
    {
        if (depth > maxTreeDepth)
        {
            wrong = true;
            return {};
        }

        const auto numBytes = readCompressedInt (stream);

        if (wrong || numBytes <= 0)
            return {};

        Value value;
        value.marker = read (stream, 1);

        // clang-format off
        switch (value.marker)
        {
            case 1:  read (stream, 4); break;                           // int
            case 2:  break;                                             // true
            case 3:  break;                                             // false
            case 4:  read (stream, 8); break;                           // double
            case 5:  read (stream, (std::uint64_t) numBytes - 1); break; // string
            case 6:  read (stream, 8); break;                           // int64

            case 7: // array
            {
                const auto count = readCompressedInt (stream);
                checkCount (stream, count);

                for (auto i = count; ! wrong && --i >= 0;)
                    if (readVar (stream, depth + 1).holdsEmptyBinary)
                        value.holdsEmptyBinary = true;

                break;
            }

            case 8: // binary; a block that ends up empty has no data at all
                checkCount (stream, (std::int64_t) numBytes - 1);
                value.holdsEmptyBinary = numBytes == 1 || stream.remaining() == 0;
                read (stream, (std::uint64_t) numBytes - 1);
                break;

            default: // skipped; MemoryInputStream::setPosition limits the position to the length
                if (numBytes > 1)
                {
                    const auto target = (std::int64_t) stream.position + numBytes - 1;
                    stream.position = (std::int64_t) stream.length < target ? stream.length : (std::uint64_t) target;
                }

                value.marker = 0;
                break;
        }
        // clang-format on

        return value;
    }

    //==============================================================================
    static bool fitsInt (std::int64_t value)
    {
        return value >= std::numeric_limits<std::int32_t>::min() &&
               value <= std::numeric_limits<std::int32_t>::max();
    }

    bool readable (std::uint64_t offset, std::uint64_t count)
    {
        if (offset > size || count > size - offset)
            wrong = true;

        return !wrong;
    }

    std::uint64_t readBytes (std::uint64_t offset, int count, bool bigEndian)
    {
        if (!readable (offset, (std::uint64_t)count))
            return 0;

        std::uint64_t value = 0;

        for (int i = 0; i < count; ++i)
        {
            const auto byte = (std::uint64_t)data[offset + (std::uint64_t) (bigEndian ? i : count - 1 - i)];
            value = (value << 8) | byte;
        }

        return value;
    }

    std::uint32_t bigEndian32 (std::uint64_t offset) { return (std::uint32_t)readBytes (offset, 4, true); }
    std::uint32_t littleEndian32 (std::uint64_t offset)
    {
        return (std::uint32_t)readBytes (offset, 4, false);
    }
    std::uint64_t littleEndian64 (std::uint64_t offset) { return readBytes (offset, 8, false); }

    const std::uint8_t* data;
    std::uint64_t size;
    bool wrong = false;
};

} // namespace juceStateReading

/** True when JUCE 7.0.5's VST3 client, given these bytes as a stored state through
    IComponent::setState, reads outside them, hands our code a range outside them, or lets a
    length, count or nesting written in them decide how much it loops, allocates or recurses
    beyond what the bytes hold (the classes listed at the top of this file).
*/
inline bool juceReadsOutsideTheData (const std::uint8_t* data, size_t size)
{
    return juceStateReading::Reading (data, (std::uint64_t)size).goesWrong();
}

} // namespace shimbridge
