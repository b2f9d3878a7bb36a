// Shimbridge's own declaration of the VST 2.x preset and bank file layout (.fxp / .fxb).
//
// Every integer in these records is stored big-endian, whatever the machine. Like aeffect.h,
// this includes no system header and may be included inside a namespace.

#ifndef SHIMBRIDGE_VST2_VSTFXSTORE_H
#define SHIMBRIDGE_VST2_VSTFXSTORE_H

#include "aeffect.h"

#pragma pack(push, 8)

//==============================================================================
// Record magics: chunkMagic is always cMagic, fxMagic says what follows.
enum
{
    cMagic = CCONST ('C', 'c', 'n', 'K'),           // every record
    fMagic = CCONST ('F', 'x', 'C', 'k'),           // program of parameter values
    bankMagic = CCONST ('F', 'x', 'B', 'k'),        // bank of parameter-value programs
    chunkPresetMagic = CCONST ('F', 'P', 'C', 'h'), // program holding an opaque chunk
    chunkBankMagic = CCONST ('F', 'B', 'C', 'h'),   // bank holding an opaque chunk
    chunkGlobalMagic = CCONST ('F', 'x', 'C', 'h')  // unused
};

//==============================================================================
// One program (.fxp).
struct fxProgram
{
    VstInt32 chunkMagic; // cMagic
    VstInt32 byteSize;   // size of the record after this field
    VstInt32 fxMagic;    // fMagic or chunkPresetMagic
    VstInt32 version;    // format version, 1
    VstInt32 fxID;       // the plug-in's uniqueID
    VstInt32 fxVersion;  // the plug-in's version
    VstInt32 numParams;
    char prgName[28];

    // Offset 56: numParams values (fMagic), or a sized opaque chunk (chunkPresetMagic).
    union
    {
        float params[1];
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;
    } content;
};

//==============================================================================
// A bank of programs (.fxb).
struct fxBank
{
    VstInt32 chunkMagic; // cMagic
    VstInt32 byteSize;   // size of the record after this field
    VstInt32 fxMagic;    // bankMagic or chunkBankMagic
    VstInt32 version;    // format version, 1 or 2 (2 adds currentProgram)
    VstInt32 fxID;       // the plug-in's uniqueID
    VstInt32 fxVersion;  // the plug-in's version
    VstInt32 numPrograms;
    VstInt32 currentProgram; // version 2 only
    char future[124];        // zero

    // Offset 156: numPrograms fxProgram records (bankMagic), or a sized opaque chunk
    // (chunkBankMagic) whose bytes start at offset 160.
    union
    {
        fxProgram programs[1];
        struct
        {
            VstInt32 size;
            char chunk[1];
        } data;
    } content;
};

#pragma pack(pop)

#endif // SHIMBRIDGE_VST2_VSTFXSTORE_H
