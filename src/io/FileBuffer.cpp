#include "io/FileBuffer.h"

#include "base/ModuleGlobals.h"
#include "io/BufferTransfers.h"

namespace {

// Globals of the phase in progress: the positioning primitives and the host wrappers receive
// no globals, and reach the buffer through this. Set only between openFileBuffer and
// closeFileBuffer, within one call of the module.
ModuleGlobals* phaseGlobals = nullptr;
uint32_t phaseCapacity = fileBufferBytes;

}  // namespace

void openFileBuffer(ModuleGlobals* globals) {
    FileBuffer& buffer = globals->fileBuffer;
    buffer.file = globals->params->dataFile;
    buffer.capacity = phaseCapacity;
    buffer.readNext = 0;
    buffer.readEnd = 0;
    buffer.writeEnd = 0;
    buffer.lastTaken = buffer.taken;
    buffer.taken = 0;
    phaseGlobals = globals;
}

void closeFileBuffer(ModuleGlobals* globals) {
    emptyFileBuffer(globals);
    FileBuffer& buffer = globals->fileBuffer;
    buffer.file = 0;
    buffer.capacity = 0;
    phaseGlobals = nullptr;
}

void settleFile() {
    if (phaseGlobals != nullptr) {
        emptyFileBuffer(phaseGlobals);
    }
}

void setFileBufferCapacity(uint32_t bytes) {
    phaseCapacity = bytes < fileBufferBytes ? bytes : fileBufferBytes;
}
