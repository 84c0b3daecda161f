/*
 * Turns a failed read's result code into a sentence for the user, using the header record the
 * module kept. The message is built from a Refusal, for which the file is opened again to look at
 * its first two bytes. For errCannotRead the record is put through readRefusal to find which field
 * was refused; for errRead the file's length is compared with where its headers and palette end.
 * Without a record, or for another code, the code's general sentence is used. A file that cannot
 * be opened gets the system's reason instead.
 */
#include "module/RefusalReason.h"

#include "base/ResultCodes.h"
#include "format/BmpSizes.h"
#include "module/ResultNames.h"
#include "process/WholeFiles.h"
#include "read/PaletteReader.h"
#include "read/ReadRefusals.h"

namespace {

// A bit count of 0 goes with an embedded picture, whose kind biCompression tells; with any other
// compression the sentence simply says "0-bit".
std::string depthReason(const BmpInfo& record) {
    if (record.biBitCount == 0 && record.biCompression == 4) {
        return "BMP files that hold a JPEG image are not supported";
    }
    if (record.biBitCount == 0 && record.biCompression == 5) {
        return "BMP files that hold a PNG image are not supported";
    }
    return std::to_string(record.biBitCount) + "-bit BMP files are not supported";
}

// The RLE types are refused for a depth that does not match, so both sentences quote it: RLE8 with
// a biBitCount of 4 ends in "this one has 4 bits".
std::string compressionReason(const BmpInfo& record) {
    const std::string depth = std::to_string(record.biBitCount);
    switch (record.biCompression) {
        case compressRle8:
            return "RLE8 compression is only for 8-bit files, and this one has " + depth + " bits";
        case compressRle4:
            return "RLE4 compression is only for 4-bit files, and this one has " + depth + " bits";
        case 3:
        case 6:
            return "bit-field BMP files are not supported";
        default:
            return "compression type " + std::to_string(record.biCompression) + " is not supported";
    }
}

// Called once the width is known to be refused, so a width of 1 or more can only be too large.
std::string widthReason(const BmpInfo& record) {
    if (record.biWidth < 1) {
        return "its width is " + std::to_string(record.biWidth) + " pixels, and a picture needs at least 1";
    }
    return "it is " + std::to_string(record.biWidth) + " pixels wide, and at most " +
           std::to_string(largestReadSide) + " are read";
}

std::string heightReason(const BmpInfo& record) {
    // Widened before the sign is dropped, because the lowest 32-bit value has no positive
    // counterpart in 32 bits. A negative height marks a top-down file: -40000 is told as 40000
    // pixels tall.
    const int64_t height = record.biHeight;
    return "it is " + std::to_string(height < 0 ? -height : height) + " pixels tall, and at most " +
           std::to_string(largestReadSide) + " are read";
}

// The sentence of each of the module's refusals, with the record's fields it names. No
// default: a refusal the module gains has no sentence until one is written here.
std::string cannotReadReason(const BmpInfo& record, bool signature) {
    const ReadRefusal refusal = readRefusal(&record, signature, firstReadRefusal, lastReadRefusal);
    switch (refusal) {
        case refusedShortFile:
        case refusedHeaderPastEnd:
            return "the file ends inside its headers";
        case refusedSignature:
            return "not a BMP file";
        case refusedBitsPastEnd:
            return "its pixel data would begin past the end of the file";
        case refusedHeaderSize:
            return "its image header of " + std::to_string(record.biSize) + " bytes is of no kind the module reads";
        case refusedDepth:
            return depthReason(record);
        case refusedCompression:
            return compressionReason(record);
        case refusedWidth:
            return widthReason(record);
        case refusedHeight:
            return heightReason(record);
        case refusedTopDownCompressed:
            return "a compressed file cannot be stored top-down";
        // The record shows no fault, although the module refused the file, so the general sentence
        // below has to do.
        case readable:
            break;
    }
    return resultSentence(errCannotRead);
}

// Where a file that the module began to read ends, beside what its record says it holds: in
// its headers, in the palette entries the module reads, or in its pixel data.
std::string readEndReason(const BmpInfo& record) {
    const int64_t entryBytes = record.isOS2 ? os2EntryBytes : windowsEntryBytes;
    // Computed in 64 bits. A palette at offset 54 with 256 entries of 4 bytes ends at 54 + 1024 =
    // 1078, so a file of 1000 bytes ends inside it.
    const int64_t paletteEnd = record.paletteOffset + int64_t(paletteEntriesRead(&record)) * entryBytes;
    // Tested before the palette's end, which means nothing while the offset is 0.
    if (record.paletteOffset == 0 || record.fileSize < static_cast<uint32_t>(record.paletteOffset)) {
        return "the file ends inside its headers";
    }
    if (record.fileSize < paletteEnd) {
        return "the file ends inside its palette";
    }
    return "the file ends inside its pixel data";
}

}  // namespace

std::string refusalReason(const BmpInfo* record, bool signature, int16_t code) {
    if (record != nullptr && code == errCannotRead) {
        return cannotReadReason(*record, signature);
    }
    if (record != nullptr && code == errRead) {
        return readEndReason(*record);
    }
    return resultSentence(code);
}

Refusal refusalOf(const std::string& path, const BmpInfo* record, int16_t code) {
    Refusal refusal;
    refusal.code = resultName(code);
    Bytes head;
    std::string error;
    refusal.opened = readFileHead(path, 2, &head, &error);
    // The size is checked first, so a file of 0 or 1 bytes counts as having no signature and is
    // never indexed past its end.
    const bool signature = head.size() == 2 && head[0] == 'B' && head[1] == 'M';
    refusal.reason = refusal.opened ? refusalReason(record, signature, code) : "cannot open it: " + error;
    return refusal;
}

std::string readFailureMessage(const std::string& path, const BmpInfo* record, int16_t code) {
    const Refusal refusal = refusalOf(path, record, code);
    // The code's name is shown only when the file could be opened; otherwise the reason stands
    // alone, since the code would not explain it.
    return refusal.opened ? "refused (" + refusal.code + "): " + refusal.reason : refusal.reason;
}
