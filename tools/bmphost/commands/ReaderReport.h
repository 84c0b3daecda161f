// What a conversion tells of a picture a RowReader read: the library's warnings on standard
// error, and the notes of the report.
#pragma once

#include <string>
#include <vector>

#include "commands/ConvertRequest.h"
#include "kinds/RowReader.h"

void tellReaderWarnings(const ConvertRequest& request, const RowReader& reader);

// A reading that stopped: the library's warnings, then "reading cancelled" once interrupted or
// else `error`; the exit status for it.
int tellReadingFailed(const ConvertRequest& request, const RowReader& reader, const std::string& error);

// Transparency composited over --background, frames or pages left out.
std::vector<std::string> readerNotes(const ConvertRequest& request, const RowReader& reader);

// Whether a PNG OUT takes the image's resolution: the file gave one, or IN is PBM, PGM or PPM,
// which hold none and whose PNGs have always had the host's 72 dpi.
bool keepsResolution(const ConvertRequest& request, const RowReader& reader);
