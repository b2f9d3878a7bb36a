// shimbridge-describe <bundle>...
// shimbridge-describe --parameter-list <bundle>
//
// Prints what a host sees of each VST3 bundle: the factory, the class records, and, from one
// instance, the output buses, parameters, programs and the level of one rendered second. With
// --parameter-list, only every parameter of one instance with all its fields
// (parameterListText), for comparing platforms.

#include "Vst3TestHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace shimbridge::testhost;
using namespace Steinberg;

namespace
{
// Caps the parameter lines printed after the summary; the flag counts still cover every parameter.
constexpr int maxListedParameters = 4;
// Caps the names printed per program list; a longer list gets ", ..." appended.
constexpr int maxListedPrograms = 4;

void describeFactory (const Vst3Module& module)
{
    const auto& info = module.factoryInfo();
    std::printf ("  factory: vendor \"%s\", url \"%s\", email \"%s\", flags 0x%x\n", info.vendor.c_str(),
                 info.url.c_str(), info.email.c_str(), static_cast<unsigned> (info.flags));
}

void describeClass (size_t index, const ClassRecord& record)
{
    // Uses the extended record when the class has one, else the basic record.
    const auto& info = record.info2 ? *record.info2 : record.info;
    std::printf ("  class %zu: \"%s\" [%s] %s, vendor \"%s\", version %s, sdk \"%s\", flags 0x%x, cid %s%s\n",
                 index, info.name.c_str(), info.category.c_str(), info.subCategories.c_str(),
                 info.vendor.c_str(), info.version.c_str(), info.sdkVersion.c_str(),
                 static_cast<unsigned> (info.classFlags), toHex (info.cid).c_str(),
                 record.infoW ? "" : " (no unicode record)");

    // Only name, vendor, version and sdk version are compared, and the unicode record is printed
    // only when one of them differs.
    if (record.infoW &&
        (record.infoW->name != info.name || record.infoW->vendor != info.vendor ||
         record.infoW->version != info.version || record.infoW->sdkVersion != info.sdkVersion))
        std::printf ("    unicode record differs: \"%s\", vendor \"%s\", version %s, sdk \"%s\"\n",
                     record.infoW->name.c_str(), record.infoW->vendor.c_str(), record.infoW->version.c_str(),
                     record.infoW->sdkVersion.c_str());
}

void describeOutputs (const Vst3Instance& instance)
{
    std::printf ("  outputs:");
    const auto count = instance.busCount (Vst::kAudio, Vst::kOutput);

    for (int32 bus = 0; bus < count; ++bus)
    {
        BusInfoRecord info;

        // A bus whose info query fails is left out of the line.
        if (instance.busInfo (Vst::kAudio, Vst::kOutput, bus, info) == kResultOk)
            std::printf ("%s \"%s\" %d ch", bus > 0 ? "," : "", info.name.c_str(), info.channelCount);
    }

    // With no output buses, the line reads "outputs: none".
    std::printf ("%s\n", count == 0 ? " none" : "");
}

void describeParameters (const Vst3Instance& instance)
{
    using Info = Vst::ParameterInfo;
    const auto count = instance.parameterCount();
    int automatable = 0, readOnly = 0, hidden = 0, list = 0, programChange = 0, bypass = 0;
    std::string firstFew;

    for (int32 index = 0; index < count; ++index)
    {
        ParameterInfoRecord info;

        // A parameter whose info cannot be read is left out of every count but still uses up an
        // index, so fewer than maxListedParameters lines may print.
        if (instance.parameterInfo (index, info) != kResultOk)
            continue;

        // Each test adds 0 or 1, and one parameter may count under several flags.
        automatable += (info.flags & Info::kCanAutomate) != 0;
        readOnly += (info.flags & Info::kIsReadOnly) != 0;
        hidden += (info.flags & Info::kIsHidden) != 0;
        list += (info.flags & Info::kIsList) != 0;
        programChange += (info.flags & Info::kIsProgramChange) != 0;
        bypass += (info.flags & Info::kIsBypass) != 0;

        if (index < maxListedParameters)
        {
            char line[256];
            // The fixed buffer truncates a long title rather than overflowing.
            std::snprintf (line, sizeof (line), "    %u \"%s\" flags 0x%x\n", info.id, info.title.c_str(),
                           static_cast<unsigned> (info.flags));
            firstFew += line;
        }
    }

    std::printf (
        "  parameters: %d (automatable %d, read-only %d, hidden %d, list %d, program change %d, bypass %d)\n",
        count, automatable, readOnly, hidden, list, programChange, bypass);
    std::printf ("%s", firstFew.c_str());
}

void describePrograms (const Vst3Instance& instance)
{
    // The controller's unit info is preferred; the component's is asked only when the controller
    // has none.
    auto unitInfo = instance.controllerUnitInfo();

    if (!unitInfo)
        unitInfo = instance.componentUnitInfo();

    const auto lists = unitInfo ? readProgramLists (*unitInfo) : std::vector<ProgramListRecord>{};

    if (lists.empty())
        std::printf ("  programs: none\n");

    for (const auto& programList : lists)
    {
        // programCount is the list's own reported count and may differ from the number of names
        // read.
        std::printf ("  programs: \"%s\" %d:", programList.name.c_str(), programList.programCount);

        for (size_t i = 0; i < programList.programNames.size() && i < size_t (maxListedPrograms); ++i)
            std::printf ("%s \"%s\"", i > 0 ? "," : "", programList.programNames[i].c_str());

        std::printf ("%s\n", programList.programNames.size() > size_t (maxListedPrograms) ? ", ..." : "");
    }
}

void renderOneSecond (Vst3Instance& instance)
{
    constexpr int32 sampleRate = 44100, blockSize = 512;
    ProcessingOptions options;
    options.sampleRate = sampleRate;
    options.maxBlockSize = blockSize;

    // Calls run in the order buses, setupProcessing, setActive, setProcessing. Rendering goes
    // ahead even if setup or activation fails; their results are reported at the end.
    instance.activateDefaultBuses();
    const auto setupResult = instance.setupProcessing (options);
    const auto activeResult = instance.setActive (true);
    instance.setProcessing (true);

    double sumOfSquares = 0.0;
    long numValues = 0;
    int failedBlocks = 0;
    const auto numOutputs = instance.busCount (Vst::kAudio, Vst::kOutput);

    for (int32 done = 0; done < sampleRate; done += blockSize)
    {
        BlockOptions block;
        // 44100 / 512 gives 86 full blocks (44032 samples); the last block gets min(512, 68) = 68
        // samples, so 87 blocks in all.
        block.numSamples = std::min (blockSize, sampleRate - done);
        block.transport = Transport::playing;

        if (instance.process (block) != kResultOk)
            ++failedBlocks;

        for (int32 bus = 0; bus < numOutputs; ++bus)
            for (int32 channel = 0; auto* samples = instance.channel32 (Vst::kOutput, bus, channel);
                 ++channel)
                for (int32 i = 0; i < block.numSamples; ++i, ++numValues)
                    sumOfSquares += double (samples[i]) * double (samples[i]);
    }

    instance.setProcessing (false);
    instance.setActive (false);

    // With no output channels there are no values, and the RMS is reported as 0 rather than
    // dividing by zero.
    const auto rms = numValues > 0 ? std::sqrt (sumOfSquares / double (numValues)) : 0.0;
    std::printf ("  render: 1 s at 44100 Hz in 512-sample blocks, output RMS %.6f", rms);

    if (setupResult != kResultOk || activeResult != kResultOk || failedBlocks > 0)
        std::printf (" (setupProcessing %d, setActive %d, %d failed blocks)", setupResult, activeResult,
                     failedBlocks);

    std::printf ("\n");
}

bool describe (const std::string& bundle)
{
    std::printf ("%s\n", bundle.c_str());
    std::string error;
    // On a load failure the error is printed and neither classes nor instance are described.
    auto module = Vst3Module::load (bundle, error);

    if (module == nullptr)
    {
        std::printf ("  error: %s\n", error.c_str());
        return false;
    }

    describeFactory (*module);

    for (size_t i = 0; i < module->classes().size(); ++i)
        describeClass (i, module->classes()[i]);

    // An instance failure is reported after the factory and classes have already printed.
    auto instance = Vst3Instance::create (module, error);

    if (instance == nullptr)
    {
        std::printf ("  error: %s\n", error.c_str());
        return false;
    }

    describeOutputs (*instance);
    describeParameters (*instance);
    describePrograms (*instance);
    renderOneSecond (*instance);
    return true;
}
} // namespace

int printParameterList (const char* path)
{
    std::string error;
    const auto module = Vst3Module::load (path, error);
    // Creation is tried only after a successful load, so error holds the text from whichever step
    // failed.
    const auto instance = module != nullptr ? Vst3Instance::create (module, error) : nullptr;

    if (instance == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.c_str());
        return 1;
    }

    std::fputs (parameterListText (*instance).c_str(), stdout);
    return 0;
}

int main (int argc, char** argv)
{
    // Recognised only as the first of exactly two arguments; otherwise every argument is taken as
    // a bundle.
    if (argc == 3 && std::string (argv[1]) == "--parameter-list")
        return printParameterList (argv[2]);

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <bundle.vst3 | module.so>...\n", argv[0]);
        return 2;
    }

    bool allDescribed = true;

    for (int i = 1; i < argc; ++i)
    {
        // describe comes first in the && so every bundle is described even after an earlier
        // failure.
        allDescribed = describe (argv[i]) && allDescribed;
        // Flushes so each bundle's output is written before the next bundle is loaded.
        std::fflush (stdout);
    }

    return allDescribed ? 0 : 1;
}
