// All file access of the module. Reads and writes store errRead or errWrite in `result` when
// fewer bytes move than asked and return as if nothing had happened, so a run of them goes to
// its end and the caller tests `result` once. Positioning returns its outcome instead. Every
// multi-byte value is little-endian.
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"
#include "io/BufferTransfers.h"
#include "platform/CopyBytes.h"

enum SeekOrigin : int16_t { seekFromStart = 0, seekFromCurrent = 1, seekFromEnd = 2 };

// 0, or errSeek; `result` is not touched.
int16_t seekFile(int32_t file, int16_t origin, int32_t offset);
// The handle, or 0 when the file cannot be positioned at its start.
int32_t rewindFile(int32_t file);
// The position from the start of the file, or -1.
int32_t tellFile(int32_t file);

// A short read yields the bytes that did arrive, the rest zero.
uint8_t readByte(ModuleGlobals* globals);
uint16_t readWord(ModuleGlobals* globals);
uint32_t readDword(ModuleGlobals* globals);
// A short read fills the buffer with the bytes that did arrive and leaves the rest as it was.
void readBlock(ModuleGlobals* globals, void* buffer, int32_t count);
// Bytes that the read-ahead already holds, taken without a platform call: the next `count`
// bytes at the logical position, or null, taking nothing, when it holds fewer. The RLE
// decoders take their codes and absolute runs this way, and read only what it cannot give.
inline const uint8_t* takeHeldBytes(ModuleGlobals* globals, uint32_t count) {
    FileBuffer& buffer = globals->fileBuffer;
    if (buffer.readEnd - buffer.readNext < count) {
        return nullptr;
    }
    const uint8_t* held = buffer.bytes + buffer.readNext;
    buffer.readNext += count;
    return held;
}
// For a caller that takes many held bytes at once: the read-ahead's bytes from the logical
// position on are [*next, the returned end); it hands back how far it took with takeHeldUpTo.
// Bytes past the end, up to heldLimit, may be read, but mean nothing.
inline const uint8_t* heldBytes(ModuleGlobals* globals, const uint8_t** next) {
    FileBuffer& buffer = globals->fileBuffer;
    *next = buffer.bytes + buffer.readNext;
    return buffer.bytes + buffer.readEnd;
}
inline const uint8_t* heldLimit(const ModuleGlobals* globals) {
    return globals->fileBuffer.bytes + fileBufferBytes;
}
inline void takeHeldUpTo(ModuleGlobals* globals, const uint8_t* next) {
    FileBuffer& buffer = globals->fileBuffer;
    buffer.readNext = static_cast<uint32_t>(next - buffer.bytes);
}
// The caller will read the next `count` bytes in order (a band of rows): they come in one
// platform call when they fit the file buffer, and nothing past them is read. A failure here
// is not one yet: it surfaces at the read that needs the bytes, as it would without this.
void readAheadBlock(ModuleGlobals* globals, int32_t count);

// Bytes that fit the gathered writes are stored there without a call; the rest, and every
// write while read-ahead is held, go through the buffer's own routine. The RLE encoders write
// each code and absolute run this way.
inline void writeBlock(ModuleGlobals* globals, const void* source, int32_t count) {
    FileBuffer& buffer = globals->fileBuffer;
    const uint32_t bytes = static_cast<uint32_t>(count);
    const uint32_t end = buffer.writeEnd;
    // A write of no bytes is never gathered: on Windows it cuts the file at the position.
    if (buffer.readNext != buffer.readEnd || bytes == 0 || bytes > buffer.capacity - end) {
        putBytes(globals, static_cast<const uint8_t*>(source), bytes);
        return;
    }
    copyBytes(buffer.bytes + end, source, bytes);
    buffer.writeEnd = end + bytes;
    buffer.file = globals->params->dataFile;
}

// The low 1, 2 or 4 bytes of the value.
inline void writeLowBytes(ModuleGlobals* globals, uint32_t value, int32_t count) {
    const uint8_t cell[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    writeBlock(globals, cell, count);
}
inline void writeByte(ModuleGlobals* globals, uint32_t value) {
    writeLowBytes(globals, value, 1);
}
inline void writeWord(ModuleGlobals* globals, uint32_t value) {
    writeLowBytes(globals, value, 2);
}
inline void writeDword(ModuleGlobals* globals, uint32_t value) {
    writeLowBytes(globals, value, 4);
}
