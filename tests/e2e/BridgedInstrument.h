#pragma once

// What the parameter, program and state tests share: one instrument library installed as
// Quillfrost's product, the Quillfrost deliverable loaded by our VST3 test host, and a probe on
// the very library the bridge loaded.

#include "EndToEnd.h"
#include "ParameterIds.h"
#include "StateBytes.h"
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

    /** The id of the parameter the controller marks as Bypass (0 when there is none). */
    Steinberg::Vst::ParamID bypassId() const
    {
        for (const auto& parameter : parameterList())
            if ((parameter.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
                return parameter.id;

        ADD_FAILURE() << "no Bypass parameter";
        return 0;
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

/** Sets up and starts processing as a host does, without processing a block yet. */
inline void startProcessing (BridgedInstrument& bridged)
{
    EXPECT_EQ (bridged.host().startProcessing(), Steinberg::kResultOk);
}

inline void processBlock (BridgedInstrument& bridged,
                          const std::vector<testhost::ParameterPoint>& changes = {},
                          testhost::Transport transport = testhost::Transport::none)
{
    EXPECT_EQ (bridged.host().process ({0, changes.data(), changes.size(), transport}), Steinberg::kResultOk);
}

} // namespace shimbridge::test
