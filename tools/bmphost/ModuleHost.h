// The module loaded by path, as a host loads it, with the test host driving its families and
// a real host's manners added: a progress bar, Ctrl-C as testAbort, and the save to a
// temporary file that replaces the output only when every phase succeeded.
//
// Two environment variables are test hooks, read nowhere else:
//   BMPHOST_CANCEL_AT_ROW=N   at the Nth testAbort of the run, bmphost interrupts itself as
//                             Ctrl-C would (rows read and written through the module count)
//   BMPHOST_FAIL_WRITE_AT=N   the module's writes stop at byte N of the file, as on a full disk
#pragma once

#include <memory>
#include <string>

#include "ProgressBar.h"
#include "SaveChoices.h"
#include "TestHost.h"
#include "format/BmpInfo.h"

class ModuleHost {
public:
    explicit ModuleHost(const std::string& modulePath);

    bool loaded() const { return host_ != nullptr; }
    const std::string& error() const { return library_.error(); }
    const ModuleLibrary& library() const { return library_; }
    TestHost& host() { return *host_; }

    // The read family on the file; the image as delivered and the document's record.
    struct Opened {
        int16_t result = 0;
        HostImage image;
        BmpInfo info = {};
    };
    Opened open(const std::string& path);

    // Options, estimate and write families on a temporary file beside `path`, then the
    // temporary file replaces `path`; on any failure `path` is left alone and the temporary
    // file removed.
    struct Saved {
        int16_t result = 0;
        int32_t estimate = 0;
        bool recorded = false;  // the module recorded the choices it wrote with
        SaveChoices written;
        std::string replaceError;  // the rename failed after a good save
    };
    Saved save(const std::string& path, const HostImage& image, const SaveChoices& choices);

private:
    static std::string fileName(const std::string& path);

    ModuleLibrary library_;
    std::unique_ptr<TestHost> host_;
    ProgressBar progress_;
    int abortCalls_ = 0;
    int cancelAtCall_ = 0;
};
