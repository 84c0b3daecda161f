// ReadFinish: gives the stripe and pack buffers back, whatever the read's outcome.
#include "base/Phases.h"
#include "host/StripeBuffers.h"

void readFinish(ModuleGlobals* globals) {
    globals->params->pixels = nullptr;
    releaseStripeBuffers(globals);
}
