// libFuzzer target: every input is a stored state handed to the bridge's IComponent::setState,
// of two instances.
//
// Once, in LLVMFuzzerInitialize: the Quillfrost module is installed in a temporary folder twice,
// under its own name and as Vintrel, with a temporary registry pointing at each product's
// library: TestSynthChunks (an instrument that keeps its programs in chunks) for Quillfrost,
// TestSynth (parameters and programs, no chunks) for Vintrel. Both are loaded by our VST3 test
// host, prepared and processing. The folder, /tmp/shimbridge-fuzz-<process id>, is removed at
// exit; a run that crashed (or that libFuzzer ended at its time limit) leaves it, so that the
// sanitizer's report can name the libraries, and the next run removes it. Then for each input
// and instance: setState, getState (which must still succeed, and be unchanged when the input
// was refused as one JUCE's reading cannot take), one audio block, and the instance's first
// state restored, so that every input starts from the same instrument.
//
// Environment:
//   SHIMBRIDGE_FUZZ_WRITE_SEEDS=dir   write the seed corpus (tests/fuzz/corpus) into dir and exit

#include "JuceStateReading.h"
#include "StateBytes.h"
#include "UnreadableStates.h"
#include "Vst3TestHost.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace shimbridge;
using test::Bytes;

/** One installed module and its instance. */
struct Bridged
{
    std::shared_ptr<testhost::Vst3Module> module;
    std::unique_ptr<testhost::Vst3Instance> instance;
    Bytes firstState;
};

struct Bridge
{
    fs::path root;
    Bridged chunks, parameters;
};

Bridge* bridge = nullptr;

[[noreturn]] void fail (const std::string& what)
{
    std::cerr << "StateFuzzTarget: " << what << "\n";
    std::abort();
}

void copyFile (const fs::path& from, const fs::path& to)
{
    fs::create_directories (to.parent_path());
    fs::copy_file (from, to, fs::copy_options::overwrite_existing);
}

/** Installs the Quillfrost module under a plug-in name, and the instrument as that product's
    library, the way a user does; returns the bundle. */
fs::path install (const fs::path& root, const std::string& pluginName, const std::string& keyName,
                  const std::string& libraryName, const char* instrument)
{
    const auto productFolder = root / "products" / keyName;
    copyFile (instrument, productFolder / libraryName);

    const auto key = root / "config" / "mirav-registry" / "Software" / "Mirav" / keyName;
    fs::create_directories (key);
    std::ofstream (key / "Path", std::ios::binary) << productFolder.string() << '/';
    setenv ("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

    const auto bundle = root / "plugins" / (pluginName + ".vst3");
    copyFile (SHIMBRIDGE_FUZZ_MODULE, bundle / "Contents" / "x86_64-linux" / (pluginName + ".so"));
    return bundle;
}

Bytes stateOf (testhost::Vst3Instance& instance)
{
    auto stream = testhost::MemoryStream::create();

    if (instance.getState (stream.get()) != Steinberg::kResultOk)
        fail ("getState failed");

    return stream->data();
}

Steinberg::tresult restore (testhost::Vst3Instance& instance, Bytes bytes)
{
    auto stream = testhost::MemoryStream::create (std::move (bytes));
    return instance.setState (stream.get());
}

//==============================================================================
// The seed corpus: the forms a host hands over.

/** A VST2 host's project: "VstW", then a "FBCh" bank around TestSynthChunks's own bank chunk
    (program 1, Level 0.3, Pitch 0.6) as the instrument's own VST2 plug-in ("ShTs") saved it. */
Bytes vst2ProjectState()
{
    return test::vstwBlock (
        test::fbchBank (test::testInstrumentBankChunk (1, 0.3f, 0.6f), test::fourCharCode ("ShTs"), 1000, 2));
}

void writeSeed (const fs::path& file, const Bytes& bytes)
{
    std::ofstream (file, std::ios::binary).write ((const char*)bytes.data(), (std::streamsize)bytes.size());
}

/** The forms a host hands over, for both instruments, and one input (the smallest) of each class
    that JUCE's reading cannot take. */
void writeSeeds (const fs::path& folder)
{
    const auto stored = bridge->chunks.firstState;
    const auto* record = bridge->chunks.module->findClass (kVstAudioEffectClass);

    if (record == nullptr)
        fail ("no audio module class");

    const std::vector<std::pair<std::string, Bytes>> seeds{
        {"stored-state", stored},
        {"stored-state-parameters", bridge->parameters.firstState},
        {"bare-bank", Bytes (stored.begin() + 16, stored.end())},
        {"vst2-project", vst2ProjectState()},
        {"vstpreset", test::vst3PresetFile ({{"Comp", stored}}, testhost::toHex (record->info.cid))},
    };

    fs::create_directories (folder);

    for (const auto& [name, bytes] : seeds)
    {
        if (shimbridge::juceReadsOutsideTheData (bytes.data(), bytes.size()))
            fail ("seed " + name + " is one JUCE cannot read");

        writeSeed (folder / name, bytes);
    }

    std::map<int, Bytes> smallestOfEachClass;

    for (const auto& [name, bytes] : test::inputsJuceReadsOutsideOf (stored))
    {
        auto& smallest = smallestOfEachClass[std::atoi (name.c_str())];

        if (smallest.empty() || bytes.size() < smallest.size())
            smallest = bytes;
    }

    for (const auto& [number, bytes] : smallestOfEachClass)
    {
        if (!shimbridge::juceReadsOutsideTheData (bytes.data(), bytes.size()))
            fail ("the unreadable seed of class " + std::to_string (number) + " is readable");

        writeSeed (folder / ("unreadable-" + std::string (number < 10 ? "0" : "") + std::to_string (number)),
                   bytes);
    }
}

const std::string folderPrefix = "shimbridge-fuzz-";

void removeInstallation()
{
    std::error_code ignored;
    fs::remove_all (bridge->root, ignored);
}

/** Removes the folders that runs which no longer exist left behind. */
void removeFoldersOfEndedRuns()
{
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (fs::temp_directory_path(), error))
    {
        const auto name = entry.path().filename().string();

        if (name.rfind (folderPrefix, 0) != 0)
            continue;

        const auto pid = std::atoi (name.c_str() + folderPrefix.size());

        if (pid > 0 && kill (pid, 0) != 0 && errno == ESRCH)
            fs::remove_all (entry.path(), error);
    }
}

