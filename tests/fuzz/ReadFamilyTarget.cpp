// The whole read family, through ENTRYPOINT1 and the test host, on any file bytes. The last
// six bytes of the input steer the host instead of belonging to the file:
//   flags: bit 7, the host accepts only the modes of bits 0 to 3 (else every mode); bit 6, the
//          host holds a record for the document, taken from the first bytes of the file part;
//          bit 5, reads fail from the fail offset on; bit 4, read again with the module's
//          file buffer of the capacity given;
//   cancel: testAbort answers at that call, 0 for never;
//   fail offset, low byte then high byte; capacity, low byte then high byte.
// The height in the file sets the stripe size and so the bands; a row longer than the
// stripe's 64 KiB (24-bit rows over 21844 pixels) makes a stripe of one row. Every run ends with ReadFinish
// and must leave no buffer and no lock behind; a cancelled run must have delivered the same
// rows as a run to the end, and a file buffer of any capacity must change nothing the host
// sees.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FastStripeCopy.h"
#include "FuzzSupport.h"
#include "StripeCopy.h"
#include "TestHost.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"

namespace {

struct ReadControls {
    int16_t modeMask = 0x0F;
    bool hostRecord = false;
    int cancelAt = 0;
    int64_t readFailAt = -1;
    bool otherCapacity = false;
    uint16_t capacity = 0;
};

struct ReadInput {
    ReadControls controls;
    const uint8_t* record = nullptr;  // sizeof(BmpInfo) bytes when the host holds a record
    const uint8_t* file = nullptr;
    size_t fileSize = 0;
};

const size_t controlBytes = 6;

ReadInput splitInput(const uint8_t* data, size_t size) {
    ReadInput input;
    input.file = data;
    input.fileSize = size;
    if (size < controlBytes) {
        return input;
    }
    input.fileSize = size - controlBytes;
    const uint8_t* tail = data + input.fileSize;
    if (tail[0] & 0x80) {
        input.controls.modeMask = tail[0] & 0x0F;
    }
    input.controls.cancelAt = tail[1];
    if (tail[0] & 0x20) {
        input.controls.readFailAt = tail[2] | tail[3] << 8;
    }
    if (tail[0] & 0x10) {
        input.controls.otherCapacity = true;
        input.controls.capacity = static_cast<uint16_t>((tail[4] | tail[5] << 8) % (fileBufferBytes + 1));
    }
    if ((tail[0] & 0x40) && input.fileSize >= sizeof(BmpInfo)) {
        input.controls.hostRecord = true;
        input.record = data;
        input.file = data + sizeof(BmpInfo);
        input.fileSize -= sizeof(BmpInfo);
    }
    return input;
}

// Images the module accepts but that take long to deliver only for their size: a byte per
// pixel and row is work, not code. The limits on width and height stay within reach.
bool tooLargeToBeWorthIt(const ReadInput& input) {
    int64_t width = 0;
    int64_t height = 0;
    if (input.controls.hostRecord) {
        BmpInfo info;
        std::memcpy(&info, input.record, sizeof info);
        width = info.biWidth;
        height = info.biHeight;
    } else if (input.fileSize >= 26) {
        // OS/2 sizes are unsigned 16-bit, Windows ones signed 32-bit.
        const bool os2 = littleEndian(input.file + 14, 4) == 12;
        width = os2 ? int64_t(littleEndian(input.file + 18, 2)) : int64_t(int32_t(littleEndian(input.file + 18, 4)));
        height = os2 ? int64_t(littleEndian(input.file + 20, 2)) : int64_t(int32_t(littleEndian(input.file + 22, 4)));
    }
    const int64_t largestSide = 32767;
    width = std::abs(width);
    height = std::abs(height);
    return width <= largestSide && height <= largestSide && width * height > (int64_t(1) << 22);
}

struct ReadRun {
    TestHost::ReadOutcome outcome;
    HostReport report;
    int16_t describedMode = 0;
};

// The read family with the host's record in keptInfo, as a host runs it for a document it
// has read before: the rows are copied out after every call that leaves pixels set.
TestHost::ReadOutcome readWithRecord(TestHost& host, const std::string& path, int16_t modeMask, const uint8_t* record) {
    TestHost::ReadOutcome outcome;
    FormatParamBlock& block = host.block();
    host.newDocument();
    block.keptInfo = host.newHandle(sizeof(BmpInfo));
    std::memcpy(*block.keptInfo, record, sizeof(BmpInfo));
    if (!host.openForReading(path)) {
        outcome.result = hostOpenFailed;
        return outcome;
    }
    block.modeMask = modeMask;
    outcome.result = host.call(selectorReadPrepare);
    if (outcome.result == 0) {
        block.pixels = nullptr;
        block.area = ImageArea{0, 0, 0, 0};
        outcome.result = host.call(selectorReadStart);
    }
    if (outcome.result == 0) {
        HostImage& image = outcome.image;
        image = HostImage::make(block.mode, block.cols, std::max<int16_t>(block.rows, 0));
        // Every call hands over at least one row, and one more finds none.
        while (block.pixels != nullptr && outcome.continueCalls <= image.rows + 1) {
            ++outcome.continueCalls;
            const int16_t result = host.call(selectorReadContinue);
            if (result != 0) {
                outcome.result = result;
                break;
            }
            if (block.pixels != nullptr) {
                host.stripeMoves.toImage(stripeLayoutOf(block), block.pixels, &image);
            }
        }
        if (block.pixels != nullptr && outcome.result == 0) {
            outcome.result = hostRunaway;
        }
        const int16_t finish = host.call(selectorReadFinish);
        if (outcome.result == 0) {
            outcome.result = finish;
        }
    }
    host.closeFile();
    return outcome;
}

void requireAllowedOutcome(const ReadRun& run, const ReadControls& controls) {
    const int16_t result = run.outcome.result;
    const HostReport& report = run.report;
    const bool known = result == errNone || result == errRead || result == errCannotRead || result == errSeek ||
                       result == errBadParameters || result == errCancelled;
    fuzzRequire(known, "read: unexpected result " + std::to_string(result));
    if (result == errBadParameters) {
        fuzzRequire(controls.modeMask != 0x0F && ((controls.modeMask >> run.describedMode) & 1) == 0,
                    "read: errBadParameters for a mode the host accepts");
    }
    if (result == errCancelled) {
        fuzzRequire(controls.cancelAt > 0 && report.testAbortCalls == controls.cancelAt,
                    "read: cancelled without the host asking");
        fuzzRequire(static_cast<int>(report.progress.size()) == controls.cancelAt - 1,
                    "read: rows reported after the cancel");
    }
    // Progress counts the rows one by one against the height the host was given.
    const int32_t rows = run.outcome.image.rows;
    fuzzRequire(static_cast<int32_t>(report.progress.size()) <= rows, "read: more progress calls than rows");
    for (size_t i = 0; i < report.progress.size(); ++i) {
        fuzzRequire(report.progress[i].first == static_cast<int32_t>(i + 1) && report.progress[i].second == rows,
                    "read: progress out of step");
    }
    if (result == errNone) {
        fuzzRequire(static_cast<int32_t>(report.progress.size()) == rows, "read: success without every row");
    }
    // The globals and the document's record, nothing else.
    fuzzRequire(report.liveHandles == 2, "read: " + std::to_string(report.liveHandles) + " live handles");
    fuzzRequire(report.disposeCalls == 0, "read: a handle disposed of");
}

ReadRun readOnce(const ReadInput& input, bool withCancel) {
    const ReadControls& controls = input.controls;
    MemoryFile file(input.file, input.fileSize);
    TestHost host(&ENTRYPOINT1);
    host.stripeMoves = fastStripeMoves;
    host.faults.abortAtCall = withCancel ? controls.cancelAt : 0;
    host.faults.readFailAt = controls.readFailAt;
    ReadRun run;
    run.outcome = controls.hostRecord ? readWithRecord(host, file.path(), controls.modeMask, input.record)
                                      : host.readFile(file.path(), controls.modeMask);
    run.report = host.report();
    run.describedMode = host.block().mode;
    requireHostLeftClean(host, "read");
    return run;
}

// Rows of every band that a cancelled read handed over are the rows a read to the end gives.
void requireSameBands(const ReadRun& cancelled, const ReadRun& whole) {
    const HostImage& part = cancelled.outcome.image;
    const HostImage& all = whole.outcome.image;
    fuzzRequire(part.rows == all.rows && part.cols == all.cols && part.mode == all.mode,
                "read: a cancelled read described another image");
    if (part.pixels.size() != all.pixels.size()) {
        return;  // too large for the host to hold: nothing was copied
    }
    const size_t rowBytes = static_cast<size_t>(part.rowBytes());
    for (const ImageArea& area : cancelled.report.areas) {
        for (int32_t row = std::max<int32_t>(area.top, 0); row < std::min<int32_t>(area.bottom, part.rows); ++row) {
            const size_t at = static_cast<size_t>(row) * rowBytes;
            fuzzRequire(std::equal(part.pixels.begin() + at, part.pixels.begin() + at + rowBytes, all.pixels.begin() + at),
                        "read: row " + std::to_string(row) + " differs after a cancel");
        }
    }
}

// What the host saw of two reads is the same.
void requireSameReads(const ReadRun& a, const ReadRun& b) {
    const HostImage& x = a.outcome.image;
    const HostImage& y = b.outcome.image;
    fuzzRequire(a.outcome.result == b.outcome.result, "read: the file buffer changed the result");
    fuzzRequire(x.mode == y.mode && x.rows == y.rows && x.cols == y.cols && x.resX == y.resX && x.resY == y.resY &&
                    std::memcmp(x.palette, y.palette, sizeof x.palette) == 0 && x.pixels == y.pixels,
                "read: the file buffer changed the image");
    fuzzRequire(a.report.progress == b.report.progress && a.report.testAbortCalls == b.report.testAbortCalls &&
                    a.outcome.continueCalls == b.outcome.continueCalls,
                "read: the file buffer changed the calls");
}

}  // namespace

int fuzzReadFamily(const uint8_t* data, size_t size) {
    attachModuleOnce();
    const ReadInput input = splitInput(data, size);
    if (tooLargeToBeWorthIt(input)) {
        return 0;
    }
    const ReadRun run = readOnce(input, true);
    requireAllowedOutcome(run, input.controls);
    if (input.controls.otherCapacity) {
        setFileBufferCapacity(input.controls.capacity);
        const ReadRun buffered = readOnce(input, true);
        setFileBufferCapacity(fileBufferBytes);
        requireSameReads(run, buffered);
    }
    if (run.outcome.result == errCancelled) {
        const ReadRun whole = readOnce(input, false);
        requireAllowedOutcome(whole, input.controls);
        if (whole.outcome.result == errNone) {
            requireSameBands(run, whole);
        }
    }
    return 0;
}
