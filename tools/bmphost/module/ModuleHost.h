// The module loaded by path, as a host loads it, with the test host driving its families and
// a real host's manners added: a progress bar and an interrupt as testAbort.
//
// One environment variable is a test hook, read nowhere else (the others are in Interrupt.h,
// UnnamedFiles.h and ColourReduction.h):
//   BMPHOST_FAIL_WRITE_AT=N   the module's writes stop at byte N of the file, as on a full disk
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "format/BmpInfo.h"
#include "module/SaveChoices.h"
#include "process/ProgressBar.h"
#include "TestHost.h"

class ModuleHost {
public:
    explicit ModuleHost(const std::string& modulePath);

    bool loaded() const { return host_ != nullptr; }
    const std::string& error() const { return library_.error(); }
    const ModuleLibrary& library() const { return library_; }
    TestHost& host() { return *host_; }

    // The read family on the file, named `shownName` on the progress bar; the image as
    // delivered and the document's record. An image that memory cannot hold ends with
    // errNoMemory and the bytes it needed.
    struct Opened {
        int16_t result = 0;
        HostImage image;
        BmpInfo info = {};
        int64_t neededBytes = 0;
    };
    Opened open(const std::string& path, const std::string& shownName);

    // The read family with each band passed to `band` as it arrives, no image held; the
    // result, hostBandRefused when `band` answered false. The arguments are the test host's
    // bandHook's.
    int16_t stream(const std::string& path, const std::string& shownName,
                   const std::function<bool(const HostImage&, int16_t, int16_t)>& band);

    // The document's record as the module left it in keptInfo after the last open or stream,
    // that of a refused file too; null when it left none. Valid until the next open or stream.
    const BmpInfo* keptRecord();

    // Options, estimate and write families, the file written to `path`; `shownName` names it
    // on the progress bar. With `rows`, the image is a description alone and the rows the
    // module asks for come from `rows` (the test host's bandSource), hostBandRefused when it
    // answered false.
    struct Saved {
        int16_t result = 0;
        int32_t estimate = 0;
        bool recorded = false;  // the module recorded the choices it wrote with
        SaveChoices written;
    };
    Saved save(const std::string& path, const std::string& shownName, const HostImage& image,
               const SaveChoices& choices,
               const std::function<bool(int16_t top, HostImage* band)>& rows = nullptr);

    // Whether the module would save an image of the description (mode, size, resolution and
    // palette; no pixels needed) with the choices: its options family, then its estimate
    // family's prepare and start phases, which refuse by the image's size alone, then the
    // finish phase. The first result that is not errNone, or errNone.
    int16_t checkSave(const HostImage& description, const SaveChoices& choices);

private:
    ModuleLibrary library_;
    std::unique_ptr<TestHost> host_;
    ProgressBar progress_;
};

// The module, loaded on first use, so that work without a BMP never loads it; a module that
// does not load is named on standard error once.
class LazyModule {
public:
    // `path` empty: the module bmphost finds by itself.
    explicit LazyModule(const std::string& path);

    // Null when it did not load.
    ModuleHost* get();
    // The path it is loaded from.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<ModuleHost> module_;
};
