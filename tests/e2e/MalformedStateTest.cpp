// Hostile bytes through IComponent::setState: short, cut, lengthened, random, and stored states
// with wrong length fields. None of them may crash, and none may change the instrument unless
// the bytes hold an instrument state.
//
// JUCE's VST3 client takes the bytes apart before our code sees them, and for some inputs would
// read outside them (JuceStateReading.h): the bridge refuses those, which the last tests here
// show; the others leave them out.

#include "BridgedInstrument.h"
#include "JuceStateReading.h"
#include "UnreadableStates.h"

#include <random>
#include <sstream>

using namespace shimbridge::test;

namespace
{

bool juceReadsOutside (const Bytes& bytes)
{
    return shimbridge::juceReadsOutsideTheData (bytes.data(), bytes.size());
}

/** A stored state cut right after its tree's name "JUCEPrivateData" ends like a trailer whose
    tree length (the 8 zero bytes before the name) is 0: JUCE takes that trailer and 8 more bytes
    off the end, which cuts the instrument's state. */
bool endsLikeATrailer (size_t cutLength, size_t wholeInstrumentState)
{
    return cutLength == wholeInstrumentState + 8 + 15;
}

Bytes randomBytes (std::mt19937& random, size_t length)
{
    Bytes bytes (length);
    std::uniform_int_distribution<int> byte (0, 255);

    for (auto& b : bytes)
        b = (std::uint8_t)byte (random);

    return bytes;
}

/** Random inputs from a fixed seed: bytes of random length, some behind each tag JUCE reads. */
std::vector<Bytes> randomInputs (unsigned seed, int count)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<size_t> length (0, 600);
    const char* tags[] = {"VstW", "CcnK", "VST3"};
    std::vector<Bytes> inputs;

    for (int i = 0; i < count; ++i)
    {
        auto bytes = randomBytes (random, length (random));

        if (i % 4 != 0 && bytes.size() >= 4)
            std::memcpy (bytes.data(), tags[i % 4 - 1], 4);

        inputs.push_back (std::move (bytes));
    }

    return inputs;
}

bool startsWithTagJuceReads (const Bytes& bytes)
{
    return bytes.size() >= 4 && (textAt (bytes, 0, 4) == "VstW" || textAt (bytes, 0, 4) == "CcnK" ||
                                 textAt (bytes, 0, 4) == "VST3");
}

std::string describe (const Bytes& bytes)
{
    std::ostringstream text;
    text << bytes.size() << " bytes:";

    for (size_t i = 0; i < std::min<size_t> (bytes.size(), 24); ++i)
        text << ' ' << std::hex << (int)bytes[i];

    if (bytes.size() > 24)
        text << " ...";

    return text.str();
}

//==============================================================================
/** TestSynthManyParams (no chunks) with a stored state at Level 0.125, then set to 0.875. */
struct InstrumentWithoutChunks
{
    InstrumentWithoutChunks()
    {
        EXPECT_TRUE (bridged.isLoaded());
        bridged.plugin->render (1);
        setLevel (0.125);
        stored = bridged.storedState();
        setLevel (0.875);
        current = bridged.storedState();
    }

    void setLevel (double value)
    {
        const shimbridge::testhost::ParameterPoint change{48, 0, value}; // Level, parameter 0
        EXPECT_EQ (bridged.host().process ({0, &change, 1}), Steinberg::kResultOk);
    }

    float level() const { return bridged.probe->parameters().at (0); }

    /** Restores the bytes and says whether the instrument took the stored state, checking
        that it otherwise kept its settings and was not called at all. The instrument is set
        back to 0.875 afterwards.
    */
    bool restoresStoredState (const Bytes& bytes)
    {
        bridged.probe->clear();
        const auto result = bridged.restore (bytes);
        EXPECT_EQ (result, bytes.empty() ? Steinberg::kResultFalse : Steinberg::kResultTrue);

        if (level() == 0.125f)
        {
            EXPECT_EQ (bridged.restore (current), Steinberg::kResultTrue);
            return true;
        }

        EXPECT_EQ (level(), 0.875f);
        EXPECT_TRUE (bridged.logLinesWith ("setParameter").empty());
        EXPECT_TRUE (bridged.logLinesWith ("setProgram").empty());
        EXPECT_TRUE (bridged.logLinesWith ("setChunk").empty());
        return false;
    }

