// Standard output as a file: a BMP's sizes are written after its pixels, so a picture for
// standard output (or any OUT written into) is written to a scratch file and then copied out.
#pragma once

#include <cstdio>
#include <string>

// The file onto the stream, flushed; false with the system's reason, or "cancelled".
bool copyFileToStream(const std::string& path, std::FILE* to, std::string* problem);
