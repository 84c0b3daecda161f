// File faults for the module's reads, writes and seeks: at or past a read limit reads deliver
// nothing, and writes stop at a write limit as on a full disk, -1 being no limit; with
// seeksFail every seek answers HFILE_ERROR. Natively the platform layer's own faults do it. On
// Windows the module calls the system's _lread, _lwrite and _llseek, so the module's imports
// of the three are pointed at wrappers that apply the faults.
#pragma once

#include <cstdint>

// Makes the module whose code holds the address use the wrappers (once per module).
void routeModuleFiles(const void* codeAddress);
void setFileFaults(int32_t file, int64_t readLimit, int64_t writeLimit, bool seeksFail);
void clearFileFaults(int32_t file);
