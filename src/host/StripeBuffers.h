// The stripe buffer and the 4-bit pack buffer, obtained from the host's buffer services at a
// start phase and given back at the finish phase.
#pragma once

#include "base/ModuleGlobals.h"

// Allocates the stripe buffer of `stripeRows` × `lineBytes` bytes and, when packBytes is not 0,
// the pack buffer; the host's code goes to `result`. On failure nothing stays allocated.
int16_t allocateStripeBuffers(ModuleGlobals* globals, int32_t packBytes);
// Locks what allocateStripeBuffers obtained and points the host's `pixels` at the stripe. A
// lock that answers null is errNoMemory in `result`: then nothing stays allocated or locked
// and `pixels` is left as it was.
int16_t lockStripeBuffers(ModuleGlobals* globals);
// Releases buffers that were allocated but never locked (a start phase that fails later).
void discardStripeBuffers(ModuleGlobals* globals);
// Unlocks and releases whatever is held; the finish phases.
void releaseStripeBuffers(ModuleGlobals* globals);
