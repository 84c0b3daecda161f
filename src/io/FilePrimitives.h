// The module's file, and the one way to it: every read, write and move of the host's open file
// goes through these primitives, on the handle of the current call (`dataFile`).
//
// Reads and writes store errRead or errWrite in `result` when fewer bytes move than asked and
// return as if nothing had happened, so a run of them goes to its end and the caller tests
// `result` once. Positioning returns its outcome instead. Every multi-byte value is
// little-endian.
//
// Where the file stands. Behind the primitives is the file buffer of the call's globals:
// read-ahead that the reads serve, or writes that the writes gather into one platform call.
// The dispatcher opens it for each phase and settles it before the phase returns, the
// positioning primitives settle it first, and so does every host callback but the cancel test
// and the progress report (host/HostCalls.h), so that wherever the host can look, the file's
// content, length and position are exactly those that one platform call per primitive would
// have left. Between rows of a band (where only those two are called) the buffer carries its
// bytes on: a band is read in one call and written in one. Each document's globals hold their
// own buffer, and every primitive is given them: nothing of one document's file reaches
// another's, whichever order or thread their calls come in.
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"
#include "io/BufferTransfers.h"
#include "platform/CopyBytes.h"

// Dispatcher: a phase begins, with the buffer empty and its capacity set.
void openFileBuffer(ModuleGlobals* globals);
// Dispatcher: the phase returns; the buffer is settled and closed (capacity 0).
void closeFileBuffer(ModuleGlobals* globals);

// Gathered writes go out (a short one leaves errWrite in `result`) and read-ahead is given back
// with one seek, so that the file stands where the primitives' caller believes it is. Called
// before every host callback that may look at the file, and by the positioning primitives.
void settleFile(ModuleGlobals* globals);

enum SeekOrigin : int16_t { seekFromStart = 0, seekFromCurrent = 1, seekFromEnd = 2 };

// 0, or errSeek; `result` is not touched.
int16_t seekFile(ModuleGlobals* globals, int16_t origin, int32_t offset);
// The handle, or 0 when the file cannot be positioned at its start.
int32_t rewindFile(ModuleGlobals* globals);
// The position from the start of the file, or -1.
int32_t tellFile(ModuleGlobals* globals);

// A short read yields the bytes that did arrive, the rest zero.
uint8_t readByte(ModuleGlobals* globals);
uint16_t readWord(ModuleGlobals* globals);
uint32_t readDword(ModuleGlobals* globals);
// A short read fills the buffer with the bytes that did arrive and leaves the rest as it was.
void readBlock(ModuleGlobals* globals, void* buffer, int32_t count);
// The caller will read the next `count` bytes in order (a band of rows): they come in one
// platform call when they fit the file buffer, and nothing past them is read. A failure here
// is not one yet: it surfaces at the read that needs the bytes, as it would without this.
void readAheadBlock(ModuleGlobals* globals, int32_t count);
// The bytes of read-ahead that the phase before this one served: how many codes it took.
uint32_t readAheadServedBefore(const ModuleGlobals* globals);

// Bytes that the read-ahead already holds, taken without a platform call: the next `count`
// bytes at the logical position, or null, taking nothing, when it holds fewer. The RLE
// decoders take their codes and absolute runs this way, and read only what it cannot give.
inline const uint8_t* takeHeldBytes(ModuleGlobals* globals, uint32_t count) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    if (buffer.readEnd - buffer.readNext < count) {
        return nullptr;
    }
    const uint8_t* held = buffer.bytes + buffer.readNext;
    buffer.readNext += count;
    return held;
}
// For a caller that takes many held bytes at once: the read-ahead's bytes from the logical
// position on are [*next, the returned end); it hands back how far it took with takeHeldUpTo.
inline const uint8_t* heldBytes(ModuleGlobals* globals, const uint8_t** next) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    *next = buffer.bytes + buffer.readNext;
    return buffer.bytes + buffer.readEnd;
}
inline void takeHeldUpTo(ModuleGlobals* globals, const uint8_t* next) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    buffer.readNext = static_cast<uint32_t>(next - buffer.bytes);
}

// Bytes that fit the gathered writes are stored there without a call; the rest, and every
// write while read-ahead is held, go through the buffer's own routine. The RLE encoders write
// each code and absolute run this way.
inline void writeBlock(ModuleGlobals* globals, const void* source, int32_t count) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    const uint32_t bytes = static_cast<uint32_t>(count);
    const uint32_t end = buffer.writeEnd;
    // A write of no bytes is never gathered: on Windows it cuts the file at the position.
    if (buffer.readNext != buffer.readEnd || bytes == 0 || bytes > buffer.capacity - end) {
        BufferTransfers::put(globals, static_cast<const uint8_t*>(source), bytes);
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

// Tests: the capacity of the phases that follow, from 0 (every primitive one platform call) to
// fileBufferBytes, which it is by default.
void setFileBufferCapacity(uint32_t bytes);
