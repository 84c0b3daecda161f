/*
 * Converts an image band by band, so that its pixels need not all be in memory at once. The bands
 * come from a module's stream, from readPng or from a RowReader, and each source hands them to
 * BandSink::take, which changes their mode, opens the output at the first band and writes them on.
 * A PNG whose rows cannot be written as they come goes through a scratch file first. Once the
 * source is done, finish() completes the output; close() follows on success and failure alike,
 * before the temporary file is given back to saveThroughTemporary. Success is reported only after
 * that.
 */
#include "commands/BandConversion.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/ResultCodes.h"
#include "commands/ConvertSteps.h"
#include "commands/ReaderReport.h"
#include "kinds/PngFiles.h"
#include "kinds/PnmFiles.h"
#include "kinds/RowReader.h"
#include "module/RefusalReason.h"
#include "pixels/ImageModes.h"
#include "pixels/RowFile.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"
#include "process/WholeFiles.h"

namespace {

// Where the bands go, and what they became: the image's description (no pixels), the highest
// palette index in use, and the first failure.
struct BandSink {
    explicit BandSink(const ConvertRequest& asked) : request(asked) {}

    const ConvertRequest& request;
    const UnnamedFile* temporary = nullptr;  // none for null:
    bool topFirst = false;  // the bands come top first
    bool direct = false;    // then a PNG's rows go straight to its writer, but an indexed image's,
                            // whose palette entries are known at the end
    PnmWriter pnm;
    RowFile spill;          // else a PNG's rows, until they can be written top first
    std::unique_ptr<PngWriter> png;
    bool begun = false;
    bool converted = true;  // false once a band could not become the mode
    HostImage image;
    uint8_t highestIndex = 0;
    bool resolution = true;          // a PNG IN without one makes a PNG without one
    std::vector<std::string> notes;  // what became of IN's pixels on the way

    // Takes one band whose first row is `top` in an image of `imageRows` rows. False tells the
    // source to stop; `converted` then says whether the mode change or the output failed.
    bool take(const HostImage& described, int16_t top, int16_t imageRows) {
        HostImage band = described;
        // Two steps: first the mode asked for, or the band's own when none was given, then the
        // mode the output file needs, which is worked out from the band as already changed.
        if (!convertTo(request.modeGiven ? request.mode : band.mode, request.in, &band) ||
            !convertTo(fileModeOf(request, band), request.in, &band)) {
            // convertTo has told the user already. The callers test this flag so as not to report
            // a second, unrelated error.
            converted = false;
            return false;
        }
        // The first converted band settles what the output is: its mode and width are kept, its
        // row count is replaced by the whole image's, and its pixels are dropped. begin() reads
        // this description, so it has to come after.
        if (!begun) {
            begun = true;
            image = band;
            image.rows = imageRows;
            image.pixels.clear();
            if (!begin()) {
                return false;
            }
        }
        // Gathered over all bands, since the palette's used length is known only when the last one
        // has come.
        if (band.mode == modeIndexed && !band.pixels.empty()) {
            highestIndex = std::max(highestIndex, *std::max_element(band.pixels.begin(), band.pixels.end()));
        }
        if (request.outKind == fileNull) {
            return true;
        }
        if (request.outKind != filePng) {
            return pnm.writeBand(band, top);
        }
        if (!direct) {
            return spill.writeBand(band, top);
        }
        // `top` plays no part here: rows go to the writer in the order they arrive, which is why
        // direct needs a source that delivers top first.
        const size_t rowBytes = static_cast<size_t>(band.rowBytes());
        for (int y = 0; y < band.rows; ++y) {
            if (!png->writeRow(band.pixels.data() + y * rowBytes)) {
                return false;
            }
        }
        return true;
    }

    bool begin() {
        switch (request.outKind) {
            case fileNull:
                return true;
            case filePng:
                // Settled once at the first band; take, error and finish all follow it to the same
                // writer. An indexed image is spilled even when it comes top first, because its
                // palette length is handed to the writer before any row.
                direct = topFirst && image.mode != modeIndexed;
                if (!direct) {
                    return openScratchRows(temporary->folder(), image.rowBytes(), &spill);
                }
                png.reset(new PngWriter);
                return png->begin(temporary->path(), image, highestIndex + 1, request.pngLevel, resolution);
            default:
                return pnm.begin(temporary->path(), image.mode, image.cols, image.rows);
        }
    }

    // Follows the same choice as take(). With direct set, png exists even if its begin() failed,
    // so the pointer can be used here.
    const std::string& error() {
        return request.outKind != filePng ? pnm.error() : direct ? png->result().error : spill.error();
    }

