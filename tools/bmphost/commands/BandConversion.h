// A file of any kind bmphost reads converted to PNM, PNG or null band by band, as the module hands the
// bands over or as the file's rows are read: each band is brought to the mode asked for and
// written at its rows' place (or discarded), so that memory holds one band, never the image.
// The module hands bands from the bottom of the image up, which PNM's fixed rows take in any
// order; PNG needs its rows top first, so they wait in a scratch file beside OUT, which no
// name reaches, until the last band has come. A PNG or PNM file's rows come top first and go
// straight to the PNG, but an indexed image's, whose palette entries in use are known only at
// the end. An indexed image made from another mode takes its palette from all of the image,
// so that conversion holds the image.
#pragma once

#include "commands/ConvertRequest.h"
#include "module/ModuleHost.h"
#include "process/InputStream.h"

// Whether the request converts band by band.
bool convertsByBands(const ConvertRequest& request);

// The conversion, its report and its exit status: a BMP's bands from the module, or another
// file's rows from IN's stream when `module` is null.
int convertByBands(const ConvertRequest& request, ModuleHost* module, InputStream* input);
