/*
 * Hosts one VST3 plug-in for testing. Vst3Module opens the library, enters the module and records
 * every factory class; Vst3Instance creates a component and its controller from one class,
 * connects them and hands the controller the component's state. Processing needs setupProcessing,
 * setActive, setProcessing, then process. setupProcessing builds the parameter-change containers
 * and owned sample buffers that the shared ProcessData `data` points into, and process zeroes
 * outputs, fills changes and a fixed 120 BPM 4/4 transport, then advances time. Vst3Instance's
 * destructor runs shutdown and Vst3Module's exits and closes the library, so a half-built object
 * is torn down too.
 */
#include "Vst3TestHost.h"

#include "ModuleLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace shimbridge::testhost
{

using namespace Steinberg;

namespace
{
// Copies exactly result.size() bytes of the TUID, so the ClassId holds the raw identifier in byte
// order.
ClassId toClassId (const TUID cid)
{
    ClassId result;
    std::memcpy (result.data(), cid, result.size());
    return result;
}

// The fields PClassInfo2 and PClassInfoW share.
template <class Info> ClassInfo extendedFields (const Info& source)
{
    // Shared by PClassInfo2 and PClassInfoW because their cid, cardinality, category, classFlags
    // and subCategories fields have the same names and 8-bit types.
    ClassInfo result;
    result.cid = toClassId (source.cid);
    result.cardinality = source.cardinality;
    // Passing sizeof of each array bounds the copy, so a field filled to its last byte without a
    // zero is still read safely.
    result.category = fromField (source.category, sizeof (source.category));
    result.classFlags = source.classFlags;
    result.subCategories = fromField (source.subCategories, sizeof (source.subCategories));
    return result;
}

ClassInfo fromInfo (const PClassInfo& source)
{
    ClassInfo result;
    result.cid = toClassId (source.cid);
    result.cardinality = source.cardinality;
    result.category = fromField (source.category, sizeof (source.category));
    result.name = fromField (source.name, sizeof (source.name));
    return result;
}

ClassInfo fromInfo (const PClassInfo2& source)
{
    auto result = extendedFields (source);
    result.name = fromField (source.name, sizeof (source.name));
    result.vendor = fromField (source.vendor, sizeof (source.vendor));
    result.version = fromField (source.version, sizeof (source.version));
    result.sdkVersion = fromField (source.sdkVersion, sizeof (source.sdkVersion));
    return result;
}

ClassInfo fromInfo (const PClassInfoW& source)
{
    auto result = extendedFields (source);
    // std::size gives the field's length in char16 units, not bytes, which is the count toUtf8
    // expects.
    result.name = toUtf8 (source.name, std::size (source.name));
    result.vendor = toUtf8 (source.vendor, std::size (source.vendor));
    result.version = toUtf8 (source.version, std::size (source.version));
    result.sdkVersion = toUtf8 (source.sdkVersion, std::size (source.sdkVersion));
    return result;
}

template <class Symbol> Symbol findSymbol (void* handle, const char* name)
{
    return reinterpret_cast<Symbol> (findLibrarySymbol (handle, name));
}
} // namespace

std::string toHex (const ClassId& cid)
{
    // Each byte yields its high nibble digit, then its low one; e.g. 0xab becomes "AB".
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;

    for (const auto byte : cid)
    {
        result += digits[byte >> 4];
        result += digits[byte & 0x0f];
    }

    return result;
}

//==============================================================================
std::string Vst3Module::libraryPathFor (const std::string& bundleOrLibrary)
{
    namespace fs = std::filesystem;
    // A trailing slash leaves an empty filename, which the next step removes so that "X.vst3/" is
    // treated as "X.vst3".
    auto bundle = fs::u8path (bundleOrLibrary); // paths are UTF-8 text on every platform

    if (!bundle.has_filename())
        bundle = bundle.parent_path(); // "X.vst3/"

    // The error_code overload keeps a missing or unreadable path from throwing; such a path is not
    // a directory and is returned unchanged.
    std::error_code ignored;

    if (!fs::is_directory (bundle, ignored))
        return bundleOrLibrary;

    // A directory is taken as a bundle and resolved through this platform's moduleInBundle layout.
    return moduleInBundle (bundle).u8string();
}

std::shared_ptr<Vst3Module> Vst3Module::load (const std::string& path, std::string& error)
{
    // If open fails, the returned nullptr drops this pointer, and the destructor undoes whatever
    // open had already done.
    std::shared_ptr<Vst3Module> module (new Vst3Module());

    if (!module->open (path, error))
        return nullptr;

    return module;
}

bool Vst3Module::open (const std::string& bundleOrLibrary, std::string& error)
{
    path = libraryPathFor (bundleOrLibrary);
    std::string reason;
    // Failures below leave handle set, so the destructor still closes the library.
    handle = openLibrary (path, reason);

    if (handle == nullptr)
    {
        error = "cannot load " + path + ": " + reason;
        return false;
    }

    using FactoryFunction = IPluginFactory* (*)();
    const auto getFactory = findSymbol<FactoryFunction> (handle, "GetPluginFactory");

    if (getFactory == nullptr || !enterModule (handle))
    {
        error = path + " does not export " + moduleEntryPointNames + ", or entering it failed";
        return false;
    }

    // entered is set before the factory is fetched, so a failure in the later steps still has the
    // destructor call the module's exit function.
    entered = true;
    // adopt takes over the reference GetPluginFactory returned without adding another.
    pluginFactory = ComPtr<IPluginFactory>::adopt (getFactory());

    if (!pluginFactory)
    {
        error = "GetPluginFactory returned nothing for " + path;
        return false;
    }

    PFactoryInfo factoryInfo{};
    const auto result = pluginFactory->getFactoryInfo (&factoryInfo);

    if (result != kResultOk)
    {
        error = "getFactoryInfo failed (" + std::to_string (result) + ") for " + path;
        return false;
    }

    info.vendor = fromField (factoryInfo.vendor, sizeof (factoryInfo.vendor));
    info.url = fromField (factoryInfo.url, sizeof (factoryInfo.url));
    info.email = fromField (factoryInfo.email, sizeof (factoryInfo.email));
    info.flags = factoryInfo.flags;
    readClasses();
    return true;
}

void Vst3Module::readClasses()
{
    // The newer factory interfaces are optional; when absent, info2 and infoW stay at their
    // defaults.
    const auto factory2 = queryInterface<IPluginFactory2> (pluginFactory.get());
    const auto factory3 = queryInterface<IPluginFactory3> (pluginFactory.get());
    const auto count = pluginFactory->countClasses();

    for (int32 index = 0; index < count; ++index)
    {
        // A record is pushed for each index even if every getter fails, so records[i] always
        // matches factory index i.
        ClassRecord record;
        PClassInfo info1{};

        if (pluginFactory->getClassInfo (index, &info1) == kResultOk)
            record.info = fromInfo (info1);

        PClassInfo2 info2{};

        if (factory2 && factory2->getClassInfo2 (index, &info2) == kResultOk)
            record.info2 = fromInfo (info2);

        PClassInfoW infoW{};

        if (factory3 && factory3->getClassInfoUnicode (index, &infoW) == kResultOk)
            record.infoW = fromInfo (infoW);

        records.push_back (std::move (record));
    }
}

// Matches on the basic PClassInfo category only and returns the first matching class, or nullptr.
const ClassRecord* Vst3Module::findClass (const std::string& category) const
{
    for (const auto& record : records)
        if (record.info.category == category)
            return &record;

    return nullptr;
}

Vst3Module::~Vst3Module()
{
    // The factory is released while the module is still entered and loaded, since its code lives
    // in the library. Exiting comes before unloading for the same reason.
    pluginFactory.reset();

    if (entered)
        exitModule (handle);

    if (handle != nullptr)
        closeLibrary (handle);
}

//==============================================================================
std::string parameterListText (const Vst3Instance& instance)
{
    // Produces one line per parameter index, including indices whose info cannot be read, so line
    // numbers match indices.
    std::string text;

    for (int32 index = 0; index < instance.parameterCount(); ++index)
    {
        ParameterInfoRecord p;
        // snprintf truncates anything beyond 512 bytes. %.17g prints the default value with enough
        // digits to round-trip a double.
        char line[512];

        if (instance.parameterInfo (index, p) != kResultOk)
            std::snprintf (line, sizeof (line), "%d: no information\n", static_cast<int> (index));
        else
            std::snprintf (
                line, sizeof (line),
                "%d: id %u \"%s\" short \"%s\" units \"%s\" steps %d default %.17g unit %d flags 0x%x\n",
                static_cast<int> (index), static_cast<unsigned> (p.id), p.title.c_str(), p.shortTitle.c_str(),
                p.units.c_str(), static_cast<int> (p.stepCount), p.defaultNormalizedValue,
                static_cast<int> (p.unitId), static_cast<unsigned> (p.flags));

        text += line;
    }

    return text;
}

//==============================================================================
std::vector<UnitRecord> readUnits (Vst::IUnitInfo& unitInfo)
{
    // Indices whose getUnitInfo fails are skipped, so a vector position need not equal the
    // plug-in's unit index.
    std::vector<UnitRecord> units;
    const auto count = unitInfo.getUnitCount();

    for (int32 index = 0; index < count; ++index)
    {
        Vst::UnitInfo info{};

        if (unitInfo.getUnitInfo (index, info) == kResultOk)
            units.push_back ({info.id, info.parentUnitId, toUtf8 (info.name), info.programListId});
    }

    return units;
}

std::vector<ProgramListRecord> readProgramLists (Vst::IUnitInfo& unitInfo)
{
    std::vector<ProgramListRecord> lists;
    const auto count = unitInfo.getProgramListCount();

    for (int32 index = 0; index < count; ++index)
    {
        Vst::ProgramListInfo info{};

        if (unitInfo.getProgramListInfo (index, info) != kResultOk)
            continue;

        ProgramListRecord list{info.id, toUtf8 (info.name), info.programCount, {}};

        // A name that cannot be read is stored as an empty string, keeping programNames[i] aligned
        // with program index i.
        for (int32 program = 0; program < info.programCount; ++program)
        {
            Vst::String128 name{};
            const auto found = unitInfo.getProgramName (info.id, program, name) == kResultOk;
            list.programNames.push_back (found ? toUtf8 (name) : std::string());
        }

        lists.push_back (std::move (list));
    }

    return lists;
}

//==============================================================================
std::unique_ptr<Vst3Instance> Vst3Instance::create (std::shared_ptr<Vst3Module> module, std::string& error)
{
    // Both overloads refuse a null module before anything is created.
    if (module == nullptr)
    {
        error = "no module";
        return nullptr;
    }

    // The first class in the factory's category kVstAudioEffectClass is the one used.
    const auto* record = module->findClass (kVstAudioEffectClass);

    if (record == nullptr)
    {
        error = "the factory has no \"" + std::string (kVstAudioEffectClass) + "\" class";
        return nullptr;
    }

    return create (std::move (module), record->info.cid, error);
}

std::unique_ptr<Vst3Instance> Vst3Instance::create (std::shared_ptr<Vst3Module> module, const ClassId& cid,
                                                    std::string& error)
{
    if (module == nullptr)
    {
        error = "no module";
        return nullptr;
    }

    // If build fails, destroying this unique_ptr runs shutdown, which terminates only the parts
    // already initialised.
    std::unique_ptr<Vst3Instance> instance (new Vst3Instance (std::move (module)));

    if (!instance->build (cid, error))
        return nullptr;

    return instance;
}

Vst3Instance::Vst3Instance (std::shared_ptr<Vst3Module> moduleToUse)
    : module (std::move (moduleToUse))
    , host (makeHostObject<HostApplication>())
    , handler (makeHostObject<ComponentHandler>())
{
}

Vst3Instance::~Vst3Instance()
{
    shutdown();
}

bool Vst3Instance::build (const ClassId& cid, std::string& error)
{
    void* created = nullptr;
    const auto createResult = module->factory()->createInstance (reinterpret_cast<FIDString> (cid.data()),
                                                                 Vst::IComponent_iid, &created);

    if (createResult != kResultOk || created == nullptr)
    {
        error = "createInstance of the component failed (" + std::to_string (createResult) + ")";
        return false;
    }

    // adopt takes over the reference createInstance handed out.
    pluginComponent = ComPtr<Vst::IComponent>::adopt (static_cast<Vst::IComponent*> (created));
    const auto initResult = pluginComponent->initialize (host.get());

    if (initResult != kResultOk)
    {
        error = "component initialize failed (" + std::to_string (initResult) + ")";
        return false;
    }

    // This flag is set only after initialize succeeds, so shutdown calls terminate only on a
    // component that was initialised.
    componentInitialised = true;
    audioProcessor = queryInterface<Vst::IAudioProcessor> (pluginComponent.get());

    if (!audioProcessor)
    {
        error = "the component has no IAudioProcessor";
        return false;
    }

    // createController returns false only when a separate controller fails to initialise; a
    // plug-in without any controller still builds.
    if (!createController (error))
        return false;

    connect();

    // The component handler is set before the state transfer, so callbacks raised during
    // setComponentState have somewhere to go.
    if (editController)
    {
        editController->setComponentHandler (handler.get());
        giveControllerTheComponentState();
    }

    return true;
}

bool Vst3Instance::createController (std::string& error)
{
    TUID controllerId{};

    // The separate-controller path is taken only if the component names a controller class and the
    // factory can create it; any failure before initialize falls back to the single-component
    // query below.
    if (pluginComponent->getControllerClassId (controllerId) == kResultOk)
    {
        void* created = nullptr;

        if (module->factory()->createInstance (controllerId, Vst::IEditController_iid, &created) ==
                kResultOk &&
            created != nullptr)
        {
            editController =
                ComPtr<Vst::IEditController>::adopt (static_cast<Vst::IEditController*> (created));
            const auto initResult = editController->initialize (host.get());

            if (initResult != kResultOk)
            {
                error = "controller initialize failed (" + std::to_string (initResult) + ")";
                return false;
            }

            controllerInitialised = true;
            return true;
        }
    }

    // No separate controller: a single-component plug-in, or none at all.
    editController = queryInterface<Vst::IEditController> (pluginComponent.get());
    // For a single-component plug-in controllerInitialised stays false, so shutdown terminates
    // that object once, as the component.
    singleComponent = static_cast<bool> (editController);
    return true;
}

void Vst3Instance::connect()
{
    // A single-component plug-in is one object, so there is nothing to connect.
    if (!editController || singleComponent)
        return;

    componentConnection = queryInterface<Vst::IConnectionPoint> (pluginComponent.get());
    controllerConnection = queryInterface<Vst::IConnectionPoint> (editController.get());

    // Both ends must support connection points; otherwise both are cleared so shutdown does not
    // try to disconnect a half pair.
    if (!componentConnection || !controllerConnection)
    {
        componentConnection.reset();
        controllerConnection.reset();
        return;
    }

    // The link is made in both directions; shutdown undoes both.
    componentConnection->connect (controllerConnection.get());
    controllerConnection->connect (componentConnection.get());
}

void Vst3Instance::giveControllerTheComponentState()
{
    auto stream = MemoryStream::create();

    if (pluginComponent->getState (stream.get()) == kResultOk)
    {
        // getState leaves the position at the end of what was written, so the stream is rewound
        // before the controller reads it. If getState fails, the controller receives nothing.
        stream->rewind();
        editController->setComponentState (stream.get());
    }
}

void Vst3Instance::shutdown()
{
    // pluginComponent is reset at the end, so a second call, such as the destructor after an
    // explicit shutdown, returns here.
    if (!pluginComponent)
        return;

    // Processing stops before deactivation, the reverse of startProcessing.
    if (processing)
        audioProcessor->setProcessing (false);

    if (active)
        pluginComponent->setActive (false);

    processing = active = false;

    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());
    }

    componentConnection.reset();
    controllerConnection.reset();

    // The controller is terminated before the component, after the connection is gone.
    if (controllerInitialised)
        editController->terminate();

    if (componentInitialised)
        pluginComponent->terminate();

    controllerInitialised = componentInitialised = false;
    editController.reset();
    audioProcessor.reset();
    pluginComponent.reset();
}

