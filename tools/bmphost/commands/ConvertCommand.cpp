// bmphost convert: IN opened by its kind, brought to the mode asked for, saved as OUT's kind.
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ResultCodes.h"
#include "commandline/Usage.h"
#include "commands/BandConversion.h"
#include "commands/Commands.h"
#include "commands/ConvertMany.h"
#include "commands/ConvertRequest.h"
#include "commands/ConvertSteps.h"
#include "commands/ReaderReport.h"
#include "kinds/PngFiles.h"
#include "kinds/PnmFiles.h"
#include "kinds/RowReader.h"
#include "module/DialogChoices.h"
#include "module/ModuleHost.h"
#include "module/RefusalReason.h"
#include "module/ResultNames.h"
#include "pixels/ColourReduction.h"
#include "pixels/ImageModes.h"
#include "pixels/RowFile.h"
#include "process/ExitStatus.h"
#include "process/InputStream.h"
#include "process/Interrupt.h"
#include "process/ProgressBar.h"
#include "process/Report.h"
#include "process/WholeFiles.h"

namespace {

// The module's answer for a BMP OUT before any pixel is decoded: an image it would refuse by
// its size is not read at all. The image it would be saved as is the description in the mode
// asked for (or indexed, for --colors).
std::function<bool(const HostImage&)> saveCheck(const ConvertRequest& request, LazyModule* modules, int* status) {
    if (request.outKind != fileBmp || request.dialog) {
        return nullptr;
    }
    return [&request, modules, status](const HostImage& description) {
        ModuleHost* module = modules->get();
        if (module == nullptr) {
            *status = exitFailed;
            return false;
        }
        HostImage planned = description;
        planned.mode = modeForKind(fileBmp, request.modeGiven ? request.mode : description.mode);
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

int openPng(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
            std::vector<std::string>* notes, bool* resolution) {
    ProgressBar progress;
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> check = saveCheck(request, modules, &refused);
    const PngResult read = readPng(input, request.in, request.background,
                                   [&](const HostImage& description, bool) { return !check || check(description); },
                                   &progress, image);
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
    const std::unique_ptr<RowReader> reader = rowReaderFor(request.inKind, input, request.background);
    HostImage decoded;
    std::string error;
    if (!reader->begin(&decoded, &error)) {
        return tellReadingFailed(request, *reader, error);
    }
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> accept = saveCheck(request, modules, &refused);
    if (accept && !accept(decoded)) {
        return refused;
    }
    const size_t rowBytes = static_cast<size_t>(decoded.rowBytes());
    try {
        decoded.pixels.resize(rowBytes * static_cast<size_t>(decoded.rows));
    } catch (const std::bad_alloc&) {
        fileError(request.in, "not enough memory: the image needs " +
                                  std::to_string(rowBytes * static_cast<size_t>(decoded.rows)) + " bytes");
        return exitFailed;
    }
    ProgressBar progress;
    ProgressShown shown(&progress, "reading " + baseName(request.in));
    for (int y = 0; y < decoded.rows; ++y) {
        if (rowInterrupted() || !reader->readRow(decoded.pixels.data() + y * rowBytes, &error)) {
            return tellReadingFailed(request, *reader, error);
        }
        progress.update(y + 1, decoded.rows);
    }
    reader->end();
    tellReaderWarnings(request, *reader);
    *notes = readerNotes(request, *reader);
    *resolution = keepsResolution(request, *reader);
    *image = std::move(decoded);
    return exitSuccess;
}

// --depth 1 with --colors: the two colours are black and white.
bool blackAndWhite(const ConvertRequest& request) {
    return request.depthGiven && request.choices.depth == 1;
}

// A band of `rows` rows of the picture described.
HostImage bandOf(const HostImage& description, int rows) {
    HostImage band = HostImage::make(description.mode, description.cols, static_cast<int16_t>(rows));
    std::copy(&description.palette[0][0], &description.palette[0][0] + sizeof band.palette, &band.palette[0][0]);
    band.resX = description.resX;
    band.resY = description.resY;
    return band;
}

// The rows of a file of any kind but BMP from `stream`, at its start, band by band, top first.
// `header` is told the picture (mode, size, palette and resolution) before any pixel is read
// and answers the rows of a band, or 0 to read no further; each band goes to `take` as an
// image of that many rows, `count` of them the picture's from `y` on. False when `header` or
// `take` stopped the reading, else with the reason it failed ("cancelled" once interrupted).
// `notes` gains the report's notes on the reading (transparent pixels composited over
// --background, frames or pages left out). With `tellWarnings` the library's warnings go to
// standard error.
bool readBands(const ConvertRequest& request, InputStream* stream, const std::function<int(const HostImage&)>& header,
               const BandSource::BandTaker& take, bool tellWarnings, std::string* problem,
               std::vector<std::string>* notes) {
    if (request.inKind != filePng) {
        const std::unique_ptr<RowReader> reader = rowReaderFor(request.inKind, stream, request.background);
        const auto told = [&](bool read) {
            if (tellWarnings) {
                tellReaderWarnings(request, *reader);
            }
            if (read) {
                reader->end();
                *notes = readerNotes(request, *reader);
            }
            return read;
        };
        HostImage description;
        if (!reader->begin(&description, problem)) {
            return told(false);
        }
        const int rows = header(description);
        if (rows <= 0) {
            return told(false);
        }
        HostImage band = bandOf(description, rows);
        const size_t rowBytes = static_cast<size_t>(band.rowBytes());
        ProgressBar progress;  // as a PNG's reading shows its own
        ProgressShown shown(&progress, "reading " + baseName(request.in));
        for (int y = 0; y < description.rows; y += rows) {
            const int count = std::min(rows, description.rows - y);
            for (int row = 0; row < count; ++row) {
                if (rowInterrupted() || !reader->readRow(band.pixels.data() + row * rowBytes, problem)) {
                    if (interruptRequested()) {
                        *problem = "cancelled";
                    }
                    return told(false);
                }
            }
            if (!take(band, 0, y, count)) {
                return told(false);
            }
            progress.update(y + count, description.rows);
        }
        return told(true);
    }
    HostImage band;
    int rows = 0;
    int height = 0;
    int filled = 0;
    bool stopped = false;
    ProgressBar progress;
    HostImage described;
    const PngResult read = readPng(
        stream, request.in, request.background,
        [&](const HostImage& description, bool) {
            rows = header(description);
            stopped = rows <= 0;
            if (!stopped) {
                band = bandOf(description, rows);
                height = description.rows;
            }
            return !stopped;
        },
        &progress, &described,
        [&](const uint8_t* row, int y) {
            const size_t rowBytes = static_cast<size_t>(band.rowBytes());
            std::copy(row, row + rowBytes, band.pixels.data() + filled * rowBytes);
            if (++filled < rows && y + 1 < height) {
                return true;
            }
            stopped = !take(band, 0, y + 1 - filled, filled);
            filled = 0;
            return !stopped;
        });
    if (read.composited) {
        *notes = {compositedNote(request)};
    }
    for (const std::string& warning : tellWarnings ? read.warnings : std::vector<std::string>()) {
        fileError(request.in, "libpng warns: " + warning);
    }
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

// A file of any kind but BMP read row by row, again from its start for each pass.
class FileBands : public BandSource {
public:
    FileBands(const ConvertRequest& request, const std::string& path, const HostImage& description)
        : request_(request), path_(path), description_(description) {}

    const HostImage& description() const override { return description_; }
    const std::vector<std::string>& notes() const { return notes_; }

    bool pass(int rows, const BandTaker& take, std::string* problem) override {
        InputStream stream;
        if (!stream.open(path_)) {
            *problem = "cannot read it again: " + stream.error();
            return false;
        }
        return readBands(request_, &stream, [rows](const HostImage&) { return rows; }, take, false, problem,
                         &notes_);
    }

private:
    const ConvertRequest& request_;
    std::string path_;
    HostImage description_;
    std::vector<std::string> notes_;
};

// A file of any kind but BMP with --colors, from its start (a copy, when IN is not a file): its header,
// the path it is read again from for each pass of the reduction, and the module's answer for
// a BMP OUT. The exit status.
int readHeaderAgain(const ConvertRequest& request, InputStream* input, LazyModule* modules, std::string* path,
                    HostImage* description, bool* resolution) {
    if (!input->seekablePath(path)) {
        if (interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        fileError(request.in, "cannot read it: " + input->error());
        return exitFailed;
    }
    InputStream again;
    if (!again.open(*path)) {
        fileError(request.in, "cannot read it: " + again.error());
        return exitFailed;
    }
    if (request.inKind == filePng) {
        ProgressBar progress;
        HostImage unread;
        const PngResult read = readPng(&again, request.in, request.background,
                                       [&](const HostImage& described, bool fromFile) {
                                           *description = described;
                                           *resolution = fromFile;
                                           return false;  // the header is all that is wanted here
                                       },
                                       &progress, &unread);
        const int told = tellPngRead(request, read);
        if (told != exitSuccess) {
            return told;
        }
    } else {
        const std::unique_ptr<RowReader> reader = rowReaderFor(request.inKind, &again, request.background);
        std::string error;
        if (!reader->begin(description, &error)) {
            return tellReadingFailed(request, *reader, error);
        }
        *resolution = keepsResolution(request, *reader);
    }
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> accept = saveCheck(request, modules, &refused);
    return accept && !accept(*description) ? refused : int(exitSuccess);
}

// A file of any kind but BMP with --colors, read twice over, band by band, so that only the
// reduced image is held.
int reduceByBands(const ConvertRequest& request, InputStream* input, LazyModule* modules, HostImage* image,
                  std::vector<std::string>* notes, bool* resolution) {
    std::string path;
    HostImage description;
    const int header = readHeaderAgain(request, input, modules, &path, &description, resolution);
    if (header != exitSuccess) {
        return header;
    }
    FileBands source(request, path, description);
    const int status =
        reduceColoursByBands(request.colours, request.dither, blackAndWhite(request), request.in, &source, image);
    notes->insert(notes->end(), source.notes().begin(), source.notes().end());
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
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    ModuleHost::Opened opened = module->open(request.inFile, request.in);
    if (opened.result == errCancelled || interruptRequested()) {
        tellInterrupted(request.in, "reading cancelled");
        return interruptedStatus();
    }
    if (opened.neededBytes > 0) {
        fileError(request.in, "not enough memory: the image needs " + std::to_string(opened.neededBytes) + " bytes");
        return exitFailed;
    }
    if (opened.result != errNone) {
        fileError(request.in, readFailureMessage(request.inFile, module->keptRecord(), opened.result));
        return exitFailed;
    }
    *image = std::move(opened.image);
    return exitSuccess;
}

// What became of the module's save, told; the exit status.
int tellSaved(const ConvertRequest& request, const ModuleHost::Saved& saved) {
    if (saved.result == errCancelled || interruptRequested()) {
        return interruptedStatus();
    }
    if (saved.result == hostOpenFailed) {
        fileError(request.out, "cannot open its temporary file for the module: " + resultSentence(saved.result));
        return exitFailed;
    }
    if (saved.result != errNone) {
        fileError(request.out, "not written (" + resultName(saved.result) + "): " + resultSentence(saved.result));
        return exitFailed;
    }
    return exitSuccess;
}

// The report of a BMP saved from `image` (its description is enough).
void reportBmp(const ConvertRequest& request, const HostImage& image, const std::vector<std::string>& notes,
               const SaveChoices& asked, const AskedChoices& which, const ModuleHost::Saved& saved, int64_t length) {
    printConversionHead(request, image.mode, image.cols, image.rows, notes);
    report("  asked for  %s%s\n", describeRequest(asked, which).c_str(), request.dialog ? " (in the dialog)" : "");
    if (saved.recorded) {
        report("  written    %s\n", describeKind(saved.written).c_str());
        for (const std::string& note : fitNotes(image, asked, which.depth, saved.written)) {
            report("  note       %s\n", note.c_str());
        }
    } else {
        report("  written    (the module recorded no choices)\n");
    }
    report("  estimate   %d bytes\n", saved.estimate);
    printFileLength(length);
}

// A scratch file for the rows of `image` beside OUT, in `folder`; false after telling why.
bool openScratchFor(const ConvertRequest& request, const std::string& folder, const HostImage& image, RowFile* rows) {
    if (openScratchRows(folder, image.rowBytes(), rows)) {
        return true;
    }
    fileError(request.out, "cannot create a scratch file for its rows: " + rows->error());
    return false;
}

// Keeps a band's rows at their place; false with the reason.
bool keepRows(RowFile* rows, const HostImage& band, int y, std::string* problem) {
    if (rows->writeBand(band, y)) {
        return true;
    }
    *problem = "its rows could not be kept in a scratch file: " + rows->error();
    return false;
}

// Writes the rows of a BMP to come into a scratch file (openScratchFor, in the folder given)
// and describes them: the image they are saved as and what became of IN's pixels. The exit
// status, after telling why it failed.
typedef std::function<int(const std::string& folder, RowFile* rows, HostImage* image, std::vector<std::string>* notes)>
    RowKeeping;

// A BMP saved from the image held, or when there is none from rows that no one holds: `keep`
// writes them once to a scratch file beside OUT that no name reaches, and the module's estimate
// and write take their bands from it, from the bottom of the image up. The dialog, when asked
// for, takes the held image.
int saveBmp(const ConvertRequest& request, LazyModule* modules, const HostImage* held, std::vector<std::string> notes,
            const RowKeeping& keep = nullptr) {
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    SaveChoices asked = request.choices;
    AskedChoices which;
    which.platform = request.platformGiven;
    which.depth = request.depthGiven;
    which.compress = request.compressGiven;
    if (request.dialog) {
        std::string error;
        const DialogOutcome outcome = chooseInOptionsDialog(module, *held, &asked, &error);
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
        which.platform = which.depth = which.compress = true;
    }
    HostImage kept;
    ModuleHost::Saved saved;
    int64_t length = 0;
    const int status = saveThroughTemporary(request, [&](const UnnamedFile& temporary) {
        if (held != nullptr) {
            saved = module->save(temporary.path(), baseName(request.out), *held, asked);
            return tellSaved(request, saved);
        }
        RowFile rows;
        const int written = keep(temporary.folder(), &rows, &kept, &notes);
        if (written != exitSuccess) {
            return written;
        }
        saved = module->save(temporary.path(), baseName(request.out), kept, asked,
                             [&](int16_t top, HostImage* band) { return rows.readRows(top, band->rows, band->pixels.data()); });
        if (saved.result == hostBandRefused) {
            fileError(request.out, "not written: its rows could not be read back: " + rows.error());
            return int(exitFailed);
        }
        return tellSaved(request, saved);
    }, &length);
    if (status == exitSuccess) {
        reportBmp(request, held != nullptr ? *held : kept, notes, asked, which, saved, length);
    }
    return status;
}

// A file of any kind but BMP with --colors to a BMP: read twice over from its start (a copy, when IN is
// not a file) once its header was checked, and the reduced rows kept, so that neither picture
// is held.
int reduceIntoBmp(const ConvertRequest& request, InputStream* input, LazyModule* modules) {
    std::string path;
    HostImage description;
    bool resolution = true;
    const int header = readHeaderAgain(request, input, modules, &path, &description, &resolution);
    if (header != exitSuccess) {
        return header;
    }
    FileBands source(request, path, description);
    return saveBmp(request, modules, nullptr, {},
                   [&](const std::string& folder, RowFile* rows, HostImage* image, std::vector<std::string>* notes) {
        HostImage shape = description;
        shape.mode = blackAndWhite(request) ? modeBitmap : modeIndexed;
        if (!openScratchFor(request, folder, shape, rows)) {
            return int(exitFailed);
        }
        const int status = reduceColoursIntoRows(
            request.colours, request.dither, blackAndWhite(request), request.in, &source,
            [&](const HostImage& band, int y, std::string* problem) { return keepRows(rows, band, y, problem); }, image);
        notes->insert(notes->end(), source.notes().begin(), source.notes().end());
        return status;
    });
}

// Rows of about this many bytes go from a file of another kind to the scratch file at a time.
const int passedBandBytes = 1 << 20;

// A file of any kind but BMP to a BMP, without --colors: read once from IN's stream, its header checked
// by the module before any pixel is read, and its rows, brought to the mode asked for band by
// band, kept, so that the image is not held.
int passIntoBmp(const ConvertRequest& request, InputStream* input, LazyModule* modules) {
    int refused = exitSuccess;
    const std::function<bool(const HostImage&)> accept = saveCheck(request, modules, &refused);
    return saveBmp(request, modules, nullptr, {},
                   [&](const std::string& folder, RowFile* rows, HostImage* image, std::vector<std::string>* notes) {
        std::string unread;
        std::string unkept;
        std::vector<std::string> read;
        const bool passed = readBands(request, input, [&](const HostImage& description) {
            if (accept && !accept(description)) {
                return 0;  // told
            }
            *image = description;
            image->mode = request.modeGiven ? request.mode : description.mode;
            if (image->mode != description.mode) {
                setModePalette(image);
            }
            if (!openScratchFor(request, folder, *image, rows)) {
                return 0;  // told
            }
            return std::max(1, std::min<int>(description.rows, passedBandBytes / description.rowBytes()));
        }, [&](const HostImage& band, int top, int y, int count) {
            HostImage rowsOf = band;
            rowsOf.rows = static_cast<int16_t>(count);
            rowsOf.pixels.assign(band.pixels.begin() + static_cast<ptrdiff_t>(top) * band.rowBytes(),
                                 band.pixels.begin() + static_cast<ptrdiff_t>(top + count) * band.rowBytes());
            return convertTo(image->mode, request.in, &rowsOf) && keepRows(rows, rowsOf, y, &unkept);  // convertTo tells
        }, true, &unread, &read);
        notes->insert(notes->end(), read.begin(), read.end());
        if (passed) {
            return int(exitSuccess);
        }
        if (interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        if (!unkept.empty()) {
            fileError(request.out, "not written: " + unkept);
        } else if (!unread.empty()) {
            fileError(request.in, unread);
        }
        return int(exitFailed);
    });
}

// A BMP to a BMP, without --colors: the module's bands, brought to the mode asked for, are
// kept at their places as they arrive, so that the image is not held.
int streamIntoBmp(const ConvertRequest& request, LazyModule* modules) {
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    return saveBmp(request, modules, nullptr, {},
                   [&](const std::string& folder, RowFile* rows, HostImage* image, std::vector<std::string>*) {
        bool converted = true;
        bool opened = true;
        std::string unkept;
        const int16_t result = module->stream(request.inFile, request.in, [&](const HostImage& band, int16_t top,
                                                                              int16_t imageRows) {
            HostImage rowsOf = band;
            converted = convertTo(request.modeGiven ? request.mode : band.mode, request.in, &rowsOf);
            if (!converted) {
                return false;
            }
            if (image->rows == 0) {
                *image = rowsOf;
                image->rows = imageRows;
                image->pixels.clear();
                opened = openScratchFor(request, folder, *image, rows);
            }
            return opened && keepRows(rows, rowsOf, top, &unkept);
        });
        if (result == errCancelled || interruptRequested()) {
            tellInterrupted(request.in, "reading cancelled");
            return interruptedStatus();
        }
        if (result == hostBandRefused) {
            if (!unkept.empty()) {
                fileError(request.out, "not written: " + unkept);
            }
            return int(exitFailed);  // else told by convertTo or openScratchFor
        }
        if (result != errNone) {
            fileError(request.in, readFailureMessage(request.inFile, module->keptRecord(), result));
            return int(exitFailed);
        }
        return int(exitSuccess);
    });
}

int saveOther(const ConvertRequest& request, const HostImage& image, const std::vector<std::string>& notes,
              bool resolution) {
    int64_t length = 0;
    const int status = saveThroughTemporary(request, [&](const UnnamedFile& temporary) {
        if (request.outKind == filePng) {
            ProgressBar progress;
            const PngResult written =
                writePng(temporary.path(), baseName(request.out), image, request.pngLevel, &progress, resolution);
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

int runConvert(const ConvertArguments& arguments) {
    ConvertRequest request;
    std::string problem;
    if (!parseConvertRequest(arguments, &request, &problem)) {
        return usageError("convert", problem);
    }
    if (request.quiet || request.toStandardOutput) {
        hideReport();
        hideProgressBars();
    }
    if (convertsMany(request)) {
        return convertMany(request);
    }
    // IN is opened once; a file that cannot be opened is named after the command line is
    // checked, as its kind may come from its name.
    InputStream input;
    const bool opened = input.open(request.in);
    const Bytes head = opened ? input.head(kindHeadBytes) : Bytes();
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
        if (refused) {
            fileError(request.in, problem);
            return exitFailed;
        }
        return usageError("convert", problem);
    }
    if (!opened || !input.error().empty()) {
        fileError(request.in, (opened ? "cannot read it: " : "cannot open it: ") + input.error());
        return exitFailed;
    }
    if (keptByNoClobber(request, request.out)) {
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
    LazyModule modules(request.modulePath);
    if (convertsByBands(request)) {
        if (request.inKind != fileBmp) {
            return convertByBands(request, nullptr, &input);  // the file's own rows
        }
        ModuleHost* module = modules.get();
        return module == nullptr ? int(exitFailed) : convertByBands(request, module, &input);
    }
    // A BMP with the command line's choices (the dialog needs the image first) is saved from
    // rows kept in a scratch file: another kind's as they are read, reduced with --colors, or a
    // BMP's as the module hands them over. --mode indexed, whose palette comes from all of the
    // image, and a BMP's --colors hold the image.
    const bool fromFile = request.inKind != fileBmp;
    const bool indexing = request.colours > 0 || (request.modeGiven && request.mode == modeIndexed);
    if (request.outKind == fileBmp && !request.dialog) {
        if (fromFile && request.colours > 0) {
            return reduceIntoBmp(request, &input, &modules);
        }
        if (fromFile && !indexing) {
            return passIntoBmp(request, &input, &modules);
        }
        if (request.inKind == fileBmp && !indexing) {
            return streamIntoBmp(request, &modules);
        }
    }
    // Elsewhere the colours of a file of another kind are reduced as it is read, twice over, so
    // that only the reduced image is held.
    const bool byBands = request.colours > 0 && fromFile;
    HostImage image;
    std::vector<std::string> notes;
    bool resolution = true;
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
            return saveBmp(request, &modules, &image, notes);
        default:
            return saveOther(request, image, notes, resolution);
    }
}