    BridgedInstrument bridged{TestInstrumentPaths::testSynthManyParams};
    Bytes stored, current;
};

TEST (MalformedState, ShortAndRandomBytesLeaveAnInstrumentWithoutChunksAlone)
{
    InstrumentWithoutChunks instrument;
    std::vector<Bytes> inputs{{},        {'V'},          {'V', 's'},       {'C', 'c', 'n'},
                              {0, 0, 0}, Bytes (400, 0), Bytes (400, 0xff)};

    for (auto& bytes : randomInputs (1, 400))
        inputs.push_back (std::move (bytes));

    int fed = 0;

    for (const auto& bytes : inputs)
    {
        if (juceReadsOutside (bytes))
            continue;

        SCOPED_TRACE (describe (bytes));
        EXPECT_FALSE (instrument.restoresStoredState (bytes));
        ++fed;
    }

    EXPECT_GT (fed, 150);
    EXPECT_EQ (instrument.bridged.host().process(), Steinberg::kResultOk);
    EXPECT_EQ (instrument.bridged.storedState(), instrument.current);
}

TEST (MalformedState, ACutStoredStateIsRestoredOnlyWhenItHoldsTheWholeInstrumentState)
{
    InstrumentWithoutChunks instrument;
    const auto& stored = instrument.stored;
    const auto wholeInstrumentState = headerBytes + instrumentStateLength (stored);

    for (size_t length = 0; length < stored.size(); ++length)
    {
        SCOPED_TRACE (length);
        const auto cut = firstBytes (stored, length);

        // "VstW" with 4-7 bytes, or the bank shorter than its 160-byte header.
        EXPECT_EQ (juceReadsOutside (cut), length >= 4 && length < headerBytes);

        if (!juceReadsOutside (cut))
        {
            EXPECT_EQ (instrument.restoresStoredState (cut),
                       length >= wholeInstrumentState && !endsLikeATrailer (length, wholeInstrumentState));
        }
    }
}

TEST (MalformedState, BytesAfterAStoredStateAreIgnored)
{
    InstrumentWithoutChunks instrument;
    std::mt19937 random (2);

    for (const auto& more :
         {Bytes (1, 0), randomBytes (random, 3), randomBytes (random, 1000), instrument.current})
    {
        auto bytes = instrument.stored;
        appendBytes (bytes, more);
        SCOPED_TRACE (more.size());
        ASSERT_FALSE (juceReadsOutside (bytes));
        EXPECT_TRUE (instrument.restoresStoredState (bytes));
    }
}

