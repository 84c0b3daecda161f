/*
 * Gives the module's shared state its storage and load-time values.
 */
#include "base/ModuleStatics.h"

HINSTANCE moduleInstance = nullptr;
uint32_t newLook = 0;
uint32_t skipCtl3d = 0;
ModuleGlobals* dialogGlobals = nullptr;
FARPROC subclassDlgFn = nullptr;
