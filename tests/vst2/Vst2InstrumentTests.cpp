// Proof of our VST 2.4 interface header against real instruments nobody on the team wrote:
// Debian's amsynth, DPF's Kars and Nekobi, and ZynAddSubFX.
//
// Each instrument is hosted twice. Through JUCE's VST2 hosting, which is compiled against
// our header, so every opcode, flag and field offset JUCE uses must agree with what the
// instrument was compiled with. And through a minimal host of our own that talks to the
// instrument directly, to see the answers and host calls JUCE does not show.
//
// The expected values were measured from the pinned Debian packages (amsynth 1.13.2-1,
// dpf-plugins-vst 1.6+ds-2, zynaddsubfx-vst 3.0.6-5).

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// What the instruments themselves do wrong, and nothing else. The test keeps them loaded
// (see keepInstrumentsLoaded) so that these reports name their module.
// - amsynth's effSetChunk takes the chunk for a C string and runs strlen past the size it
//   is given (its effGetChunk does not count a terminating zero).
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_lib:amsynth_vst.so\n";
}

// - amsynth and ZynAddSubFX leave allocations behind when their instances are closed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:amsynth_vst.so\n"
           "leak:ZynAddSubFX.so\n";
}
#endif

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

struct NamedIndex
{
    int index;
    const char* name;
};

struct CanDoAnswer
{
    const char* capability;
    int answer;
};

struct InstrumentCase
{
    const char* testName;
    const char* path;

    // What JUCE's description shows.
    const char* descriptiveName;
    const char* manufacturer;
    const char* version;
    VstInt32 uniqueId;

    // Buses, parameters, programs.
    int outputChannels; // one output bus of this many channels, no input bus
    int numParameters;
    std::vector<NamedIndex> parameters;
    int numPrograms;
    std::vector<NamedIndex> programs; // read after selecting each one

    // State round trip: this parameter is changed and must come back.
    int stateParameter;
    float changedValue;

    // Output over the first blocks after one note-on.
    float minimumRms;

    // What our own host sees.
    VstInt32 flags;
    std::vector<CanDoAnswer> canDo;
    std::set<VstInt32> hostCalls; // opcodes the instrument calls back with
};

const std::vector<CanDoAnswer> dpfCanDo{{"receiveVstEvents", 1},       {"receiveVstMidiEvent", 1},
                                        {"sendVstMidiEvent", -1},      {"receiveVstTimeInfo", -1},
                                        {"supportsViewDpiScaling", 1}, {"MPE", 0}};

const std::set<VstInt32> dpfHostCalls{audioMasterVersion, audioMasterWantMidi, audioMasterGetSampleRate,
                                      audioMasterGetBlockSize};

const std::vector<InstrumentCase> instruments{
    {"amsynth",
     "/usr/lib/vst/amsynth_vst.so",
     "amsynth",
     "Nick Dowell",
     "",
     CCONST ('a', 'm', 's', 'y'),
     2,
     41,
     {{0, "amp_attack"}, {11, "filter_cutoff"}, {40, "portamento_mode"}},
     3712,
     {{0, "Derren 1"}, {1, "Synth Strings 1"}, {130, "basic13"}},
     11,
     0.25f,
     0.2f,
     effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth,
     {{"receiveVstMidiEvent", 1}, {"receiveVstEvents", 0}, {"sendVstMidiEvent", 0}, {"MPE", 0}},
     {audioMasterGetProductString}},
    {"Kars",
     "/usr/lib/vst/Kars-vst.so",
     "Kars",
     "falkTX",
     "1.1.0.0",
     CCONST ('D', 'K', 'r', 's'),
     1,
     3,
     {{0, "Sustain"}, {1, "Release"}, {2, "Volume"}},
     1,
     {{0, "Default"}},
     2,
     0.3f,
     0.1f,
     effFlagsCanReplacing | effFlagsIsSynth,
     dpfCanDo,
     dpfHostCalls},
    {"Nekobi",
     "/usr/lib/vst/Nekobi-vst.so",
     "Nekobi",
     "Sean Bolton, falkTX",
     "1.1.0.0",
     CCONST ('D', 'N', 'e', 'k'),
     1,
     8,
     {{0, "Waveform"}, {2, "Cutoff"}, {7, "Volume"}},
     1,
     {{0, "Default"}},
     2,
     0.8f,
     0.03f,
     effFlagsHasEditor | effFlagsCanReplacing | effFlagsIsSynth,
     dpfCanDo,
     dpfHostCalls},
    {"ZynAddSubFX",
     "/usr/lib/vst/ZynAddSubFX.so",
     "ZynAddSubFX",
     "ZynAddSubFX Team",
     "3.0.6.0",
     CCONST ('Z', 'A', 'S', 'F'),
     2,
     16,
     {{0, "Slot 1"}, {15, "Slot 16"}},
     1,
     {{0, "Default"}},
     0,
     0.5f,
     0.015f,
     effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth,
     dpfCanDo,
     dpfHostCalls},
};

void PrintTo (const InstrumentCase& instrument, std::ostream* out)
{
    *out << instrument.testName;
}

