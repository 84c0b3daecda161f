// Values kept in the module's own data, zero at load time.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

struct ModuleGlobals;

extern HINSTANCE moduleInstance;       // locates the templates; passed to the 3D-controls library
extern uint32_t newLook;               // Windows 95 family: the options dialog paints its background
extern uint32_t skipCtl3d;             // major version 4 or later: no 3D-controls library needed
extern ModuleGlobals* dialogGlobals;   // globals of the options phase whose dialog step ran last
extern FARPROC subclassDlgFn;          // Ctl3dSubclassDlgEx while the 3D-controls library is loaded
