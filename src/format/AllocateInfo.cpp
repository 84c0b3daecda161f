/*
 * Creates the info record on first use and keeps an existing one, so its fields carry over between
 * phases. After a failed allocation keptInfo stays null, and a later call tries again.
 */
#include "format/AllocateInfo.h"

#include <cstring>

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"

int16_t allocateInfo(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    if (block->keptInfo != nullptr) {
        return globals->result;
    }
    block->keptInfo = hostNewHandle(globals, sizeof(BmpInfo));
    if (block->keptInfo == nullptr) {
        globals->result = errNoMemory;
    } else {
        std::memset(handleStorage<BmpInfo>(block->keptInfo), 0, sizeof(BmpInfo));
    }
    return globals->result;
}