TEST (MalformedState, WrongLengthFieldsThatJuceReadsInsideTheBytes)
{
    InstrumentWithoutChunks instrument;
    const auto& stored = instrument.stored;
    const auto instrumentState = (std::uint32_t)instrumentStateLength (stored);
    const auto treeLengthAt = stored.size() - 23;

    const auto with = [&stored] (size_t offset, std::uint32_t value)
    {
        auto bytes = stored;
        setBigEndianAt (bytes, offset, value);
        return bytes;
    };
    const auto withTreeLength = [&] (std::uint64_t value)
    {
        auto bytes = stored;
        setLittleEndianAt (bytes, treeLengthAt, value, 8);
        return bytes;
    };
    const auto preset = vstPreset (stored);
    const auto presetWith = [&preset] (size_t offset, std::uint64_t value, size_t numBytes)
    {
        auto bytes = preset;
        setLittleEndianAt (bytes, offset, value, numBytes);
        return bytes;
    };

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool restores;
    };

    // clang-format off
    const std::vector<Case> cases {
        { "bank data length 0",                            with (172, 0),                     false },
        { "bank data length half the instrument's state",  with (172, instrumentState / 2),   false },
        { "bank data length without the trailer",          with (172, instrumentState),       true },
        { "bank data length 0x7fffffff",                   with (172, 0x7fffffff),            true },
        { "bank byte size 0",                              with (20, 0),                      true },
        { "VstW header length 0: bank at byte 8",          with (4, 0),                       false },
        { "VstW header length 12: bank at byte 20",        with (4, 12),                      false },
        { "VstW bypass word 7",                            with (12, 7),                      true },
        { "tree length 0",                                 withTreeLength (0),                true },
        { "tree length 28 (one short)",                    withTreeLength (28),               true },
        { ".vstpreset",                                    preset,                            true },
        { ".vstpreset, list offset 0",                     presetWith (presetListOffset, 0, 4), false },
        { ".vstpreset, Comp chunk past the end",           presetWith (presetCompEntry (preset) + 12, preset.size() - 47, 8), false },
        { ".vstpreset, Comp chunk without the trailer",    presetWith (presetCompEntry (preset) + 12, stored.size() - trailerBytes, 8), true },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (juceReadsOutside (c.bytes));
        EXPECT_EQ (instrument.restoresStoredState (c.bytes), c.restores);
    }
}

TEST (MalformedState, AProgramWhoseNameRunsToTheEndOfTheDataIsIgnored)
{
    // JUCE's VST2 hosting reads a program's 28-byte name up to its first zero byte: with none
    // before the end of the data it read past it.
    InstrumentWithoutChunks instrument;

    Bytes program{'C', 'c', 'n', 'K'};
    appendBigEndian (program, 48);
    appendText (program, "FxCk");
    appendBigEndian (program, 1);
    appendBigEndian (program, 0x53685473);
    appendBigEndian (program, 1);
    appendBigEndian (program, 0); // no values
    appendText (program, std::string (28, 'A'));

    Bytes bank{'C', 'c', 'n', 'K'};
    appendBigEndian (bank, 152 + 56);
    appendText (bank, "FxBk");
    appendBigEndian (bank, 1);
    appendBigEndian (bank, 0x53685473);
    appendBigEndian (bank, 1);
    appendBigEndian (bank, 1); // one program
    bank.resize (bank.size() + 128, 0);
    appendBytes (bank, program);

    for (const auto& image : {program, bank})
    {
        const auto state = vstwBlock (fbchBank (image, fourCharCode ("M3QF"), 0x10000));
        SCOPED_TRACE (textAt (image, 8, 4));
        ASSERT_FALSE (juceReadsOutside (state));
        EXPECT_FALSE (instrument.restoresStoredState (state));

        // With the name ended inside the data, the same image is taken.
        auto terminated = image;
        terminated.back() = 0;
        instrument.bridged.probe->clear();
        EXPECT_EQ (
            instrument.bridged.restore (vstwBlock (fbchBank (terminated, fourCharCode ("M3QF"), 0x10000))),
            Steinberg::kResultTrue);
        EXPECT_EQ (instrument.bridged.logLinesWith ("setProgramName " + std::string (24, 'A')).size(), 1u);
        EXPECT_EQ (instrument.bridged.restore (instrument.current), Steinberg::kResultTrue);
    }
}

TEST (MalformedState, ACutImageWithItsTagsInTheOtherByteOrderIsIgnored)
{
    // JUCE's VST2 hosting takes the tags in either byte order: a one-program image of 28 bytes,
    // "KncC" and "kCxF", would have it read the name and values past the data.
    InstrumentWithoutChunks instrument;

    Bytes program{'K', 'n', 'c', 'C'};
    appendBigEndian (program, 48);
    appendText (program, "kCxF");
    appendBigEndian (program, 1);
    appendBigEndian (program, 0x53685473);
    appendBigEndian (program, 1);
    appendBigEndian (program, 101); // values it does not hold

    for (const auto& state : {program, vstwBlock (fbchBank (program, fourCharCode ("M3QF"), 0x10000))})
    {
        SCOPED_TRACE (state.size());
        ASSERT_FALSE (juceReadsOutside (state));
        EXPECT_FALSE (instrument.restoresStoredState (state));
    }
}