//==============================================================================
int32 Vst3Instance::busCount (Vst::MediaType type, Vst::BusDirection direction) const
{
    return pluginComponent ? pluginComponent->getBusCount (type, direction) : 0;
}

tresult Vst3Instance::busInfo (Vst::MediaType type, Vst::BusDirection direction, int32 index,
                               BusInfoRecord& result) const
{
    // On any failure result keeps its previous contents; only kResultOk overwrites it.
    if (!pluginComponent)
        return kNotInitialized;

    Vst::BusInfo info{};
    const auto status = pluginComponent->getBusInfo (type, direction, index, info);

    if (status == kResultOk)
        result = {info.mediaType,     info.direction, info.channelCount,
                  toUtf8 (info.name), info.busType,   info.flags};

    return status;
}

tresult Vst3Instance::setBusArrangements (std::vector<Vst::SpeakerArrangement> inputs,
                                          std::vector<Vst::SpeakerArrangement> outputs)
{
    if (!audioProcessor)
        return kNotInitialized;

    // Empty vectors pass a count of 0 alongside whatever data() returns.
    return audioProcessor->setBusArrangements (inputs.data(), static_cast<int32> (inputs.size()),
                                               outputs.data(), static_cast<int32> (outputs.size()));
}

tresult Vst3Instance::getBusArrangement (Vst::BusDirection direction, int32 index,
                                         Vst::SpeakerArrangement& result) const
{
    return audioProcessor ? audioProcessor->getBusArrangement (direction, index, result) : kNotInitialized;
}

