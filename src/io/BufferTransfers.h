// io/'s own work on the file buffer, which nothing outside io/ reaches: the fields that
// base/ModuleGlobals.h keeps private, and the moves between the buffer and the platform that
// the primitives share. Included by io/FilePrimitives.h, for its inline primitives, and by
// io/'s sources.
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"
#include "platform/Win32.h"

struct BufferTransfers {
    typedef FileBuffer::Fields Buffer;

    static Buffer& buffer(ModuleGlobals* globals) { return globals->fileBuffer.fields; }
    static const Buffer& buffer(const ModuleGlobals* globals) { return globals->fileBuffer.fields; }
    // The host's handle of the current call, on which every primitive works.
    static HFILE dataFile(const ModuleGlobals* globals) { return static_cast<HFILE>(globals->params->dataFile); }

    // Read-ahead given back and gathered writes sent: the file stands at the logical position.
    static void empty(ModuleGlobals* globals);

    // `count` bytes at the logical position into `target`, served from the read-ahead; what it
    // lacks is read ahead by whole buffers, or straight into `target` when it is larger than
    // the buffer. errRead in `result` when fewer arrive, exactly when one platform call of
    // `count` bytes would fall short.
    static void take(ModuleGlobals* globals, uint8_t* target, uint32_t count);

    // With the read-ahead empty, the next `count` bytes in one platform call, when they fit the
    // buffer: no byte past them is read, so the file needs no seek back once they are served.
    static void readAheadExactly(ModuleGlobals* globals, uint32_t count);

    // `count` bytes to the file: gathered when they fit the buffer, written straight out
    // otherwise.
    static void put(ModuleGlobals* globals, const uint8_t* source, uint32_t count);
};
