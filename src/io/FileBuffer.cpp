// The file buffer's life in a phase, and the settling of the file before the host looks at it.
#include "base/ModuleGlobals.h"
#include "io/BufferTransfers.h"
#include "io/FilePrimitives.h"

namespace {

// A test's setting for every phase that follows; the module never changes it.
uint32_t phaseCapacity = fileBufferBytes;

}  // namespace

void openFileBuffer(ModuleGlobals* globals) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    buffer.file = globals->params->dataFile;
    buffer.capacity = phaseCapacity;
    buffer.readNext = 0;
    buffer.readEnd = 0;
    buffer.writeEnd = 0;
    buffer.lastTaken = buffer.taken;
    buffer.taken = 0;
}

void closeFileBuffer(ModuleGlobals* globals) {
    BufferTransfers::empty(globals);
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    buffer.file = 0;
    buffer.capacity = 0;
}

void settleFile(ModuleGlobals* globals) {
    BufferTransfers::empty(globals);
}

uint32_t readAheadServedBefore(const ModuleGlobals* globals) {
    return BufferTransfers::buffer(globals).lastTaken;
}

void setFileBufferCapacity(uint32_t bytes) {
    phaseCapacity = bytes < fileBufferBytes ? bytes : fileBufferBytes;
}