tresult Vst3Instance::activateBus (Vst::MediaType type, Vst::BusDirection direction, int32 index, bool state)
{
    return pluginComponent ? pluginComponent->activateBus (type, direction, index, state) : kNotInitialized;
}

tresult Vst3Instance::activateDefaultBuses()
{
    tresult result = kResultOk;

    for (const auto type : {Vst::kAudio, Vst::kEvent})
    {
        for (const auto direction : {Vst::kInput, Vst::kOutput})
        {
            for (int32 index = 0; index < busCount (type, direction); ++index)
            {
                BusInfoRecord info;

                // Only buses flagged kDefaultActive are switched on; buses whose info cannot be
                // read are skipped.
                if (busInfo (type, direction, index, info) != kResultOk ||
                    (info.flags & Vst::BusInfo::kDefaultActive) == 0)
                    continue;

                // The first failing status is kept and returned, while the remaining buses are
                // still tried.
                if (const auto status = activateBus (type, direction, index, true);
                    status != kResultOk && result == kResultOk)
                    result = status;
            }
        }
    }

    return result;
}

tresult Vst3Instance::canProcessSampleSize (bool doublePrecision) const
{
    if (!audioProcessor)
        return kNotInitialized;

    return audioProcessor->canProcessSampleSize (doublePrecision ? Vst::kSample64 : Vst::kSample32);
}

