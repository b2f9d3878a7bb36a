// The wrapper's parameter, program-name and state calls against hosted instances: one of the
// tests' own with parameter objects, and our test VST2.4 instruments hosted by JUCE.

#include "HostedInstrument.h"
#include "RecordingInstance.h"
#include "TestInstrumentPaths.h"
#include "TestInstrumentProbe.h"
#include "WrapperProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace shimbridge;
using shimbridge::test::RecordingInstance;

// The index-based AudioProcessor parameter calls used throughout are deprecated, so their warnings
// are silenced until the matching end at the foot of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{

/** A hosted parameter whose every answer differs from JUCE's defaults. */
class StepParameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override
    {
        value = newValue;
        // Counted so a test can see one call reach the parameter, not none or two.
        ++setCalls;
    }
    // Differs from the starting value of 0.5, so default and value answers can be told apart.
    float getDefaultValue() const override { return 0.25f; }
    juce::String getName (int maximumLength) const override
    {
        // The full name comes back only when ten or more characters are allowed, which shows
        // whether a caller passes its length limit on.
        return maximumLength >= 10 ? "Cutoff Frequency" : "Cut";
    }
    juce::String getLabel() const override { return "Hz"; }
    int getNumSteps() const override { return 10; }
    bool isDiscrete() const override { return true; }
    bool isAutomatable() const override { return false; }
    bool isOrientationInverted() const override { return true; }
    bool isMetaParameter() const override { return true; }
    Category getCategory() const override { return outputMeter; }
    // One decimal and a percent sign, so 0.5 gives "50.0 %"; the length limit is ignored here.
    juce::String getText (float v, int) const override { return juce::String (v * 100.0f, 1) + " %"; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return "cutoff"; }

    float value = 0.5f;
    int setCalls = 0;
};

struct WithParameter
{
    WithParameter()
    {
        auto instance = std::make_unique<RecordingInstance>();
        auto owned = std::make_unique<StepParameter>();
        // Kept before the instance takes ownership, so tests can read value and setCalls
        // afterwards.
        parameter = owned.get();
        instance->addHostedParameter (std::move (owned));
        wrapper = std::make_unique<WrapperProcessor> (std::move (instance));
    }

    StepParameter* parameter;
    std::unique_ptr<WrapperProcessor> wrapper;
};

TEST (WrapperParameters, EveryCallIsAnsweredByTheHostedParameter)
{
    WithParameter w;
    auto& p = *w.wrapper;

    EXPECT_EQ (p.getNumParameters(), 1);
    EXPECT_EQ (p.getParameterName (0), "Cutoff Frequency");
    EXPECT_EQ (p.getParameterName (0, 128), "Cutoff Frequency");
    // A limit of 8 gives "Cut", so the wrapper passes the limit on.
    EXPECT_EQ (p.getParameterName (0, 8), "Cut");
    EXPECT_EQ (p.getParameterID (0), "cutoff");
    EXPECT_FLOAT_EQ (p.getParameter (0), 0.5f);
    EXPECT_EQ (p.getParameterText (0), "50.0 %");
    // The parameter ignores the limit, so the cut to "50." happens on the way through the wrapper.
    EXPECT_EQ (p.getParameterText (0, 3), "50.");
    EXPECT_EQ (p.getParameterNumSteps (0), 10);
    EXPECT_FLOAT_EQ (p.getParameterDefaultValue (0), 0.25f);
    EXPECT_EQ (p.getParameterLabel (0), "Hz");
    EXPECT_TRUE (p.isParameterOrientationInverted (0));
    EXPECT_FALSE (p.isParameterAutomatable (0));
    EXPECT_TRUE (p.isMetaParameter (0));

    // Forwarded exactly once: setCalls goes from 0 to 1.
    p.setParameter (0, 0.75f);
    EXPECT_FLOAT_EQ (w.parameter->value, 0.75f);
    EXPECT_EQ (w.parameter->setCalls, 1);
}

TEST (WrapperParameters, DiscreteAndCategoryStayTheWrappersOwnAnswers)
{
    WithParameter w;
    // The hosted parameter is discrete with an output-meter category, yet the wrapper answers not
    // discrete and generic.
    EXPECT_FALSE (w.wrapper->isParameterDiscrete (0));
    EXPECT_EQ (w.wrapper->getParameterCategory (0), juce::AudioProcessorParameter::genericParameter);
}

