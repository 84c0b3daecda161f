// Standard input and output as files: the readers and the module take a file's path, and a
// BMP's sizes are written after its pixels, so standard input is copied to a scratch file
// first, and a picture for standard output (or any OUT written into) is written to one and
// then copied out.
#pragma once

#include <cstdio>
#include <string>

// All of standard input into the file; false with the system's reason, or "cancelled" once
// interrupted.
bool copyStandardInput(const std::string& path, std::string* problem);
// The file onto the stream, flushed; false with the system's reason, or "cancelled".
bool copyFileToStream(const std::string& path, std::FILE* to, std::string* problem);
