// Netpbm files: PBM (P1, P4) as bitmap images, PGM (P2, P5) as gray, PPM (P3, P6) as RGB.
// Samples of up to 16 bits are read and scaled to 8; the binary forms are written. PAM (P7)
// has a reader of its own (PamReader.cpp).
#pragma once

#include <string>
#include <vector>

#include "kinds/RowReader.h"
#include "pixels/RowFile.h"
#include "process/InputStream.h"
#include "process/WholeFiles.h"
#include "TestHost.h"

// A Netpbm file read from IN's stream row by row, top row first, no more of it held than a row.
class PnmReader : public RowReader {
public:
    explicit PnmReader(InputStream* input) : input_(input) {}

    // The header: the image's description (mode, size, the mode's palette; no pixels). False
    // with the reason.
    bool begin(HostImage* description, std::string* error) override;
    // The next row in the host's layout, samples scaled to 8 bits. False with the reason,
    // "cancelled" once interrupted.
    bool readRow(uint8_t* row, std::string* error) override;

private:
    int nextAfterSpace();
    bool number(long* value, int* after);
    bool readPlainRow(int16_t mode, uint8_t* row, std::string* error);
    bool failRead(std::string* error);

    InputStream* input_;
    int form_ = 0;
    long maxval_ = 1;
    int16_t cols_ = 0;
    size_t samples_ = 0;      // of a gray or RGB row
    int pending_ = -1;        // a plain file's character read past a number, or -1
    uint8_t levels_[256] = {};  // each sample of a maxval below 256, scaled to 8 bits
    std::vector<uint8_t> wide_;
};

// A binary Netpbm file written band by band in any order, each band at its rows' place: P4
// for a bitmap image, P5 for gray, P6 for RGB.
class PnmWriter {
public:
    // The file and its header; the mode must be bitmap, gray or RGB.
    bool begin(const std::string& path, int16_t mode, int16_t cols, int16_t rows);
    // The band's rows, image row `top` first, in the mode begun with.
    bool writeBand(const HostImage& band, int top) { return rows_.writeBand(band, top); }
    // Flushed and closed.
    bool finish() { return rows_.close(); }
    // The system's reason for the first failure.
    const std::string& error() const { return rows_.error(); }

private:
    RowFile rows_;
};

// The whole image through PnmWriter; false with the system's reason.
bool writePnm(const std::string& path, const HostImage& image, std::string* error);
