// The scripting exchange: the host's descriptor read at OptionsStart, and a new one built at
// WriteFinish from the choices the file was written with. Each routine leaves its outcome in
// a result slot of the caller's.
#pragma once

#include "base/ModuleGlobals.h"

// Reads the keys of an open descriptor.
typedef void (*DescriptorKeyRoutine)(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token,
                                     int16_t* slot);
// Writes the keys into an open descriptor.
typedef void (*DescriptorRecordRoutine)(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token,
                                        int16_t* slot);

// Runs readKeys over the host's descriptor, then closes the reading and disposes of the
// descriptor, also after a failed read. Missing scripting, descriptor or reader is no error.
// A reader that cannot be opened gives errNoMemory and leaves the descriptor where it is.
void readDescriptor(ModuleGlobals* globals, ScriptParams* script, DescriptorKeyRoutine readKeys, int16_t* slot);
// Sets `showDialog` from the host's dialog mode and takes "BtDp", "Cmpr" and "Pltf" into the
// document's record, stopping after a failed read; an OS/2 platform never keeps compression.
void readOptionKeys(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token, int16_t* slot);

// Builds a new descriptor with record and hands it to the host in `descriptor`, disposing of
// any still there. Missing scripting or writer is no error; a writer that cannot be opened
// gives errNoMemory. The final code is that of closing the writer.
void writeDescriptor(ModuleGlobals* globals, ScriptParams* script, DescriptorRecordRoutine record, int16_t* slot);
// Records platform, depth and (for Windows files) compression from the document's record.
void writeOptionKeys(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token, int16_t* slot);