//==============================================================================
// Plug-ins may keep settings under $HOME; give them an empty one so the results do not
// depend on the machine.
class ScratchHome
{
public:
    ScratchHome()
    {
        folder.getChildFile (".config").createDirectory();
        folder.getChildFile (".local/share").createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome() { folder.deleteRecursively(); }

private:
    juce::File folder{juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vst2-home-" + juce::Uuid().toString())};
};

//==============================================================================
// A minimal host of our own: loads the instrument's entry point and records every call
// the instrument makes back to it.
class DirectHost
{
public:
    explicit DirectHost (const juce::String& path)
    {
        if (!library.open (path))
            return;

        auto* entry = reinterpret_cast<EntryPoint> (library.getFunction ("VSTPluginMain"));

        if (entry == nullptr)
            entry = reinterpret_cast<EntryPoint> (library.getFunction ("main"));

        if (entry != nullptr)
            effect = entry (&hostCallback);
    }

    ~DirectHost()
    {
        if (effect != nullptr)
            dispatch (effClose);
    }

    AEffect* get() const { return effect; }

    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                        float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    juce::String askString (VstInt32 opcode)
    {
        char text[256] = {};
        dispatch (opcode, 0, 0, text);
        return juce::String::fromUTF8 (text);
    }

    static std::set<VstInt32> takeHostCalls()
    {
        const std::lock_guard<std::mutex> lock (callsMutex);
        productStringAskedWithoutBuffer = false;
        return std::exchange (calls, {});
    }

    static bool productStringAskedWithoutBuffer;

private:
    using EntryPoint = AEffect* (*)(audioMasterCallback);

    static VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
    {
        const std::lock_guard<std::mutex> lock (callsMutex);
        calls.insert (opcode);

        switch (opcode)
        {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetSampleRate:
            return (VstIntPtr)sampleRate;
        case audioMasterGetBlockSize:
            return blockSize;
        case audioMasterGetProductString:
            if (ptr == nullptr)
                productStringAskedWithoutBuffer = true;
            else
                juce::String ("Shimbridge test").copyToUTF8 (static_cast<char*> (ptr), kVstMaxProductStrLen);
            return 1;
        default:
            return 0;
        }
    }

    static std::mutex callsMutex;
    static std::set<VstInt32> calls;

    juce::DynamicLibrary library;
    AEffect* effect = nullptr;
};

std::mutex DirectHost::callsMutex;
std::set<VstInt32> DirectHost::calls;
bool DirectHost::productStringAskedWithoutBuffer = false;

//==============================================================================
float rmsOfAllChannels (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sum += std::pow (buffer.getRMSLevel (ch, 0, buffer.getNumSamples()), 2.0);

    return (float)std::sqrt (sum / juce::jmax (1, buffer.getNumChannels()));
}

juce::AudioBuffer<float> blockFor (const juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (
        juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    buffer.clear();
    return buffer;
}

// Each instrument stays mapped until the process ends, as in a host that caches its modules,
// however often JUCE or DirectHost opens and closes it.
void keepInstrumentsLoaded()
{
    for (const auto& instrument : instruments)
        if (auto* handle = dlopen (instrument.path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            dlclose (handle);
}

//==============================================================================
class Vst2Instrument : public ::testing::TestWithParam<InstrumentCase>
{
protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<ScratchHome>();
        keepInstrumentsLoaded();
    }
    static void TearDownTestSuite() { home.reset(); }

    void SetUp() override
    {
        if (!juce::File (GetParam().path).existsAsFile())
            GTEST_SKIP() << GetParam().testName << " is not installed at " << GetParam().path;
    }

    juce::PluginDescription describe()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, GetParam().path);

        if (types.size() != 1)
        {
            ADD_FAILURE() << "expected exactly one instrument in " << GetParam().path << ", found "
                          << types.size();
            return {};
        }

        return *types.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VSTPluginFormat format;
    static std::unique_ptr<ScratchHome> home;
};

std::unique_ptr<ScratchHome> Vst2Instrument::home;

TEST_P (Vst2Instrument, JuceDescriptionComesFromTheInstrument)
{
    const auto& expected = GetParam();
    const auto description = describe();

    EXPECT_EQ (description.descriptiveName, expected.descriptiveName); // effGetEffectName
    EXPECT_EQ (description.manufacturerName, expected.manufacturer);   // effGetVendorString
    EXPECT_EQ (description.version, expected.version);                 // effGetVendorVersion
    EXPECT_EQ (description.category, "Synth");                         // effGetPlugCategory
    EXPECT_TRUE (description.isInstrument);                            // effFlagsIsSynth
    EXPECT_EQ (description.uniqueId, expected.uniqueId);               // AEffect::uniqueID
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, expected.outputChannels);
}

TEST_P (Vst2Instrument, BusesAreTheOnesTheInstrumentDeclares)
{
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(),
               juce::AudioChannelSet::canonicalChannelSet (GetParam().outputChannels));
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi()); // effCanDo "sendVstMidiEvent"
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0); // effGetTailSize
}

