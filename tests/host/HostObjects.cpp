/*
 * Implements the host objects a test gives a plug-in: an attribute list that keeps one typed value
 * per id, messages that each own such a list, a host context that creates both on request, a
 * component handler that records calls under a lock and wakes waiters, an in-memory stream whose
 * reads, seeks and size queries can be made to fail or fall short, and fixed-capacity
 * parameter-change containers. ParameterChanges owns a pool of ParamValueQueue slots.
 * addParameterData hands out the next unused slot after reset gives it an id, and clear only
 * zeroes the used count, so filling never allocates after construction.
 */
#include "HostObjects.h"

#include "Strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace shimbridge::testhost
{

using namespace Steinberg;

//==============================================================================
template <class Type> const Type* AttributeList::find (AttrID id) const
{
    // A null id is refused before the lookup, because building the std::string map key from a null
    // pointer would be undefined.
    if (id == nullptr)
        return nullptr;

    const auto found = values.find (id);
    // get_if yields null when the key holds another alternative, so getInt on an id stored by
    // setFloat fails just like a missing id.
    return found != values.end() ? std::get_if<Type> (&found->second) : nullptr;
}

template <class Type> tresult AttributeList::store (AttrID id, Type value)
{
    if (id == nullptr)
        return kInvalidArgument;

    // Replaces whatever value, of any type, the id held before.
    values[id] = value;
    return kResultOk;
}

template <class Type> tresult AttributeList::fetch (AttrID id, Type& value) const
{
    if (const auto* found = find<Type> (id))
    {
        value = *found;
        return kResultOk;
    }

    return kResultFalse;
}

tresult PLUGIN_API AttributeList::setInt (AttrID id, int64 value)
{
    return store (id, value);
}
tresult PLUGIN_API AttributeList::getInt (AttrID id, int64& value)
{
    return fetch (id, value);
}
tresult PLUGIN_API AttributeList::setFloat (AttrID id, double value)
{
    return store (id, value);
}
tresult PLUGIN_API AttributeList::getFloat (AttrID id, double& value)
{
    return fetch (id, value);
}

tresult PLUGIN_API AttributeList::setString (AttrID id, const Vst::TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;

    values[id] = std::basic_string<Vst::TChar> (string);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes)
{
    const auto* found = find<std::basic_string<Vst::TChar>> (id);

    // The buffer must hold at least the terminator; otherwise nothing is written.
    if (found == nullptr || string == nullptr || sizeInBytes < sizeof (Vst::TChar))
        return kResultFalse;

    // One character is kept back for the terminator, and truncation still answers kResultOk. With
    // 2-byte TChar, 10 bytes and a stored "abcdefg": min(7, 10/2 - 1) = 4, so "abcd" is written.
    const auto numChars = std::min<size_t> (found->size(), sizeInBytes / sizeof (Vst::TChar) - 1);
    std::copy_n (found->data(), numChars, string);
    string[numChars] = 0;
    return kResultOk;
}

tresult PLUGIN_API AttributeList::setBinary (AttrID id, const void* data, uint32 sizeInBytes)
{
    // A null pointer with size zero is accepted and stores an empty byte vector.
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;

    const auto* begin = static_cast<const std::uint8_t*> (data);
    values[id] = std::vector<std::uint8_t> (begin, begin + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API AttributeList::getBinary (AttrID id, const void*& data, uint32& sizeInBytes)
{
    if (const auto* found = find<std::vector<std::uint8_t>> (id))
    {
        // Points into the stored vector, which stays valid only until the id is set again or the
        // list is destroyed.
        data = found->data();
        sizeInBytes = static_cast<uint32> (found->size());
        return kResultOk;
    }

    return kResultFalse;
}

// Each message gets its own attribute list, held for the message's lifetime.
Message::Message()
    : attributes (makeHostObject<AttributeList>())
{
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 result)
{
    copyToString128 (name, result);
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID classId, TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    *object = nullptr;

    // An object is made only when the class id and the interface id both name the same interface;
    // any other pair leaves *object null and answers kNoInterface.
    if (sameId (classId, Vst::IMessage_iid) && sameId (interfaceId, Vst::IMessage_iid))
        *object = static_cast<Vst::IMessage*> (makeHostObject<Message>().detach());
    else if (sameId (classId, Vst::IAttributeList_iid) && sameId (interfaceId, Vst::IAttributeList_iid))
        *object = static_cast<Vst::IAttributeList*> (makeHostObject<AttributeList>().detach());

    return *object != nullptr ? kResultOk : kNoInterface;
}

//==============================================================================
ComponentHandler::ComponentHandler()
{
    // Room for plenty of calls, so that recording one does not allocate while a test counts.
    recorded.reserve (4096);
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID id)
{
    record ({HandlerCall::Kind::beginEdit, id});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    record ({HandlerCall::Kind::performEdit, id, value});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID id)
{
    record ({HandlerCall::Kind::endEdit, id});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // A restart carries no parameter, so id and value stay zero and only the flags are recorded.
    record ({HandlerCall::Kind::restartComponent, 0, 0, flags});
    return kResultOk;
}

void ComponentHandler::record (const HandlerCall& call)
{
    {
        // The inner scope drops the lock before notifying, so a woken waiter can take it at once.
        const std::lock_guard<std::mutex> guard (lock);
        recorded.push_back (call);
    }

    changed.notify_all();
}

std::vector<HandlerCall> ComponentHandler::calls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns a copy taken under the lock, so the caller can inspect it while the plug-in keeps
    // calling.
    return recorded;
}

void ComponentHandler::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Clearing does not notify; waiters only re-check after the next recorded call.
    recorded.clear();
}

bool ComponentHandler::waitFor (const std::function<bool (const std::vector<HandlerCall>&)>& condition,
                                std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    // wait_for checks the predicate under the lock before blocking, so a condition already met
    // returns true at once. It re-checks after every notification and after spurious wakeups.
    return changed.wait_for (guard, timeout, [&] { return condition (recorded); });
}

//==============================================================================
MemoryStream::MemoryStream (StreamBehaviour behaviourToUse)
    : behaviour (behaviourToUse)
{
}

MemoryStream::MemoryStream (std::vector<std::uint8_t> initialData, StreamBehaviour behaviourToUse)
    : behaviour (behaviourToUse)
    , bytes (std::move (initialData))
{
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Every call is counted, including ones that fail or are rejected below.
    ++numReads;

    if (numBytesRead != nullptr)
        *numBytesRead = 0;

    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // Once the cursor has reached failsFrom, every read fails and hands over nothing.
    if (behaviour.failsFrom >= 0 && cursor >= behaviour.failsFrom)
        return kResultFalse;

    // After a seek past the end, the cursor can exceed the size; clamping to zero makes such reads
    // empty.
    const auto available = std::max<int64> (0, static_cast<int64> (bytes.size()) - cursor);
    auto count = std::min<int64> (numBytes, available);

    if (behaviour.maxBytesPerRead > 0)
        count = std::min<int64> (count, behaviour.maxBytesPerRead);

    // A read never crosses failsFrom. With the cursor at 6, failsFrom 10 and 8 bytes asked, 4 are
    // handed over and the next read fails.
    if (behaviour.failsFrom >= 0)
        count = std::min<int64> (count, behaviour.failsFrom - cursor);

    if (count > 0)
        std::memcpy (buffer, bytes.data() + cursor, static_cast<size_t> (count));

    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    // With 10 bytes, the cursor at 8 and 4 bytes asked, 2 bytes arrive; the answer is kResultFalse
    // only when shortReadsFail is set.
    if (behaviour.shortReadsFail && count < numBytes)
        return kResultFalse;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // A write beyond the end, after a seek, grows the vector; resize zero-fills any gap.
    const auto end = static_cast<size_t> (cursor) + static_cast<size_t> (numBytes);

    if (end > bytes.size())
        bytes.resize (end);

    if (numBytes > 0)
        std::memcpy (bytes.data() + cursor, buffer, static_cast<size_t> (numBytes));

    cursor = static_cast<int64> (end);

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // A failing seek leaves the cursor and *result untouched.
    if (behaviour.seekFails)
        return kResultFalse;

    int64 target = 0;

    switch (mode)
    {
    case kIBSeekSet:
        target = pos;
        break;
    case kIBSeekCur:
        target = cursor + pos;
        break;
    case kIBSeekEnd:
        target = static_cast<int64> (bytes.size()) + pos;
        break;
    default:
        return kInvalidArgument;
    }

    // Only negative targets are refused; positions past the end are accepted.
    if (target < 0)
        return kResultFalse;

    cursor = target;

    if (result != nullptr)
        *result = cursor;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = cursor;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    if (behaviour.sizeUnknown)
        return kResultFalse;

    // Reports the bytes held, whatever the cursor position.
    size = static_cast<int64> (bytes.size());
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // Shrinking does not move the cursor, which may then lie past the end.
    bytes.resize (static_cast<size_t> (size));
    return kResultOk;
}

//==============================================================================
ParamValueQueue::ParamValueQueue (int capacity)
    : points (static_cast<size_t> (std::max (capacity, 1)))
{
}

// Drops the points but keeps the slots, so reuse after ParameterChanges::clear does not allocate.
void ParamValueQueue::reset (Vst::ParamID newId)
{
    id = newId;
    numPoints = 0;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // Hands out this without addRef, since reference counting here is a no-op.
    const auto known = sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, Vst::IParamValueQueue_iid);
    *object = known ? static_cast<Vst::IParamValueQueue*> (this) : nullptr;
    return known ? kResultOk : kNoInterface;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= numPoints)
        return kInvalidArgument;

    sampleOffset = points[static_cast<size_t> (index)].sampleOffset;
    value = points[static_cast<size_t> (index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points stay ordered by offset; a second point at the same offset replaces the first.
    int32 position = 0;

    // Linear scan for the first point whose offset is not below the new one, which keeps the
    // points sorted.
    while (position < numPoints && points[static_cast<size_t> (position)].sampleOffset < sampleOffset)
        ++position;

    if (position < numPoints && points[static_cast<size_t> (position)].sampleOffset == sampleOffset)
    {
        points[static_cast<size_t> (position)].value = value;
        index = position;
        return kResultOk;
    }

    // A full queue refuses a new offset, but replacing an existing offset, handled above, still
    // succeeds.
    if (numPoints == static_cast<int32> (points.size()))
        return kResultFalse;

    // Shifts the tail up one slot. With offsets 0, 64, 256, adding 128 gives position 2: 256 moves
    // to slot 3 and 128 goes into slot 2.
    std::move_backward (points.begin() + position, points.begin() + numPoints,
                        points.begin() + numPoints + 1);
    points[static_cast<size_t> (position)] = {sampleOffset, value};
    ++numPoints;
    index = position;
    return kResultOk;
}

//==============================================================================
ParameterChanges::ParameterChanges (int maxParameters, int maxPointsPerParameter)
    : queues (static_cast<size_t> (std::max (maxParameters, 1)), ParamValueQueue (maxPointsPerParameter))
{
}

bool ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
    int32 index = 0;
    auto* queue = addParameterData (id, index);
    // index is reused as the out parameter for the point index; a parameter already present keeps
    // its queue.
    return queue != nullptr && queue->addPoint (sampleOffset, value, index) == kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    const auto known = sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, Vst::IParameterChanges_iid);
    *object = known ? static_cast<Vst::IParameterChanges*> (this) : nullptr;
    return known ? kResultOk : kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // Only queues handed out since the last clear are reachable.
    return index >= 0 && index < numUsed ? &queues[static_cast<size_t> (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // Linear search, so repeated changes to one id share one queue rather than taking a new slot.
    for (int32 i = 0; i < numUsed; ++i)
    {
        if (queues[static_cast<size_t> (i)].getParameterId() == id)
        {
            index = i;
            return &queues[static_cast<size_t> (i)];
        }
    }

    // With every slot in use, a new id gets null, and add then returns false.
    if (numUsed == static_cast<int32> (queues.size()))
        return nullptr;

    index = numUsed++;
    auto& queue = queues[static_cast<size_t> (index)];
    // Clears points left in this slot from before the last clear().
    queue.reset (id);
    return &queue;
}

} // namespace shimbridge::testhost
