// The stored state through the bridge: its layout byte by byte, round trips, and a project that
// the product's own VST2 plug-in saved.

#include "BridgedInstrument.h"

using namespace shimbridge::test;

namespace
{

constexpr size_t headerBytes = 16 + 160;
constexpr size_t trailerBytes = 60;

std::vector<std::uint8_t> expectedTrailer (bool bypassed)
{
    std::vector<std::uint8_t> t (8, 0);
    appendText (t, std::string ("JUCEPrivateData") + '\0');
    appendText (t, "\x01\x01"
                   "Bypass" +
                       std::string (1, '\0') + "\x01\x01");
    t.push_back (bypassed ? 2 : 3);
    t.push_back (0);
    t.push_back (29);
    t.resize (t.size() + 7, 0);
    appendText (t, "JUCEPrivateData");
    return t;
}

TEST (StoredState, IsTheVst2LayoutAroundTheInstrumentsStateWithTheBypassTrailer)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynthChunks);
    ASSERT_TRUE (bridged.isLoaded());

    for (const bool bypassed : {false, true})
    {
        SCOPED_TRACE (bypassed);
        bridged.host().setParamNormalized (ids::bypass, bypassed ? 1.0 : 0.0);
        const auto bytes = bridged.storedState();
        ASSERT_GT (bytes.size(), headerBytes + trailerBytes);
        const auto s = (std::uint32_t) (bytes.size() - headerBytes - trailerBytes);

        EXPECT_EQ (textAt (bytes, 0, 4), "VstW");
        EXPECT_EQ (bigEndianAt (bytes, 4), 8u);
        EXPECT_EQ (bigEndianAt (bytes, 8), 1u);
        EXPECT_EQ (bigEndianAt (bytes, 12), bypassed ? 1u : 0u);
        EXPECT_EQ (textAt (bytes, 16, 4), "CcnK");
        EXPECT_EQ (bigEndianAt (bytes, 20), 212 + s);
        EXPECT_EQ (textAt (bytes, 24, 4), "FBCh");
        EXPECT_EQ (bigEndianAt (bytes, 28), 2u);
        EXPECT_EQ (bigEndianAt (bytes, 32), fourCharCode ("M3QF"));
        EXPECT_EQ (bigEndianAt (bytes, 36), 0x10000u);
        EXPECT_EQ (bigEndianAt (bytes, 40), 0u);
        EXPECT_EQ (slice (bytes, 44, 128), std::vector<std::uint8_t> (128, 0));
        EXPECT_EQ (bigEndianAt (bytes, 172), 60 + s);

        // The instrument's state: the hosted instance's bank image around its 24-byte chunk.
        EXPECT_EQ (textAt (bytes, 176, 4), "CcnK");
        EXPECT_EQ (textAt (bytes, 176 + 8, 4), "FBCh");
        EXPECT_EQ (textAt (bytes, 176 + 160, 4), "TIbk");
        EXPECT_EQ (s, 160u + 24u);

        EXPECT_EQ (slice (bytes, 176 + s, trailerBytes), expectedTrailer (bypassed));
    }
}

void setLevelInABlock (BridgedInstrument& bridged, double value)
{
    const shimbridge::testhost::ParameterPoint change{48, 0, value}; // Level
    EXPECT_EQ (bridged.host().process ({0, &change, 1}), Steinberg::kResultOk);
}

TEST (StoredState, StoreRestoreStoreGivesTheSameBytesAndTheSettingsBack)
{
    // With 101 parameters "Level" (id 48) lies below the MIDI-controller ids; with two it would
    // share its id with "MIDI CC 0|44", and the host's changes of id 48 would become MIDI.
    for (const auto* path : {TestInstrumentPaths::testSynthManyParams})
    {
        SCOPED_TRACE (path);
        BridgedInstrument bridged (path);
        ASSERT_TRUE (bridged.isLoaded());
        bridged.plugin->render (1);
        setLevelInABlock (bridged, 0.125);
        const auto stored = bridged.storedState();

        setLevelInABlock (bridged, 0.875);
        EXPECT_EQ (bridged.restore (stored), Steinberg::kResultTrue);
        EXPECT_FLOAT_EQ (bridged.probe->parameters().at (0), 0.125f);
        EXPECT_EQ (bridged.storedState(), stored);
    }
}

//==============================================================================
TEST (Vst2Project, TheInstrumentsOwnChunkFromAVst2HostBringsItsSettingsBack)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynthChunks);
    ASSERT_TRUE (bridged.isLoaded());
    const auto chunk = testInstrumentBankChunk (1, 0.3f, 0.6f);

    // What a VST2 host stored for the instrument's own VST2 plug-in ("ShTs", version 1000),
    // as a host that replaces it by the VST3 version hands it over.
    bridged.probe->clear();
    EXPECT_EQ (bridged.restore (vstwBlock (fbchBank (chunk, 0x53685473, 1000, 2))), Steinberg::kResultTrue);

    EXPECT_EQ (bridged.probe->lastChunk(), chunk); // the raw chunk, as it reached the wrapper
    EXPECT_EQ (bridged.logLinesWith ("setChunk").size(), 1u);
    EXPECT_TRUE (bridged.logLinesWith ("rejected").empty());
    EXPECT_FLOAT_EQ (bridged.probe->parameters().at (0), 0.3f);
    EXPECT_FLOAT_EQ (bridged.probe->parameters().at (1), 0.6f);
}

TEST (Vst2Project, AnInstrumentWithoutChunksIgnoresBytesThatAreNoImage)
{
    BridgedInstrument bridged (TestInstrumentPaths::testSynth);
    ASSERT_TRUE (bridged.isLoaded());
    bridged.probe->clear();
    EXPECT_EQ (
        bridged.restore (vstwBlock (fbchBank (testInstrumentBankChunk (1, 0.3f, 0.6f), 0x53685473, 1000))),
        Steinberg::kResultTrue);
    EXPECT_TRUE (bridged.logLinesWith ("setParameter").empty());
    EXPECT_TRUE (bridged.logLinesWith ("setChunk").empty());
}

} // namespace
