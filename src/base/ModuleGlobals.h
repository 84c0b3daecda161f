// The module's working state between calls, kept in a handle that the host owns. Created zeroed
// on the first call that is not About; each start phase sets the fields its family uses.
#pragma once

#include <cstdint>

#include "base/HostInterface.h"

// Bytes the file buffer holds: a whole band of the stripe (at most 64 KiB), so that a band of
// rows goes between the file and the module in one platform call.
const uint32_t fileBufferBytes = 65536;

// The file buffer of the phase in progress, kept with the globals. Its fields are io/'s
// alone: the module reaches the file through io/FilePrimitives.h, and io/ reaches the fields
// through BufferTransfers (io/BufferTransfers.h).
class FileBuffer {
    friend struct BufferTransfers;
    struct Fields {
        int32_t file;        // the handle whose bytes the buffer holds
        uint32_t capacity;   // bytes in use during a phase; 0 outside one: every primitive is one call
        uint32_t readNext;   // read-ahead: the next byte to serve
        uint32_t readEnd;    // read-ahead: the end of the bytes that arrived
        uint32_t writeEnd;   // gathered writes: bytes waiting to go out
        uint32_t taken;      // read-ahead served in this phase, added up at each refill and give-back
        uint32_t lastTaken;  // the same for the phase before
        uint8_t bytes[fileBufferBytes];
    };
    Fields fields;
};

struct ModuleGlobals {
    FormatParamBlock* params;  // the host's block of the current call
    int16_t result;            // outcome of the current call; 0 = success
    int32_t diskRowBytes;      // bytes of one uncompressed row of the file, in every family; the
                               // pack buffer holds one such row
    int32_t lineBytes;         // bytes of one stripe buffer row
    uint8_t* stripePtr;        // locked address of the stripe buffer
    int32_t stripeId;          // host buffer id of the stripe buffer; 0 = none
    uint8_t* packPtr;          // locked address of the 4-bit pack/unpack buffer
    int32_t packId;            // host buffer id of the pack buffer; 0 = none
    uint8_t showDialog;        // the options phase is to run its dialog step
    int32_t file;              // the handle rewindFile gave at a start phase; 0 when that failed
    int16_t stripeRows;        // rows that the stripe buffer holds
    int16_t bandRows;          // rows in the current band
    int16_t rowsDone;          // rows handed over so far
    int16_t fileRow;           // file rows processed, counted from the bottom of the image
    int16_t rleLine;           // decoder: file row at which the pending codes resume
    int16_t rleY;              // encoder: row that the code stream has reached
    // Columns of the encoders reach 32768, one past the widest row, when RLE4 evens a stretch
    // that ends in the last column: held in 32 bits so that they cannot wrap.
    int32_t rleX;              // decoder and encoder: column cursor
    int16_t rleCarryX;         // decoder: column carried into a later row by a delta
    int32_t rleEndX;           // encoder: column at which the stream stands after the last row
    uint8_t invertBits;        // 1-bit file whose two palette entries were swapped
    int16_t colorCount;        // palette entries in use in the image being written
    int16_t blackIndex;        // first pure black palette entry, else 0
    int16_t whiteIndex;        // first pure white palette entry, else 0
    int16_t optDepth;          // depth chosen by the options dialog step
    uint8_t optCompress;       // compression chosen by the options dialog step
    uint8_t optOS2;            // OS/2 format chosen by the options dialog step
    FileBuffer fileBuffer;     // read-ahead or gathered writes of the phase in progress
};
