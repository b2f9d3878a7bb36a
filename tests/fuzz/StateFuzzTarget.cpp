// libFuzzer target: every input is a stored state handed to the bridge's IComponent::setState.
//
// Once, in LLVMFuzzerInitialize: the Quillfrost module is installed under its name in a
// temporary folder, with TestSynthChunks (an instrument that keeps its programs in chunks) as
// the product's library and a temporary registry pointing at it, and loaded by our VST3 test
// host, prepared and processing. The folder, /tmp/shimbridge-fuzz-<process id>, is removed at
// exit; a run that crashed (or that libFuzzer ended at its time limit) leaves it, so that the
// sanitizer's report can name the libraries, and the next run removes it. Then for each input: setState,
// getState (which must still succeed), one audio block, and the instance's first state restored, so that
// every input starts from the same instrument.
//
// Inputs that JUCE 7.0.5's own state reading cannot take safely (JuceStateReaderFaults.h) are
// left out: they would stop the run inside JUCE rather than in our code.
//
// Environment:
//   SHIMBRIDGE_FUZZ_UNFILTERED=1      feed those inputs too, to reproduce a fault of JUCE's
//                                     (run the target on a file holding the input)
//   SHIMBRIDGE_FUZZ_WRITE_SEEDS=dir   write the seed corpus (tests/fuzz/corpus) into dir and exit

#include "JuceStateReading.h"
#include "StateBytes.h"
#include "Vst3TestHost.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace shimbridge;
using test::Bytes;

struct Bridge
{
    fs::path root;
    std::shared_ptr<testhost::Vst3Module> module;
    std::unique_ptr<testhost::Vst3Instance> instance;
    Bytes firstState;
    bool unfiltered = false;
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

/** Installs Quillfrost and its product library the way a user does; returns the bundle. */
fs::path install (const fs::path& root)
{
    const auto productFolder = root / "products" / "Quillfrost";
    copyFile (SHIMBRIDGE_FUZZ_INSTRUMENT, productFolder / "QuillfrostX64.so");

    const auto key = root / "config" / "mirav-registry" / "Software" / "Mirav" / "Quillfrost";
    fs::create_directories (key);
    std::ofstream (key / "Path", std::ios::binary) << productFolder.string() << '/';
    setenv ("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

    const auto bundle = root / "plugins" / "Quillfrost.vst3";
    copyFile (SHIMBRIDGE_FUZZ_MODULE, bundle / "Contents" / "x86_64-linux" / "Quillfrost.so");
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

void writeSeeds (const fs::path& folder)
{
    const auto stored = bridge->firstState;
    const auto* record = bridge->module->findClass (kVstAudioEffectClass);

    if (record == nullptr)
        fail ("no audio module class");

    const std::vector<std::pair<std::string, Bytes>> seeds{
        {"stored-state", stored},
        {"bare-bank", Bytes (stored.begin() + 16, stored.end())},
        {"vst2-project", vst2ProjectState()},
        {"vstpreset", test::vst3PresetFile ({{"Comp", stored}}, testhost::toHex (record->info.cid))},
    };

    fs::create_directories (folder);

    for (const auto& [name, bytes] : seeds)
    {
        if (shimbridge::juceReadsOutsideTheData (bytes.data(), bytes.size()))
            fail ("seed " + name + " is one JUCE cannot read");

        std::ofstream (folder / name, std::ios::binary)
            .write ((const char*)bytes.data(), (std::streamsize)bytes.size());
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

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    removeFoldersOfEndedRuns();
    bridge = new Bridge; // lives for the whole run: libFuzzer exits without unwinding
    bridge->root = fs::temp_directory_path() / (folderPrefix + std::to_string (getpid()));
    fs::remove_all (bridge->root);
    std::atexit (removeInstallation);

    const auto bundle = install (bridge->root);
    std::string error;
    bridge->module = testhost::Vst3Module::load (bundle.string(), error);

    if (bridge->module == nullptr)
        fail ("cannot load " + bundle.string() + ": " + error);

    bridge->instance = testhost::Vst3Instance::create (bridge->module, error);

    if (bridge->instance == nullptr)
        fail ("cannot create an instance: " + error);

    auto& instance = *bridge->instance;
    instance.activateBus (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
    instance.setupProcessing ({});
    instance.setActive (true);
    instance.setProcessing (true);
    bridge->firstState = stateOf (instance);

    if (const auto* seeds = std::getenv ("SHIMBRIDGE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (seeds);
        std::exit (0);
    }

    const auto* unfiltered = std::getenv ("SHIMBRIDGE_FUZZ_UNFILTERED");
    bridge->unfiltered = unfiltered != nullptr && std::string (unfiltered) == "1";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (!bridge->unfiltered && shimbridge::juceReadsOutsideTheData (data, size))
        return -1; // not kept in the corpus either

    auto& instance = *bridge->instance;
    const auto result = restore (instance, Bytes (data, data + size));

    if (result != Steinberg::kResultTrue && result != Steinberg::kResultFalse)
        fail ("setState answered " + std::to_string (result));

    stateOf (instance);

    if (instance.process ({64}) != Steinberg::kResultOk)
        fail ("process failed after setState");

    if (restore (instance, bridge->firstState) != Steinberg::kResultTrue)
        fail ("the first state was not restored");

    return 0;
}
