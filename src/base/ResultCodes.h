// Result codes shared by every phase: signed 16-bit, 0 for success. Codes returned by the
// host's callbacks pass through unchanged.
#pragma once

#include <cstdint>

enum ResultCode : int16_t {
    errNone = 0,
    errNoMemory = -108,
    errRead = -19,
    errWrite = -20,
    errSeek = -39,
    errCancelled = -128,
    errBadParameters = -30500,
    errCannotRead = -30501,
};

// Image modes of the host.
enum ImageMode : int16_t { modeBitmap = 0, modeGray = 1, modeIndexed = 2, modeRGB = 3 };
