// PngWriter and writePng. Each call into libpng sits in a function of its own with its own
// setjmp, which holds nothing that a jump back could leave half made.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "base/ResultCodes.h"
#include "kinds/PngBands.h"
#include "kinds/PngLibrary.h"
#include "process/Interrupt.h"
#include "process/WholeFiles.h"

namespace {

const double metresPerInch = 0.0254;

// The fewest bits a palette of so many entries needs.
int paletteDepth(int entries) {
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

// The host's 16.16 dots per inch in pixels per metre, to the nearest pixel.
png_uint_32 pixelsPerMetre(int32_t resolution) {
    return static_cast<png_uint_32>(std::lround(std::max(resolution, 0) / 65536.0 / metresPerInch));
}

// The palette entries an indexed image uses: its highest index plus one.
int paletteEntriesUsed(const HostImage& image) {
    const uint8_t highest = image.pixels.empty() ? 0 : *std::max_element(image.pixels.begin(), image.pixels.end());
    return highest + 1;
}

}  // namespace

struct PngWriter::State {
    PngLibrary library;
    bool begun = false;
    int16_t mode = modeRGB;
    int columns = 0;
    int depth = 8;
    std::vector<uint8_t> row;  // a row as PNG holds it
    std::unique_ptr<PngBands> bands;
    bool failed() const { return library.result.outcome != pngDone; }

    bool writeHeader(const HostImage& image, int paletteEntries, bool resolution) {
        if (setjmp(png_jmpbuf(library.png))) {
            return false;
        }
        png_structp png = library.png;
        png_infop info = library.info;
        png_set_write_fn(png, &library, pngWriteToFile, pngFlushFile);
        depth = 8;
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
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.cols), static_cast<png_uint_32>(image.rows), depth,
                     colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (image.mode == modeIndexed) {
            png_color entries[256];
            for (int index = 0; index < paletteEntries; ++index) {
                entries[index] = png_color{image.palette[0][index], image.palette[1][index], image.palette[2][index]};
            }
            png_set_PLTE(png, info, entries, paletteEntries);
        }
        if (resolution) {
            png_set_pHYs(png, info, pixelsPerMetre(image.resX), pixelsPerMetre(image.resY), PNG_RESOLUTION_METER);
        }
        png_write_info(png, info);
        return true;
    }

    // A chunk as libpng writes one, its CRC after it: the image data, and the end.
    bool writeChunk(const char* name, const std::vector<uint8_t>& data) {
        if (setjmp(png_jmpbuf(library.png))) {
            return false;
        }
        png_write_chunk(library.png, reinterpret_cast<png_const_bytep>(name), data.data(), data.size());
        return true;
    }

    // The image data compressed by PngBands, each piece of the stream an IDAT chunk. Filters
    // are chosen row by row for 8-bit gray and RGB, as libpng does; palette and 1-bit rows,
    // whose filters rarely gain, go unfiltered, and so does every row stored (level 0).
    void startBands(const HostImage& image, int level) {
        const size_t samples = image.mode == modeRGB ? 3 : 1;
        const size_t rowBytes = (static_cast<size_t>(image.cols) * samples * static_cast<size_t>(depth) + 7) / 8;
        const bool filtered = depth == 8 && image.mode != modeIndexed && level > 0;
        row.assign(rowBytes, 0);
        bands.reset(new PngBands(rowBytes, image.rows, samples, filtered, level,
                                 [this](const std::vector<uint8_t>& piece) { return writeChunk("IDAT", piece); }));
    }

    // The host's row as PNG holds it: indices packed into `depth` bits, a bitmap's 1 for white.
    void pngRow(const uint8_t* host) {
        if (mode == modeBitmap) {
            for (size_t k = 0; k < row.size(); ++k) {
                row[k] = static_cast<uint8_t>(~host[k]);
            }
        } else if (mode == modeIndexed && depth < 8) {
            std::fill(row.begin(), row.end(), 0);
            const size_t perByte = static_cast<size_t>(8 / depth);
            for (size_t x = 0; x < row.size() * perByte && x < static_cast<size_t>(columns); ++x) {
                const int shift = 8 - depth * static_cast<int>(x % perByte + 1);
                row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | host[x] << shift);
            }
        } else {
            std::copy(host, host + row.size(), row.begin());
        }
    }
    bool writeRow(const uint8_t* host) {
        pngRow(host);
        if (!bands->addRow(row.data()) && !failed()) {
            pngFail(&library, bands->error());
        }
        return !failed();
    }

    bool writeEnd() {
        if (!bands->finish()) {
            if (!failed()) {
                pngFail(&library, bands->error());
            }
            return false;
        }
        return writeChunk("IEND", std::vector<uint8_t>());
    }
};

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
    state_->mode = description.mode;
    state_->columns = description.cols;
    state_->begun = state_->writeHeader(description, std::min(std::max(paletteEntries, 1), 256), resolution);
    if (state_->begun) {
        state_->startBands(description, level);
    }
    return state_->begun;
}

bool PngWriter::writeRow(const uint8_t* row) {
    return !state_->failed() && state_->begun && state_->writeRow(row);
}

bool PngWriter::finish() {
    PngLibrary& library = state_->library;
    if (state_->failed() || !state_->begun || !state_->writeEnd()) {
        return false;
    }
    // Closing flushes: a full disk may show only here.
    const int closed = std::fclose(library.file);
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
                writer.result().outcome = pngInterrupted;
                return writer.result();
            }
            if (!writer.writeRow(image.pixels.data() + y * rowBytes)) {
                return writer.result();
            }
            progress->update(y + 1, image.rows);
        }
        writer.finish();
    }
    return writer.result();
}