//==============================================================================
/** TestSynthChunks at Level 0.7, Pitch 0.2, program 0; `stored` holds program 1, 0.3, 0.6. */
struct ChunkInstrument
{
    ChunkInstrument()
    {
        EXPECT_TRUE (bridged.isLoaded());
        bridged.plugin->render (1);
        restoreProject (1, 0.3f, 0.6f);
        stored = bridged.storedState();
        restoreProject (0, 0.7f, 0.2f);
    }

    /** What a VST2 host stored for the instrument's own VST2 plug-in ("ShTs", version 1000). */
    void restoreProject (std::uint32_t program, float level, float pitch)
    {
        const auto chunk = testInstrumentBankChunk (program, level, pitch);
        EXPECT_EQ (bridged.restore (vstwBlock (fbchBank (chunk, 0x53685473, 1000, 2))),
                   Steinberg::kResultTrue);
    }

    std::vector<float> parameters() const { return bridged.probe->parameters(); }

    BridgedInstrument bridged{TestInstrumentPaths::testSynthChunks};
    Bytes stored;
    const std::vector<float> current{0.7f, 0.2f};
};

TEST (MalformedState, AChunkInstrumentGetsBytesThatAreNoImageAsItsBankChunkAndRejectsThem)
{
    // A VST2 project holds the instrument's raw bank chunk, and JUCE hands raw bytes on as they
    // are, so bytes without an image header reach effSetChunk: the instrument judges them.
    ChunkInstrument instrument;
    std::vector<Bytes> inputs{{'V'}, {'V', 's'}, {'C', 'c', 'n'}, Bytes (400, 0)};

    for (auto& bytes : randomInputs (3, 200))
        if (!startsWithTagJuceReads (bytes) && !bytes.empty())
            inputs.push_back (std::move (bytes));

    for (const auto& bytes : inputs)
    {
        ASSERT_FALSE (juceReadsOutside (bytes));
        SCOPED_TRACE (describe (bytes));
        instrument.bridged.probe->clear();
        EXPECT_EQ (instrument.bridged.restore (bytes), Steinberg::kResultTrue);

        EXPECT_EQ (instrument.bridged.probe->lastChunk(), bytes);
        EXPECT_EQ (
            instrument.bridged.logLinesWith ("setChunk bank " + std::to_string (bytes.size()) + " rejected")
                .size(),
            1u);
        EXPECT_EQ (instrument.bridged.logLinesWith ("setChunk").size(), 1u);
        EXPECT_EQ (instrument.parameters(), instrument.current);
    }
}

TEST (MalformedState, ACutStoredStateReachesAChunkInstrumentAsItsChunkOnlyWhenItIsNoImage)
{
    ChunkInstrument instrument;
    const auto& stored = instrument.stored;
    const auto wholeInstrumentState = headerBytes + instrumentStateLength (stored);
    constexpr size_t imageHeader = 28; // "CcnK", size, "FBCh", ...: from here on the bytes are an image

    for (size_t length = 0; length < stored.size(); ++length)
    {
        const auto cut = firstBytes (stored, length);

        if (juceReadsOutside (cut))
            continue;

        SCOPED_TRACE (length);
        instrument.bridged.probe->clear();
        instrument.bridged.restore (cut);

        // The bytes JUCE hands on: all of a cut too short for a tag, else the bank's data.
        const auto handedOn = length < 4 ? cut : slice (stored, headerBytes, length - headerBytes);

        if (length >= wholeInstrumentState && !endsLikeATrailer (length, wholeInstrumentState))
        {
            EXPECT_EQ (instrument.bridged.logLinesWith ("setChunk bank 24").size(), 1u);
            EXPECT_TRUE (instrument.bridged.logLinesWith ("rejected").empty());
            EXPECT_FLOAT_EQ (instrument.parameters().at (0), 0.3f);
            instrument.restoreProject (0, 0.7f, 0.2f);
            continue;
        }

        EXPECT_EQ (instrument.parameters(), instrument.current);

        if (handedOn.empty() || handedOn.size() >= imageHeader)
        {
            // Nothing, or a cut image, which the bridge does not pass on.
            EXPECT_TRUE (instrument.bridged.logLinesWith ("setChunk").empty());
        }
        else
        {
            EXPECT_EQ (instrument.bridged.probe->lastChunk(), handedOn);
            EXPECT_EQ (instrument.bridged.logLinesWith ("rejected").size(), 1u);
        }
    }
}

