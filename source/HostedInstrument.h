#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace shimbridge
{

/** True when the bytes are a VST2.4 preset image that JUCE's VST2 hosting restores through
    the hosted instance's setStateInformation: at least the 28 bytes of its header, "CcnK" at
    offset 0 and, at offset 8, one of the four kinds it knows: "FxBk" (bank of programs),
    "FxCk" (one program), "FBCh" (bank chunk) or "FPCh" (program chunk). Like JUCE, the tags
    are compared in either byte order ("KncC" is "CcnK").

    Reads at most the first 12 bytes; safe for any pointer and size (a null pointer or a size
    below 28 is not an image).
*/
bool isVst2PresetImage (const void* data, int sizeInBytes) noexcept;

/** True when a VST2.4 preset image is whole: every byte JUCE's VST2 hosting reads while
    restoring it lies within the given size. JUCE itself checks only the 28-byte header, so a
    truncated image would make it read past the data. For a bank of programs the record of the
    instrument's current program must be there too, since JUCE restores it last; with a
    negative current program (some instruments answer -1) that record lies before the bank, so
    such a bank is never complete. A program's name must end (a zero byte) within the data,
    since JUCE reads it as a C string.
*/
bool isCompleteVst2PresetImage (const void* data, int sizeInBytes, int currentProgram) noexcept;

/** True when the instance is a hosted VST2.4 instrument (JUCE's VST2 hosting). */
bool isVst2Instance (const juce::AudioPluginInstance& instance);

/** Restores a VST2.4 preset image through the instance's setStateInformation only when it is
    whole for the instance's current program (isCompleteVst2PresetImage); false otherwise, and
    then the instance is not called.
*/
bool restoreWholeImage (juce::AudioPluginInstance& instance, const void* data, int sizeInBytes);

/** The names of the programs of a hosted VST2.4 instrument that cannot name a program by its
    index (it answers 0 to effGetProgramNameIndexed), read by selecting each program in turn.
    The instrument is left as it was found: its state is saved before and restored after,
    and its current program selected again.

    Empty for an instrument that names programs by index, has no programs, or is not a VST2.4
    instance.
*/
juce::StringArray readProgramNamesOfUnindexedInstrument (juce::AudioPluginInstance& instance);

} // namespace shimbridge
