#include "io/BufferedFile.h"

#include <cstring>

#include "entry/ResultCodes.h"
#include "platform/Win32.h"

namespace {

const UINT readFailed = static_cast<UINT>(HFILE_ERROR);

HFILE dataFile(const ModuleGlobals* globals) {
    return static_cast<HFILE>(globals->params->dataFile);
}

void sendWrites(ModuleGlobals* globals) {
    FileBuffer& buffer = globals->fileBuffer;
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
    FileBuffer& buffer = globals->fileBuffer;
    const LONG unread = buffer.readEnd - buffer.readNext;
    buffer.readNext = 0;
    buffer.readEnd = 0;
    if (unread != 0) {
        _llseek(static_cast<HFILE>(buffer.file), -unread, 1);
    }
}

uint32_t serveReadAhead(FileBuffer& buffer, uint8_t* target, uint32_t count) {
    const uint32_t held = static_cast<uint32_t>(buffer.readEnd - buffer.readNext);
    const uint32_t served = count < held ? count : held;
    std::memcpy(target, buffer.bytes + buffer.readNext, served);
    buffer.readNext = static_cast<uint16_t>(buffer.readNext + served);
    return served;
}

void readStraight(ModuleGlobals* globals, uint8_t* target, uint32_t count) {
    if (_lread(dataFile(globals), target, count) != count) {  // HFILE_ERROR never equals a count asked
        globals->result = errRead;
    }
}

}  // namespace

void settleBuffer(ModuleGlobals* globals) {
    sendWrites(globals);
    giveBackReadAhead(globals);
}

void takeBytes(ModuleGlobals* globals, uint8_t* target, uint32_t count, bool readAhead) {
    FileBuffer& buffer = globals->fileBuffer;
    sendWrites(globals);
    uint32_t done = serveReadAhead(buffer, target, count);
    while (done < count) {
        if (!readAhead || count - done > buffer.capacity) {
            readStraight(globals, target + done, count - done);
            return;
        }
        // The buffer is empty here: the read-ahead has been served to its end.
        const UINT got = _lread(dataFile(globals), buffer.bytes, buffer.capacity);
        if (got == readFailed) {
            // The platform's answer for exactly the bytes asked for: a read of the whole buffer
            // can fail where a shorter one would have delivered.
            readStraight(globals, target + done, count - done);
            return;
        }
        if (got == 0) {
            globals->result = errRead;
            return;
        }
        buffer.file = globals->params->dataFile;
        buffer.readNext = 0;
        buffer.readEnd = static_cast<uint16_t>(got);
        done += serveReadAhead(buffer, target + done, count - done);
    }
}

void putBytes(ModuleGlobals* globals, const uint8_t* source, uint32_t count, bool gatherAlone) {
    FileBuffer& buffer = globals->fileBuffer;
    giveBackReadAhead(globals);
    // A write of no bytes goes to the platform as it is: on Windows it cuts the file there.
    const bool gather = count != 0 && count <= buffer.capacity && (gatherAlone || buffer.writeEnd != 0);
    if (!gather || count > static_cast<uint32_t>(buffer.capacity - buffer.writeEnd)) {
        sendWrites(globals);
    }
    if (gather) {
        std::memcpy(buffer.bytes + buffer.writeEnd, source, count);
        buffer.writeEnd = static_cast<uint16_t>(buffer.writeEnd + count);
        buffer.file = globals->params->dataFile;
        return;
    }
    if (_lwrite(dataFile(globals), reinterpret_cast<const char*>(source), count) != count) {
        globals->result = errWrite;
    }
}
