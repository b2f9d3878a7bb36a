// Restoring stored states through the bridge, as a host sees the result: the forms a host may
// hand over (the bank alone, a VST3 preset file, another deliverable's state, a state without
// the Bypass trailer, bytes that are no stored state at all) and streams that hand their bytes
// over a few at a time, tell no size, or break off.

#include "BridgedInstrument.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>

using namespace shimbridge::test;
using shimbridge::testhost::MemoryStream;
using shimbridge::testhost::StreamBehaviour;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;

namespace
{

constexpr size_t vstwHeaderBytes = 16;
constexpr size_t trailerBytes = 60;

// Quillfrost's component class id as a .vstpreset file names it (32 hex digits).
const std::string quillfrostClassId = "5653544D3351467175696C6C66726F73";

/** A stored state without its Bypass trailer, the bank's two lengths made to match. */
Bytes withoutTrailer (Bytes state)
{
    state.resize (state.size() - trailerBytes);
    setBigEndianAt (state, 20, bigEndianAt (state, 20) - (std::uint32_t)trailerBytes);   // bank size
    setBigEndianAt (state, 172, bigEndianAt (state, 172) - (std::uint32_t)trailerBytes); // data size
    return state;
}

//==============================================================================
// TestSynthManyParams: "Level" is parameter 0 (id 48).

constexpr Steinberg::Vst::ParamID levelId = 48;
constexpr Steinberg::Vst::ParamID bypassId = ids::bypass;

struct Settings
{
    double level;
    bool bypassed;
};

constexpr Settings savedSettings{0.125, false}; // what the stored states below hold
constexpr Settings settingsBefore{0.875, true}; // the instance's own when a state arrives

void applySettings (shimbridge::testhost::Vst3Instance& host, Settings settings)
{
    EXPECT_EQ (host.setParamNormalized (levelId, settings.level), Steinberg::kResultOk);
    EXPECT_EQ (host.setParamNormalized (bypassId, settings.bypassed ? 1.0 : 0.0), Steinberg::kResultOk);
}

/** The state that a deliverable, installed under its own name with TestSynthManyParams as its
    product's library, stores with these settings. */
Bytes stateStoredBy (const std::string& pluginName, Settings settings)
{
    const auto* product = std::find_if (deliverableProducts.begin(), deliverableProducts.end(),
                                        [&] (const auto& p) { return pluginName == p.pluginName; });
    TestInstallation installation;
    installProduct (installation, product->library, TestInstrumentPaths::testSynthManyParams);
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed (pluginName), pluginName));

    if (plugin.instance == nullptr)
        return {};

    applySettings (*plugin.instance, settings);
    auto stream = MemoryStream::create();
    EXPECT_EQ (plugin.instance->getState (stream.get()), Steinberg::kResultOk);
    return stream->data();
}

/** What a host sees after a restore: the answer, the instrument's Level, and Level and Bypass
    as the controller reports them. */
struct Seen
{
    Steinberg::tresult result;
    float instrumentLevel;
    double level;
    double bypass;
};

std::ostream& operator<< (std::ostream& os, const Seen& seen)
{
    return os << "{result " << seen.result << ", instrument Level " << seen.instrumentLevel << ", host Level "
              << seen.level << ", host Bypass " << seen.bypass << "}";
}

/** The answer, Level, and Bypass (none: whatever JUCE's buffer happened to hold, see below). */
struct Expected
{
    Steinberg::tresult result;
    double level;
    std::optional<bool> bypassed;

    bool isMetBy (const Seen& seen) const
    {
        return seen.result == result && seen.instrumentLevel == (float)level && seen.level == level &&
               (!bypassed.has_value() || seen.bypass == (*bypassed ? 1.0 : 0.0));
    }
};

std::ostream& operator<< (std::ostream& os, const Expected& e)
{
    os << "{result " << e.result << ", Level " << e.level << ", Bypass ";
    return (e.bypassed.has_value() ? os << *e.bypassed : os << "either") << "}";
}

/** Hands the bytes to the component, then the same bytes to the controller, as VST3 hosts do
    (JUCE's controller reads its values back from the processor). Returns the component's answer. */
Steinberg::tresult restoreAsAHostDoes (const BridgedInstrument& bridged, const Bytes& bytes,
                                       StreamBehaviour behaviour)
{
    const auto result = bridged.restore (bytes, behaviour);
    auto controllerStream = MemoryStream::create (bytes);
    bridged.host().setControllerComponentState (controllerStream.get());
    return result;
}