/** Loads an installed bundle and sets its instance processing; its state is the first state. */
void load (Bridged& bridged, const fs::path& bundle)
{
    std::string error;
    bridged.module = testhost::Vst3Module::load (bundle.string(), error);

    if (bridged.module == nullptr)
        fail ("cannot load " + bundle.string() + ": " + error);

    bridged.instance = testhost::Vst3Instance::create (bridged.module, error);

    if (bridged.instance == nullptr)
        fail ("cannot create an instance of " + bundle.string() + ": " + error);

    auto& instance = *bridged.instance;
    instance.startProcessing();
    bridged.firstState = stateOf (instance);
}

void feed (Bridged& bridged, const std::uint8_t* data, std::size_t size, bool unreadable)
{
    auto& instance = *bridged.instance;
    const auto result = restore (instance, Bytes (data, data + size));

    if (result != Steinberg::kResultTrue && result != Steinberg::kResultFalse)
        fail ("setState answered " + std::to_string (result));

    const auto after = stateOf (instance);

    if (unreadable && (result != Steinberg::kResultFalse || after != bridged.firstState))
        fail ("a state JUCE cannot read was not refused, or changed the instance");

    if (instance.process ({64}) != Steinberg::kResultOk)
        fail ("process failed after setState");

    if (restore (instance, bridged.firstState) != Steinberg::kResultTrue)
        fail ("the first state was not restored");
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    removeFoldersOfEndedRuns();
    bridge = new Bridge; // lives for the whole run: libFuzzer exits without unwinding
    bridge->root = fs::temp_directory_path() / (folderPrefix + std::to_string (getpid()));
    fs::remove_all (bridge->root);
    std::atexit (removeInstallation);

    load (bridge->chunks,
          install (bridge->root, "Quillfrost", "Quillfrost", "QuillfrostX64.so", SHIMBRIDGE_FUZZ_INSTRUMENT));
    load (bridge->parameters, install (bridge->root, "Vintrel", "VintrelX", "VintrelX64.so",
                                       SHIMBRIDGE_FUZZ_INSTRUMENT_WITHOUT_CHUNKS));

    if (const auto* seeds = std::getenv ("SHIMBRIDGE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (seeds);
        std::exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto unreadable = shimbridge::juceReadsOutsideTheData (data, size);
    feed (bridge->chunks, data, size, unreadable);
    feed (bridge->parameters, data, size, unreadable);
    return 0;
}
