#include "entry/ResultCodes.h"
#include "host/HostCalls.h"
#include "options/Scripting.h"

void writeDescriptor(ModuleGlobals* globals, ScriptParams* script, DescriptorRecordRoutine record, int16_t* slot) {
    *slot = errNone;
    if (script == nullptr || script->writer == nullptr) {
        return;
    }
    DescriptorToken token = openDescriptorWrite(globals, script->writer);
    if (token == 0) {
        *slot = errNoMemory;
        return;
    }
    record(globals, script, &token, slot);
    if (script->descriptor != nullptr) {
        disposeHandle(globals, script->descriptor);
        script->descriptor = nullptr;
    }
    // The host's writer leaves the new descriptor in the field; its code is the outcome.
    *slot = closeDescriptorWrite(globals, script->writer, token, &script->descriptor);
}
