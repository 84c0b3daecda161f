// File faults for the module's reads and writes: at or past a read limit reads deliver
// nothing, and writes stop at a write limit as on a full disk; -1 is no limit. Natively the
// platform layer's own limits do it. On Windows the module calls the system's _lread and
// _lwrite, so the module's imports of the two are pointed at wrappers that apply the limits.
#pragma once

#include <cstdint>

// Makes the module whose code holds the address use the wrappers (once per module).
void routeModuleFiles(const void* codeAddress);
void setFileFaults(int32_t file, int64_t readLimit, int64_t writeLimit);
void clearFileFaults(int32_t file);
