// The module's file buffer: read-ahead that the read primitives serve, or writes that the write
// primitives gather into one platform call. It lives at the end of ModuleGlobals. The
// dispatcher opens it for each phase and settles it before the phase returns, and every host
// callback but the cancel test and the progress report settles it first, so that wherever the
// host can look the file's content, length and position are exactly those that one platform
// call per primitive would have left. Between rows of a band (where only those two are called)
// the buffer carries its bytes on: a band is read in one call and written in one.
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"

// Dispatcher: a phase begins, with the buffer empty and its capacity set.
void openFileBuffer(ModuleGlobals* globals);
// Dispatcher: the phase returns; the buffer is settled and closed (capacity 0).
void closeFileBuffer(ModuleGlobals* globals);

// Gathered writes go out (a short one leaves errWrite in `result`) and read-ahead is given back
// with one seek, so that the file stands where the primitives' caller believes it is. Called
// before every host callback that may look at the file, and by the positioning primitives; the
// buffer of the phase in progress, if any.
void settleFile();

// Tests: the capacity of the phases that follow, from 0 (every primitive one platform call) to
// fileBufferBytes, which it is by default.
void setFileBufferCapacity(uint32_t bytes);
