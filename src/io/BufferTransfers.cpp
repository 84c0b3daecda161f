#include "io/BufferTransfers.h"

#include "base/ResultCodes.h"
#include "platform/CopyBytes.h"
#include "platform/Win32.h"

namespace {

const UINT readFailed = static_cast<UINT>(HFILE_ERROR);

void sendWrites(ModuleGlobals* globals) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    if (buffer.writeEnd == 0) {
        return;
    }
    const UINT given = buffer.writeEnd;
    buffer.writeEnd = 0;
    if (_lwrite(static_cast<HFILE>(buffer.file), reinterpret_cast<const char*>(buffer.bytes), given) != given) {
        globals->result = errWrite;
    }
}

// One seek back over the bytes read ahead and not served. A file that cannot seek back would
// have failed at the rewind of the start phase.
void giveBackReadAhead(ModuleGlobals* globals) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    const LONG unread = static_cast<LONG>(buffer.readEnd - buffer.readNext);
    buffer.taken += buffer.readNext;
    buffer.readNext = 0;
    buffer.readEnd = 0;
    if (unread != 0) {
        _llseek(static_cast<HFILE>(buffer.file), -unread, 1);
    }
}

uint32_t serveReadAhead(BufferTransfers::Buffer& buffer, uint8_t* target, uint32_t count) {
    const uint32_t held = buffer.readEnd - buffer.readNext;
    const uint32_t served = count < held ? count : held;
    copyBytes(target, buffer.bytes + buffer.readNext, served);
    buffer.readNext += served;
    return served;
}

void readStraight(ModuleGlobals* globals, uint8_t* target, uint32_t count) {
    if (_lread(BufferTransfers::dataFile(globals), target, count) != count) {  // HFILE_ERROR never equals a count asked
        globals->result = errRead;
    }
}

// One platform call of `count` bytes into the empty buffer. False when the platform refuses
// it outright: the caller then asks for exactly its own bytes, since a larger read can fail
// where a shorter one would have delivered. An empty answer leaves the buffer empty, and the
// read that needs its bytes falls short as a call of its own would.
bool fillReadAhead(ModuleGlobals* globals, uint32_t count) {
    BufferTransfers::Buffer& buffer = BufferTransfers::buffer(globals);
    const UINT got = _lread(BufferTransfers::dataFile(globals), buffer.bytes, count);
    if (got == readFailed) {
        return false;
    }
    buffer.taken += buffer.readEnd;  // the read-ahead it replaces was served to its end
    buffer.file = globals->params->dataFile;
    buffer.readNext = 0;
    buffer.readEnd = got;
    return true;
}

}  // namespace

void BufferTransfers::empty(ModuleGlobals* globals) {
    sendWrites(globals);
    giveBackReadAhead(globals);
}

void BufferTransfers::take(ModuleGlobals* globals, uint8_t* target, uint32_t count) {
    Buffer& buffer = BufferTransfers::buffer(globals);
    sendWrites(globals);
    uint32_t done = serveReadAhead(buffer, target, count);
    while (done < count) {
        // The buffer is empty here: the read-ahead has been served to its end.
        if (count - done > buffer.capacity || !fillReadAhead(globals, buffer.capacity)) {
            readStraight(globals, target + done, count - done);
            return;
        }
        if (buffer.readEnd == 0) {
            globals->result = errRead;
            return;
        }
        done += serveReadAhead(buffer, target + done, count - done);
    }
}

void BufferTransfers::readAheadExactly(ModuleGlobals* globals, uint32_t count) {
    Buffer& buffer = BufferTransfers::buffer(globals);
    sendWrites(globals);
    if (buffer.readNext == buffer.readEnd && count != 0 && count <= buffer.capacity) {
        fillReadAhead(globals, count);
    }
}

void BufferTransfers::put(ModuleGlobals* globals, const uint8_t* source, uint32_t count) {
    Buffer& buffer = BufferTransfers::buffer(globals);
    giveBackReadAhead(globals);
    // A write of no bytes goes to the platform as it is: on Windows it cuts the file there.
    const bool gather = count != 0 && count <= buffer.capacity;
    if (!gather || count > static_cast<uint32_t>(buffer.capacity - buffer.writeEnd)) {
        sendWrites(globals);
    }
    if (gather) {
        copyBytes(buffer.bytes + buffer.writeEnd, source, count);
        buffer.writeEnd += count;
        buffer.file = globals->params->dataFile;
        return;
    }
    if (_lwrite(BufferTransfers::dataFile(globals), reinterpret_cast<const char*>(source), count) != count) {
        globals->result = errWrite;
    }
}
