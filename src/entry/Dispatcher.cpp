#include "entry/Dispatcher.h"

#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "io/FilePrimitives.h"

namespace {

const PhaseHandler phaseTable[] = {
    aboutPhase,       readPrepare,      readStart,        readContinue,    readFinish,      optionsPrepare,
    optionsStart,     optionsContinue,  optionsFinish,    estimatePrepare, estimateStart,   estimateContinue,
    estimateFinish,   writePrepare,     writeStart,       writeContinue,   writeFinish,
};

const int16_t phaseCount = static_cast<int16_t>(sizeof(phaseTable) / sizeof(phaseTable[0]));
static_assert(sizeof(phaseTable) / sizeof(phaseTable[0]) == selectorWriteFinish + 1, "one handler per selector");

}  // namespace

void dispatchPhase(int16_t selector, FormatParamBlock* block, ModuleGlobals* globals, int16_t* hostResult) {
    globals->params = block;
    globals->result = errNone;
    // About's block may end after its first field, so nothing else of it is read, the file
    // handle included; the box touches no file.
    const bool usesFile = selector != selectorAbout;
    if (usesFile) {
        openFileBuffer(globals);
    }
    if (selector >= 0 && selector < phaseCount) {
        phaseTable[selector](globals);
    } else {
        globals->result = errBadParameters;
    }
    // The host finds the file as one platform call per primitive leaves it, and any write
    // failure among the last gathered writes in the result.
    if (usesFile) {
        closeFileBuffer(globals);
    }
    *hostResult = globals->result;
}
