// Thin wrappers through which the module calls the host: every callback of the block and its
// tables goes through one of these.
#pragma once

#include "base/ModuleGlobals.h"

// The storage that a handle leads to, reached afresh at each use.
template <typename T>
T* handleStorage(Handle handle) {
    return static_cast<T*>(*handle);
}

// The handle of the globals, made before any phase runs: no file buffer is open to settle.
Handle newGlobalsHandle(FormatParamBlock* block);
Handle hostNewHandle(ModuleGlobals* globals, int32_t size);

// Buffer services; lock always passes the flag 1.
int16_t allocateBuffer(ModuleGlobals* globals, int32_t size, int32_t* id);
uint8_t* lockBuffer(ModuleGlobals* globals, int32_t id);
void unlockBuffer(ModuleGlobals* globals, int32_t id);
void releaseBuffer(ModuleGlobals* globals, int32_t id);

// True when the user asked to cancel.
bool userCancelled(ModuleGlobals* globals);
void reportProgress(ModuleGlobals* globals, int32_t done, int32_t total);

void disposeHandle(ModuleGlobals* globals, Handle handle);

// Descriptor reader; a token of 0 means the reader could not be opened.
DescriptorToken openDescriptorRead(ModuleGlobals* globals, DescriptorReader* reader, Handle descriptor);
void closeDescriptorRead(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token);
bool nextDescriptorKey(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint32_t* key);
int16_t readDescriptorBool(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint8_t* value);
int16_t readDescriptorEnum(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint32_t* value);

// Descriptor writer; a token of 0 means the writer could not be opened.
DescriptorToken openDescriptorWrite(ModuleGlobals* globals, DescriptorWriter* writer);
int16_t closeDescriptorWrite(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token,
                             Handle* descriptor);
int16_t writeDescriptorBool(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint8_t flag);
int16_t writeDescriptorEnum(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint32_t type, uint32_t value);

// The host's file length, through its support library; 0 or the library's code.
int16_t hostFileLength(ModuleGlobals* globals, int32_t* length);