// JUCE's VST3 client sees the hosted parameters as the wrapper's own parameter objects, so that it
// gives Bypass and the MIDI controllers ids apart from theirs. They hold nothing themselves.
TEST (WrapperParameters, EachHostedParameterIsAWrapperParameterObjectThatForwards)
{
    WithParameter w;
    const auto& parameters = w.wrapper->getParameters();
    ASSERT_EQ (parameters.size(), w.wrapper->getNumParameters());
    auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[0]);
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->paramID, "cutoff");
    // The object's index and ID match the hosted parameter's position and ID.
    EXPECT_EQ (p->getParameterIndex(), 0);
    EXPECT_EQ (p->getName (128), "Cutoff Frequency");
    EXPECT_EQ (p->getName (8), "Cut");
    EXPECT_EQ (p->getLabel(), "Hz");
    EXPECT_FLOAT_EQ (p->getDefaultValue(), 0.25f);
    EXPECT_FLOAT_EQ (p->getValue(), 0.5f);
    EXPECT_FALSE (p->isAutomatable());
    EXPECT_TRUE (p->isOrientationInverted());
    EXPECT_TRUE (p->isMetaParameter());

    p->setValue (0.75f);
    EXPECT_FLOAT_EQ (w.parameter->value, 0.75f);
    EXPECT_EQ (w.parameter->setCalls, 1);

    // What an index-based parameter answered stays: the current value's text whatever value is
    // asked about, never discrete, no steps for the host, the generic category.
    EXPECT_EQ (p->getCurrentValueAsText(), "75.0 %");
    // The value 0.1 asked about is ignored: the text is of the current 0.75, and a limit of 3
    // still cuts it to "75.".
    EXPECT_EQ (p->getText (0.1f, 128), "75.0 %");
    EXPECT_EQ (p->getText (0.1f, 3), "75.");
    EXPECT_FALSE (p->isDiscrete());
    EXPECT_FALSE (p->isBoolean());
    EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

TEST (WrapperParameters, AnInstrumentWithoutParametersGivesTheWrapperNone)
{
    auto wrapper = std::make_unique<WrapperProcessor> (std::make_unique<RecordingInstance>());
    EXPECT_EQ (wrapper->getNumParameters(), 0);
    // With no hosted parameters the wrapper creates no parameter objects, and its count and list
    // agree.
    EXPECT_TRUE (wrapper->getParameters().isEmpty());
}

TEST (WrapperParameters, AnIndexWithoutParameterGetsTheHostedInstancesAnswers)
{
    WithParameter w;
    auto& p = *w.wrapper;
    // Index 7 is past the only parameter; the ID falls back to the index as text, and the other
    // calls give default answers.
    EXPECT_EQ (p.getParameterID (7), "7");
    EXPECT_EQ (p.getParameterName (7, 128), "");
    EXPECT_EQ (p.getParameterText (7), "");
    EXPECT_FLOAT_EQ (p.getParameter (7), 0.0f);
    EXPECT_EQ (p.getParameterNumSteps (7), juce::AudioProcessor::getDefaultNumParameterSteps());
    EXPECT_TRUE (p.isParameterAutomatable (7));
    p.setParameter (7, 1.0f); // nothing to change, nothing breaks
    EXPECT_EQ (w.parameter->setCalls, 0);
}

//==============================================================================
struct ImageCase
{
    const char* name;
    std::string bytes;
    bool isImage;
};

// A zero-filled image of size bytes with the magic at byte 0 and the kind tag at byte 8; the kind
// is left out when fewer than 12 bytes are asked for.
std::string header (const char* magic, const char* kind, size_t size = 28)
{
    std::string bytes (size, '\0');
    bytes.replace (0, 4, magic);

    if (size >= 12)
        bytes.replace (8, 4, kind);

    return bytes;
}

