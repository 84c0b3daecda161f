// The steps that every conversion takes, whether it holds the image or passes it on band by
// band: bringing pixels to a mode, the save through a temporary file, and the report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ConvertRequest.h"
#include "TestHost.h"

// The image in `mode`; false after telling why, naming `name`: too many colours for an
// indexed image, or not enough memory (with the bytes it needed).
bool convertTo(int16_t mode, const std::string& name, HostImage* image);

// The report's image line, and what became of IN's pixels on the way.
void printImageLines(int16_t mode, int16_t cols, int16_t rows, const std::vector<std::string>& notes);
// The report's first lines: IN -> OUT, then the image lines.
void printConversionHead(const ConvertRequest& request, int16_t mode, int16_t cols, int16_t rows,
                         const std::vector<std::string>& notes);
// The report's last line: the length of the file written to OUT.
void printFileLength(const ConvertRequest& request);

// Whether --no-clobber leaves OUT alone: something other than a folder is there (a symbolic
// link too, even to nothing). Standard output and null: are never there.
bool keptByNoClobber(const ConvertRequest& request, const std::string& out);
// The report's line for an OUT left alone.
void reportKept(const std::string& in, const std::string& out);

// The save's temporary file written by `write`, which returns an exit status, then moved over
// OUT: on any failure or interrupt OUT is left as it was and the temporary file removed.
// Returns the exit status. A picture for standard output is written to a scratch file and
// copied out once whole. With --no-clobber the temporary file never replaces a file that
// appeared at OUT meanwhile.
int saveThroughTemporary(const ConvertRequest& request, const std::function<int(const std::string& temporary)>& write);
