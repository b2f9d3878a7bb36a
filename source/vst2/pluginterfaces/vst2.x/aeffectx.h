// Shimbridge's own declaration of the VST 2.4 binary interface, extended part: the opcodes
// added after 1.0, MIDI events, transport time, pin and speaker descriptions, plug-in
// categories.
//
// Like aeffect.h, this includes no system header and may be included inside a namespace.

#ifndef SHIMBRIDGE_VST2_AEFFECTX_H
#define SHIMBRIDGE_VST2_AEFFECTX_H

#include "aeffect.h"

#pragma pack(push, 8)

//==============================================================================
// More string buffer sizes, terminating zero included.
enum Vst2StringConstants
{
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100
};

//==============================================================================
// Events passed with effProcessEvents (host to plug-in) and audioMasterProcessEvents
// (plug-in to host). Every event starts with the VstEvent header.
enum VstEventTypes
{
    kVstMidiType = 1,
    kVstAudioType = 2,     // unused since 2.4
    kVstVideoType = 3,     // unused since 2.4
    kVstParameterType = 4, // unused since 2.4
    kVstTriggerType = 5,   // unused since 2.4
    kVstSysExType = 6
};

struct VstEvent
{
    VstInt32 type;        // VstEventTypes
    VstInt32 byteSize;    // size of the whole event
    VstInt32 deltaFrames; // sample offset in the current block
    VstInt32 flags;
    char data[16];
};

// A list of event pointers. `events` really holds numEvents entries; callers allocate the
// header plus numEvents pointers.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved; // zero
    VstEvent* events[2];
};

// VstMidiEvent::flags.
enum VstMidiEventFlags
{
    kVstMidiEventIsRealtime = 1 << 0
};

