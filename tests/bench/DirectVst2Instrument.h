/*
 * Loads a VST2 library with dlopen, gets its AEffect from VSTPluginMain and, in the constructor,
 * opens it, sets sample rate and block size, switches it on and starts processing. The destructor
 * stops, switches off and closes it, then unloads the library. processBlock renders one block into
 * two owned buffers with no inputs and no events. A failed load leaves effect null, which isLoaded
 * reports; callers must check it, since processBlock dereferences effect.
 */
#pragma once

// A VST2.4 instrument driven directly, with nothing between the caller and processReplacing:
// the baseline the bridge is measured against.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace shimbridge::test
{

class DirectVst2Instrument
{
public:
    // The buffers are sized to blockSize and processBlock passes left.size() as the sample count,
    // so every block is blockSize samples.
    DirectVst2Instrument (const std::string& libraryPath, float sampleRate, int blockSize)
        : handle (dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL))
        , left ((size_t)blockSize)
        , right ((size_t)blockSize)
    {
        if (handle == nullptr)
            return;

        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry> (dlsym (handle, "VSTPluginMain"));
        effect = entry != nullptr ? entry (hostCallback) : nullptr;

        // A null result or a wrong magic counts as not loaded; resetting effect makes the
        // destructor skip the shutdown opcodes while still closing the handle.
        if (effect == nullptr || effect->magic != kEffectMagic)
        {
            effect = nullptr;
            return;
        }

        dispatch (effOpen);
        dispatch (effSetSampleRate, 0, 0, sampleRate);
        dispatch (effSetBlockSize, 0, blockSize);
        // Sample rate and block size are set before value 1 switches the plug-in on.
        dispatch (effMainsChanged, 0, 1);
        dispatch (effStartProcess);
    }

    ~DirectVst2Instrument()
    {
        if (effect != nullptr)
        {
            dispatch (effStopProcess);
            dispatch (effMainsChanged, 0, 0);
            dispatch (effClose);
        }

        if (handle != nullptr)
            dlclose (handle);
    }

    bool isLoaded() const { return effect != nullptr; }

    void processBlock()
    {
        float* outputs[] = {left.data(), right.data()};
        // Inputs are passed as nullptr, so only an instrument that reads no input buffers runs
        // here.
        effect->processReplacing (effect, nullptr, outputs, (VstInt32)left.size());
    }

private:
    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, nullptr, opt);
    }

    // Answers audioMasterVersion with 2400 and every other request with 0.
    static VstIntPtr VSTCALLBACK hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    void* handle = nullptr;
    AEffect* effect = nullptr;
    std::vector<float> left, right;
};

} // namespace shimbridge::test