tresult Vst3Instance::setupProcessing (const ProcessingOptions& options)
{
    if (!audioProcessor)
        return kNotInitialized;

    // setup is stored first because prepareBuffers and later process calls read their sizes and
    // precision from it.
    setup = options;
    Vst::ProcessSetup processSetup{};
    processSetup.processMode = options.offline ? Vst::kOffline : Vst::kRealtime;
    processSetup.symbolicSampleSize = options.doublePrecision ? Vst::kSample64 : Vst::kSample32;
    processSetup.maxSamplesPerBlock = options.maxBlockSize;
    processSetup.sampleRate = options.sampleRate;
    const auto result = audioProcessor->setupProcessing (processSetup);

    // New containers are made on each call; prepareBuffers then points data at these rather than
    // the previous ones.
    inputChanges =
        std::make_unique<ParameterChanges> (options.maxChangedParameters, options.maxPointsPerParameter);
    outputChanges =
        std::make_unique<ParameterChanges> (options.maxChangedParameters, options.maxPointsPerParameter);
    // Resetting the context restarts both sample clocks at 0.
    context = {};
    prepareBuffers();
    // Buffers are prepared and the plug-in's own result is returned even if its setupProcessing
    // refused the setup.
    return result;
}

tresult Vst3Instance::setActive (bool state)
{
    if (!pluginComponent)
        return kNotInitialized;

    // The bus layout is settled now; a change since setupProcessing() resizes the buffers here,
    // not in process().
    if (state && buffersPrepared)
        prepareBuffers();

    const auto result = pluginComponent->setActive (state);

    // active changes only on success, so shutdown deactivates only a component that actually
    // became active.
    if (result == kResultOk)
        active = state;

    return result;
}

