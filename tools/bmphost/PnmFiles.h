// Netpbm files: PBM (P1, P4) as bitmap images, PGM (P2, P5) as gray, PPM (P3, P6) as RGB.
// Samples of up to 16 bits are read and scaled to 8; the binary forms are written.
#pragma once

#include <string>

#include "RowFile.h"
#include "TestHost.h"
#include "WholeFiles.h"

bool decodePnm(const Bytes& file, HostImage* image, std::string* error);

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
