// A BMP converted to PNM or null: band by band, as the module hands the bands over: each band
// is brought to the mode asked for and written at its rows' place (or discarded), so that
// memory holds one band, never the image. The module hands bands from the bottom of the
// image up, which PNM's fixed rows take in any order; PNG needs its rows top first and an
// indexed image its colours counted over all of it, so those conversions hold the image.
#pragma once

#include "ConvertRequest.h"
#include "ModuleHost.h"

// Whether the request converts band by band.
bool convertsByBands(const ConvertRequest& request);

// The conversion, its report and its exit status.
int convertByBands(const ConvertRequest& request, ModuleHost* module);
