// PNG files through libpng. Read: a palette file opens as an indexed image with its palette,
// 1-bit gray as a bitmap image, other gray as gray, colour as RGB; samples of 1, 2, 4 and 16
// bits are brought to the host's 8, transparency (an alpha channel or a tRNS chunk) is
// composited over a background colour, as the host's images hold none, and a pHYs chunk in
// pixels per metre gives the resolution. Written row by row: bitmap as 1-bit gray, gray as
// 8-bit gray, indexed as a palette file of the fewest bits its entries need, RGB as 8-bit RGB,
// with a pHYs chunk of the image's resolution unless the picture came without one (the image
// data compressed by PngBands). Both look for an interrupt at every row and draw their
// progress; libpng's errors end the file's use with a sentence, its warnings are kept for the
// user.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kinds/PictureFacts.h"
#include "pixels/ImageModes.h"
#include "process/InputStream.h"
#include "process/ProgressBar.h"
#include "TestHost.h"

enum PngOutcome {
    pngDone,
    pngFailed,       // `error` says why
    pngInterrupted,  // an interrupt was seen between two rows, or while the file was read
    pngRefused,      // the description was not accepted
};

struct PngResult {
    PngOutcome outcome = pngDone;
    std::string error;
    std::vector<std::string> warnings;  // libpng's, in order
    bool composited = false;            // some pixel or palette entry was not opaque
    bool resolution = false;            // read: the file gave it (pHYs in pixels per metre)
    PictureFacts facts;                 // read: what the header told, once it was read
};

// The zlib level bmphost writes with unless asked: with the bands deflated side by side
// (PngBands), the level at which photographs and screenshots come out no larger than from
// other programs' default saves, still several times as fast.
const int defaultPngLevel = 7;

// The picture from IN's stream, named `name` on the progress bar. `accept` sees the image's
// description (no pixels) and whether the file gave its resolution before any pixel is
// decoded: when it answers false the reading stops there, with pngRefused. With `passRow` the
// image's rows go to it top first, each in the host's layout, and `image` is left without
// pixels: a file that is not interlaced holds one row at a time, an interlaced one is held
// whole first. A false answer stops the reading, with pngRefused.
PngResult readPng(InputStream* input, const std::string& name, const Colour& background,
                  const std::function<bool(const HostImage& description, bool resolution)>& accept,
                  ProgressBar* progress, HostImage* image,
                  const std::function<bool(const uint8_t* row, int y)>& passRow = nullptr);

// A PNG file written row by row; each call after a failure does nothing and fails again.
class PngWriter {
public:
    PngWriter();
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // The file and its header for an image of `description`'s mode, size, resolution and
    // palette; `paletteEntries` (1 to 256) of an indexed image are written. `level` is zlib's.
    // Without `resolution` no pHYs chunk is written: the picture came with none.
    bool begin(const std::string& path, const HostImage& description, int paletteEntries, int level,
               bool resolution = true);
    // One row of the host's layout, top row first.
    bool writeRow(const uint8_t* row);
    // The end of the file, flushed and closed.
    bool finish();
    PngResult& result();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole image, through PngWriter; `shownName` names it on the progress bar.
PngResult writePng(const std::string& path, const std::string& shownName, const HostImage& image, int level,
                   ProgressBar* progress, bool resolution = true);
