// Compile-time checks of our VST 2.4 interface header against the 64-bit binary layout that
// existing plug-ins were compiled with. The header is included at global scope here, as our
// test instruments do; JUCE includes it inside namespace Vst2 when shimbridge_juce builds.

#include <pluginterfaces/vst2.x/aeffectx.h>
#include <pluginterfaces/vst2.x/vstfxstore.h>

#include <cstddef>
#include <type_traits>

static_assert (sizeof (void*) == 8, "the layout below is the 64-bit one");

// Basic types: JUCE assigns its own pointer_sized_int callback to audioMasterCallback.
static_assert (std::is_same_v<VstIntPtr, long long>);
static_assert (sizeof (VstInt16) == 2 && sizeof (VstInt32) == 4 && sizeof (VstInt64) == 8);
static_assert (kEffectMagic == 0x56737450); // "VstP"
static_assert (CCONST ('C', 'c', 'n', 'K') == 0x43636e4b);
static_assert (kVstVersion == 2400);

// AEffect: the record the plug-in fills in and the host reads.
static_assert (offsetof (AEffect, magic) == 0);
static_assert (offsetof (AEffect, dispatcher) == 8);
static_assert (offsetof (AEffect, process) == 16);
static_assert (offsetof (AEffect, setParameter) == 24);
static_assert (offsetof (AEffect, getParameter) == 32);
static_assert (offsetof (AEffect, numPrograms) == 40);
static_assert (offsetof (AEffect, numParams) == 44);
static_assert (offsetof (AEffect, numInputs) == 48);
static_assert (offsetof (AEffect, numOutputs) == 52);
static_assert (offsetof (AEffect, flags) == 56);
static_assert (offsetof (AEffect, resvd1) == 64);
static_assert (offsetof (AEffect, resvd2) == 72);
static_assert (offsetof (AEffect, initialDelay) == 80);
static_assert (offsetof (AEffect, ioRatio) == 92);
static_assert (offsetof (AEffect, object) == 96);
static_assert (offsetof (AEffect, user) == 104);
static_assert (offsetof (AEffect, uniqueID) == 112);
static_assert (offsetof (AEffect, version) == 116);
static_assert (offsetof (AEffect, processReplacing) == 120);
static_assert (offsetof (AEffect, processDoubleReplacing) == 128);
static_assert (offsetof (AEffect, future) == 136);
static_assert (sizeof (AEffect) == 192);

static_assert (sizeof (ERect) == 8 && offsetof (ERect, right) == 6);

// Events. JUCE allocates a VstEvents as 20 bytes plus one pointer per event.
static_assert (sizeof (VstEvent) == 32);
static_assert (offsetof (VstEvents, reserved) == 8);
static_assert (offsetof (VstEvents, events) == 16);
static_assert (offsetof (VstEvents, events) <= 20);
static_assert (sizeof (VstMidiEvent) == 32);
static_assert (offsetof (VstMidiEvent, noteLength) == 16);
static_assert (offsetof (VstMidiEvent, midiData) == 24);
static_assert (offsetof (VstMidiEvent, detune) == 28);
static_assert (offsetof (VstMidiEvent, noteOffVelocity) == 29);
static_assert (offsetof (VstMidiSysexEvent, dumpBytes) == 16);
static_assert (offsetof (VstMidiSysexEvent, resvd1) == 24);
static_assert (offsetof (VstMidiSysexEvent, sysexDump) == 32);
static_assert (sizeof (VstMidiSysexEvent) == 48);

// Transport.
static_assert (offsetof (VstTimeInfo, tempo) == 32);
static_assert (offsetof (VstTimeInfo, timeSigNumerator) == 64);
static_assert (offsetof (VstTimeInfo, smpteFrameRate) == 76);
static_assert (offsetof (VstTimeInfo, flags) == 84);
static_assert (sizeof (VstTimeInfo) == 88);

// Pins and speakers. JUCE allocates arrangements assuming eight speakers in the struct.
static_assert (offsetof (VstPinProperties, flags) == 64);
static_assert (offsetof (VstPinProperties, arrangementType) == 68);
static_assert (offsetof (VstPinProperties, shortLabel) == 72);
static_assert (sizeof (VstPinProperties) == 128);
static_assert (offsetof (VstSpeakerProperties, name) == 16);
static_assert (offsetof (VstSpeakerProperties, type) == 80);
static_assert (sizeof (VstSpeakerProperties) == 112);
static_assert (offsetof (VstSpeakerArrangement, speakers) == 8);
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * sizeof (VstSpeakerProperties));

// Preset and bank records. JUCE's VST3 client writes the first 160 bytes of an fxBank.
static_assert (offsetof (fxProgram, prgName) == 28);
static_assert (offsetof (fxProgram, content) == 56);
static_assert (offsetof (fxBank, numPrograms) == 24);
static_assert (offsetof (fxBank, currentProgram) == 28);
static_assert (offsetof (fxBank, future) == 28 + 4);
static_assert (offsetof (fxBank, content.data.size) == 156);
static_assert (offsetof (fxBank, content.data.chunk) == 160);
static_assert (sizeof (fxBank) >= 160);

// Values the instruments cannot show at run time (see Vst2InstrumentTests.cpp for those
// they can): the last opcode of each list, and flag bits JUCE reads.
static_assert (effGetNumMidiOutputChannels == 79 && effShellGetNextPlugin == 70);
static_assert (audioMasterGetInputSpeakerArrangement == 49 && audioMasterEndEdit == 44);
static_assert (effFlagsCanDoubleReplacing == 0x1000 && effFlagsNoSoundInStop == 0x200);
static_assert (kVstPinIsActive == 1 && kVstPinIsStereo == 2 && kVstPinUseSpeaker == 4);
static_assert (kVstTransportPlaying == 2 && kVstPpqPosValid == 0x200 && kVstClockValid == 0x8000);
static_assert (kSpeakerArrStereo == 1 && kSpeakerArr51 == 15 && kSpeakerArr102 == 28);
static_assert (kSpeakerLfe2 == 19 && kSpeakerS == kSpeakerCs);
static_assert (kVstSmpte239fps == 10 && kVstSmpte60fps == 13);
static_assert (kPlugCategShell == 10 && kPlugCategMaxCount == 12);