TEST (Vst2PresetImage, IsRecognisedFromItsHeaderOnly)
{
    // An image needs at least 28 bytes, a known magic and a known kind, each also accepted in the
    // other byte order; a reversed tag that spells no known tag is rejected.
    const ImageCase cases[]{
        {"bank of programs", header ("CcnK", "FxBk"), true},
        {"one program", header ("CcnK", "FxCk"), true},
        {"bank chunk", header ("CcnK", "FBCh", 400), true},
        {"program chunk", header ("CcnK", "FPCh"), true},
        {"both tags in the other byte order", header ("KncC", "kBxF"), true},
        {"the kind in the other byte order", header ("CcnK", "hCBF"), true},
        {"the magic in the other byte order", header ("KncC", "FxCk"), true},
        {"a tag read backwards is no other tag", header ("CcnK", "kCxG"), false},
        {"unknown kind", header ("CcnK", "FxZz"), false},
        {"27 bytes", header ("CcnK", "FBCh", 27), false},
        {"other magic", header ("VstW", "FBCh"), false},
        {"an instrument's raw chunk", "TIbk" + std::string (28, '\1'), false},
        {"nothing", "", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isVst2PresetImage (c.bytes.data(), (int)c.bytes.size()), c.isImage) << c.name;

    // A null pointer or a negative size is rejected.
    EXPECT_FALSE (isVst2PresetImage (nullptr, 100));
    EXPECT_FALSE (isVst2PresetImage ("CcnK", -1));
}

//==============================================================================
/** One of our test instruments, hosted by JUCE's VST2 hosting. */
std::unique_ptr<juce::AudioPluginInstance> hostTestInstrument (const char* path)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // Lists the plug-in types found in the file; when none is found the caller gets a null
    // instance.
    format.findAllTypesForFile (found, path);

    if (found.isEmpty())
        return {};

    juce::String error;
    // The first type found is created at 44100 Hz and 512 samples; the error text goes unread, and
    // callers assert only that the instance is not null.
    return format.createInstanceFromDescription (*found.getFirst(), 44100.0, 512, error);
}

/** The instrument's chunk layout (tests/fixtures/README.md): "TIbk", version 1, program,
    parameter count, then the values. */
juce::MemoryBlock testInstrumentBankChunk (int program, float level, float pitch)
{
    // MemoryOutputStream writes ints and floats in little-endian order: six four-byte fields, 24
    // bytes in all, the size the probe later logs for setChunk.
    juce::MemoryOutputStream out;
    out.write ("TIbk", 4);
    out.writeInt (1);
    out.writeInt (program);
    out.writeInt (2);
    out.writeFloat (level);
    out.writeFloat (pitch);
    return out.getMemoryBlock();
}

TEST (WrapperState, AnInstrumentsRawBankChunkReachesAnInstrumentWithChunks)
{
    TestInstrumentProbe probe (TestInstrumentPaths::testSynthChunks);
    auto instance = hostTestInstrument (TestInstrumentPaths::testSynthChunks);
    ASSERT_NE (instance, nullptr);
    // Program 1 with 0.3 and 0.6, away from the 0.5 both parameters start at.
    const auto chunk = testInstrumentBankChunk (1, 0.3f, 0.6f);

    // The fault: the hosted instance alone drops bytes that are not a preset image.
    probe.clear();
    instance->setStateInformation (chunk.getData(), (int)chunk.getSize());
    EXPECT_TRUE (probe.log().empty());
    EXPECT_THAT (probe.parameters(), ::testing::ElementsAre (0.5f, 0.5f));

    // Through the wrapper, they become the instrument's bank.
    WrapperProcessor wrapper (std::move (instance));
    probe.clear();
    wrapper.setStateInformation (chunk.getData(), (int)chunk.getSize());
    // The whole 24-byte chunk reaches the instrument as one bank chunk, and the program written in
    // it becomes current.
    EXPECT_THAT (probe.log(), ::testing::ElementsAre (::testing::EndsWith (" setChunk bank 24")));
    EXPECT_THAT (probe.parameters(), ::testing::ElementsAre (0.3f, 0.6f));
    EXPECT_EQ (wrapper.getCurrentProgram(), 1);
}

TEST (WrapperState, AStateTheWrapperStoredIsRestoredAsBefore)
{
    // Runs for the instrument with chunks and for the one without.
    for (const auto* path : {TestInstrumentPaths::testSynthChunks, TestInstrumentPaths::testSynth})
    {
        SCOPED_TRACE (path);
        auto instance = hostTestInstrument (path);
        ASSERT_NE (instance, nullptr);
        WrapperProcessor wrapper (std::move (instance));
        // Stored at 0.125, then moved to 0.875, so a restore that did nothing would read 0.875.
        wrapper.setParameter (0, 0.125f);
        juce::MemoryBlock state;
        wrapper.getStateInformation (state);
        wrapper.setParameter (0, 0.875f);

        wrapper.setStateInformation (state.getData(), (int)state.getSize());
        EXPECT_FLOAT_EQ (wrapper.getParameter (0), 0.125f);
    }
}