tresult Vst3Instance::setProcessing (bool state)
{
    if (!audioProcessor)
        return kNotInitialized;

    // shutdown reads this flag to decide whether to stop processing.
    processing = state;
    return audioProcessor->setProcessing (state);
}

void Vst3Instance::prepareBuffers()
{
    prepareDirection (Vst::kInput, inputBuffers, inputBusBuffers);
    prepareDirection (Vst::kOutput, outputBuffers, outputBusBuffers);

    data.processMode = setup.offline ? Vst::kOffline : Vst::kRealtime;
    data.symbolicSampleSize = setup.doublePrecision ? Vst::kSample64 : Vst::kSample32;
    // numSamples stays 0 until process sets it, which makes outputRms return 0.0 before any block
    // is processed.
    data.numSamples = 0;
    data.numInputs = static_cast<int32> (inputBusBuffers.size());
    data.numOutputs = static_cast<int32> (outputBusBuffers.size());
    // A direction with no audio buses passes nullptr instead of a pointer into an empty vector.
    data.inputs = inputBusBuffers.empty() ? nullptr : inputBusBuffers.data();
    data.outputs = outputBusBuffers.empty() ? nullptr : outputBusBuffers.data();
    data.inputParameterChanges = inputChanges.get();
    data.outputParameterChanges = outputChanges.get();
    // No event lists are supplied. process sets processContext per block.
    data.inputEvents = nullptr;
    data.outputEvents = nullptr;
    data.processContext = nullptr;
    buffersPrepared = true;
}

