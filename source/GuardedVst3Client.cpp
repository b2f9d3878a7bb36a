// JUCE's VST3 client, compiled here in place of its own unit, with a component of ours in front
// of its state reading.
//
// JUCE's factory registers the audio-module class with a function named
// createComponentInstance. Its own definition of that function is renamed while JUCE's unit is
// compiled (a function-like macro touches only the definition, where the name is followed by a
// parameter list), so the registration takes ours, which creates GuardedComponent. Everything
// else of the module stays JUCE's: exports, factory, class records, identifiers and reference
// counting.
//
// GuardedComponent::setState reads the host's stream itself, whole, whatever the size of the
// pieces the host hands over, refuses the states JUCE's reading cannot take
// (JuceStateReading.h), and hands every other state to JUCE's setState in one piece.

namespace Steinberg
{
class FUnknown;
namespace Vst
{
class IHostApplication;
}
} // namespace Steinberg

static Steinberg::FUnknown* createComponentInstance (Steinberg::Vst::IHostApplication* host);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function" // JUCE's renamed creation function
#define createComponentInstance(host) createJuceComponentInstance (host)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef createComponentInstance
#pragma GCC diagnostic pop

// After JUCE's unit, whose no-sanitize region would otherwise meet templates defined before it.
#include "JuceStateReading.h"

#include <array>

namespace shimbridge
{

using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

/** The bytes of a state, read from the start, handed over in one piece per read: the VST3 SDK's
    memory stream, which JUCE's client compiles in, with its size told as a host's sized stream
    tells it. It lives on the stack for one setState call: JUCE holds a reference only during the
    call. */
class WholeStateStream final : public Steinberg::MemoryStream, public Steinberg::ISizeableStream
{
public:
    explicit WholeStateStream (juce::MemoryBlock& stateBytes)
        : MemoryStream (stateBytes.getData(), (Steinberg::TSize)stateBytes.getSize())
    {
    }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (!Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::ISizeableStream::iid))
            return MemoryStream::queryInterface (iid, obj);

        addRef();
        *obj = static_cast<Steinberg::ISizeableStream*> (this);
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    tresult PLUGIN_API getStreamSize (int64& streamSize) override
    {
        streamSize = getSize();
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return Steinberg::kNotImplemented; }
};

//==============================================================================
/** Reads a host's state stream whole, with the limits of JUCE's own reading: a stream that gives
    its size (above 0 and below 100 MiB) is read up to that size, or to where it ends sooner;
    any other is read in pieces of 4096 bytes to where it ends, and must hold fewer than
    2^31 - 1 bytes. The host may hand over fewer bytes per read than asked for.
*/
class HostStateReader
{
public:
    explicit HostStateReader (IBStream& streamToRead)
        : stream (streamToRead)
    {
    }

    /** False when the stream cannot be moved to its start, a read fails before the end, or the
        stream holds nothing or too much. */
    bool readInto (juce::MemoryBlock& bytes)
    {
        if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != Steinberg::kResultTrue)
            return false;

        if (!juce::getHostType().isFruityLoops()) // JUCE reads FL Studio's streams without a size
        {
            const auto size = sizeOfStream();

            if (size > 0 && size < maxSizedStream)
            {
                bytes.setSize ((size_t)size);
                int64 length = 0;

                if (!readPieces (bytes.getData(), size, size, length))
                    return false;

                bytes.setSize ((size_t)length);

                // A stream that gives nothing despite its size is read again below, on from
                // where it is, as JUCE does.
                if (length > 0)
                    return true;
            }
        }

        juce::MemoryOutputStream allData;
        std::array<char, unsizedPiece> piece;
        int64 length = 0;

        do
        {
            length = 0;

            if (!readPieces (piece.data(), unsizedPiece, unsizedPiece, length))
                return false;

            allData.write (piece.data(), (size_t)length);

            if (allData.getDataSize() >= maxUnsizedStream)
                return false;
        } while (length == unsizedPiece);

        bytes.replaceAll (allData.getData(), allData.getDataSize());
        return !bytes.isEmpty();
    }

private:
    static constexpr int64 maxSizedStream = 1024 * 1024 * 100;
    static constexpr size_t maxUnsizedStream = 0x7fffffff;
    static constexpr int32 unsizedPiece = 4096;

    int64 sizeOfStream()
    {
        Steinberg::FUnknownPtr<Steinberg::ISizeableStream> sizeable (&stream);
        int64 size = 0;

        if (sizeable == nullptr || sizeable->getStreamSize (size) != Steinberg::kResultOk)
            return 0;

        return size;
    }

    /** Reads into `destination` until it holds `wanted` bytes or the stream ends, asking for at
        most `perRead` bytes at a time; `length` is how many arrived. False when a read fails
        before the stream's end. */
    bool readPieces (void* destination, int64 wanted, int64 perRead, int64& length)
    {
        while (length < wanted)
        {
            const auto asked = (int32)juce::jmin (wanted - length, perRead);
            int32 numRead = 0;
            const auto status = stream.read (juce::addBytesToPointer (destination, length), asked, &numRead);
            length += juce::jlimit (0, asked, numRead);

            if (status != Steinberg::kResultOk && !juce::getHostType().isWavelab())
                return isAtEnd();

            if (numRead <= 0)
                break;
        }

        return true;
    }

    /** Whether a stream whose read reported a failure is at its end: some streams report a read
        that hands over fewer bytes than asked for as one, the last one included. A stream that
        cannot say where it ends is taken to end there, as JUCE takes it. */
    bool isAtEnd()
    {
        int64 position = 0, end = 0;

        if (stream.tell (&position) != Steinberg::kResultOk ||
            stream.seek (0, IBStream::kIBSeekEnd, &end) != Steinberg::kResultOk)
            return true;

        stream.seek (position, IBStream::kIBSeekSet, nullptr);
        return position >= end;
    }

    IBStream& stream;
};

//==============================================================================
/** JUCE's component, with the host's state read whole and checked before JUCE reads it. */
class GuardedComponent final : public juce::JuceVST3Component
{
public:
    using JuceVST3Component::JuceVST3Component;

    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return Steinberg::kInvalidArgument;

        juce::MemoryBlock bytes;

        if (!HostStateReader (*state).readInto (bytes))
            return Steinberg::kResultFalse;

        // A state JUCE's reading would take outside its bytes, or loop, allocate or recurse
        // on without bound: the instrument, Bypass and the host's values stay as they are.
        if (juceReadsOutsideTheData (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
            return Steinberg::kResultFalse;

        WholeStateStream whole (bytes);
        return JuceVST3Component::setState (&whole);
    }
};

} // namespace shimbridge

static Steinberg::FUnknown* createComponentInstance (Steinberg::Vst::IHostApplication* host)
{
    return static_cast<Steinberg::Vst::IAudioProcessor*> (new shimbridge::GuardedComponent (host));
}
