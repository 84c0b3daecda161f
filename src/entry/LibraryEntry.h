#pragma once

#include "platform/Win32.h"

// The work of the library's load-time entry point: records the instance at process attach and
// probes the system at every notification. Always succeeds.
int libraryEntry(HINSTANCE instance, DWORD reason, void* reserved);