TEST (WrapperState, BytesThatAreNoImageChangeAnInstrumentWithoutChunksInNoWay)
{
    TestInstrumentProbe probe (TestInstrumentPaths::testSynth);
    auto instance = hostTestInstrument (TestInstrumentPaths::testSynth);
    ASSERT_NE (instance, nullptr);
    WrapperProcessor wrapper (std::move (instance));
    const auto chunk = testInstrumentBankChunk (1, 0.3f, 0.6f);

    probe.clear();
    wrapper.setStateInformation (chunk.getData(), (int)chunk.getSize());
    // Neither raw chunk bytes nor a negative size reach an instrument without chunks: the probe
    // logs no call.
    wrapper.setStateInformation (chunk.getData(), -5);
    EXPECT_TRUE (probe.log().empty());
}

/** The image with the four-character tags at the given offsets in the other byte order. */
juce::MemoryBlock withTagsReversed (const juce::MemoryBlock& image, const std::vector<size_t>& offsets)
{
    // Works on a copy, so the stored image stays as it was for the next set of reversed tags.
    auto reversed = image;
    auto* bytes = static_cast<char*> (reversed.getData());

    // Each offset names four bytes reversed in place: offset 0 is the magic, offset 8 the kind.
    for (const auto offset : offsets)
        std::reverse (bytes + offset, bytes + offset + 4);

    return reversed;
}

TEST (WrapperState, ATruncatedImageNeverReachesTheInstrumentInEitherByteOrder)
{
    // Banks and single programs, of an instrument with chunks and of one without, their tags in
    // either byte order (JUCE's VST2 hosting takes both): each cut short at several places and
    // handed over in a buffer of exactly that size, so that a read past its end shows under
    // AddressSanitizer.
    for (const auto* path : {TestInstrumentPaths::testSynthChunks, TestInstrumentPaths::testSynth})
    {
        for (const bool wholeBank : {true, false})
        {
            TestInstrumentProbe probe (path);
            auto instance = hostTestInstrument (path);
            ASSERT_NE (instance, nullptr);
            WrapperProcessor wrapper (std::move (instance));

            juce::MemoryBlock stored;
            if (wholeBank)
                wrapper.getStateInformation (stored);
            else
                wrapper.getCurrentProgramStateInformation (stored);

            // Longer than the 28-byte header, so each cut below it leaves a partial image.
            ASSERT_GT (stored.getSize(), 28u);

            // No tag reversed, the magic alone, the kind alone, then both.
            for (const auto& tagsReversed : std::vector<std::vector<size_t>>{{}, {0}, {8}, {0, 8}})
            {
                const auto image = withTagsReversed (stored, tagsReversed);
                SCOPED_TRACE (juce::String (path) + (wholeBank ? " bank " : " program ") +
                              juce::String (static_cast<const char*> (image.getData()), 4) + "/" +
                              juce::String (static_cast<const char*> (image.getData()) + 8, 4));
                const auto* bytes = static_cast<const char*> (image.getData());

                // Cuts in and past the header, then one that drops only the last byte; a cut at or
                // beyond the image's size is skipped.
                for (const auto cut : {28, 40, 56, 59, 100, 159, 160, 183, (int)image.getSize() - 1})
                {
                    if (cut >= (int)image.getSize())
                        continue;

                    const std::vector<char> truncated (bytes, bytes + cut);
                    probe.clear();
                    wrapper.setStateInformation (truncated.data(), cut);
                    // A truncated image must not be passed on: the probe logs no call at all.
                    EXPECT_TRUE (probe.log().empty()) << "cut at " << cut;
                }

                // After the cuts the whole image must still restore: the value read before moving
                // it to 0.875 comes back.
                const auto storedValue = wrapper.getParameter (0);
                wrapper.setParameter (0, 0.875f);
                wrapper.setStateInformation (image.getData(), (int)image.getSize());
                EXPECT_FLOAT_EQ (wrapper.getParameter (0), storedValue) << "the whole image is restored";
            }
        }
    }
}

