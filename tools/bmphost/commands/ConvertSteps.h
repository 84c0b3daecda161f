// The steps that every conversion takes, whether it holds the image or passes it on band by
// band: bringing pixels to a mode, the save through a temporary file, and the report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/ConvertRequest.h"
#include "kinds/PngFiles.h"
#include "process/UnnamedFiles.h"
#include "TestHost.h"

// The image in `mode`; false after telling why, naming `name`: too many colours for an
// indexed image, or not enough memory (with the bytes it needed).
bool convertTo(int16_t mode, const std::string& name, HostImage* image);

// What a PNG read has to tell: libpng's warnings, then "reading cancelled" once interrupted
// or the reason a damaged file was refused. The exit status for a read that ended so;
// exitSuccess otherwise, pngRefused included.
int tellPngRead(const ConvertRequest& request, const PngResult& read);

// The note for a PNG IN whose transparent pixels were composited over --background.
std::string compositedNote(const ConvertRequest& request);

// The report's image line, and what became of IN's pixels on the way.
void printImageLines(int16_t mode, int16_t cols, int16_t rows, const std::vector<std::string>& notes);
// The report's first lines: IN -> OUT, then the image lines.
void printConversionHead(const ConvertRequest& request, int16_t mode, int16_t cols, int16_t rows,
                         const std::vector<std::string>& notes);
// The report's last line: the length of the file written to OUT.
void printFileLength(int64_t length);

// Whether --no-clobber leaves OUT alone: something other than a folder is there (a symbolic
// link too, even to nothing). Standard output and null: are never there.
bool keptByNoClobber(const ConvertRequest& request, const std::string& out);
// The report's line for an OUT left alone.
void reportKept(const std::string& in, const std::string& out);

// The save's temporary file written by `write`, which returns an exit status, then moved over
// OUT, or copied into it when OUT is written into (SaveTarget.h): on any failure or interrupt
// a regular OUT is left as it was, and the temporary file is gone. Returns the exit status;
// the bytes written are stored in `length`. With --no-clobber the temporary file never
// replaces a file that appeared at OUT meanwhile.
int saveThroughTemporary(const ConvertRequest& request, const std::function<int(const UnnamedFile& temporary)>& write,
                         int64_t* length);
