#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "host/HostCalls.h"
#include "write/RowWriters.h"
#include "write/SaveBands.h"

namespace {

// The host is asked before every row; a cancelled row is not written.
bool writeRowUnlessCancelled(ModuleGlobals* globals, uint8_t* row) {
    if (userCancelled(globals)) {
        globals->result = errCancelled;
        return false;
    }
    writeImageRow(globals, row);
    return true;
}

}  // namespace

// Writes the band the host filled. A failed write leaves errWrite and the band goes on.
void writeContinue(ModuleGlobals* globals) {
    runSaveBand(globals, writeRowUnlessCancelled);
}