    // Every file closed, as one that failed leaves them: Windows removes the temporary file
    // only once no handle holds it.
    void close() {
        png.reset();
        pnm.finish();
        spill.close();
    }

    // What became of the PNG written: its warnings and its failure told; the exit status.
    int pngOutcome(PngWriter* writer) {
        // Asked first, so that an interrupted write ends with the interrupt's status and is not
        // reported as a failed file.
        if (interruptRequested()) {
            return interruptedStatus();
        }
        for (const std::string& warning : writer->result().warnings) {
            fileError(request.out, "libpng warns: " + warning);
        }
        if (writer->result().outcome == pngFailed) {
            fileError(request.out, writer->result().error);
            return exitFailed;
        }
        return exitSuccess;
    }

    // The PNG from the rows kept, top row first; the exit status.
    int writePngFromSpill() {
        PngWriter writer;
        ProgressBar progress;
        // The sum is made in int, so a highest index of 255 gives 256 entries and does not wrap to
        // 0. If begin fails, the rows are skipped and pngOutcome tells the writer's error.
        if (writer.begin(temporary->path(), image, highestIndex + 1, request.pngLevel, resolution)) {
            ProgressShown shown(&progress, "writing " + baseName(request.out));
            std::vector<uint8_t> row(static_cast<size_t>(image.rowBytes()));
            for (int y = 0; y < image.rows; ++y) {
                if (rowInterrupted()) {
                    return interruptedStatus();
                }
                if (!spill.readRow(y, row.data())) {
                    fileError(request.out, "not written: its rows could not be read back: " + spill.error());
                    return exitFailed;
                }
                // No message here: the writer keeps its failure, and pngOutcome below reports it
                // once.
                if (!writer.writeRow(row.data())) {
                    break;
                }
                progress.update(y + 1, image.rows);
            }
            writer.finish();
        }
        return pngOutcome(&writer);
    }

    // The end of the output once every band has come; the exit status.
    int finish() {
        switch (request.outKind) {
            case fileNull:
                return exitSuccess;
            case filePng:
                // The rows are in the file already, so only its end is missing.
                if (direct) {
                    png->finish();
                    return pngOutcome(png.get());
                }
                return writePngFromSpill();
            default:
                // finish() runs even after an interrupt, which then silences its error and decides
                // the status.
                if (!pnm.finish() && !interruptRequested()) {
                    fileError(request.out, "not written: " + pnm.error());
                    return exitFailed;
                }
                return interruptRequested() ? interruptedStatus() : int(exitSuccess);
        }
    }
};

// A file's rows from its RowReader, one band each, top first, into the sink; the exit status.
int passReaderRows(const ConvertRequest& request, InputStream* input, BandSink* sink) {
    const std::unique_ptr<RowReader> reader = rowReaderFor(request.inKind, input, request.background);
    HostImage band;
    std::string error;
    if (!reader->begin(&band, &error)) {
        return tellReadingFailed(request, *reader, error);
    }
    // Has to be set before the first take(), because a direct PNG gets its resolution when it is
    // begun there.
    sink->resolution = keepsResolution(request, *reader);
    // begin() gave the whole image's height. It is saved before the band is cut down to one row,
    // and passed to take() with each row.
    const int16_t rows = band.rows;
    band.rows = 1;
    // One row's buffer, filled anew for each row; take() works on its own copy, so a mode change
    // does not touch it.
    band.pixels.resize(static_cast<size_t>(band.rowBytes()));
    ProgressBar progress;
    ProgressShown shown(&progress, "reading " + baseName(request.in));
    for (int16_t y = 0; y < rows; ++y) {
        // An interrupt and a failed read leave by the same way; the interrupt is asked first, so
        // no further row is read after it.
        if (rowInterrupted() || !reader->readRow(band.pixels.data(), &error)) {
            return tellReadingFailed(request, *reader, error);
        }
        if (!sink->take(band, y, rows)) {
            if (sink->converted) {
                fileError(request.out, "not written: " + sink->error());
            }
            return interruptRequested() ? interruptedStatus() : int(exitFailed);
        }
        progress.update(y + 1, rows);
    }
    // The warnings and notes are asked for only after the reader has ended, when all rows have
    // gone through.
    reader->end();
    tellReaderWarnings(request, *reader);
    for (const std::string& note : readerNotes(request, *reader)) {
        sink->notes.push_back(note);
    }
    return sink->finish();
}

// A PNG file's rows, one band each, top first, into the sink; the exit status.
int passPngRows(const ConvertRequest& request, InputStream* input, BandSink* sink) {
    HostImage band;
    int16_t rows = 0;
    HostImage described;
    ProgressBar progress;
    // The first callback gets the description and the second the rows. The second relies on the
    // first for the band's width and mode and for the full height, which is saved before the band
    // becomes one row high.
    const PngResult read = readPng(
        input, request.in, request.background,
        [&](const HostImage& description, bool resolution) {
            band = description;
            rows = description.rows;
            band.rows = 1;
            sink->resolution = resolution;
            return true;
        },
        &progress, &described,
        [&](const uint8_t* row, int y) {
            band.pixels.assign(row, row + band.rowBytes());
            return sink->take(band, static_cast<int16_t>(y), rows);
        });
    const int told = tellPngRead(request, read);
    if (told != exitSuccess) {
        return told;
    }
    // The reading itself was not at fault: take() returned false. A failed mode change has been
    // told already, so only an output error is left to tell.
    if (read.outcome == pngRefused) {
        if (sink->converted) {
            fileError(request.out, "not written: " + sink->error());
        }
        return exitFailed;
    }
    if (read.composited) {
        sink->notes.push_back(compositedNote(request));
    }
    return sink->finish();
}

}  // namespace