void Vst3Instance::prepareDirection (Vst::BusDirection direction, std::vector<BusBuffers>& buffers,
                                     std::vector<Vst::AudioBusBuffers>& busBuffers)
{
    // A negative bus count or block size is treated as 0, so the sizes below cannot wrap around.
    const auto numBuses = std::max<int32> (0, busCount (Vst::kAudio, direction));
    const auto blockSize = static_cast<size_t> (std::max<int32> (0, setup.maxBlockSize));
    buffers.resize (static_cast<size_t> (numBuses));
    busBuffers.resize (static_cast<size_t> (numBuses));

    for (int32 bus = 0; bus < numBuses; ++bus)
    {
        BusBuffers& owned = buffers[static_cast<size_t> (bus)];
        BusInfoRecord info;
        // A bus whose info cannot be read gets 0 channels and no storage.
        const auto numChannels = busInfo (Vst::kAudio, direction, bus, info) == kResultOk
                                     ? std::max<int32> (0, info.channelCount)
                                     : 0;
        const auto channels = static_cast<size_t> (numChannels);

        // Only the precision in use gets storage. E.g. 2 channels at a block size of 512 gives
        // 1024 contiguous samples, with the other precision's vectors left empty.
        owned.samples32.assign (setup.doublePrecision ? 0 : channels * blockSize, 0.0f);
        owned.samples64.assign (setup.doublePrecision ? channels * blockSize : 0, 0.0);
        owned.channels32.assign (setup.doublePrecision ? 0 : channels, nullptr);
        owned.channels64.assign (setup.doublePrecision ? channels : 0, nullptr);

        // assign may reallocate samples32, so the channel pointers are rebuilt on each call.
        // Channel c starts at c * blockSize, e.g. 512 for channel 1.
        for (size_t channel = 0; channel < owned.channels32.size(); ++channel)
            owned.channels32[channel] = owned.samples32.data() + channel * blockSize;

        for (size_t channel = 0; channel < owned.channels64.size(); ++channel)
            owned.channels64[channel] = owned.samples64.data() + channel * blockSize;

        auto& bufferSet = busBuffers[static_cast<size_t> (bus)];
        // Resetting clears the other precision's pointer and the silence flags left from an
        // earlier layout.
        bufferSet = {};
        bufferSet.numChannels = numChannels;

        if (setup.doublePrecision)
            bufferSet.channelBuffers64 = owned.channels64.empty() ? nullptr : owned.channels64.data();
        else
            bufferSet.channelBuffers32 = owned.channels32.empty() ? nullptr : owned.channels32.data();
    }
}

tresult Vst3Instance::process (const BlockOptions& block)
{
    if (!audioProcessor || !buffersPrepared)
        return kNotInitialized;

    // A block size of 0 or less means a full maxBlockSize block.
    const auto numSamples = block.numSamples > 0 ? block.numSamples : setup.maxBlockSize;

    // A block larger than the prepared buffers, or changes that exceed the containers' capacity,
    // are rejected before the plug-in is called.
    if (numSamples > setup.maxBlockSize || !fillInputChanges (block))
        return kInvalidArgument;

    for (size_t bus = 0; bus < outputBuffers.size(); ++bus)
    {
        // Outputs are zeroed on each block, so samples a plug-in leaves unwritten read as silence
        // rather than as the previous block.
        std::fill (outputBuffers[bus].samples32.begin(), outputBuffers[bus].samples32.end(), 0.0f);
        std::fill (outputBuffers[bus].samples64.begin(), outputBuffers[bus].samples64.end(), 0.0);
        outputBusBuffers[bus].silenceFlags = 0;
    }

    for (auto& bufferSet : inputBusBuffers)
        bufferSet.silenceFlags = 0;

    outputChanges->clear();
    fillProcessContext (block.transport);
    data.numSamples = numSamples;
    // Transport::none hands the plug-in no context; fillProcessContext still runs, keeping context
    // current.
    data.processContext = block.transport == Transport::none ? nullptr : &context;

    const auto result = audioProcessor->process (data);

    // Time advances after the call, so the block just processed saw its start time. E.g. two
    // playing 512-sample blocks leave projectTimeSamples at 1024, while continuous time advances
    // whether playing or not.
    context.continousTimeSamples += numSamples;

    if (block.transport == Transport::playing)
        context.projectTimeSamples += numSamples;

    return result;
}

