// A small VST3 host for tests: loads a module, reads its factory, and runs one instance
// (component and controller) the way a host does, without JUCE.
//
// Every VST3 call answers with the plug-in's own result code; nothing here throws for a
// failing call. Steady-state processing allocates nothing: the buffers, the ProcessData and
// the parameter-change containers are made by setupProcessing() (and refreshed by
// setActive (true)), process() only fills them.

#pragma once

#include "ComPtr.h"
#include "HostObjects.h"
#include "Strings.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shimbridge::testhost
{

using ClassId = std::array<std::uint8_t, 16>;

/** The 16 bytes of a class id as 32 upper-case hex digits, in memory order. */
std::string toHex (const ClassId& cid);

/** PFactoryInfo. */
struct FactoryInfo
{
    std::string vendor, url, email;
    Steinberg::int32 flags = 0;
};

/** One class record: PClassInfo, and the extra fields PClassInfo2 and PClassInfoW carry. */
struct ClassInfo
{
    ClassId cid{};
    Steinberg::int32 cardinality = 0;
    std::string category, name;
    // PClassInfo2 and PClassInfoW only (PClassInfoW text converted to UTF-8):
    Steinberg::uint32 classFlags = 0;
    std::string subCategories, vendor, version, sdkVersion;
};

/** What the factory tells about one class through each of its interfaces. */
struct ClassRecord
{
    ClassInfo info;                 // IPluginFactory::getClassInfo
    std::optional<ClassInfo> info2; // IPluginFactory2::getClassInfo2, when it has the interface and succeeds
    std::optional<ClassInfo> infoW; // IPluginFactory3::getClassInfoUnicode, likewise
};

//==============================================================================
/** A loaded VST3 module: the library loaded, entered (ModuleEntry, or InitDll on Windows) and
    GetPluginFactory called; on destruction the factory is released, then the module is left
    (ModuleExit or ExitDll) and the library unloaded. Instances keep their module alive. */
class Vst3Module
{
public:
    /** Loads a bundle folder (X.vst3, taking Contents/x86_64-linux/X.so, or on Windows
        Contents/x86_64-win/X.vst3) or a module file path. On failure returns nullptr and says why in error.
     */
    static std::shared_ptr<Vst3Module> load (const std::string& path, std::string& error);

    /** The shared library a bundle path leads to. */
    static std::string libraryPathFor (const std::string& bundleOrLibrary);

    ~Vst3Module();
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    const std::string& libraryPath() const { return path; }

    /** The factory itself, for tests that call it directly. */
    Steinberg::IPluginFactory* factory() const { return pluginFactory.get(); }

    const FactoryInfo& factoryInfo() const { return info; }
    const std::vector<ClassRecord>& classes() const { return records; }

    /** The first class of the given category (kVstAudioEffectClass for instruments), or nullptr. */
    const ClassRecord* findClass (const std::string& category) const;

private:
    Vst3Module() = default;
    bool open (const std::string& bundleOrLibrary, std::string& error);
    void readClasses();

    std::string path;
    void* handle = nullptr;
    bool entered = false;
    ComPtr<Steinberg::IPluginFactory> pluginFactory;
    FactoryInfo info;
    std::vector<ClassRecord> records;
};

//==============================================================================
/** BusInfo. */
struct BusInfoRecord
{
    Steinberg::Vst::MediaType mediaType = 0;
    Steinberg::Vst::BusDirection direction = 0;
    Steinberg::int32 channelCount = 0;
    std::string name;
    Steinberg::Vst::BusType busType = 0;
    Steinberg::uint32 flags = 0;
};

/** ParameterInfo. */
struct ParameterInfoRecord
{
    Steinberg::Vst::ParamID id = 0;
    std::string title, shortTitle, units;
    Steinberg::int32 stepCount = 0;
    Steinberg::Vst::ParamValue defaultNormalizedValue = 0;
    Steinberg::Vst::UnitID unitId = 0;
    Steinberg::int32 flags = 0;
};

/** UnitInfo. */
struct UnitRecord
{
    Steinberg::Vst::UnitID id = 0;
    Steinberg::Vst::UnitID parentUnitId = 0;
    std::string name;
    Steinberg::Vst::ProgramListID programListId = 0;
};

/** ProgramListInfo with the name of every program (empty where getProgramName failed). */
struct ProgramListRecord
{
    Steinberg::Vst::ProgramListID id = 0;
    std::string name;
    Steinberg::int32 programCount = 0;
    std::vector<std::string> programNames;
};

class Vst3Instance;

/** Every parameter the instance's controller lists, one line each with every field, in list
    order; the same text on every platform for the same plug-in and instrument. */
std::string parameterListText (const Vst3Instance& instance);

/** Every unit an IUnitInfo reports. */
std::vector<UnitRecord> readUnits (Steinberg::Vst::IUnitInfo& unitInfo);

/** Every program list an IUnitInfo reports, with the program names. */
std::vector<ProgramListRecord> readProgramLists (Steinberg::Vst::IUnitInfo& unitInfo);

//==============================================================================
/** What setupProcessing() passes on, and the capacity of the parameter-change containers. */
struct ProcessingOptions
{
    double sampleRate = 44100.0;
    Steinberg::int32 maxBlockSize = 512;
    bool doublePrecision = false;
    bool offline = false;
    int maxChangedParameters = 16;  // queues per block, input and output
    int maxPointsPerParameter = 16; // points per queue
};

/** One input parameter change within a block. */
struct ParameterPoint
{
    Steinberg::Vst::ParamID id = 0;
    Steinberg::int32 sampleOffset = 0;
    Steinberg::Vst::ParamValue value = 0;
};

/** Whether a block carries a ProcessContext, and with which transport state. */
enum class Transport
{
    none,
    stopped,
    playing
};

/** One process() call. */
struct BlockOptions
{
    Steinberg::int32 numSamples = 0; // 0: the maximum block size
    const ParameterPoint* changes = nullptr;
    std::size_t numChanges = 0;
    Transport transport = Transport::none;
};

//==============================================================================
/** One plug-in instance: component and controller created, initialised with the host
    context, connected, and the controller given the component's state. Destruction shuts it
    down in a host's order: stop processing, deactivate, disconnect, terminate, release. */
class Vst3Instance
{
public:
    /** Creates the first audio-module class of the module; nullptr and error on failure. */
    static std::unique_ptr<Vst3Instance> create (std::shared_ptr<Vst3Module> module, std::string& error);

    /** Creates the class with the given id. */
    static std::unique_ptr<Vst3Instance> create (std::shared_ptr<Vst3Module> module, const ClassId& cid,
                                                 std::string& error);

    ~Vst3Instance();
    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    /** Shuts the instance down early; afterwards every call answers kNotInitialized. */
    void shutdown();

    // The plug-in's objects, for tests that call them directly. The controller is null when
    // the plug-in has none; it is the component itself for a single-component plug-in.
    Steinberg::Vst::IComponent* component() const { return pluginComponent.get(); }
    Steinberg::Vst::IAudioProcessor* processor() const { return audioProcessor.get(); }
    Steinberg::Vst::IEditController* controller() const { return editController.get(); }
    bool controllerIsComponent() const { return singleComponent; }
    HostApplication& hostApplication() const { return *host; }
    ComponentHandler& componentHandler() const { return *handler; }

    // Buses
    Steinberg::int32 busCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction) const;
    Steinberg::tresult busInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                Steinberg::int32 index, BusInfoRecord& result) const;
    Steinberg::tresult setBusArrangements (std::vector<Steinberg::Vst::SpeakerArrangement> inputs,
                                           std::vector<Steinberg::Vst::SpeakerArrangement> outputs);
    Steinberg::tresult getBusArrangement (Steinberg::Vst::BusDirection direction, Steinberg::int32 index,
                                          Steinberg::Vst::SpeakerArrangement& result) const;
    Steinberg::tresult activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                    Steinberg::int32 index, bool state);
    /** Activates every bus flagged kDefaultActive, as hosts do before the first setActive():
        buses start out inactive, and JUCE plug-ins render silence into inactive buses. Answers
        the first failing result, or kResultOk. */
    Steinberg::tresult activateDefaultBuses();

    // Processing
    Steinberg::tresult canProcessSampleSize (bool doublePrecision) const;
    /** Passes the setup on and, whatever the plug-in answers, prepares the host's buffers and containers. */
    Steinberg::tresult setupProcessing (const ProcessingOptions& options);
    Steinberg::tresult setActive (bool state);
    Steinberg::tresult setProcessing (bool state);
    /** Processes one block into the host's buffers; kNotInitialized before setupProcessing(),
        kInvalidArgument for a block larger than the maximum or changes beyond the capacity. */
    Steinberg::tresult process (const BlockOptions& block = {});
    /** What a host does before its first block: switches the main output bus on, sets up
        processing with the default options, activates and starts processing. Answers the first
        failing result, or kResultOk. */
    Steinberg::tresult startProcessing();
    /** startProcessing(), then `blocks` blocks: the RMS of the main output's last block, or -1
        when a step fails. */
    double renderMainOutput (int blocks);

    /** A channel of the host's buffers (inputs are zero unless a test fills them); nullptr
        when out of range or of the other sample size. */
    float* channel32 (Steinberg::Vst::BusDirection direction, Steinberg::int32 bus, Steinberg::int32 channel);
    double* channel64 (Steinberg::Vst::BusDirection direction, Steinberg::int32 bus,
                       Steinberg::int32 channel);
    Steinberg::int32 lastBlockSize() const { return data.numSamples; }
    /** RMS over every channel of an output bus in the last block. */
    double outputRms (Steinberg::int32 bus = 0) const;
    /** What the plug-in reported in the last block's output parameter changes. */
    ParameterChanges* outputParameterChanges() const { return outputChanges.get(); }

    // State
    Steinberg::tresult getState (Steinberg::IBStream* stream);
    Steinberg::tresult setState (Steinberg::IBStream* stream);
    Steinberg::tresult setControllerComponentState (Steinberg::IBStream* stream);
    Steinberg::tresult getControllerState (Steinberg::IBStream* stream);
    Steinberg::tresult setControllerState (Steinberg::IBStream* stream);

    // Controller parameters
    Steinberg::int32 parameterCount() const;
    Steinberg::tresult parameterInfo (Steinberg::int32 index, ParameterInfoRecord& result) const;
    Steinberg::Vst::ParamValue getParamNormalized (Steinberg::Vst::ParamID id) const;
    Steinberg::tresult setParamNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    Steinberg::tresult paramStringByValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                           std::string& result) const;
    /** IMidiMapping of the controller; kNoInterface when it has none. */
    Steinberg::tresult midiControllerAssignment (Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                 Steinberg::Vst::CtrlNumber controller,
                                                 Steinberg::Vst::ParamID& result) const;

    // Units and programs (see readUnits / readProgramLists); empty when not implemented.
    ComPtr<Steinberg::Vst::IUnitInfo> componentUnitInfo() const;
    ComPtr<Steinberg::Vst::IUnitInfo> controllerUnitInfo() const;

    /** IEditController::createView; empty when the controller gives no view. */
    ComPtr<Steinberg::IPlugView> createView (const char* name = Steinberg::Vst::ViewType::kEditor);

