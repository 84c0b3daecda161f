// The buffer's moves between the primitives and the platform routines; used by the file
// primitives only (some of which are inline in FilePrimitives.h).
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"

// Read-ahead given back and gathered writes sent: the file stands at the logical position.
void emptyFileBuffer(ModuleGlobals* globals);

// `count` bytes at the logical position into `target`, served from the read-ahead; what it
// lacks is read ahead by whole buffers, or straight into `target` when it is larger than the
// buffer. errRead in `result` when fewer arrive, exactly when one platform call of `count`
// bytes would fall short.
void takeBytes(ModuleGlobals* globals, uint8_t* target, uint32_t count);

// With the read-ahead empty, the next `count` bytes in one platform call, when they fit the
// buffer: no byte past them is read, so the file needs no seek back once they are served.
void readAheadExactly(ModuleGlobals* globals, uint32_t count);

// `count` bytes to the file: gathered when they fit the buffer, written straight out otherwise.
void putBytes(ModuleGlobals* globals, const uint8_t* source, uint32_t count);
