// The scripting exchange: reading the host's descriptor into the document's record, then
// recording the choices a file was written with in a new one.
#include "options/Scripting.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"
#include "options/OptionKeys.h"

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
    script->descriptor = nullptr;
}

namespace {

uint16_t depthOf(uint32_t value) {
    if (value == depth1) {
        return 1;
    }
    if (value == depth4) {
        return 4;
    }
    if (value == depth8) {
        return 8;
    }
    return 24;
}

// Reads the value of the current key into the record; keys the module does not know are
// passed over.
void readKeyValue(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint32_t key,
                  BmpInfo* info, int16_t* slot) {
    if (key == keyDepth) {
        uint32_t value = 0;
        *slot = readDescriptorEnum(globals, reader, token, &value);
        if (*slot == errNone) {
            info->biBitCount = depthOf(value);
        }
    } else if (key == keyCompress) {
        uint8_t flag = 0;
        *slot = readDescriptorBool(globals, reader, token, &flag);
        if (*slot == errNone) {
            info->biCompression = flag;
        }
    } else if (key == keyPlatform) {
        uint32_t value = 0;
        *slot = readDescriptorEnum(globals, reader, token, &value);
        if (*slot == errNone) {
            info->isOS2 = value == platformOS2 ? 1 : 0;
        }
    }
}

}  // namespace

void readOptionKeys(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token, int16_t* slot) {
    BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    globals->showDialog = script->dialogMode == 1 ? 1 : 0;
    uint32_t key = 0;
    // After a failed read one more key is asked for before the loop ends.
    while (nextDescriptorKey(globals, script->reader, *token, &key) && *slot == errNone) {
        readKeyValue(globals, script->reader, *token, key, info, slot);
    }
    // An OS/2 file is never compressed, whatever order the keys came in.
    if (info->isOS2 != 0) {
        info->biCompression = compressNone;
    }
}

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

namespace {

uint32_t depthCodeOf(uint16_t depth) {
    switch (depth) {
        case 1:
            return depth1;
        case 4:
            return depth4;
        case 8:
            return depth8;
        default:
            return depth24;
    }
}

}  // namespace

// Each write's code replaces the one before; closing the writer decides the outcome.
void writeOptionKeys(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token, int16_t* slot) {
    const BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    DescriptorWriter* writer = script->writer;
    script->recordMode = 0;
    const uint32_t platform = info->isOS2 != 0 ? platformOS2 : platformWindows;
    const bool compressed = info->biCompression == compressRle8 || info->biCompression == compressRle4;
    *slot = writeDescriptorEnum(globals, writer, *token, keyPlatform, keyPlatform, platform);
    *slot = writeDescriptorEnum(globals, writer, *token, keyDepth, keyDepth, depthCodeOf(info->biBitCount));
    if (info->isOS2 == 0) {
        *slot = writeDescriptorBool(globals, writer, *token, keyCompress, compressed ? 1 : 0);
    }
}