bool Vst3Instance::fillInputChanges (const BlockOptions& block)
{
    // The changes are all-or-nothing: if any point does not fit, the container is left empty and
    // false is returned.
    inputChanges->clear();

    for (size_t index = 0; index < block.numChanges; ++index)
    {
        const auto& change = block.changes[index];

        if (!inputChanges->add (change.id, change.sampleOffset, change.value))
        {
            inputChanges->clear();
            return false;
        }
    }

    return true;
}

void Vst3Instance::fillProcessContext (Transport transport)
{
    using Context = Vst::ProcessContext;
    // state is rebuilt on each block, so kPlaying is dropped as soon as the transport stops.
    context.state = Context::kTempoValid | Context::kTimeSigValid | Context::kProjectTimeMusicValid |
                    Context::kContTimeValid;

    if (transport == Transport::playing)
        context.state |= Context::kPlaying;

    context.sampleRate = setup.sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    // Project time in quarter notes: 48000 samples at 48000 Hz is 1 second, which at 120 BPM is 2
    // quarters.
    context.projectTimeMusic = double (context.projectTimeSamples) / setup.sampleRate * context.tempo / 60.0;
}

Vst3Instance::BusBuffers* Vst3Instance::findBus (Vst::BusDirection direction, int32 bus, int32 channel)
{
    auto& buffers = direction == Vst::kInput ? inputBuffers : outputBuffers;

    // Only the bus index and a negative channel are checked here; channel32 and channel64 check
    // the upper channel bound against their own vector.
    if (bus < 0 || static_cast<size_t> (bus) >= buffers.size() || channel < 0)
        return nullptr;

    return &buffers[static_cast<size_t> (bus)];
}

float* Vst3Instance::channel32 (Vst::BusDirection direction, int32 bus, int32 channel)
{
    auto* buffers = findBus (direction, bus, channel);
    // Returns nullptr when the bus is using the other precision, because that vector is empty.
    return buffers != nullptr && static_cast<size_t> (channel) < buffers->channels32.size()
               ? buffers->channels32[static_cast<size_t> (channel)]
               : nullptr;
}

double* Vst3Instance::channel64 (Vst::BusDirection direction, int32 bus, int32 channel)
{
    auto* buffers = findBus (direction, bus, channel);
    return buffers != nullptr && static_cast<size_t> (channel) < buffers->channels64.size()
               ? buffers->channels64[static_cast<size_t> (channel)]
               : nullptr;
}

tresult Vst3Instance::startProcessing()
{
    // Only main output bus 0 is activated, and setupProcessing gets default ProcessingOptions.
    // Each step runs only if all earlier ones succeeded, and the first failure is returned.
    auto result = activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    if (result == kResultOk)
        result = setupProcessing ({});

    if (result == kResultOk)
        result = setActive (true);

    if (result == kResultOk)
        result = setProcessing (true);

    return result;
}

double Vst3Instance::renderMainOutput (int blocks)
{
    // -1.0 signals failure, since a real RMS is never negative.
    if (startProcessing() != kResultOk)
        return -1.0;

    for (int i = 0; i < blocks; ++i)
        if (process() != kResultOk)
            return -1.0;

    // Only the last block is measured, because outputs are zeroed before each block.
    return outputRms (0);
}