struct RestoreCase
{
    const char* what;
    // from Quillfrost's stored state with savedSettings
    std::function<Bytes (const Bytes& stored)> bytesFrom;
    StreamBehaviour stream;
    Expected after;
};

constexpr auto saved = savedSettings.bypassed;
constexpr auto asBefore = settingsBefore.bypassed;

TEST (StateRestore, EachFormOfAStoredStateAsAHostSeesIt)
{
    const auto stored = stateStoredBy ("Quillfrost", savedSettings);
    ASSERT_FALSE (stored.empty());
    const auto restored = savedSettings.level;
    const auto kept = settingsBefore.level;

    // clang-format off
    const RestoreCase cases[] {
        { "the bank alone, without the VstW header",
          [] (const Bytes& s) { return slice (s, vstwHeaderBytes, s.size() - vstwHeaderBytes); },
          {}, { kResultTrue, restored, saved } },
        { "stored by Mordan Demo, whose plug-in code is in the bank header",
          [] (const Bytes&)
          {
              auto mordan = stateStoredBy ("Mordan Demo", savedSettings);
              EXPECT_EQ (bigEndianAt (mordan, 32), fourCharCode ("M3MD"));
              return mordan;
          },
          {}, { kResultTrue, restored, saved } },
        { "without the Bypass trailer: all data bytes to the instrument, Bypass as it was",
          [] (const Bytes& s) { return withoutTrailer (s); },
          {}, { kResultTrue, restored, asBefore } },
        { "the bank alone, without the Bypass trailer",
          [] (const Bytes& s) { return slice (withoutTrailer (s), vstwHeaderBytes, s.size() - vstwHeaderBytes - trailerBytes); },
          {}, { kResultTrue, restored, asBefore } },
        { "VST3 preset file: the Comp chunk is loaded, the Cont chunk is not",
          [] (const Bytes& s) { return vst3PresetFile ({ { "Comp", s }, { "Cont", stateStoredBy ("Quillfrost", { 0.5, true }) } }, quillfrostClassId); },
          {}, { kResultTrue, restored, saved } },
        { "VST3 preset file with two Comp chunks: both loaded, in list order",
          // The first switches Bypass off through its trailer; the second, without a trailer, sets Level last.
          [] (const Bytes& s) { return vst3PresetFile ({ { "Comp", stateStoredBy ("Quillfrost", { 0.5, false }) },
                                                         { "Comp", withoutTrailer (s) } }, quillfrostClassId); },
          {}, { kResultTrue, restored, false } },

        // Bytes that are no stored state are handed to the instrument as they are, which ignores
        // them, and the answer is still kResultTrue. A Bypass trailer at their end still counts.
        { "neither VstW, CcnK nor VST3",
          [] (const Bytes&) { Bytes b; appendText (b, std::string (64, 'x')); return b; },
          {}, { kResultTrue, kept, asBefore } },
        { "fewer than four bytes",
          [] (const Bytes&) { return Bytes { 'V', 's', 't' }; },
          {}, { kResultTrue, kept, asBefore } },
        { "a stored state whose first byte is changed: only its Bypass trailer counts",
          [] (const Bytes& s) { auto b = s; b[0] = 'X'; return b; },
          {}, { kResultTrue, kept, saved } },

        { "a stream that cannot seek",
          [] (const Bytes& s) { return s; },
          { 0, true }, { kResultFalse, kept, asBefore } },

        // Streams that hand over fewer bytes per read than asked for (more in StatePieces below).
        { "read 7 bytes at a time",
          [] (const Bytes& s) { return s; },
          { 7, false }, { kResultTrue, restored, saved } },
        { "read 100 bytes at a time",
          [] (const Bytes& s) { return s; },
          { 100, false }, { kResultTrue, restored, saved } },
        { "read at most 4096 bytes at a time, more than the state",
          [] (const Bytes& s) { return s; },
          { 4096, false }, { kResultTrue, restored, saved } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = c.bytesFrom (stored);
        BridgedInstrument bridged (TestInstrumentPaths::testSynthManyParams);
        ASSERT_TRUE (bridged.isLoaded());
        applySettings (bridged.host(), settingsBefore);

        const Seen seen{restoreAsAHostDoes (bridged, bytes, c.stream), bridged.probe->parameters().at (0),
                        bridged.host().getParamNormalized (levelId),
                        bridged.host().getParamNormalized (bypassId)};
        EXPECT_TRUE (c.after.isMetBy (seen)) << "seen " << seen << ", expected " << c.after;
    }
}

//==============================================================================
// TestSynthChunks keeps its programs in chunks; its values are read from the instrument.

constexpr Steinberg::Vst::ParamID chunkInstrumentBypassId = ids::bypass;

/** TestSynthChunks's bank chunk: program 1, Level 0.3, Pitch 0.6 (tests/fixtures/README.md). */
struct ChunkSeen
{
    Steinberg::tresult result;
    std::string chunkCalls; // the instrument's setChunk log lines, without serials, joined by "; "
    float level, pitch;
    double bypass;
};

std::ostream& operator<< (std::ostream& os, const ChunkSeen& seen)
{
    return os << "{result " << seen.result << ", \"" << seen.chunkCalls << "\", Level " << seen.level
              << ", Pitch " << seen.pitch << ", host Bypass " << seen.bypass << "}";
}

struct ChunkCase
{
    const char* what;
    // from the instrument's stored state with the chunk's settings and Bypass off
    std::function<Bytes (const Bytes& stored)> bytesFrom;
    StreamBehaviour stream;
    Steinberg::tresult result;
    std::vector<std::string> chunkCalls; // what the log may say (any one of them)
    bool restored;                       // the chunk's values, or the instrument's own (Level 0.5, Pitch 0.5)
    std::optional<bool> bypassed;

    bool isMetBy (const ChunkSeen& seen) const
    {
        return seen.result == result &&
               std::find (chunkCalls.begin(), chunkCalls.end(), seen.chunkCalls) != chunkCalls.end() &&
               seen.level == (restored ? 0.3f : 0.5f) && seen.pitch == (restored ? 0.6f : 0.5f) &&
               (!bypassed.has_value() || seen.bypass == (*bypassed ? 1.0 : 0.0));
    }
};

TEST (StateRestoreChunks, BytesThatAreNoStoredStateReachTheInstrumentAsItsBankChunk)
{
    const auto stored = []
    {
        BridgedInstrument saver (TestInstrumentPaths::testSynthChunks);
        saver.restore (testInstrumentBankChunk (1, 0.3f, 0.6f));
        return saver.storedState();
    }();
    ASSERT_EQ (stored.size(), 16u + 160u + 160u + 24u + trailerBytes);
    const auto trailer = slice (stored, stored.size() - trailerBytes, trailerBytes);

    // clang-format off
    const ChunkCase cases[] {
        { "its own bank chunk, as a VST2 project holds it",
          [] (const Bytes&) { return testInstrumentBankChunk (1, 0.3f, 0.6f); },
          {}, kResultTrue, { "setChunk bank 24" }, true, true },
        { "its own bank chunk and a Bypass trailer: the trailer is taken off and counts",
          [&] (const Bytes&) { auto b = testInstrumentBankChunk (1, 0.3f, 0.6f); appendBytes (b, trailer); return b; },
          {}, kResultTrue, { "setChunk bank 24" }, true, false },
        { "neither VstW, CcnK nor VST3",
          [] (const Bytes&) { Bytes b; appendText (b, std::string (64, 'x')); return b; },
          {}, kResultTrue, { "setChunk bank 64 rejected" }, false, true },
        { "fewer than four bytes",
          [] (const Bytes&) { return Bytes { 'V', 's', 't' }; },
          {}, kResultTrue, { "setChunk bank 3 rejected" }, false, true },

        { "its stored state read 7 bytes at a time",
          [] (const Bytes& s) { return s; },
          { 7, false }, kResultTrue, { "setChunk bank 24" }, true, false },
        { "its stored state read at most 4096 bytes at a time, more than the state",
          [] (const Bytes& s) { return s; },
          { 4096, false }, kResultTrue, { "setChunk bank 24" }, true, false },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = c.bytesFrom (stored);
        BridgedInstrument bridged (TestInstrumentPaths::testSynthChunks);
        ASSERT_TRUE (bridged.isLoaded());
        bridged.host().setParamNormalized (chunkInstrumentBypassId, 1.0);
        bridged.probe->clear();

        const auto result = restoreAsAHostDoes (bridged, bytes, c.stream);
        std::string chunkCalls;

        for (const auto& line : bridged.logLinesWith ("setChunk"))
            chunkCalls += (chunkCalls.empty() ? "" : "; ") + line.substr (line.find (' ') + 1);

        const auto values = bridged.probe->parameters();
        const ChunkSeen seen{result, chunkCalls, values.at (0), values.at (1),
                             bridged.host().getParamNormalized (chunkInstrumentBypassId)};

        EXPECT_TRUE (c.isMetBy (seen)) << "seen " << seen;
    }
}

//==============================================================================
// Streams that hand over fewer bytes per read than asked for, with and without telling their
// size, restore exactly what a whole read restores; a stream that breaks off changes nothing.

/** What a restore leaves: the answer, the stored state read back (the instrument's state and
    Bypass), and the instrument's own parameter values. */
struct Outcome
{
    Steinberg::tresult result;
    Bytes storedAfter;
    std::vector<float> instrumentValues;

    bool operator== (const Outcome& other) const
    {
        return result == other.result && storedAfter == other.storedAfter &&
               instrumentValues == other.instrumentValues;
    }
};

std::ostream& operator<< (std::ostream& os, const Outcome& outcome)
{
    os << "{result " << outcome.result << ", " << outcome.storedAfter.size() << " bytes stored, values";

    for (const auto value : outcome.instrumentValues)
        os << ' ' << value;

    return os << "}";
}

/** The stored state of an instance with Bypass on and other values than a fresh one's: its
    bank chunk for an instrument with chunks, "Level" at 0.125 for one with many parameters
    (found by its title, so that no parameter id is assumed). */
Bytes aChangedState (const char* instrumentPath)
{
    BridgedInstrument bridged (instrumentPath);
    EXPECT_TRUE (bridged.isLoaded());
    bridged.restore (testInstrumentBankChunk (1, 0.3f, 0.6f));

    for (const auto& parameter : bridged.parameterList())
        if (parameter.title == "Level")
            bridged.host().setParamNormalized (parameter.id, 0.125);

    bridged.host().setParamNormalized (bridged.bypassId(), 1.0);
    return bridged.storedState();
}

Outcome restoreIntoAFreshInstance (const char* instrumentPath, const Bytes& state, StreamBehaviour stream)
{
    BridgedInstrument bridged (instrumentPath);
    EXPECT_TRUE (bridged.isLoaded());
    const auto result = bridged.restore (state, stream);
    return {result, bridged.storedState(), bridged.probe->parameters()};
}

TEST (StatePieces, AStateReadInPiecesRestoresExactlyWhatAWholeReadRestores)
{
    // Parameters and programs without chunks, and chunks.
    for (const auto* path : {TestInstrumentPaths::testSynthManyParams, TestInstrumentPaths::testSynthChunks})
    {
        const auto state = aChangedState (path);
        const auto untouched = restoreIntoAFreshInstance (path, {}, {});
        const auto whole = restoreIntoAFreshInstance (path, state, {});
        ASSERT_EQ (whole.result, kResultTrue) << path;
        ASSERT_EQ (whole.storedAfter, state) << path;
        ASSERT_NE (whole.instrumentValues, untouched.instrumentValues) << path;

        for (const bool sizeUnknown : {false, true})
        {
            for (const Steinberg::int32 bytesPerRead : {1, 7, 100, 4096})
            {
                SCOPED_TRACE (std::string (path) + ", " + std::to_string (bytesPerRead) + " bytes per read" +
                              (sizeUnknown ? ", no size" : ""));
                StreamBehaviour stream;
                stream.maxBytesPerRead = bytesPerRead;
                stream.sizeUnknown = sizeUnknown;
                EXPECT_EQ (restoreIntoAFreshInstance (path, state, stream), whole);
            }

            // A stream that answers kResultFalse to the read that reaches its end, as file
            // streams do: the end, not a failure.
            StreamBehaviour fileLike;
            fileLike.shortReadsFail = true;
            fileLike.sizeUnknown = sizeUnknown;
            EXPECT_EQ (restoreIntoAFreshInstance (path, state, fileLike), whole) << path;

            // A stream that breaks off halfway, after a few pieces, or before its last byte.
            for (const auto failsFrom :
                 {(Steinberg::int64)state.size() / 2, (Steinberg::int64)state.size() - 1})
            {
                SCOPED_TRACE (std::string (path) + ", fails from byte " + std::to_string (failsFrom) +
                              (sizeUnknown ? ", no size" : ""));
                StreamBehaviour stream;
                stream.maxBytesPerRead = 7;
                stream.sizeUnknown = sizeUnknown;
                stream.failsFrom = failsFrom;
                const auto broken = restoreIntoAFreshInstance (path, state, stream);
                EXPECT_EQ (broken.result, kResultFalse);
                EXPECT_EQ (broken.storedAfter, untouched.storedAfter);
                EXPECT_EQ (broken.instrumentValues, untouched.instrumentValues);
            }
        }
    }
}

} // namespace
