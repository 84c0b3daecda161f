// bmphost convert: IN opened by its kind, brought to the mode asked for, saved as OUT's kind.
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BandConversion.h"
#include "ColourReduction.h"
#include "Commands.h"
#include "ConvertMany.h"
#include "ConvertRequest.h"
#include "ConvertSteps.h"
#include "DialogChoices.h"
#include "ExitStatus.h"
#include "ImageModes.h"
#include "Interrupt.h"
#include "ModuleHost.h"
#include "PngFiles.h"
#include "PnmFiles.h"
#include "ProgressBar.h"
#include "ReaderReport.h"
#include "RefusalReason.h"
#include "Report.h"
#include "RowReader.h"
#include "ResultNames.h"
#include "InputStream.h"
#include "Usage.h"
#include "WholeFiles.h"
#include "base/ResultCodes.h"

namespace {

// The module's answer for a BMP OUT before any pixel is decoded: an image it would refuse by
// its size is not read at all. The image it would be saved as is the description in the mode
// asked for (or indexed, for --colors).
std::function<bool(const HostImage&)> saveCheck(const ConvertRequest& request, LazyModule* modules, int* status) {
    // An empty function means there is nothing to check, so callers test it before calling. With
    // the dialog the choices are not known until the image is there, so the module cannot be asked
    // this early.
    if (request.outKind != fileBmp || request.dialog) {
        return nullptr;
    }
    // The request is captured by reference and the other two as pointers, so the check may be
    // called only while all three live; the callers use it within their own scope. Each false it
    // returns goes with a failure written to `*status`, which the caller then returns as its exit
    // status.
    return [&request, modules, status](const HostImage& description) {
        ModuleHost* module = modules->get();
        if (module == nullptr) {
            *status = exitFailed;
            return false;
        }
        // The changes go to a copy, as the description belongs to the reader that is about to
        // decode the picture.
        HostImage planned = description;
        planned.mode = modeForKind(fileBmp, request.modeGiven ? request.mode : description.mode);
        // A picture that stays in its own mode keeps the palette it was read with; one that
        // changes mode needs the palette of the new mode before the module sees it.
        if (planned.mode != description.mode) {
            setModePalette(&planned);
        }
        const int16_t result = module->checkSave(planned, request.choices);
        if (result == errNone) {
            return true;
        }
        fileError(request.out, "not written (" + resultName(result) + "): " + resultSentence(result) + " (" +
                                   modeName(planned.mode) + ", " + std::to_string(planned.cols) + " x " +
                                   std::to_string(planned.rows) + "); nothing was read");
        *status = exitFailed;
        return false;
    };
}

// Decodes a PNG in one call, with the save check hooked in once the header is known. `image` gets
// the pixels straight from readPng, while `notes` and `resolution` are set only after the outcome
// has been found good.
int openPng(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
            std::vector<std::string>* notes, bool* resolution) {
    ProgressBar progress;
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> check = saveCheck(request, modules, &refused);
    // The callback decides whether to go on to the pixels: an empty check accepts every picture.
    // Whether the resolution came from the file is ignored here, since the result carries it too.
    const PngResult read = readPng(input, request.in, request.background,
                                   [&](const HostImage& description, bool) { return !check || check(description); },
                                   &progress, image);
    // Failures and interruptions are told here and end the read. A refusal by the check is handled
    // next, with the status the check left in `refused`, because the check has already told why.
    const int told = tellPngRead(request, read);
    if (told != exitSuccess) {
        return told;
    }
    if (read.outcome == pngRefused) {
        return refused;
    }
    *resolution = read.resolution;
    if (read.composited) {
        notes->push_back(compositedNote(request));
    }
    return exitSuccess;
}

// A file of any kind but BMP and PNG, read row by row into the image.
int openRows(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
             std::vector<std::string>* notes, bool* resolution) {
    // `begin` must come first, as it fills in the size and mode that the check and the buffer
    // depend on; then `readRow` is called once for each row from the top, and `end` after the
    // last.
    const std::unique_ptr<RowReader> reader = rowReaderFor(request.inKind, input, request.background);
    HostImage decoded;
    std::string error;
    if (!reader->begin(&decoded, &error)) {
        // Warnings are told before the error, so that what the reader noticed on the way is not
        // lost when it gives up.
        tellReaderWarnings(request, *reader);
        if (interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        fileError(request.in, error);
        return exitFailed;
    }
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> accept = saveCheck(request, modules, &refused);
    if (accept && !accept(decoded)) {
        return refused;
    }
    // Both factors are widened before they are multiplied: 90,000 bytes a row times 30,000 rows is
    // 2,700,000,000, more than a 32-bit int holds. The row offsets in the loop below are size_t
    // for the same reason.
    const size_t rowBytes = static_cast<size_t>(decoded.rowBytes());
    try {
        // The size comes from the file's header, so a small file can ask for a huge buffer.
        // Running out of memory is therefore an ordinary failure with a message, not a crash.
        decoded.pixels.resize(rowBytes * static_cast<size_t>(decoded.rows));
    } catch (const std::bad_alloc&) {
        fileError(request.in, "not enough memory: the image needs " +
                                  std::to_string(rowBytes * static_cast<size_t>(decoded.rows)) + " bytes");
        return exitFailed;
    }
    ProgressBar progress;
    ProgressShown shown(&progress, "reading " + baseName(request.in));
    for (int y = 0; y < decoded.rows; ++y) {
        // The interrupt is polled before each row, so a long read stops within a row. `error` may
        // be empty after such a stop, which is why the interrupt is tested before `error` is told.
        if (rowInterrupted() || !reader->readRow(decoded.pixels.data() + y * rowBytes, &error)) {
            tellReaderWarnings(request, *reader);
            if (interruptRequested()) {
                tellInterrupted(request.in, "reading cancelled");
                return interruptedStatus();
            }
            fileError(request.in, error);
            return exitFailed;
        }
        progress.update(y + 1, decoded.rows);
    }
    // The reader is ended before its warnings are told, so that those raised at the end are told
    // too. The picture is handed over last, so `image` is untouched on every failing path above.
    reader->end();
    tellReaderWarnings(request, *reader);
    *notes = readerNotes(request, *reader);
    *resolution = keepsResolution(request, *reader);
    *image = std::move(decoded);
    return exitSuccess;
}

// --depth 1 with --colors: the two colours are black and white.
bool blackAndWhite(const ConvertRequest& request) {
    // `depthGiven` is needed as well, so that a depth of 1 nobody asked for does not turn a
    // two-colour reduction into black and white.
    return request.depthGiven && request.choices.depth == 1;
}

// A PNG or PNM file read row by row, again from its start for each pass.
class FileBands : public BandSource {
public:
    // The request is kept by reference and must outlive this object; the path and the description
    // are copied.
    FileBands(const ConvertRequest& request, const std::string& path, const HostImage& description)
        : request_(request), path_(path), description_(description) {}

    const HostImage& description() const override { return description_; }
    // Means something only after a PNG pass, since it is set from that pass's result; until then,
    // and for a PNM file, it is false.
    bool composited() const { return composited_; }

    // Reads the whole picture once, handing `take` bands of up to `rows` rows in order from the
    // top. The file is opened anew on every call, so passes do not depend on where the last one
    // stopped.
    bool pass(int rows, const BandTaker& take, std::string* problem) override {
        InputStream stream;
        if (!stream.open(path_)) {
            *problem = "cannot read it again: " + stream.error();
            return false;
        }
        // One band is allocated and refilled for the whole pass, so `take` must be done with its
        // rows when it returns. It has room for `rows` rows, a number that must fit in 16 bits.
        HostImage band = HostImage::make(description_.mode, description_.cols, static_cast<int16_t>(rows));
        // The new band takes over the picture's own palette, without which the pixels of an
        // indexed picture would map to the wrong colours.
        std::copy(&description_.palette[0][0], &description_.palette[0][0] + sizeof band.palette, &band.palette[0][0]);
        return request_.inKind == filePng ? passPng(&stream, rows, take, &band, problem)
                                          : passPnm(&stream, rows, take, &band, problem);
    }

private:
    // libpng's rows arrive through a callback, so the band is filled there and handed on when it
    // is full or the picture ends. `stopped` records that `take` ended the pass, to tell that from
    // a failed read.
    bool passPng(InputStream* stream, int rows, const BandTaker& take, HostImage* band, std::string* problem) {
        const size_t rowBytes = static_cast<size_t>(band->rowBytes());
        int filled = 0;
        bool stopped = false;
        ProgressBar progress;
        HostImage described;
        const PngResult read = readPng(stream, request_.in, request_.background, nullptr, &progress, &described,
                                       [&](const uint8_t* row, int y) {
                                           std::copy(row, row + rowBytes, band->pixels.data() + filled * rowBytes);
                                           // With bands of 4 rows and a picture of 10, rows 0 to 2
                                           // only fill the band and row 3 completes it. Row 9 is
                                           // the last, so it sends a band of 2.
                                           if (++filled < rows && y + 1 < description_.rows) {
                                               return true;
                                           }
                                           // The band's first row is worked out from the row just
                                           // stored: at y = 9 with 2 rows filled it is 9 + 1 - 2 =
                                           // 8. Rows of the band past `filled` are left over from
                                           // the band before.
                                           stopped = !take(*band, 0, y + 1 - filled, filled);
                                           filled = 0;
                                           return !stopped;
                                       });
        // Recorded before the early returns, so that it holds for a pass that was cut short too.
        composited_ = read.composited;
        // Tested first, because the pass ended by the taker's decision; `problem` is left as it
        // stands rather than overwritten with a reading error.
        if (stopped) {
            return false;
        }
        if (read.outcome == pngInterrupted || interruptRequested()) {
            *problem = "cancelled";
            return false;
        }
        if (read.outcome != pngDone) {
            *problem = read.error;
            return false;
        }
        return true;
    }

    // Here the reader is asked for rows, so plain loops fill each band, unlike the callback of
    // passPng.
    bool passPnm(InputStream* stream, int rows, const BandTaker& take, HostImage* band, std::string* problem) {
        PnmReader reader(stream);
        HostImage again;
        // The header is parsed again only to bring the stream to the first row; what it describes
        // is already in `description_`.
        if (!reader.begin(&again, problem)) {
            return false;
        }
        const size_t rowBytes = static_cast<size_t>(band->rowBytes());
        for (int y = 0; y < description_.rows; y += rows) {
            // The last band is cut to what is left: 10 rows in bands of 4 give counts of 4, 4 and
            // 2.
            const int count = std::min(rows, description_.rows - y);
            for (int row = 0; row < count; ++row) {
                if (rowInterrupted() || !reader.readRow(band->pixels.data() + row * rowBytes, problem)) {
                    // A stop by the interrupt poll leaves no reason of its own, and one inside
                    // `readRow` may look like a read error; both become "cancelled".
                    if (interruptRequested()) {
                        *problem = "cancelled";
                    }
                    return false;
                }
            }
            if (!take(*band, 0, y, count)) {
                return false;
            }
        }
        return true;
    }

    const ConvertRequest& request_;
    std::string path_;
    HostImage description_;
    bool composited_ = false;
};

// A PNG or PNM file with --colors: read from its start (a copy, when IN is not a file) for
// its header, then again for each pass of the reduction.
int reduceByBands(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
                  std::vector<std::string>* notes, bool* resolution) {
    // Several passes need a file that can be opened again, so everything below works from this
    // path and no longer from `input`.
    std::string path;
    if (!input->seekablePath(&path)) {
        if (interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        fileError(request.in, "cannot read it: " + input->error());
        return exitFailed;
    }
    InputStream again;
    if (!again.open(path)) {
        fileError(request.in, "cannot read it: " + again.error());
        return exitFailed;
    }
    HostImage description;
    if (request.inKind == filePng) {
        ProgressBar progress;
        HostImage unread;
        const PngResult read = readPng(&again, request.in, request.background,
                                       [&](const HostImage& described, bool fromFile) {
                                           // The description is copied out here because the
                                           // callback's refusal stops the read, and `unread` is
                                           // not used afterwards.
                                           description = described;
                                           *resolution = fromFile;
                                           return false;  // the header is all that is wanted here
                                       },
                                       &progress, &unread);
        const int told = tellPngRead(request, read);
        if (told != exitSuccess) {
            return told;
        }
    } else {
        PnmReader reader(&again);
        std::string error;
        if (!reader.begin(&description, &error)) {
            fileError(request.in, error);
            return exitFailed;
        }
    }
    // The check runs on the header alone, before the first pass, so a picture the module would
    // refuse costs no decoding.
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> accept = saveCheck(request, modules, &refused);
    if (accept && !accept(description)) {
        return refused;
    }
    FileBands source(request, path, description);
    const int status =
        reduceColoursByBands(request.colours, request.dither, blackAndWhite(request), request.in, &source, image);
    // Asked only now, as the passes are what set it. The note is added whatever the status, but
    // the caller uses the notes only on success.
    if (source.composited()) {
        notes->push_back(compositedNote(request));
    }
    return status;
}

// `resolution` is cleared for a picture that came without one.
int openInput(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
              std::vector<std::string>* notes, bool* resolution) {
    if (request.inKind == filePng) {
        return openPng(request, input, modules, image, notes, resolution);
    }
    if (request.inKind != fileBmp) {
        return openRows(request, input, modules, image, notes, resolution);
    }
    // A BMP is decoded by the module itself, from `inFile`, which must already name a file it can
    // seek; `request.in` goes along as the name. Notes and resolution stay as the caller set them.
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    ModuleHost::Opened opened = module->open(request.inFile, request.in);
    // Cancelling comes first, then the lack of memory, then any other result, so that the user
    // gets the most exact message: a stopped read is not called a failure, and a memory failure
    // gives its size.
    if (opened.result == errCancelled || interruptRequested()) {
        tellInterrupted(request.in, "reading cancelled");
        return interruptedStatus();
    }
    if (opened.neededBytes > 0) {
        fileError(request.in, "not enough memory: the image needs " + std::to_string(opened.neededBytes) + " bytes");
        return exitFailed;
    }
    if (opened.result != errNone) {
        fileError(request.in, readFailureMessage(request.inFile, opened.result));
        return exitFailed;
    }
    *image = std::move(opened.image);
    return exitSuccess;
}

// Saves through the module into a temporary file, then reports what was asked for beside what the
// module recorded. The report is printed only after saveThroughTemporary has succeeded.
int saveBmp(const ConvertRequest& request, LazyModule* modules, const HostImage& image,
            const std::vector<std::string>& notes) {
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    // A copy, since the dialog may change the choices while the request is const. `which` marks
    // the choices that were really made, so that the report can tell them from defaults.
    SaveChoices asked = request.choices;
    AskedChoices which;
    which.platform = request.platformGiven;
    which.depth = request.depthGiven;
    which.compress = request.compressGiven;
    if (request.dialog) {
        std::string error;
        const DialogOutcome outcome = chooseInOptionsDialog(module, image, &asked, &error);
        if (outcome == dialogUnavailable) {
            return usageError("convert", error);
        }
        if (outcome == dialogCancelled) {
            fileError(request.out, "cancelled in the options dialog; nothing was written");
            return exitFailed;
        }
        if (outcome == dialogFailed) {
            fileError(request.out, error);
            return exitFailed;
        }
        // Accepting the dialog settles all three choices at once, even those the command line did
        // not give.
        which.platform = which.depth = which.compress = true;
    }
    ModuleHost::Saved saved;
    int64_t length = 0;
    // `saved` lives outside the lambda because the report below needs it after the temporary file
    // is dealt with. The casts make every return an int, as the lambda's return type is deduced
    // and must be the same at each.
    const int status = saveThroughTemporary(request, [&](const UnnamedFile& temporary) {
        saved = module->save(temporary.path(), baseName(request.out), image, asked);
        if (saved.result == errCancelled || interruptRequested()) {
            return interruptedStatus();
        }
        if (saved.result == hostOpenFailed) {
            fileError(request.out, "cannot open its temporary file for the module: " + resultSentence(saved.result));
            return int(exitFailed);
        }
        if (saved.result != errNone) {
            fileError(request.out, "not written (" + resultName(saved.result) + "): " + resultSentence(saved.result));
            return int(exitFailed);
        }
        return int(exitSuccess);
    }, &length);
    if (status != exitSuccess) {
        return status;
    }
    printConversionHead(request, image.mode, image.cols, image.rows, notes);
    report("  asked for  %s%s\n", describeRequest(asked, which).c_str(), request.dialog ? " (in the dialog)" : "");
    if (saved.recorded) {
        report("  written    %s\n", describeKind(saved.written).c_str());
        // `which.depth` goes along so that the notes can take into account whether the depth was
        // chosen or merely a default.
        for (const std::string& note : fitNotes(image, asked, which.depth, saved.written)) {
            report("  note       %s\n", note.c_str());
        }
    } else {
        report("  written    (the module recorded no choices)\n");
    }
    report("  estimate   %d bytes\n", saved.estimate);
    printFileLength(length);
    return exitSuccess;
}

// The writers here need no module: PNG goes through libpng and every other kind through writePnm.
// `resolution` says whether the PNG may record the picture's resolution.
int saveOther(const ConvertRequest& request, const HostImage& image, const std::vector<std::string>& notes,
              bool resolution) {
    int64_t length = 0;
    const int status = saveThroughTemporary(request, [&](const UnnamedFile& temporary) {
        if (request.outKind == filePng) {
            ProgressBar progress;
            const PngResult written =
                writePng(temporary.path(), baseName(request.out), image, request.pngLevel, &progress, resolution);
            // Told before the outcome is looked at, so that warnings appear for a failed or
            // cancelled write too.
            for (const std::string& warning : written.warnings) {
                fileError(request.out, "libpng warns: " + warning);
            }
            if (written.outcome == pngInterrupted || interruptRequested()) {
                return interruptedStatus();
            }
            if (written.outcome == pngFailed) {
                fileError(request.out, written.error);
                return int(exitFailed);
            }
            return int(exitSuccess);
        }
        std::string error;
        if (!writePnm(temporary.path(), image, &error) && !interruptRequested()) {
            fileError(request.out, "not written: " + error);
            return int(exitFailed);
        }
        return int(exitSuccess);
    }, &length);
    if (status != exitSuccess) {
        return status;
    }
    printConversionHead(request, image.mode, image.cols, image.rows, notes);
    printFileLength(length);
    return exitSuccess;
}

}  // namespace

// Runs in a fixed order: arguments, opening, kinds, the no-clobber test, reading, mode changes,
// saving. Each step relies on the one before, and the cheap refusals come before any pixel is
// decoded.
int runConvert(const ConvertArguments& arguments) {
    ConvertRequest request;
    std::string problem;
    if (!parseConvertRequest(arguments, &request, &problem)) {
        return usageError("convert", problem);
    }
    if (request.quiet || request.toStandardOutput) {
        // Done before anything can be printed, because with OUT on standard output a report line
        // could end up among the picture's bytes.
        hideReport();
        hideProgressBars();
    }
    if (convertsMany(request)) {
        // Several conversions leave here, before IN is opened; the rest of the function deals with
        // a single one.
        return convertMany(request);
    }
    // IN is opened once; a file that cannot be opened is named after the command line is
    // checked, as its kind may come from its name.
    InputStream input;
    const bool opened = input.open(request.in);
    // An IN that did not open gives an empty head, so resolveKinds can still judge the command
    // line by the names. The opening error waits until after that.
    const Bytes head = opened ? input.head(kindHeadBytes) : Bytes();
    // Opening and reading the head can wait on a pipe, so an interrupt here is told as such and
    // not as a bad kind or a failed read.
    if (interruptRequested()) {
        tellInterrupted(request.in, "reading cancelled");
        return interruptedStatus();
    }
    if (!opened && input.error() == "is a directory") {
        fileError(request.in, input.error());
        return exitFailed;
    }
    bool refused = false;
    if (!resolveKinds(&request, head, &problem, &refused)) {
        // `refused` separates a fault of the file from one of the command line: the first fails
        // with the file's name, the second is a usage error.
        if (refused) {
            fileError(request.in, problem);
            return exitFailed;
        }
        return usageError("convert", problem);
    }
    if (!opened || !input.error().empty()) {
        // Two cases meet here: IN never opened, or it opened but reading its head failed, and the
        // wording follows which one it was.
        fileError(request.in, (opened ? "cannot read it: " : "cannot open it: ") + input.error());
        return exitFailed;
    }
    if (keptByNoClobber(request, request.out)) {
        // Keeping the existing OUT counts as success, and nothing of IN past its head has been
        // read.
        reportKept(request.in, request.out);
        return exitSuccess;
    }
    // The module reads a file it can seek.
    if (request.inKind == fileBmp && !input.seekablePath(&request.inFile)) {
        if (interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        fileError(request.in, "cannot read it: " + input.error());
        return exitFailed;
    }
    // Nothing below calls `get` unless IN or OUT is a BMP, so the other conversions work without
    // the module.
    LazyModule modules(request.modulePath);
    if (convertsByBands(request)) {
        if (request.inKind != fileBmp) {
            return convertByBands(request, nullptr, &input);  // the file's own rows
        }
        ModuleHost* module = modules.get();
        return module == nullptr ? int(exitFailed) : convertByBands(request, module, &input);
    }
    HostImage image;
    std::vector<std::string> notes;
    bool resolution = true;
    // A PNG or PNM file's colours are reduced as it is read, twice over, so that only the
    // reduced image is held.
    const bool byBands = request.colours > 0 && (request.inKind == filePng || isPnmKind(request.inKind));
    const int read = byBands ? reduceByBands(request, &input, &modules, &image, &notes, &resolution)
                             : openInput(request, &input, &modules, &image, &notes, &resolution);
    if (read != exitSuccess) {
        return read;
    }
    // First the mode asked for (or the colours), then the mode that OUT's kind of file holds.
    const bool reduced =
        byBands || (request.colours > 0 ? reduceColours(request.colours, request.dither, blackAndWhite(request),
                                                              request.in, &image)
                                              : convertTo(request.modeGiven ? request.mode : image.mode, request.in, &image));
    if (!reduced || !convertTo(fileModeOf(request, image), request.in, &image)) {
        return exitFailed;
    }
    // The last look before OUT is touched: the reduction and the mode changes can take long, and
    // an interrupt during them must not lead to a save.
    if (interruptRequested()) {
        tellInterrupted(request.in, "cancelled");
        return interruptedStatus();
    }
    switch (request.outKind) {
        case fileNull:
            report("%s -> null:\n", request.in.c_str());
            printImageLines(image.mode, image.cols, image.rows, notes);
            report("  decoded and discarded\n");
            return exitSuccess;
        case fileBmp:
            return saveBmp(request, &modules, image, notes);
        default:
            return saveOther(request, image, notes, resolution);
    }
}
