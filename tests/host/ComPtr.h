// Reference-counted ownership of VST3 interfaces, and interface ids looked up by type.
//
// The ids come from the SDK's per-header TUID constants (IComponent_iid and so on), so the
// host needs none of the SDK's FUID definitions (funknown.cpp, the *::iid members). That
// matters: a test executable that also links JUCE's VST3 hosting already carries those
// definitions, and a second copy would collide.

#pragma once

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <utility>

namespace shimbridge::testhost
{

/** The 16-byte interface id of an SDK interface type. A test needing another interface adds
    SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IWhatever) inside this namespace. */
template <class Interface> struct InterfaceId;

#define SHIMBRIDGE_TESTHOST_INTERFACE_ID(Namespace, Name)                                                    \
    template <> struct InterfaceId<Namespace::Name>                                                          \
    {                                                                                                        \
        static const Steinberg::TUID& get() { return Namespace::Name##_iid; }                                \
    };

SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, FUnknown)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IBStream)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, ISizeableStream)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IPluginBase)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IPluginFactory)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IPluginFactory2)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IPluginFactory3)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg, IPlugView)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IComponent)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IAudioProcessor)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IEditController)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IConnectionPoint)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IMidiMapping)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IUnitInfo)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IHostApplication)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IComponentHandler)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IMessage)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IAttributeList)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IParameterChanges)
SHIMBRIDGE_TESTHOST_INTERFACE_ID (Steinberg::Vst, IParamValueQueue)

inline bool sameId (const void* a, const void* b)
{
    return Steinberg::FUnknownPrivate::iidEqual (a, b);
}

/** Owns one reference to a VST3 object: released when the pointer goes. */
template <class Interface> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr (std::nullptr_t) {}

    /** Takes over a reference the caller already holds (a created or queried object). */
    static ComPtr adopt (Interface* object)
    {
        ComPtr result;
        result.pointer = object;
        return result;
    }

    /** Takes a reference of its own. */
    static ComPtr share (Interface* object)
    {
        if (object != nullptr)
            object->addRef();

        return adopt (object);
    }

    ComPtr (const ComPtr& other)
        : pointer (other.pointer)
    {
        if (pointer != nullptr)
            pointer->addRef();
    }

    ComPtr (ComPtr&& other) noexcept
        : pointer (std::exchange (other.pointer, nullptr))
    {
    }

    template <class Derived>
    ComPtr (ComPtr<Derived>&& other) noexcept
        : pointer (other.detach())
    {
    }

    ComPtr& operator= (ComPtr other) noexcept
    {
        std::swap (pointer, other.pointer);
        return *this;
    }

    ~ComPtr() { reset(); }

    void reset()
    {
        if (auto* old = std::exchange (pointer, nullptr))
            old->release();
    }

    /** Gives up ownership without releasing. */
    Interface* detach() { return std::exchange (pointer, nullptr); }

    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    Interface& operator*() const { return *pointer; }
    explicit operator bool() const { return pointer != nullptr; }

private:
    Interface* pointer = nullptr;
};

/** queryInterface for the given interface type; empty when the object does not have it. */
template <class Interface, class Object> ComPtr<Interface> queryInterface (Object* object)
{
    void* result = nullptr;

    if (object == nullptr ||
        object->queryInterface (InterfaceId<Interface>::get(), &result) != Steinberg::kResultOk)
        return {};

    return ComPtr<Interface>::adopt (static_cast<Interface*> (result));
}

} // namespace shimbridge::testhost
