/*
 * Sets moduleInstance and the version flags before any phase runs.
 */
#include "entry/LibraryEntry.h"

#include "base/ModuleStatics.h"
#include "entry/SystemProbe.h"

int libraryEntry(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        moduleInstance = instance;
    }
    probeSystem();
    return 1;
}
