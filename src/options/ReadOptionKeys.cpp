#include "entry/ResultCodes.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"
#include "options/OptionKeys.h"
#include "options/Scripting.h"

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
