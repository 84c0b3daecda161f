// The module's RLE decoders driven row by row as ReadContinue drives them, for the decoder's
// unit tests: each row decoded into its own buffer between guard bytes, which a store before or
// after the row would change, with a painter named and the file buffer at a chosen capacity.
// The globals are allocated on their own, so that a load past the end of a full file buffer
// leaves their allocation (AddressSanitizer reports it in the native build).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TempFile.h"
#include "TestHost.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "read/RleDecoder.h"

struct RleRows {
    std::vector<Bytes> rows;  // file row 0 first, each of lineBytes bytes
    bool guardsIntact = true;
    int16_t result = 0;
};

// One byte a pixel, the width brought up to a multiple of 4, for both depths.
inline int32_t rleLineBytes(int32_t width) {
    return (width + 3) & ~3;
}

// `capacity` 0 leaves the file buffer off: every read is one platform call. RLE4 pixels are
// stored as they are (16 colours counted).
inline RleRows decodeRleRows(const Bytes& stream, bool nibbles, int32_t width, int32_t height, uint32_t capacity,
                             RlePainterKind painter) {
    const size_t guardBytes = 1024;
    const uint8_t guardValue = 0xA5;
    RleRows out;
    TempFile file;
    file.write(stream);
    TestHost host(ENTRYPOINT1);
    EXPECT_TRUE(host.openForReading(file.path()));
    std::unique_ptr<ModuleGlobals> globals(new ModuleGlobals());
    globals->params = &host.block();
    globals->lineBytes = rleLineBytes(width);
    BmpInfo info = {};
    info.biWidth = width;
    info.biHeight = height;
    info.biBitCount = nibbles ? 4 : 8;
    info.biCompression = nibbles ? compressRle4 : compressRle8;
    info.biClrUsed = 16;
    if (capacity != 0) {
        setFileBufferCapacity(capacity);
        openFileBuffer(globals.get());
    }
    nameRlePainter(painter);
    const size_t lineBytes = static_cast<size_t>(globals->lineBytes);
    for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
        Bytes memory(guardBytes + lineBytes + guardBytes, guardValue);
        uint8_t* const row = memory.data() + guardBytes;
        if (nibbles) {
            decodeRle4Row(globals.get(), &info, row);
        } else {
            decodeRle8Row(globals.get(), &info, row);
        }
        ++globals->fileRow;
        globals->rleX = 0;
        const auto guard = [&](uint8_t byte) { return byte == guardValue; };
        out.guardsIntact = out.guardsIntact && std::all_of(memory.begin(), memory.begin() + guardBytes, guard) &&
                           std::all_of(memory.end() - guardBytes, memory.end(), guard);
        out.rows.emplace_back(row, row + lineBytes);
    }
    nameRlePainter(rlePaintByCodes);
    if (capacity != 0) {
        closeFileBuffer(globals.get());
        setFileBufferCapacity(fileBufferBytes);
    }
    out.result = globals->result;
    host.closeFile();
    return out;
}

// Every painter a test names, with its name for the failure message; rlePaintByCodes is the
// decoder's own choice. A painter this processor lacks leaves the codes to the decoder.
struct NamedPainter {
    const char* name;
    RlePainterKind kind;
};
const NamedPainter namedRlePainters[] = {
    {"each row's choice", rlePaintByCodes}, {"no painter", rlePaintNone},       {"short codes", rlePaintShortCodes},
    {"medium codes", rlePaintMediumCodes},  {"mixed codes", rlePaintMixedCodes}, {"run groups", rlePaintRunGroups},
    {"any codes", rlePaintAnyCodes},        {"wide any codes", rlePaintWideAnyCodes}, {"words", rlePaintWords},
};
