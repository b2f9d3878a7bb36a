// The objects a host hands to a plug-in: the host context, the component handler, memory
// streams, parameter-change containers and messages.

#pragma once

#include "ComPtr.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace shimbridge::testhost
{

// The SDK's interfaces have no virtual destructors (their objects die through release()).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/** Reference counting and queryInterface for a host object implementing the given interfaces. */
template <class FirstInterface, class... MoreInterfaces>
class RefCounted : public FirstInterface, public MoreInterfaces...
{
public:
    RefCounted() = default;
    RefCounted (const RefCounted&) = delete;
    RefCounted& operator= (const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        if (object == nullptr)
            return Steinberg::kInvalidArgument;

        *object = findInterface (interfaceId);

        if (*object == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --references;

        if (remaining == 0)
            delete this;

        return remaining;
    }

private:
    void* findInterface (const Steinberg::TUID interfaceId)
    {
        if (sameId (interfaceId, Steinberg::FUnknown_iid))
            return static_cast<Steinberg::FUnknown*> (static_cast<FirstInterface*> (this));

        void* found = nullptr;
        (void)(tryInterface<FirstInterface> (interfaceId, found) ||
               (tryInterface<MoreInterfaces> (interfaceId, found) || ...));
        return found;
    }

    template <class Interface> bool tryInterface (const Steinberg::TUID interfaceId, void*& found)
    {
        if (sameId (interfaceId, InterfaceId<Interface>::get()))
            found = static_cast<Interface*> (this);

        return found != nullptr;
    }

    std::atomic<Steinberg::uint32> references{1};
};

/** Creates a host object owned by the returned pointer. */
template <class Object, class... Args> ComPtr<Object> makeHostObject (Args&&... args)
{
    return ComPtr<Object>::adopt (new Object (std::forward<Args> (args)...));
}

//==============================================================================
/** IAttributeList holding what a plug-in stores in a message. */
class AttributeList : public RefCounted<Steinberg::Vst::IAttributeList>
{
public:
    using AttrID = Steinberg::Vst::IAttributeList::AttrID;

    Steinberg::tresult PLUGIN_API setInt (AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt (AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat (AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat (AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString (AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString (AttrID id, Steinberg::Vst::TChar* string,
                                             Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary (AttrID id, const void* data,
                                             Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary (AttrID id, const void*& data,
                                             Steinberg::uint32& sizeInBytes) override;

private:
    using Value = std::variant<Steinberg::int64, double, std::basic_string<Steinberg::Vst::TChar>,
                               std::vector<std::uint8_t>>;

    template <class Type> const Type* find (AttrID id) const;
    template <class Type> Steinberg::tresult store (AttrID id, Type value);
    template <class Type> Steinberg::tresult fetch (AttrID id, Type& value) const;

    std::map<std::string, Value> values;
};

/** IMessage, created for a plug-in through IHostApplication::createInstance. */
class Message : public RefCounted<Steinberg::Vst::IMessage>
{
public:
    Message();

    Steinberg::FIDString PLUGIN_API getMessageID() override { return messageId.c_str(); }
    void PLUGIN_API setMessageID (Steinberg::FIDString id) override { messageId = id != nullptr ? id : ""; }
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string messageId;
    ComPtr<AttributeList> attributes;
};

//==============================================================================
/** The host context given to initialize(): names the host and creates messages. */
class HostApplication : public RefCounted<Steinberg::Vst::IHostApplication>
{
public:
    static constexpr const char* name = "Shimbridge Test Host";

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 result) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID classId, Steinberg::TUID interfaceId,
                                                  void** object) override;
};

//==============================================================================
/** One call a controller made to the host's component handler. */
struct HandlerCall
{
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent
    };

    Kind kind;
    Steinberg::Vst::ParamID id = 0;       // edits
    Steinberg::Vst::ParamValue value = 0; // performEdit
    Steinberg::int32 restartFlags = 0;    // restartComponent
};

/** IComponentHandler that records every call. Controllers may call it from any thread. */
class ComponentHandler : public RefCounted<Steinberg::Vst::IComponentHandler>
{
public:
    ComponentHandler();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
                                               Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    /** A copy of the calls recorded so far, oldest first. */
    std::vector<HandlerCall> calls() const;
    void clear();

    /** Waits until the recorded calls satisfy the condition; false on timeout. */
    bool waitFor (const std::function<bool (const std::vector<HandlerCall>&)>& condition,
                  std::chrono::milliseconds timeout) const;

private:
    void record (const HandlerCall& call);

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<HandlerCall> recorded;
};

//==============================================================================
/** How a MemoryStream departs from the convenient behaviour. */
struct StreamBehaviour
{
    /** When above zero, a read hands over at most this many bytes, however many were asked for. */
    Steinberg::int32 maxBytesPerRead = 0;
    /** Every seek fails (kResultFalse) and leaves the position alone. */
    bool seekFails = false;
    /** getStreamSize fails (kResultFalse), as for a stream that does not know its size. */
    bool sizeUnknown = false;
    /** When not negative, a read fails (kResultFalse, nothing handed over) once the position
        has reached this offset, as a stream whose source breaks off. */
    Steinberg::int64 failsFrom = -1;
    /** A read that hands over fewer bytes than asked for answers kResultFalse, as file streams
        do at their end. */
    bool shortReadsFail = false;
};

/** A growable in-memory IBStream (with ISizeableStream), optionally behaving like the
    less convenient streams some hosts pass. */
class MemoryStream : public RefCounted<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
    explicit MemoryStream (StreamBehaviour behaviour = {});
    MemoryStream (std::vector<std::uint8_t> initialData, StreamBehaviour behaviour = {});

    static ComPtr<MemoryStream> create (StreamBehaviour behaviour = {})
    {
        return makeHostObject<MemoryStream> (behaviour);
    }
    static ComPtr<MemoryStream> create (std::vector<std::uint8_t> data, StreamBehaviour behaviour = {})
    {
        return makeHostObject<MemoryStream> (std::move (data), behaviour);
    }

    const std::vector<std::uint8_t>& data() const { return bytes; }
    Steinberg::int64 position() const { return cursor; }
    void rewind() { cursor = 0; }

    /** How many read calls the plug-in has made. */
    int readCalls() const { return numReads; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    StreamBehaviour behaviour;
    std::vector<std::uint8_t> bytes;
    Steinberg::int64 cursor = 0;
    int numReads = 0;
};

//==============================================================================
/** The value changes of one parameter within a block, in a fixed number of slots. Owned by
    ParameterChanges; reference counting is a no-op. */
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue (int capacity);
    virtual ~ParamValueQueue() = default;

    void reset (Steinberg::Vst::ParamID newId);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    struct Point
    {
        Steinberg::int32 sampleOffset;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::Vst::ParamID id = 0;
    std::vector<Point> points; // fixed size: the capacity
    Steinberg::int32 numPoints = 0;
};

/** IParameterChanges with a fixed number of queues and points per queue, allocated up front:
    filling and clearing it never allocates. Reference counting is a no-op (owned by the host). */
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChanges (int maxParameters, int maxPointsPerParameter);
    virtual ~ParameterChanges() = default;

    /** Empties every queue. */
    void clear() { numUsed = 0; }

    /** Adds one value change; false when the parameter or point capacity is used up. */
    bool add (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return numUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    std::vector<ParamValueQueue> queues; // fixed size: the capacity
    Steinberg::int32 numUsed = 0;
};

#pragma GCC diagnostic pop

} // namespace shimbridge::testhost