// A short MIDI message (kVstMidiType).
struct VstMidiEvent
{
    VstInt32 type;        // kVstMidiType
    VstInt32 byteSize;    // sizeof (VstMidiEvent)
    VstInt32 deltaFrames; // sample offset in the current block
    VstInt32 flags;       // VstMidiEventFlags
    VstInt32 noteLength;  // in samples, 0 if unknown
    VstInt32 noteOffset;  // in samples from the note's start
    char midiData[4];     // one to three MIDI bytes, last one zero
    char detune;          // -64 to +63 cents
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A system-exclusive message (kVstSysExType); the bytes live in a separate buffer.
struct VstMidiSysexEvent
{
    VstInt32 type;        // kVstSysExType
    VstInt32 byteSize;    // sizeof (VstMidiSysexEvent)
    VstInt32 deltaFrames; // sample offset in the current block
    VstInt32 flags;       // zero
    VstInt32 dumpBytes;   // bytes in sysexDump
    VstIntPtr resvd1;     // zero
    char* sysexDump;
    VstIntPtr resvd2; // zero
};

//==============================================================================
// Transport and timing, answered to audioMasterGetTime. The plug-in passes the flags it
// needs in `value`; the host sets the flags of the fields it filled in.
struct VstTimeInfo
{
    double samplePos; // position of the block start, in samples
    double sampleRate;
    double nanoSeconds;          // system time, kVstNanosValid
    double ppqPos;               // musical position in quarter notes, kVstPpqPosValid
    double tempo;                // beats per minute, kVstTempoValid
    double barStartPos;          // last bar start in quarter notes, kVstBarsValid
    double cycleStartPos;        // loop start in quarter notes, kVstCyclePosValid
    double cycleEndPos;          // loop end in quarter notes, kVstCyclePosValid
    VstInt32 timeSigNumerator;   // kVstTimeSigValid
    VstInt32 timeSigDenominator; // kVstTimeSigValid
    VstInt32 smpteOffset;        // in SMPTE subframes (1/80 frame), kVstSmpteValid
    VstInt32 smpteFrameRate;     // VstSmpteFrameRate, kVstSmpteValid
    VstInt32 samplesToNextClock; // MIDI clock offset in samples, kVstClockValid
    VstInt32 flags;              // VstTimeInfoFlags
};

enum VstTimeInfoFlags
{
    kVstTransportChanged = 1 << 0,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

// VstTimeInfo::smpteFrameRate. 8 and 9 are not assigned.
enum VstSmpteFrameRate
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

//==============================================================================
// Host callback opcodes added after 1.0, continuing AudioMasterOpcodes (5 is not assigned).
enum AudioMasterOpcodesX
{
    audioMasterWantMidi = 6,                     // unused since 2.4
    audioMasterGetTime = 7,                      // value: VstTimeInfoFlags wanted; returns VstTimeInfo* or 0
    audioMasterProcessEvents = 8,                // ptr: VstEvents* from the plug-in
    audioMasterSetTime = 9,                      // unused since 2.4
    audioMasterTempoAt = 10,                     // unused since 2.4
    audioMasterGetNumAutomatableParameters = 11, // unused since 2.4
    audioMasterGetParameterQuantization = 12,    // unused since 2.4
    audioMasterIOChanged = 13,                   // numInputs/numOutputs/initialDelay changed
    audioMasterNeedIdle = 14,                    // unused since 2.4
    audioMasterSizeWindow = 15,                  // index: width, value: height
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,         // unused since 2.4
    audioMasterGetNextPlug = 21,             // unused since 2.4
    audioMasterWillReplaceOrAccumulate = 22, // unused since 2.4
    audioMasterGetCurrentProcessLevel = 23,  // returns VstProcessLevels
    audioMasterGetAutomationState = 24,      // returns VstAutomationStates
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,         // unused since 2.4
    audioMasterGetOutputSpeakerArrangement = 31, // unused since 2.4
    audioMasterGetVendorString = 32,             // ptr: char[kVstMaxVendorStrLen]
    audioMasterGetProductString = 33,            // ptr: char[kVstMaxProductStrLen]
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,     // unused since 2.4
    audioMasterCanDo = 37,       // ptr: capability string; returns 1 if supported
    audioMasterGetLanguage = 38, // returns VstHostLanguage
    audioMasterOpenWindow = 39,  // unused since 2.4
    audioMasterCloseWindow = 40, // unused since 2.4
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43, // index: parameter
    audioMasterEndEdit = 44,   // index: parameter
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,                  // unused since 2.4
    audioMasterGetChunkFile = 48,              // unused since 2.4
    audioMasterGetInputSpeakerArrangement = 49 // unused since 2.4
};

//==============================================================================
// Plug-in dispatcher opcodes added after 1.0, continuing AEffectOpcodes.
enum AEffectXOpcodes
{
    effProcessEvents = effNumOpcodes, // 25, ptr: VstEvents*
    effCanBeAutomated = 26,           // index: parameter
    effString2Parameter = 27,         // index: parameter, ptr: text
    effGetNumProgramCategories = 28,  // unused since 2.4
    effGetProgramNameIndexed = 29,    // index: program, ptr: char[kVstMaxProgNameLen]
    effCopyProgram = 30,              // unused since 2.4
    effConnectInput = 31,             // unused since 2.4
    effConnectOutput = 32,            // unused since 2.4
    effGetInputProperties = 33,       // index: pin, ptr: VstPinProperties*
    effGetOutputProperties = 34,      // index: pin, ptr: VstPinProperties*
    effGetPlugCategory = 35,          // returns VstPlugCategory
    effGetCurrentPosition = 36,       // unused since 2.4
    effGetDestinationBuffer = 37,     // unused since 2.4
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,     // value: input VstSpeakerArrangement*, ptr: output one
    effSetBlockSizeAndSampleRate = 43, // unused since 2.4
    effSetBypass = 44,                 // value: 1 to bypass
    effGetEffectName = 45,             // ptr: char[kVstMaxEffectNameLen]
    effGetErrorText = 46,              // unused since 2.4
    effGetVendorString = 47,           // ptr: char[kVstMaxVendorStrLen]
    effGetProductString = 48,          // ptr: char[kVstMaxProductStrLen]
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,           // ptr: capability string; returns 1 yes, -1 no, 0 don't know
    effGetTailSize = 52,     // returns the tail in samples (0 default, 1 none)
    effIdle = 53,            // unused since 2.4
    effGetIcon = 54,         // unused since 2.4
    effSetViewPosition = 55, // unused since 2.4
    effGetParameterProperties = 56,
    effKeysRequired = 57, // unused since 2.4
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69, // value: VstSpeakerArrangement** input, ptr: output
    effShellGetNextPlugin = 70,    // ptr: char[kVstMaxProductStrLen]; returns the next id
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77, // value: VstProcessPrecision
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

//==============================================================================
// Answers to audioMasterGetCurrentProcessLevel, audioMasterGetAutomationState and
// audioMasterGetLanguage, and the value of effSetProcessPrecision.
enum VstProcessLevels
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

enum VstAutomationStates
{
    kVstAutomationUnsupported = 0,
    kVstAutomationOff = 1,
    kVstAutomationRead = 2,
    kVstAutomationWrite = 3,
    kVstAutomationReadWrite = 4
};

enum VstHostLanguage
{
    kVstLangEnglish = 1,
    kVstLangGerman = 2,
    kVstLangFrench = 3,
    kVstLangItalian = 4,
    kVstLangSpanish = 5,
    kVstLangJapanese = 6
};

enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

//==============================================================================
// Plug-in category, answered to effGetPlugCategory.
enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10, // a container of several plug-ins, see effShellGetNextPlugin
    kPlugCategGenerator = 11,
    kPlugCategMaxCount = 12
};

//==============================================================================
// Description of one input or output pin, filled in by the plug-in for
// effGetInputProperties / effGetOutputProperties.
struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;           // VstPinPropertiesFlags
    VstInt32 arrangementType; // VstSpeakerArrangementType, with kVstPinUseSpeaker
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

enum VstPinPropertiesFlags
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,  // this pin and the next form a stereo pair
    kVstPinUseSpeaker = 1 << 2 // arrangementType is valid
};

//==============================================================================
// Speakers and speaker arrangements (effSetSpeakerArrangement, effGetSpeakerArrangement).
struct VstSpeakerProperties
{
    float azimuth;   // radians, -pi to pi
    float elevation; // radians, -pi/2 to pi/2
    float radius;    // metres
    float reserved;  // zero
    char name[kVstMaxNameLen];
    VstInt32 type; // VstSpeakerType
    char future[28];
};

// The speaker list is declared with eight entries; arrangements of more channels are
// allocated larger and indexed past the end.
struct VstSpeakerArrangement
{
    VstInt32 type;        // VstSpeakerArrangementType
    VstInt32 numChannels; // number of valid entries in speakers
    VstSpeakerProperties speakers[8];
};

// VstSpeakerProperties::type.
enum VstSpeakerType
{
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0, // mono
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9, // surround centre
    kSpeakerCs = kSpeakerS,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12, // top middle
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19
};

// VstSpeakerArrangement::type and VstPinProperties::arrangementType. "Cine" and "Music"
// variants differ in where the extra channels sit (centre/surround versus sides).
enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,           // M
    kSpeakerArrStereo = 1,         // L R
    kSpeakerArrStereoSurround = 2, // Ls Rs
    kSpeakerArrStereoCenter = 3,   // Lc Rc
    kSpeakerArrStereoSide = 4,     // Sl Sr
    kSpeakerArrStereoCLfe = 5,     // C Lfe
    kSpeakerArr30Cine = 6,         // L R C
    kSpeakerArr30Music = 7,        // L R S
    kSpeakerArr31Cine = 8,         // L R C Lfe
    kSpeakerArr31Music = 9,        // L R Lfe S
    kSpeakerArr40Cine = 10,        // L R C S
    kSpeakerArr40Music = 11,       // L R Ls Rs
    kSpeakerArr41Cine = 12,        // L R C Lfe S
    kSpeakerArr41Music = 13,       // L R Lfe Ls Rs
    kSpeakerArr50 = 14,            // L R C Ls Rs
    kSpeakerArr51 = 15,            // L R C Lfe Ls Rs
    kSpeakerArr60Cine = 16,        // L R C Ls Rs Cs
    kSpeakerArr60Music = 17,       // L R Ls Rs Sl Sr
    kSpeakerArr61Cine = 18,        // L R C Lfe Ls Rs Cs
    kSpeakerArr61Music = 19,       // L R Lfe Ls Rs Sl Sr
    kSpeakerArr70Cine = 20,        // L R C Ls Rs Lc Rc
    kSpeakerArr70Music = 21,       // L R C Ls Rs Sl Sr
    kSpeakerArr71Cine = 22,        // L R C Lfe Ls Rs Lc Rc
    kSpeakerArr71Music = 23,       // L R C Lfe Ls Rs Sl Sr
    kSpeakerArr80Cine = 24,        // L R C Ls Rs Lc Rc Cs
    kSpeakerArr80Music = 25,       // L R C Ls Rs Cs Sl Sr
    kSpeakerArr81Cine = 26,        // L R C Lfe Ls Rs Lc Rc Cs
    kSpeakerArr81Music = 27,       // L R C Lfe Ls Rs Cs Sl Sr
    kSpeakerArr102 = 28,           // L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2
    kNumSpeakerArr = 29
};

#pragma pack(pop)

#endif // SHIMBRIDGE_VST2_AEFFECTX_H
