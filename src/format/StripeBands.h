// The bands in which rows travel between module and host: from the bottom of the image up,
// each holding the stripe's row count or what is left.
#pragma once

#include "base/ModuleGlobals.h"

// Sets `bandRows` and the host's area (top, bottom) for the band after the rows done so far,
// for an image of `height` rows. Returns false when no row is left.
bool describeNextBand(ModuleGlobals* globals, int32_t height);
// The last row of the current band in the stripe buffer: the lowest image row of the band, the
// first in file order.
uint8_t* lastBandRow(const ModuleGlobals* globals);
