/*
 * Converts a BMP to a PNM file or to nothing while holding one band at a time. The module's stream
 * call hands each band to a sink, which changes its mode and passes it to the writer; the sink
 * also keeps the mode and size that the closing report prints. A band the sink refuses comes back
 * as a result code, and the sink's state then tells a failed conversion from a failed write.
 */
#include "BandConversion.h"

#include <cstdio>

#include "ConvertSteps.h"
#include "ExitStatus.h"
#include "ImageModes.h"
#include "Interrupt.h"
#include "PnmFiles.h"
#include "RefusalReason.h"
#include "Usage.h"
#include "entry/ResultCodes.h"

namespace {

// What the bands became: the mode of the last, the image's size, and the first failure.
struct BandSink {
    BandSink(const ConvertRequest& asked, PnmWriter* pnm) : request(asked), writer(pnm) {}

    const ConvertRequest& request;
    PnmWriter* writer;  // null for null:
    std::string temporary;
    bool begun = false;
    bool converted = true;  // false once a band could not become the mode
    int16_t mode = 0;
    int16_t cols = 0;
    int16_t rows = 0;

    bool take(const HostImage& described, int16_t top, int16_t imageRows) {
        HostImage band = described;
        // Two conversions in order: first to the mode asked for, or the band's own when none was
        // given, then to the one the output kind needs for that result.
        if (!convertTo(request.modeGiven ? request.mode : band.mode, request.in, &band) ||
            !convertTo(modeForKind(request.outKind, band.mode), request.in, &band)) {
            converted = false;
            return false;
        }
        mode = band.mode;
        cols = band.cols;
        rows = imageRows;
        if (writer == nullptr) {
            return true;
        }
        // The writer starts at the first band, since the converted mode and width are known only
        // then; the height is the whole image's, not the band's.
        if (!begun) {
            begun = true;
            if (!writer->begin(temporary, band.mode, band.cols, imageRows)) {
                return false;
            }
        }
        return writer->writeBand(band, top);
    }
};

}  // namespace

bool convertsByBands(const ConvertRequest& request) {
    const bool passOn = request.outKind == fileNull || request.outKind == filePbm || request.outKind == filePgm ||
                        request.outKind == filePpm || request.outKind == filePnm;
    // Only an explicit request for indexed rules bands out: an indexed BMP with no mode given
    // still qualifies.
    return request.inKind == fileBmp && passOn && !(request.modeGiven && request.mode == modeIndexed);
}

int convertByBands(const ConvertRequest& request, ModuleHost* module) {
    PnmWriter writer;
    BandSink sink(request, request.outKind == fileNull ? nullptr : &writer);
    auto read = [&](const std::string& temporary) {
        sink.temporary = temporary;
        const int16_t result = module->stream(request.in, [&](const HostImage& band, int16_t top, int16_t rows) {
            return sink.take(band, top, rows);
        });
        if (result == errCancelled) {
            fileError(request.in, "reading cancelled");
            return interruptedStatus();
        }
        if (result == hostBandRefused && !sink.converted) {
            // The casts keep every return an int, as the lambda's deduced return type requires.
            return int(exitFailed);  // told by convertTo
        }
        // A refusal that gets this far came from the writer. Otherwise finish runs only after a
        // complete read, and its failure is reported against the output, not the input.
        if (result == hostBandRefused || (result == errNone && sink.writer != nullptr && !writer.finish())) {
            fileError(request.out, "not written: " + writer.error());
            return int(exitFailed);
        }
        if (result != errNone) {
            fileError(request.in, readFailureMessage(request.in, result));
            return int(exitFailed);
        }
        return int(exitSuccess);
    };
    if (request.outKind == fileNull) {
        const int status = read(std::string());
        if (status != exitSuccess) {
            return status;
        }
        std::printf("%s -> null:\n", request.in.c_str());
        printImageLines(sink.mode, sink.cols, sink.rows, {});
        std::printf("  decoded and discarded\n");
        return exitSuccess;
    }
    const int status = saveThroughTemporary(request, read);
    if (status != exitSuccess) {
        return status;
    }
    std::printf("%s -> %s\n", request.in.c_str(), request.out.c_str());
    printImageLines(sink.mode, sink.cols, sink.rows, {});
    std::printf("  file       %lld bytes\n", static_cast<long long>(fileLength(request.out)));
    return exitSuccess;
}
