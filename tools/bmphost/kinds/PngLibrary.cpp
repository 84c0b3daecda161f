/*
 * Takes libpng's errors, warnings, reads and writes into one PngLibrary record, which every
 * callback finds through png's error pointer. A failure is noted in the record's result before
 * png_longjmp leaves, so the setjmp it lands on need only answer false. That setjmp must belong to
 * a function still running.
 */
#include "kinds/PngLibrary.h"

#include <cerrno>
#include <cstring>

#include "process/Interrupt.h"

namespace {

PngLibrary* libraryOf(png_structp png) {
    return static_cast<PngLibrary*>(png_get_error_ptr(png));
}

}  // namespace

void pngFail(PngLibrary* library, const std::string& error) {
    library->result.outcome = pngFailed;
    // The first message stays; a later one is dropped.
    if (library->result.error.empty()) {
        library->result.error = error;
    }
}

// The message of libpng itself names the chunk or the stream at fault ("IDAT: CRC error").
void pngOnError(png_structp png, png_const_charp message) {
    pngFail(libraryOf(png), std::string("the PNG file is damaged: ") + message);
    png_longjmp(png, 1);
}

void pngOnWarning(png_structp png, png_const_charp message) {
    libraryOf(png)->result.warnings.push_back(message);
}

void pngReadFromFile(png_structp png, png_bytep data, size_t length) {
    PngLibrary* library = libraryOf(png);
    if (library->input->readAll(data, length)) {
        return;
    }
    // Asked first, so that a read cut short by an interrupt is not told as an unreadable or
    // truncated file.
    if (interruptRequested()) {
        library->result.outcome = pngInterrupted;
    } else if (!library->input->error().empty()) {
        pngFail(library, "cannot read it: " + library->input->error());
    } else {
        pngFail(library, std::string("the file ends inside ") + library->part);
    }
    png_longjmp(png, 1);
}

void pngWriteToFile(png_structp png, png_bytep data, size_t length) {
    PngLibrary* library = libraryOf(png);
    if (std::fwrite(data, 1, length, library->file) != length) {
        pngFail(library, std::string("not written: ") + std::strerror(errno));
        png_longjmp(png, 1);
    }
}

void pngFlushFile(png_structp png) {
    std::fflush(libraryOf(png)->file);
}