TEST (WrapperState, NoBankIsRestoredForAnInstrumentWhoseCurrentProgramIsNegative)
{
    // JUCE's VST2 hosting restores the current program's record last, at its index: for an
    // instrument that answers -1, from before the bank. Creating the wrapper reads its program
    // names (it names no program by index) and puts its state back through the same check.
    TestInstrumentProbe probe (TestInstrumentPaths::testSynthNegativeProgram);
    auto instance = hostTestInstrument (TestInstrumentPaths::testSynthNegativeProgram);
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getCurrentProgram(), -1);
    WrapperProcessor wrapper (std::move (instance));

    juce::MemoryBlock bank;
    wrapper.getStateInformation (bank);
    // The stored bank is complete when checked with 0 but not with -1, the current program this
    // instrument answers.
    ASSERT_TRUE (isVst2PresetImage (bank.getData(), (int)bank.getSize()));
    EXPECT_TRUE (isCompleteVst2PresetImage (bank.getData(), (int)bank.getSize(), 0));
    EXPECT_FALSE (isCompleteVst2PresetImage (bank.getData(), (int)bank.getSize(), -1));

    wrapper.setParameter (0, 0.875f);
    probe.clear();
    wrapper.setStateInformation (bank.getData(), (int)bank.getSize());
    // The bank was refused whole: no call reached the instrument, and the 0.875 set before it
    // stays.
    EXPECT_TRUE (probe.log().empty());
    EXPECT_FLOAT_EQ (wrapper.getParameter (0), 0.875f);
}

TEST (WrapperState, ANegativeSizeIsNotPassedOn)
{
    auto instance = std::make_unique<RecordingInstance>();
    auto* hosted = instance.get();
    WrapperProcessor wrapper (std::move (instance));
    // The call with the negative size is dropped; only the one with 4 bytes reaches the hosted
    // instance, recorded with its size.
    wrapper.setStateInformation ("abcd", -1);
    wrapper.setStateInformation ("abcd", 4);
    EXPECT_THAT (hosted->calls, ::testing::ElementsAre ("setStateInformation 4"));
}

//==============================================================================
TEST (WrapperProgramNames, AreReadOnceForAnInstrumentWithoutIndexedNamesAndLeaveItAsItWas)
{
    TestInstrumentProbe probe (TestInstrumentPaths::testSynthNoIndexedNames);
    auto instance = hostTestInstrument (TestInstrumentPaths::testSynthNoIndexedNames);
    ASSERT_NE (instance, nullptr);

    // Settings that selecting a program would not give back: program 1 with an edited Level.
    instance->setCurrentProgram (1);
    instance->getParameters()[0]->setValue (0.3f);
    EXPECT_EQ (instance->getProgramName (0), ""); // JUCE 7.0.5 alone: no name but the current one

    probe.clear();
    // Creating the wrapper is what reads the names, so the probe log is taken right after it.
    WrapperProcessor wrapper (std::move (instance));
    const auto walk = probe.log();

    EXPECT_EQ (wrapper.getProgramName (0), "Soft");
    EXPECT_EQ (wrapper.getProgramName (1), "Loud");
    // Index 2 is past the two programs and gives an empty name.
    EXPECT_EQ (wrapper.getProgramName (2), "");
    EXPECT_EQ (wrapper.getCurrentProgram(), 1);
    // Program 1 and the edited 0.3 are back after the names were read, and the second parameter
    // reads 0.75.
    EXPECT_THAT (probe.parameters(), ::testing::ElementsAre (0.3f, 0.75f));

    // Read once: asking again selects nothing.
    probe.clear();
    wrapper.getProgramName (0);
    EXPECT_TRUE (probe.log().empty());
    // The read during creation did select program 0 to learn its name.
    EXPECT_THAT (walk, ::testing::Contains (::testing::EndsWith (" setProgram 0")));
}

TEST (WrapperProgramNames, AnInstrumentWithIndexedNamesIsNotTouched)
{
    TestInstrumentProbe probe (TestInstrumentPaths::testSynth);
    auto instance = hostTestInstrument (TestInstrumentPaths::testSynth);
    ASSERT_NE (instance, nullptr);

    probe.clear();
    WrapperProcessor wrapper (std::move (instance));
    // An instrument that names programs by index gets no program selected, so creating the wrapper
    // logs nothing.
    EXPECT_TRUE (probe.log().empty());
    EXPECT_EQ (wrapper.getProgramName (1), "Loud");
}

} // namespace

// Ends the warning suppression begun above the namespace.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