TEST (MalformedState, RandomBytesBehindJucesTagsNeverChangeAChunkInstrument)
{
    ChunkInstrument instrument;
    int fed = 0;

    for (const auto& bytes : randomInputs (4, 600))
    {
        if (!startsWithTagJuceReads (bytes) || juceReadsOutside (bytes))
            continue;

        SCOPED_TRACE (describe (bytes));
        instrument.bridged.probe->clear();
        instrument.bridged.restore (bytes);
        EXPECT_TRUE (instrument.bridged.logLinesWith ("setProgram").empty());
        EXPECT_EQ (instrument.bridged.logLinesWith ("setChunk").size(),
                   instrument.bridged.logLinesWith ("rejected").size());
        EXPECT_EQ (instrument.parameters(), instrument.current);
        ++fed;
    }

    EXPECT_GT (fed, 20);
    EXPECT_EQ (instrument.bridged.host().process(), Steinberg::kResultOk);
}

//==============================================================================
// JUCE's own faults: one input per class of JuceStateReading.h, made from a stored state.

TEST (MalformedStateJuceFaults, ThePredicateIsFalseForStatesAndTrueForEachClass)
{
    InstrumentWithoutChunks withoutChunks;
    ChunkInstrument chunks;

    std::vector<Bytes> states{withoutChunks.stored,
                              withoutChunks.current,
                              chunks.stored,
                              slice (chunks.stored, 16, chunks.stored.size() - 16), // the bare bank
                              vstPreset (chunks.stored),
                              vstwBlock (fbchBank ({'T', 'I', 'b', 'k'}, 0x53685473, 1000))};
    chunks.bridged.host().setParamNormalized (ids::bypass, 1.0);
    states.push_back (chunks.bridged.storedState());
    states.push_back (
        withTrailerTree (chunks.stored, nestedTree (shimbridge::juceStateReading::maxTreeDepth - 1)));

    for (const auto& state : states)
        EXPECT_FALSE (juceReadsOutside (state)) << describe (state);

    for (const auto& [name, bytes] : inputsJuceReadsOutsideOf (chunks.stored))
        EXPECT_TRUE (juceReadsOutside (bytes)) << name;

    EXPECT_TRUE (juceReadsOutside (
        withTrailerTree (chunks.stored, nestedTree (shimbridge::juceStateReading::maxTreeDepth))));
}

TEST (MalformedStateJuceFaults, InputsJucesStateReadingCannotTakeAreRefusedAndChangeNothing)
{
    ChunkInstrument chunks;
    InstrumentWithoutChunks withoutChunks;

    for (auto* bridged : {&chunks.bridged, &withoutChunks.bridged})
    {
        bridged->host().setParamNormalized (bridged->bypassId(), 1.0);
        const auto before = bridged->storedState();
        const auto parametersBefore = bridged->probe->parameters();

        for (const auto& [name, bytes] : inputsJuceReadsOutsideOf (before))
        {
            SCOPED_TRACE (name);
            ASSERT_TRUE (juceReadsOutside (bytes));
            bridged->probe->clear();
            EXPECT_EQ (bridged->restore (bytes), Steinberg::kResultFalse);
            EXPECT_TRUE (bridged->logLinesWith ("set").empty());
            EXPECT_EQ (bridged->probe->parameters(), parametersBefore);
            EXPECT_EQ (bridged->storedState(), before);
        }
    }
}

} // namespace
