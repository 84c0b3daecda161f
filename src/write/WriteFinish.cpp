#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/RleCodes.h"
#include "host/StripeBuffers.h"
#include "io/FilePrimitives.h"
#include "options/Scripting.h"
#include "write/SaveSetup.h"

namespace {

// The first failure of the phase stays its result.
void keepFirstFailure(ModuleGlobals* globals, int16_t code) {
    if (globals->result == errNone) {
        globals->result = code;
    }
}

// Ends the pixel data (a code stream with end of bitmap), pads the file with zero bytes to a
// multiple of 4 and puts the padded length into bfSize. Runs also after a cancelled or failed
// band, so a partial file is still well formed. A position that cannot be told gives errSeek
// and neither fill nor length: both would be guesses.
void endFile(ModuleGlobals* globals) {
    if (savedInfo(globals)->biCompression != compressNone) {
        writeByte(globals, rleEscape);
        writeByte(globals, rleEndOfBitmap);
    }
    int32_t length = tellFile(globals);
    if (length < 0) {
        keepFirstFailure(globals, errSeek);
        return;
    }
    static const uint8_t zeros[3] = {0, 0, 0};
    const int32_t fill = (4 - length % 4) % 4;
    if (fill != 0) {
        writeBlock(globals, zeros, fill);
        length += fill;
    }
    if (seekFile(globals, seekFromStart, 2) != errNone) {
        keepFirstFailure(globals, errSeek);
        return;
    }
    writeDword(globals, static_cast<uint32_t>(length));
}

}  // namespace

// Completes the file, gives the buffers back and records the choices the file was written
// with, for the host to replay.
void writeFinish(ModuleGlobals* globals) {
    globals->params->pixels = nullptr;
    if (globals->file != 0) {
        endFile(globals);
    }
    releaseStripeBuffers(globals);
    if (savedInfo(globals) != nullptr) {  // null only after a WriteStart that could not make the record
        int16_t recorded = errNone;
        writeDescriptor(globals, globals->params->scriptParams, writeOptionKeys, &recorded);
        keepFirstFailure(globals, recorded);
    }
}
