// The buffer's moves between the primitives and the platform routines; used by the file
// primitives only.
#pragma once

#include <cstdint>

#include "entry/ModuleGlobals.h"

// Read-ahead given back and gathered writes sent: the file stands at the logical position.
void settleBuffer(ModuleGlobals* globals);

// `count` bytes at the logical position into `target`, served from the read-ahead; what it
// lacks is read ahead by whole buffers (readAhead) or straight into `target`. errRead in
// `result` when fewer arrive, exactly when one platform call of `count` bytes would fall short.
void takeBytes(ModuleGlobals* globals, uint8_t* target, uint32_t count, bool readAhead);

// `count` bytes to the file: gathered when they fit the buffer (and, unless `gatherAlone`, only
// when they join bytes already waiting), written straight out otherwise.
void putBytes(ModuleGlobals* globals, const uint8_t* source, uint32_t count, bool gatherAlone);
