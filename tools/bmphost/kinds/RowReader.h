// A picture read from IN's stream row by row, top row first, each row in the host's layout:
// the readers of every kind but BMP (the module's) and PNG (readPng, PngFiles.h). A reader
// whose library decodes only a whole picture, or whose rows come out of order (an interlaced
// GIF, WebP), holds the picture and hands its rows on one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinds/FileKinds.h"
#include "kinds/PictureFacts.h"
#include "pixels/ImageModes.h"
#include "process/InputStream.h"
#include "TestHost.h"

class RowReader {
public:
    virtual ~RowReader() = default;

    // The header: the image's description (mode, size, palette, resolution; no pixels), and
    // facts(). False with the reason.
    virtual bool begin(HostImage* description, std::string* error) = 0;
    // The next row. False with the reason, "cancelled" once interrupted.
    virtual bool readRow(uint8_t* row, std::string* error) = 0;
    // After the last row, or after begin alone: what the rest of the file tells (GIF's frames).
    virtual void end() {}

    const PictureFacts& facts() const { return facts_; }
    // What the library warned of while reading (damaged data it decoded past), each a sentence.
    virtual const std::vector<std::string>& warnings() const { return noWarnings_; }
    // Whether a pixel or palette entry read so far was not opaque, and was composited over the
    // background.
    bool composited() const { return composited_; }

protected:
    PictureFacts facts_;
    bool composited_ = false;

private:
    std::vector<std::string> noWarnings_;
};

// Each kind's reader, in a file of its own (JpegReader.cpp ...); rowReaderFor picks among them.
std::unique_ptr<RowReader> makeJpegReader(InputStream* input);
std::unique_ptr<RowReader> makeGifReader(InputStream* input, const Colour& background);
std::unique_ptr<RowReader> makeTiffReader(InputStream* input, const Colour& background);
std::unique_ptr<RowReader> makeWebpReader(InputStream* input, const Colour& background);
std::unique_ptr<RowReader> makePamReader(InputStream* input, const Colour& background);

// The reader for a file of `kind` (any readable kind but BMP and PNG, and one this build
// reads), composited over `background`.
std::unique_ptr<RowReader> rowReaderFor(FileKind kind, InputStream* input, const Colour& background);

// What the report says of a picture that held more than it shows: "the first of 3 frames".
std::vector<std::string> readNotes(const PictureFacts& facts);

// A side of more than the host's 32767 pixels, or none: the reason; empty when it fits.
std::string sizeProblem(long width, long height);
