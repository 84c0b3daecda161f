// The phase handlers, one per selector. Each takes the globals and leaves its outcome in
// `result`.
#pragma once

#include "base/ModuleGlobals.h"

// Returns nothing: dispatchPhase clears `result` before the call and copies it to the host's cell
// after closing the file buffer.
typedef void (*PhaseHandler)(ModuleGlobals* globals);

// Each value is an index into the dispatcher's phaseTable, so the values must stay contiguous from
// 0 and in table order: 9 runs estimatePrepare. The static_assert there checks only the number of
// handlers, not their order.
enum Selector : int16_t {
    selectorAbout = 0,
    selectorReadPrepare = 1,
    selectorReadStart = 2,
    selectorReadContinue = 3,
    selectorReadFinish = 4,
    selectorOptionsPrepare = 5,
    selectorOptionsStart = 6,
    selectorOptionsContinue = 7,
    selectorOptionsFinish = 8,
    selectorEstimatePrepare = 9,
    selectorEstimateStart = 10,
    selectorEstimateContinue = 11,
    selectorEstimateFinish = 12,
    selectorWritePrepare = 13,
    selectorWriteStart = 14,
    selectorWriteContinue = 15,
    selectorWriteFinish = 16,
};

// Runs without an open file buffer, and may read nothing of the block past `platform`, since
// About's block can end there.
void aboutPhase(ModuleGlobals* globals);
void readPrepare(ModuleGlobals* globals);
void readStart(ModuleGlobals* globals);
void readContinue(ModuleGlobals* globals);
void readFinish(ModuleGlobals* globals);
void optionsPrepare(ModuleGlobals* globals);
void optionsStart(ModuleGlobals* globals);
void optionsContinue(ModuleGlobals* globals);
void optionsFinish(ModuleGlobals* globals);
void estimatePrepare(ModuleGlobals* globals);
void estimateStart(ModuleGlobals* globals);
void estimateContinue(ModuleGlobals* globals);
void estimateFinish(ModuleGlobals* globals);
void writePrepare(ModuleGlobals* globals);
void writeStart(ModuleGlobals* globals);
void writeContinue(ModuleGlobals* globals);
void writeFinish(ModuleGlobals* globals);
