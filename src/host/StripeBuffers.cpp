/*
 * Carries the stripe and pack buffers through allocation, locking and release, with their state
 * kept in the globals. An id of 0 means not held, so both ids must be 0 before allocation. Locking
 * follows a successful allocation; after it releaseStripeBuffers, not discardStripeBuffers, gives
 * the buffers back.
 */
#include "host/StripeBuffers.h"

#include "base/ResultCodes.h"
#include "host/HostCalls.h"

int16_t allocateStripeBuffers(ModuleGlobals* globals, int32_t packBytes) {
    globals->result = allocateBuffer(globals, globals->stripeRows * globals->lineBytes, &globals->stripeId);
    if (globals->result == errNone && packBytes != 0) {
        globals->result = allocateBuffer(globals, packBytes, &globals->packId);
    }
    if (globals->result != errNone) {
        discardStripeBuffers(globals);
    }
    return globals->result;
}

// A host that cannot bring a buffer in answers the lock with null: that buffer stays unlocked,
// so it is released without an unlock, and one locked before it is unlocked first.
int16_t lockStripeBuffers(ModuleGlobals* globals) {
    globals->stripePtr = lockBuffer(globals, globals->stripeId);
    // A packId of 0 means that no pack buffer was asked for; packPtr is then left untouched.
    if (globals->stripePtr != nullptr && globals->packId != 0) {
        globals->packPtr = lockBuffer(globals, globals->packId);
        if (globals->packPtr == nullptr) {
            unlockBuffer(globals, globals->stripeId);
            // Null sends a failed pack lock through the same exit as a failed stripe lock; neither
            // buffer is locked by then, as discardStripeBuffers requires.
            globals->stripePtr = nullptr;
        }
    }
    if (globals->stripePtr == nullptr) {
        discardStripeBuffers(globals);
        globals->result = errNoMemory;
        return globals->result;
    }
    globals->params->pixels = globals->stripePtr;
    return errNone;
}

void discardStripeBuffers(ModuleGlobals* globals) {
    if (globals->stripeId != 0) {
        releaseBuffer(globals, globals->stripeId);
        globals->stripeId = 0;
    }
    if (globals->packId != 0) {
        releaseBuffer(globals, globals->packId);
        globals->packId = 0;
    }
}

void releaseStripeBuffers(ModuleGlobals* globals) {
    if (globals->stripeId != 0) {
        unlockBuffer(globals, globals->stripeId);
        releaseBuffer(globals, globals->stripeId);
        // Clearing the id makes a second call skip this buffer.
        globals->stripeId = 0;
    }
    if (globals->packId != 0) {
        unlockBuffer(globals, globals->packId);
        releaseBuffer(globals, globals->packId);
        globals->packId = 0;
    }
}
