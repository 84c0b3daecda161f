// The start of a BMP file: file header, image header of the chosen platform, and palette.
#pragma once

#include "base/ModuleGlobals.h"

// Writes from offset 0 of `file` what computeSaveLayout laid out, stopping exactly at `bitsOffset`.
// A failed seek gives errSeek with nothing written; a failed write leaves errWrite and the
// rest is still attempted. Returns `result`. Sets `biSizeImage` to 0 and, in a Windows file,
// `biClrUsed` and `biClrImportant` to 0 when the palette is full or the image is grayscale.
int16_t writeHeaders(ModuleGlobals* globals);
