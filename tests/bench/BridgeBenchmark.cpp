// What the bridge costs per block: 512-sample stereo blocks rendered through the whole chain
// (VST3 process call, JUCE's VST3 client, WrapperProcessor, JUCE's VST2 hosting, the
// instrument) beside the same instrument's processReplacing called directly.

#include "DirectVst2Instrument.h"
#include "EndToEnd.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

using namespace shimbridge::test;

namespace
{

// The same block size is handed to the direct instrument and used to turn iterations into samples
// for both variants.
constexpr int blockSize = 512;

// Loads the instrument as Quillfrost's product behind the bridge, then times instance->process()
// calls alone; installation and loading happen before the loop and stay out of the measurement.
void renderThroughTheBridge (benchmark::State& state, const char* instrument)
{
    TestInstallation installation;
    installProduct (installation, {"Quillfrost", "QuillfrostX64.so"}, instrument);
    LoadedPlugin plugin (installation.installDeliverable (deliverableNamed ("Quillfrost"), "Quillfrost"));

    // A failed load marks the benchmark with an error and returns before the null instance is
    // dereferenced.
    if (plugin.instance == nullptr)
    {
        state.SkipWithError ("the bridge did not load");
        return;
    }

    // render (4) runs before the timed loop, so whatever it sets up or warms is kept out of the
    // timings.
    plugin.render (4);

    for (auto _ : state)
        plugin.instance->process();

    // Each iteration counts as 512 samples, e.g. 1000 iterations report 512000 items, so items per
    // second reads as samples per second for both variants.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void renderDirectly (benchmark::State& state, const char* instrument)
{
    DirectVst2Instrument direct (instrument, 44100.0f, blockSize);

    if (!direct.isLoaded())
    {
        state.SkipWithError ("the instrument did not load");
        return;
    }

    for (auto _ : state)
        direct.processBlock();

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Each instrument is registered in both forms under the same label, so direct and bridged rows
// compare pair by pair.
BENCHMARK_CAPTURE (renderDirectly, trivial, TestInstrumentPaths::testSynth);
BENCHMARK_CAPTURE (renderThroughTheBridge, trivial, TestInstrumentPaths::testSynth);
BENCHMARK_CAPTURE (renderDirectly, voices32, TestInstrumentPaths::testSynthHeavy);
BENCHMARK_CAPTURE (renderThroughTheBridge, voices32, TestInstrumentPaths::testSynthHeavy);

} // namespace

int main (int argc, char** argv)
{
    // Keeps JUCE initialised across all benchmarks, since the bridged chain runs through JUCE's
    // VST3 client and VST2 hosting.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
