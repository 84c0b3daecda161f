#include "io/FilePrimitives.h"

#include "base/ResultCodes.h"
#include "io/BufferTransfers.h"
#include "platform/Win32.h"

namespace {

uint32_t readLittleEndian(ModuleGlobals* globals, uint32_t count) {
    uint8_t cell[4] = {0, 0, 0, 0};
    BufferTransfers::take(globals, cell, count);
    uint32_t value = 0;
    for (uint32_t i = count; i > 0; --i) {
        value = (value << 8) | cell[i - 1];
    }
    return value;
}

}  // namespace

// Positioning settles the buffer first, so it starts from the logical position and leaves
// nothing in the buffer that belongs elsewhere.
int16_t seekFile(ModuleGlobals* globals, int16_t origin, int32_t offset) {
    settleFile(globals);
    return _llseek(BufferTransfers::dataFile(globals), offset, origin) == -1 ? errSeek : errNone;
}

int32_t rewindFile(ModuleGlobals* globals) {
    settleFile(globals);
    return _llseek(BufferTransfers::dataFile(globals), 0, seekFromStart) == -1 ? 0 : globals->params->dataFile;
}

int32_t tellFile(ModuleGlobals* globals) {
    settleFile(globals);
    return _llseek(BufferTransfers::dataFile(globals), 0, seekFromCurrent);
}

// Bytes that the read-ahead holds are served here without a call; the RLE decoders take their
// codes this way, one byte at a time.
uint8_t readByte(ModuleGlobals* globals) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    if (buffer.readNext < buffer.readEnd) {
        return buffer.bytes[buffer.readNext++];
    }
    return static_cast<uint8_t>(readLittleEndian(globals, 1));
}

uint16_t readWord(ModuleGlobals* globals) {
    return static_cast<uint16_t>(readLittleEndian(globals, 2));
}

uint32_t readDword(ModuleGlobals* globals) {
    return readLittleEndian(globals, 4);
}

// A block larger than the buffer goes from the file straight into the caller's memory.
void readBlock(ModuleGlobals* globals, void* buffer, int32_t count) {
    BufferTransfers::take(globals, static_cast<uint8_t*>(buffer), static_cast<uint32_t>(count));
}

void readAheadBlock(ModuleGlobals* globals, int32_t count) {
    BufferTransfers::readAheadExactly(globals, static_cast<uint32_t>(count));
}