TEST_P (Vst2Instrument, ParametersAndProgramsAreTheInstrumentsOwn)
{
    const auto& expected = GetParam();
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), expected.numParameters);

    for (const auto& [index, name] : expected.parameters)
        EXPECT_EQ (parameters[index]->getName (64), juce::String (name)) << "parameter " << index;

    ASSERT_EQ (instance->getNumPrograms(), expected.numPrograms);

    for (const auto& [index, name] : expected.programs)
    {
        instance->setCurrentProgram (index);
        EXPECT_EQ (instance->getCurrentProgram(), index);
        EXPECT_EQ (instance->getProgramName (index), juce::String (name)) << "program " << index;
    }
}

TEST_P (Vst2Instrument, StateRoundTripRestoresAChangedParameter)
{
    const auto& expected = GetParam();
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);

    auto* parameter = instance->getParameters()[expected.stateParameter];
    const auto saved = parameter->getValue();
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    parameter->setValue (expected.changedValue);
    ASSERT_NEAR (parameter->getValue(), expected.changedValue, 1.0e-3f)
        << "the change did not reach the instrument";

    instance->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_NEAR (parameter->getValue(), saved, 1.0e-4f);
}

TEST_P (Vst2Instrument, NoteOnInTheMidiBufferIsAudible)
{
    const auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    auto buffer = blockFor (*instance);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_LT (rmsOfAllChannels (buffer), 1.0e-4f) << "sound before any note";

    double sumOfSquares = 0.0;
    constexpr int blocks = 8;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        midi.clear();

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 16);

        instance->processBlock (buffer, midi);
        sumOfSquares += std::pow (rmsOfAllChannels (buffer), 2.0);
    }

    EXPECT_GT (std::sqrt (sumOfSquares / blocks), GetParam().minimumRms);
    instance->releaseResources();
}

TEST_P (Vst2Instrument, DirectHostSeesTheSameInterface)
{
    const auto& expected = GetParam();
    DirectHost::takeHostCalls();

    DirectHost host (expected.path);
    auto* effect = host.get();
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->uniqueID, expected.uniqueId);
    EXPECT_EQ (effect->flags, expected.flags);
    EXPECT_EQ (effect->numInputs, 0);
    EXPECT_EQ (effect->numOutputs, expected.outputChannels);
    EXPECT_EQ (effect->numParams, expected.numParameters);
    EXPECT_EQ (effect->numPrograms, expected.numPrograms);
    EXPECT_NE (effect->processReplacing, nullptr);
    // Nothing past processReplacing is read: without effFlagsCanDoubleReplacing a plug-in
    // need not allocate the rest (amsynth's AEffect is 128 bytes, ending there).

    host.dispatch (effOpen);
    host.dispatch (effSetSampleRate, 0, 0, nullptr, (float)sampleRate);
    host.dispatch (effSetBlockSize, 0, blockSize);

    EXPECT_EQ (host.dispatch (effGetVstVersion), kVstVersion);
    EXPECT_EQ (host.dispatch (effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ (host.dispatch (effGetTailSize), 0);
    EXPECT_EQ (host.askString (effGetProductString), expected.descriptiveName);

    for (const auto& [capability, answer] : expected.canDo)
        EXPECT_EQ (host.dispatch (effCanDo, 0, 0, const_cast<char*> (capability)), answer) << capability;

    // None of these instruments describes its pins; JUCE then builds its buses from
    // numOutputs, which is what the bus test sees.
    VstPinProperties pin{};
    EXPECT_EQ (host.dispatch (effGetOutputProperties, 0, 0, &pin), 0);

    // One note through effProcessEvents, with the event list laid out as JUCE allocates it.
    host.dispatch (effMainsChanged, 0, 1);
    host.dispatch (effStartProcess);

    VstMidiEvent noteOn{};
    noteOn.type = kVstMidiType;
    noteOn.byteSize = sizeof (VstMidiEvent);
    noteOn.midiData[0] = (char)0x90;
    noteOn.midiData[1] = 60;
    noteOn.midiData[2] = 100;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*> (&noteOn);
    host.dispatch (effProcessEvents, 0, 0, &events);

    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = {left.data(), right.data()};
    double sumOfSquares = 0.0;

    for (int block = 0; block < 8; ++block)
    {
        effect->processReplacing (effect, outputs, outputs, blockSize);

        for (auto sample : left)
            sumOfSquares += sample * sample;
    }

    EXPECT_GT (std::sqrt (sumOfSquares / (8 * blockSize)), expected.minimumRms);

    host.dispatch (effStopProcess);
    host.dispatch (effMainsChanged, 0, 0);

    EXPECT_EQ (DirectHost::takeHostCalls(), expected.hostCalls);
    EXPECT_FALSE (DirectHost::productStringAskedWithoutBuffer);
}

INSTANTIATE_TEST_SUITE_P (Debian, Vst2Instrument, ::testing::ValuesIn (instruments),
                          [] (const auto& row) { return std::string (row.param.testName); });
} // namespace
