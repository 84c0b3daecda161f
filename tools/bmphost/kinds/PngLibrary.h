// What bmphost's PNG reading and writing share: libpng's error and warning callbacks, which
// keep the message for the user (an error then jumps back to the setjmp of the call that
// failed), and file callbacks on IN's stream and on a C file, whose failures are told in the
// user's words.
#pragma once

#include <cstdio>
#include <string>

#include <png.h>

#include "kinds/PngFiles.h"
#include "process/InputStream.h"

struct PngLibrary {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;    // written
    InputStream* input = nullptr;  // read
    PngResult result;
    // Where in the file reading is, for the sentence of a file that ends early.
    const char* part = "its signature";
};

// libpng's callbacks for the library record: errors, warnings, reads from `input` and writes
// on `file`.
void pngOnError(png_structp png, png_const_charp message);
void pngOnWarning(png_structp png, png_const_charp message);
void pngReadFromFile(png_structp png, png_bytep data, size_t length);
void pngWriteToFile(png_structp png, png_bytep data, size_t length);
void pngFlushFile(png_structp png);

// Records an error of bmphost's own unless libpng already gave one.
void pngFail(PngLibrary* library, const std::string& error);
