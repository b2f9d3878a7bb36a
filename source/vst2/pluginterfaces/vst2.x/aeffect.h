// Shimbridge's own declaration of the VST 2.4 binary interface, core part: the basic types,
// the AEffect record a plug-in hands to its host, and the opcodes of the 1.0 interface.
//
// Written for hosting 64-bit VST 2.4 plug-ins. Every value and every field offset here is the
// one compiled into existing plug-ins, so nothing may be renumbered, reordered or resized.
//
// JUCE includes this file inside `namespace Vst2 { ... }`, so it includes no system header
// and declares only types, enumerations and macros. It works at global scope as well.

#ifndef SHIMBRIDGE_VST2_AEFFECT_H
#define SHIMBRIDGE_VST2_AEFFECT_H

//==============================================================================
// Calling convention and packing. All structures use 8-byte packing, which on x86_64 and
// arm64 is the natural alignment of every member.
#if defined(_WIN32) && !defined(_WIN64)
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

#pragma pack(push, 8)

//==============================================================================
// Integer types. VstIntPtr is as wide as a pointer; on 64-bit it is `long long`, which makes
// the callback types identical to JUCE's own pointer_sized_int signatures.
typedef short VstInt16;
typedef int VstInt32;
typedef long long VstInt64;

#if defined(_WIN64) || defined(__LP64__) || defined(__x86_64__) || defined(__aarch64__)
typedef VstInt64 VstIntPtr;
#else
typedef VstInt32 VstIntPtr;
#endif

//==============================================================================
// Four-character codes, packed big-endian into one 32-bit value ('V','s','t','P' -> 0x56737450).
#define CCONST(a, b, c, d)                                                                                   \
    ((((VstInt32)(a)) << 24) | (((VstInt32)(b)) << 16) | (((VstInt32)(c)) << 8) | (((VstInt32)(d)) << 0))

// The interface version a 2.4 host reports for audioMasterVersion and a 2.4 plug-in for
// effGetVstVersion.
#define kVstVersion 2400

//==============================================================================
// The plug-in record and the entry points it carries.
struct AEffect;

// Host callback: the plug-in calls it with an audioMaster* opcode.
typedef VstIntPtr (VSTCALLBACK* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                      VstIntPtr value, void* ptr, float opt);

// Plug-in entry points: the host calls them through the AEffect record.
typedef VstIntPtr (VSTCALLBACK* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                        VstIntPtr value, void* ptr, float opt);
typedef void (VSTCALLBACK* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs,
                                                VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs,
                                                      VstInt32 sampleFrames);
typedef void (VSTCALLBACK* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float parameter);
typedef float (VSTCALLBACK* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

// AEffect::magic of every valid plug-in.
enum
{
    kEffectMagic = CCONST ('V', 's', 't', 'P')
};

// The record the plug-in's entry function returns. It is owned and filled by the plug-in;
// the host reads it and calls through its function pointers. Offsets are for 64-bit.
struct AEffect
{
    VstInt32 magic;                                  // 0: kEffectMagic
    AEffectDispatcherProc dispatcher;                // 8: eff* opcodes
    AEffectProcessProc process;                      // 16: accumulating process, unused since 2.4
    AEffectSetParameterProc setParameter;            // 24
    AEffectGetParameterProc getParameter;            // 32
    VstInt32 numPrograms;                            // 40
    VstInt32 numParams;                              // 44
    VstInt32 numInputs;                              // 48: audio input channels
    VstInt32 numOutputs;                             // 52: audio output channels
    VstInt32 flags;                                  // 56: VstAEffectFlags
    VstIntPtr resvd1;                                // 64: reserved for the host, zero
    VstIntPtr resvd2;                                // 72: the host's; JUCE keeps its instance here
    VstInt32 initialDelay;                           // 80: latency in samples
    VstInt32 realQualities;                          // 84: unused
    VstInt32 offQualities;                           // 88: unused
    float ioRatio;                                   // 92: unused
    void* object;                                    // 96: the plug-in's own object
    void* user;                                      // 104: free for the host
    VstInt32 uniqueID;                               // 112: registered four-character id
    VstInt32 version;                                // 116: plug-in version
    AEffectProcessProc processReplacing;             // 120: some records end here (amsynth: 128 bytes)
    AEffectProcessDoubleProc processDoubleReplacing; // 128: read only with effFlagsCanDoubleReplacing
    char future[56];                                 // 136: reserved, never read
};

//==============================================================================
// AEffect::flags.
enum VstAEffectFlags
{
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1, // unused since 2.4
    effFlagsHasVu = 1 << 2,   // unused since 2.4
    effFlagsCanMono = 1 << 3, // unused since 2.4
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5, // state travels as one opaque chunk (effGetChunk/effSetChunk)
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,   // unused since 2.4
    effFlagsExtHasBuffer = 1 << 11, // unused since 2.4
    effFlagsCanDoubleReplacing = 1 << 12
};

//==============================================================================
// Host callback opcodes of the 1.0 interface; aeffectx.h continues the list.
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0, // index: parameter, opt: new value
    audioMasterVersion = 1,  // returns the host's interface version
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4 // unused since 2.4
};

//==============================================================================
// Plug-in dispatcher opcodes of the 1.0 interface; aeffectx.h continues the list.
enum AEffectOpcodes
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9, // unused since 2.4
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,  // unused since 2.4
    effEditMouse = 17, // unused since 2.4
    effEditKey = 18,   // unused since 2.4
    effEditIdle = 19,
    effEditTop = 20,   // unused since 2.4
    effEditSleep = 21, // unused since 2.4
    effIdentify = 22,  // unused since 2.4
    effGetChunk = 23,
    effSetChunk = 24,
    effNumOpcodes = 25
};

//==============================================================================
// String buffer sizes the host provides, terminating zero included.
enum VstStringConstants
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32
};

//==============================================================================
// Editor rectangle returned by effEditGetRect.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#pragma pack(pop)

#endif // SHIMBRIDGE_VST2_AEFFECT_H