double Vst3Instance::outputRms (int32 bus) const
{
    // 0.0 is returned for an unknown bus or before any block has set numSamples.
    if (bus < 0 || static_cast<size_t> (bus) >= outputBuffers.size() || data.numSamples <= 0)
        return 0.0;

    const auto& buffers = outputBuffers[static_cast<size_t> (bus)];
    const auto numSamples = static_cast<size_t> (data.numSamples);
    double sum = 0.0;
    size_t count = 0;

    // Only one of the two loops has channels, for whichever precision was prepared. E.g. two
    // channels holding 0.5 throughout give sqrt(0.25) = 0.5.
    for (const auto* channel : buffers.channels32)
        for (size_t i = 0; i < numSamples; ++i, ++count)
            sum += double (channel[i]) * double (channel[i]);

    for (const auto* channel : buffers.channels64)
        for (size_t i = 0; i < numSamples; ++i, ++count)
            sum += channel[i] * channel[i];

    return count > 0 ? std::sqrt (sum / double (count)) : 0.0;
}

//==============================================================================
tresult Vst3Instance::getState (IBStream* stream)
{
    // The state accessors return kNotInitialized when the object they forward to is absent.
    return pluginComponent ? pluginComponent->getState (stream) : kNotInitialized;
}

tresult Vst3Instance::setState (IBStream* stream)
{
    return pluginComponent ? pluginComponent->setState (stream) : kNotInitialized;
}

tresult Vst3Instance::setControllerComponentState (IBStream* stream)
{
    return editController ? editController->setComponentState (stream) : kNotInitialized;
}

tresult Vst3Instance::getControllerState (IBStream* stream)
{
    return editController ? editController->getState (stream) : kNotInitialized;
}

tresult Vst3Instance::setControllerState (IBStream* stream)
{
    return editController ? editController->setState (stream) : kNotInitialized;
}

//==============================================================================
int32 Vst3Instance::parameterCount() const
{
    // A plug-in without a controller reports 0 parameters, so loops over parameterCount do
    // nothing.
    return editController ? editController->getParameterCount() : 0;
}

tresult Vst3Instance::parameterInfo (int32 index, ParameterInfoRecord& result) const
{
    if (!editController)
        return kNotInitialized;

    Vst::ParameterInfo info{};
    const auto status = editController->getParameterInfo (index, info);

    if (status == kResultOk)
        result = {info.id,
                  toUtf8 (info.title),
                  toUtf8 (info.shortTitle),
                  toUtf8 (info.units),
                  info.stepCount,
                  info.defaultNormalizedValue,
                  info.unitId,
                  info.flags};

    return status;
}

Vst::ParamValue Vst3Instance::getParamNormalized (Vst::ParamID id) const
{
    // Without a controller 0.0 is returned, which cannot be told apart from a real value of 0.
    return editController ? editController->getParamNormalized (id) : 0.0;
}

tresult Vst3Instance::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return editController ? editController->setParamNormalized (id, value) : kNotInitialized;
}

tresult Vst3Instance::paramStringByValue (Vst::ParamID id, Vst::ParamValue value, std::string& result) const
{
    if (!editController)
        return kNotInitialized;

    Vst::String128 text{};
    const auto status = editController->getParamStringByValue (id, value, text);

    // result is left unchanged when the controller fails.
    if (status == kResultOk)
        result = toUtf8 (text);

    return status;
}

tresult Vst3Instance::midiControllerAssignment (int32 busIndex, int16 channel,
                                                Vst::CtrlNumber controllerNumber, Vst::ParamID& result) const
{
    const auto mapping = queryInterface<Vst::IMidiMapping> (editController.get());
    // kNoInterface is returned whenever no IMidiMapping is obtained from the controller.
    return mapping ? mapping->getMidiControllerAssignment (busIndex, channel, controllerNumber, result)
                   : kNoInterface;
}

ComPtr<Vst::IUnitInfo> Vst3Instance::componentUnitInfo() const
{
    // Unit information may come from either the component or the controller, so both are offered;
    // each is empty when that object lacks IUnitInfo.
    return queryInterface<Vst::IUnitInfo> (pluginComponent.get());
}

ComPtr<Vst::IUnitInfo> Vst3Instance::controllerUnitInfo() const
{
    return queryInterface<Vst::IUnitInfo> (editController.get());
}

ComPtr<IPlugView> Vst3Instance::createView (const char* name)
{
    // The view returned by createView is adopted, not referenced again. Without a controller the
    // pointer is empty.
    return editController ? ComPtr<IPlugView>::adopt (editController->createView (name))
                          : ComPtr<IPlugView>{};
}

} // namespace shimbridge::testhost