// Says whether convertByBands can do the request. Asking for indexed mode rules it out, but an
// image that is indexed already still passes when no mode is given, since take() then leaves its
// mode alone.
bool convertsByBands(const ConvertRequest& request) {
    const bool passOn = request.outKind == fileNull || request.outKind == filePng || request.outKind == filePbm ||
                        request.outKind == filePgm || request.outKind == filePpm || request.outKind == filePnm;
    return passOn && !(request.modeGiven && request.mode == modeIndexed);
}

int convertByBands(const ConvertRequest& request, ModuleHost* module, InputStream* input) {
    BandSink sink(request);
    // Without a module the readers here deliver rows from the top down. A module's bands carry
    // their own position and are not counted on to do so, so a PNG made from them goes through the
    // scratch file.
    sink.topFirst = module == nullptr;
    // Runs the source through the sink once and gives the exit status. Each way out has either
    // told its failure or reached sink.finish().
    auto pass = [&]() {
        if (module == nullptr) {
            return request.inKind == filePng ? passPngRows(request, input, &sink) : passReaderRows(request, input, &sink);
        }
        const int16_t result = module->stream(request.inFile, request.in, [&](const HostImage& band, int16_t top, int16_t rows) {
            return sink.take(band, top, rows);
        });
        // Comes before the other results, so that a band refused because of an interrupt counts as
        // an interruption and not as a failed write.
        if (result == errCancelled || interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        if (result == hostBandRefused && !sink.converted) {
            return int(exitFailed);  // told by convertTo
        }
        if (result == hostBandRefused) {
            fileError(request.out, "not written: " + sink.error());
            return int(exitFailed);
        }
        // What is left is a failure to read, so the message names the input and not the output.
        if (result != errNone) {
            fileError(request.in, readFailureMessage(request.inFile, module->keptRecord(), result));
            return int(exitFailed);
        }
        return sink.finish();
    };
    auto convert = [&](const UnnamedFile* temporary) {
        // Set before the pass, because begin() opens the output at this path when the first band
        // arrives.
        sink.temporary = temporary;
        const int status = pass();
        // Runs whatever the status, so no handle is open on the temporary file when
        // saveThroughTemporary goes on with it.
        sink.close();
        return status;
    };
    // Nothing is written for null, so there is no temporary file; the bands are still read and
    // converted, and a damaged input fails as it would otherwise.
    if (request.outKind == fileNull) {
        const int status = convert(nullptr);
        if (status != exitSuccess) {
            return status;
        }
        report("%s -> null:\n", request.in.c_str());
        printImageLines(sink.image.mode, sink.image.cols, sink.image.rows, sink.notes);
        report("  decoded and discarded\n");
        return exitSuccess;
    }
    int64_t length = 0;
    const int status =
        saveThroughTemporary(request, [&](const UnnamedFile& temporary) { return convert(&temporary); }, &length);
    // The failure has been told by now; the lines below are for a finished file only.
    if (status != exitSuccess) {
        return status;
    }
    // Mode and size come from the sink's image, so they describe what was written after the mode
    // changes, not what was read.
    printConversionHead(request, sink.image.mode, sink.image.cols, sink.image.rows, sink.notes);
    printFileLength(length);
    return exitSuccess;
}
