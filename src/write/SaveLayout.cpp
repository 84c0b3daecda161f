#include "write/SaveLayout.h"

#include "entry/AllocateInfo.h"
#include "entry/ResultCodes.h"
#include "host/HostCalls.h"
#include "write/OutputLayout.h"

bool layOutSave(ModuleGlobals* globals) {
    if (allocateInfo(globals) != errNone) {
        return false;
    }
    computeLayout(globals);
    if (globals->result != errNone) {
        return false;
    }
    // A width of 0 makes a stripe row of 0 bytes, by which the stripe sizing divides; a
    // negative size has no rows to band.
    const BmpInfo* info = savedInfo(globals);
    if (info->biWidth < 1 || info->biHeight < 0) {
        globals->result = errBadParameters;
        return false;
    }
    return true;
}

BmpInfo* savedInfo(const ModuleGlobals* globals) {
    const Handle kept = globals->params->keptInfo;
    return kept == nullptr ? nullptr : handleStorage<BmpInfo>(kept);
}
