// PngWriter and writePng. Each call into libpng sits in a function of its own with its own
// setjmp, which holds nothing that a jump back could leave half made.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "Interrupt.h"
#include "PngLibrary.h"
#include "WholeFiles.h"
#include "entry/ResultCodes.h"

namespace {

const double metresPerInch = 0.0254;

// The fewest bits a palette of so many entries needs.
int paletteDepth(int entries) {
    // PNG palettes come in 1, 2, 4 or 8 bits, so 5 entries take 4 bits although 3 would number
    // them.
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

// The host's 16.16 dots per inch in pixels per metre, to the nearest pixel.
png_uint_32 pixelsPerMetre(int32_t resolution) {
    // A negative resolution counts as 0. 72 dpi arrives as 4718592; divided by 65536 and by 0.0254
    // that is 2834.6, stored as 2835.
    return static_cast<png_uint_32>(std::lround(std::max(resolution, 0) / 65536.0 / metresPerInch));
}

// The palette entries an indexed image uses: its highest index plus one.
int paletteEntriesUsed(const HostImage& image) {
    // An image without pixels counts as using index 0, so the result lies between 1 and 256 and
    // the palette is never empty.
    const uint8_t highest = image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
    return highest + 1;
}

}  // namespace

// The libpng objects and the calls that can fail. An error inside libpng jumps back to the setjmp
// of the function then running, which returns false.
struct PngWriter::State {
    PngLibrary library;
    bool begun = false;
    bool failed() const { return library.result.outcome != pngDone; }

    bool writeHeader(const HostImage& image, int paletteEntries, int level, bool resolution) {
        // Set anew in each function, because a jump into a function that has already returned is
        // undefined. The failure branch reads no local variable, as those changed after setjmp
        // have no reliable value there.
        if (setjmp(png_jmpbuf(library.png))) {
            return false;
        }
        png_structp png = library.png;
        png_infop info = library.info;
        png_set_write_fn(png, &library, pngWriteToFile, pngFlushFile);
        png_set_compression_level(png, level);
        int depth = 8;
        int colourType = PNG_COLOR_TYPE_RGB;
        if (image.mode == modeBitmap) {
            depth = 1;
            colourType = PNG_COLOR_TYPE_GRAY;
        } else if (image.mode == modeGray) {
            colourType = PNG_COLOR_TYPE_GRAY;
        } else if (image.mode == modeIndexed) {
            depth = paletteDepth(paletteEntries);
            colourType = PNG_COLOR_TYPE_PALETTE;
        }
        // The header fields come before the palette, whose permitted length libpng checks against
        // the depth given here.
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.cols), static_cast<png_uint_32>(image.rows), depth,
                     colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (image.mode == modeIndexed) {
            png_color entries[256];
            for (int index = 0; index < paletteEntries; ++index) {
                // The host keeps the palette as three planes, PNG as triples. The array stays in
                // bounds because begin limits paletteEntries to 256.
                entries[index] = png_color{image.palette[0][index], image.palette[1][index], image.palette[2][index]};
            }
            png_set_PLTE(png, info, entries, paletteEntries);
        }
        if (resolution) {
            png_set_pHYs(png, info, pixelsPerMetre(image.resX), pixelsPerMetre(image.resY), PNG_RESOLUTION_METER);
        }
        // At the fast levels the cheapest filter that helps photographs: choosing among all
        // five for every row costs more time than it saves bytes.
        if (level <= 3 && colourType != PNG_COLOR_TYPE_PALETTE && depth == 8) {
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        }
        png_write_info(png, info);
        if (image.mode == modeBitmap) {
            png_set_invert_mono(png);  // PNG's 1-bit gray is 1 for white, the host's bitmap 1 for black
        } else if (image.mode == modeIndexed) {
            // The host holds one index per byte; libpng packs them to the chosen depth, so a
            // 16-colour image puts two pixels in each byte.
            png_set_packing(png);
        }
        return true;
    }

    bool writeRow(const uint8_t* row) {
        if (setjmp(png_jmpbuf(library.png))) {
            return false;
        }
        png_write_row(library.png, row);
        return true;
    }

    bool writeEnd() {
        if (setjmp(png_jmpbuf(library.png))) {
            return false;
        }
        png_write_end(library.png, nullptr);
        return true;
    }
};

// A constructor cannot return failure, so it is left in the result, and begin refuses to go on
// when it finds it there.
PngWriter::PngWriter() : state_(new State) {
    PngLibrary& library = state_->library;
    library.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &library, pngOnError, pngOnWarning);
    if (library.png != nullptr) {
        library.info = png_create_info_struct(library.png);
    }
    if (library.png == nullptr || library.info == nullptr) {
        pngFail(&library, "libpng could not start: not enough memory");
    }
}

// Also the way out after an error or an interruption: the file is closed without PNG's end chunk
// and stays on disk incomplete, so removing it is up to the caller.
PngWriter::~PngWriter() {
    PngLibrary& library = state_->library;
    if (library.png != nullptr) {
        png_destroy_write_struct(&library.png, &library.info);
    }
    if (library.file != nullptr) {
        std::fclose(library.file);
    }
}

PngResult& PngWriter::result() {
    return state_->library.result;
}

// Opens the file and writes everything that precedes the rows, so it must succeed before writeRow
// or finish does anything. Only the description's mode, size, palette and resolution are used, not
// its pixels.
bool PngWriter::begin(const std::string& path, const HostImage& description, int paletteEntries, int level,
                      bool resolution) {
    PngLibrary& library = state_->library;
    if (state_->failed()) {
        return false;
    }
    library.file = openFileShared(path, "wb");
    if (library.file == nullptr) {
        pngFail(&library, std::string("not written: ") + std::strerror(errno));
        return false;
    }
    // Images without a palette pass 0 entries, which becomes 1 and is then ignored.
    state_->begun = state_->writeHeader(description, std::min(std::max(paletteEntries, 1), 256), level, resolution);
    return state_->begun;
}

bool PngWriter::writeRow(const uint8_t* row) {
    // Once anything has failed, libpng is not called again.
    return !state_->failed() && state_->begun && state_->writeRow(row);
}

bool PngWriter::finish() {
    PngLibrary& library = state_->library;
    if (state_->failed() || !state_->begun || !state_->writeEnd()) {
        return false;
    }
    // Closing flushes: a full disk may show only here.
    const int closed = std::fclose(library.file);
    // Cleared even when closing failed, since the stream is gone either way and the destructor
    // would close it a second time.
    library.file = nullptr;
    if (closed != 0) {
        pngFail(&library, std::string("not written: ") + std::strerror(errno));
        return false;
    }
    return true;
}

PngResult writePng(const std::string& path, const std::string& shownName, const HostImage& image, int level,
                   ProgressBar* progress, bool resolution) {
    PngWriter writer;
    const int entries = image.mode == modeIndexed ? paletteEntriesUsed(image) : 0;
    if (writer.begin(path, image, entries, level, resolution)) {
        ProgressShown shown(progress, "writing " + shownName);
        const size_t rowBytes = static_cast<size_t>(image.rowBytes());
        for (int y = 0; y < image.rows; ++y) {
            if (rowInterrupted()) {
                // Returning here skips finish, and the writer's destructor closes the partial
                // file. The result is copied out before the writer goes.
                writer.result().outcome = pngInterrupted;
                return writer.result();
            }
            if (!writer.writeRow(image.pixels.data() + y * rowBytes)) {
                return writer.result();
            }
            progress->update(y + 1, image.rows);
        }
        // The return value can be dropped because the caller learns of a failure from the result
        // returned below.
        writer.finish();
    }
    return writer.result();
}
