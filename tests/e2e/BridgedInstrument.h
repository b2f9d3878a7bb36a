#pragma once

// What the parameter, program and state tests share: one instrument library installed as
// Quillfrost's product, the Quillfrost deliverable loaded by our VST3 test host, and a probe on
// the very library the bridge loaded.

#include "EndToEnd.h"
#include "TestInstrumentProbe.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shimbridge::test
{

inline constexpr ProductLibrary quillfrostLibrary{"Quillfrost", "QuillfrostX64.so"};

/** A deliverable with the given instrument as its product library, loaded and ready. */
struct BridgedInstrument
{
    explicit BridgedInstrument (const char* instrumentPath, const char* pluginName = "Quillfrost",
                                const std::function<void (const juce::File& library)>& beforeLoading = {})
        : library (installProduct (installation, quillfrostLibrary, instrumentPath))
    {
        if (beforeLoading)
            beforeLoading (library);

        plugin = std::make_unique<LoadedPlugin> (
            installation.installDeliverable (deliverableNamed (pluginName), pluginName));
        probe = std::make_unique<TestInstrumentProbe> (library.getFullPathName().toStdString());
    }

    bool isLoaded() const { return plugin->instance != nullptr; }
    testhost::Vst3Instance& host() const { return *plugin->instance; }

    /** Every ParameterInfo the controller announces, in its order. */
    std::vector<testhost::ParameterInfoRecord> parameterList() const
    {
        std::vector<testhost::ParameterInfoRecord> list ((size_t)host().parameterCount());

        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ (host().parameterInfo ((Steinberg::int32)i, list[i]), Steinberg::kResultOk);

        return list;
    }

    /** The stored state, as getState writes it. */
    std::vector<std::uint8_t> storedState() const
    {
        auto stream = testhost::MemoryStream::create();
        EXPECT_EQ (host().getState (stream.get()), Steinberg::kResultOk);
        return stream->data();
    }

    Steinberg::tresult restore (std::vector<std::uint8_t> bytes,
                                testhost::StreamBehaviour behaviour = {}) const
    {
        auto stream = testhost::MemoryStream::create (std::move (bytes), behaviour);
        return host().setState (stream.get());
    }

    /** The probe's log lines since the last clear that contain the text. */
    std::vector<std::string> logLinesWith (const std::string& text) const
    {
        std::vector<std::string> found;

        for (const auto& line : probe->log())
            if (line.find (text) != std::string::npos)
                found.push_back (line);

        return found;
    }

    TestInstallation installation;
    juce::File library;
    std::unique_ptr<LoadedPlugin> plugin;
    std::unique_ptr<TestInstrumentProbe> probe;
};

//==============================================================================
// Bytes of stored states.

inline void appendBigEndian (std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) (value >> shift));
}

inline void appendText (std::vector<std::uint8_t>& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
}

inline void appendBytes (std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& more)
{
    bytes.insert (bytes.end(), more.begin(), more.end());
}

inline std::uint32_t bigEndianAt (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    return ((std::uint32_t)bytes.at (offset) << 24) | ((std::uint32_t)bytes.at (offset + 1) << 16) |
           ((std::uint32_t)bytes.at (offset + 2) << 8) | (std::uint32_t)bytes.at (offset + 3);
}

inline std::vector<std::uint8_t> slice (const std::vector<std::uint8_t>& bytes, size_t offset, size_t length)
{
    return {bytes.begin() + (std::ptrdiff_t)offset, bytes.begin() + (std::ptrdiff_t) (offset + length)};
}

inline std::string textAt (const std::vector<std::uint8_t>& bytes, size_t offset, size_t length)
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
inline std::vector<std::uint8_t> fbchBank (const std::vector<std::uint8_t>& chunk, std::uint32_t fxId,
                                           std::uint32_t fxVersion, std::uint32_t numPrograms = 0)
{
    std::vector<std::uint8_t> bank { 'C', 'c', 'n', 'K' };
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
inline std::vector<std::uint8_t> vstwBlock (const std::vector<std::uint8_t>& bank, bool bypassed = false)
{
    std::vector<std::uint8_t> bytes { 'V', 's', 't', 'W' };
    appendBigEndian (bytes, 8);
    appendBigEndian (bytes, 1);
    appendBigEndian (bytes, bypassed ? 1 : 0);
    appendBytes (bytes, bank);
    return bytes;
}

} // namespace shimbridge::test
