// Recognises a BMP file and fills the document's new BmpInfo from its file header and its
// Windows or OS/2 image header.
#pragma once

#include "base/ModuleGlobals.h"

// Returns the outcome and leaves it in `result`: errCannotRead for a file the module does not
// read, errRead when the headers end early and no test trips over what was read instead,
// errSeek, or the host's code from GetEOF.
int16_t probeHeaders(ModuleGlobals* globals);
