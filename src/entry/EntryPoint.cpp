/*
 * Finds or creates the module's globals in the host's slot, then passes the call to dispatchPhase.
 * The first call that is not About allocates them, and later calls reuse the same handle.
 */
#include "entry/EntryPoint.h"

#include <cstring>

#include "base/ModuleGlobals.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/AboutBox.h"
#include "entry/Dispatcher.h"
#include "host/HostCalls.h"

extern "C" void HOSTCALL ENTRYPOINT1(int16_t selector, FormatParamBlock* block, Handle* globalsSlot,
                                     int16_t* hostResult) {
    if (*globalsSlot == nullptr) {
        if (selector == selectorAbout) {
            // Without globals the block may be the short About block: nothing else is read.
            showAbout(reinterpret_cast<AboutParamBlock*>(block));
            return;
        }
        *globalsSlot = newGlobalsHandle(block);
        if (*globalsSlot == nullptr) {
            *hostResult = errNoMemory;
            return;
        }
        // A zeroed record reads as no buffers held, because id 0 means none; this happens once, so
        // state survives between phases.
        std::memset(handleStorage<ModuleGlobals>(*globalsSlot), 0, sizeof(ModuleGlobals));
    }
    dispatchPhase(selector, block, handleStorage<ModuleGlobals>(*globalsSlot), hostResult);
}
