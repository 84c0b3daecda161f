/*
 * Opens the host's descriptor, lets the caller's routine read its keys, then closes and disposes
 * of it, whatever code that routine left in the slot.
 */
#include "entry/ResultCodes.h"
#include "host/HostCalls.h"
#include "options/Scripting.h"

void readDescriptor(ModuleGlobals* globals, ScriptParams* script, DescriptorKeyRoutine readKeys, int16_t* slot) {
    *slot = errNone;
    if (script == nullptr || script->descriptor == nullptr || script->reader == nullptr) {
        return;
    }
    DescriptorToken token = openDescriptorRead(globals, script->reader, script->descriptor);
    if (token == 0) {
        *slot = errNoMemory;
        return;
    }
    readKeys(globals, script, &token, slot);
    closeDescriptorRead(globals, script->reader, token);
    // The module consumes the descriptor it has read.
    disposeHandle(globals, script->descriptor);
    // Cleared so that a later writeDescriptor does not dispose of the same handle again.
    script->descriptor = nullptr;
}