private:
    struct BusBuffers
    {
        std::vector<float> samples32;
        std::vector<double> samples64;
        std::vector<float*> channels32;
        std::vector<double*> channels64;
    };

    explicit Vst3Instance (std::shared_ptr<Vst3Module> moduleToUse);
    bool build (const ClassId& cid, std::string& error);
    bool createController (std::string& error);
    void connect();
    void giveControllerTheComponentState();
    void prepareBuffers();
    void prepareDirection (Steinberg::Vst::BusDirection direction, std::vector<BusBuffers>& buffers,
                           std::vector<Steinberg::Vst::AudioBusBuffers>& busBuffers);
    bool fillInputChanges (const BlockOptions& block);
    void fillProcessContext (Transport transport);
    BusBuffers* findBus (Steinberg::Vst::BusDirection direction, Steinberg::int32 bus,
                         Steinberg::int32 channel);

    std::shared_ptr<Vst3Module> module;
    ComPtr<HostApplication> host;
    ComPtr<ComponentHandler> handler;

    ComPtr<Steinberg::Vst::IComponent> pluginComponent;
    ComPtr<Steinberg::Vst::IAudioProcessor> audioProcessor;
    ComPtr<Steinberg::Vst::IEditController> editController;
    ComPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool singleComponent = false, componentInitialised = false, controllerInitialised = false;
    bool active = false, processing = false;

    ProcessingOptions setup;
    bool buffersPrepared = false;
    std::vector<BusBuffers> inputBuffers, outputBuffers;
    std::vector<Steinberg::Vst::AudioBusBuffers> inputBusBuffers, outputBusBuffers;
    std::unique_ptr<ParameterChanges> inputChanges, outputChanges;
    Steinberg::Vst::ProcessContext context{};
    Steinberg::Vst::ProcessData data{};
};

} // namespace shimbridge::testhost
