#include "BenchRuns.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <chrono>
#include <cstdio>

#include "FastStripeCopy.h"
#include "base/Phases.h"

EntryPointProc benchEntryPoint() {
    static ModuleLibrary module(defaultModulePath());
    if (!module.loaded()) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
    }
    return module.entryPoint();
}

bool makeBenchFiles(const std::string& folder) {
    TestHost host(benchEntryPoint());
    for (BenchPicture picture : {pictureNatural, pictureFlat}) {
        for (const BenchKind& kind : benchKinds) {
            const std::string path = benchFilePath(folder, picture, kind);
            const int16_t result = saveThroughModule(host, makeBenchImage(picture, kind), kind, path);
            if (result != 0) {
                std::fprintf(stderr, "saving %s gave %d\n", path.c_str(), result);
                return false;
            }
        }
    }
    return true;
}

namespace {

// Adds the time of the host's file step (an open or a close) to the clock, if there is one.
template <typename Step>
void timeHostFileStep(HostFileClock* clock, Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    if (clock != nullptr) {
        clock->ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
}

// Each run starts a new document on fresh counters: the host records every progress call, and
// over the thousands of runs of a benchmark that record would grow into the time of each. Its
// bands move at a real host's speed, not at the test host's plain loops.
void startDocument(TestHost& host) {
    host.newDocument();
    host.resetCounters();
    host.stripeMoves = fastStripeMoves;
}

// Under Wine the system's open gives the host a handle, and the first call on that handle
// fetches the file's descriptor from Wine's server, a request whoever makes the call (its cost
// is in docs/performance.md, "Where the time goes"). The host's open makes it, asking the
// file's length as a host that shows it would, so that the cost is timed as the host's. A
// native open is whole already.
#if defined(_WIN32)
void fetchOpenFile(TestHost& host) {
    GetFileSize(reinterpret_cast<HANDLE>(static_cast<intptr_t>(host.block().dataFile)), nullptr);
}
#else
void fetchOpenFile(TestHost&) {}
#endif

// The write family into `path`, the host's open and close of the file timed on the clock.
int16_t writeTimingHostFile(TestHost& host, const HostImage& image, const std::string& path, HostFileClock* clock) {
    bool opened = false;
    timeHostFileStep(clock, [&] {
        opened = host.openForWriting(path);
        if (opened) {
            fetchOpenFile(host);
        }
    });
    if (!opened) {
        return hostOpenFailed;
    }
    const int16_t result = host.writeOpenFile(image);
    timeHostFileStep(clock, [&] { host.closeFile(); });
    return result;
}

}  // namespace

// The read family as TestHost::readFile drives it, into an image whose memory is kept from one
// open to the next, as an image library's allocator keeps its blocks: the figure is the module's
// reading and the host's copy, not the first touch of fresh pages.
int16_t openThroughModule(TestHost& host, const std::string& path, HostFileClock* clock, BandUse use) {
    static HostImage image;
    startDocument(host);
    bool opened = false;
    timeHostFileStep(clock, [&] {
        opened = host.openForReading(path);
        if (opened) {
            fetchOpenFile(host);
        }
    });
    if (!opened) {
        return hostOpenFailed;
    }
    FormatParamBlock& block = host.block();
    block.modeMask = 0x0F;
    int16_t result = host.call(selectorReadPrepare);
    if (result == 0) {
        block.pixels = nullptr;
        block.area = ImageArea{0, 0, 0, 0};
        block.planeOrder[0] = 0;
        block.planeOrder[1] = 1;
        block.planeOrder[2] = 2;
        result = host.call(selectorReadStart);
    }
    if (result == 0) {
        image.mode = block.mode;
        image.rows = block.rows;
        image.cols = block.cols;
        image.pixels.resize(static_cast<size_t>(image.rowBytes()) * static_cast<size_t>(image.rows));
        while (result == 0 && block.pixels != nullptr) {
            if (use == bandsCopied) {
                fastCopyStripeToImage(stripeLayoutOf(block), block.pixels, &image);
            }
            result = host.call(selectorReadContinue);
        }
        const int16_t finish = host.call(selectorReadFinish);
        result = result != 0 ? result : finish;
    }
    timeHostFileStep(clock, [&] { host.closeFile(); });
    return result;
}

// As TestHost::saveFile, with the host's open and close of the file on the clock.
int16_t saveThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind, const std::string& path,
                          HostFileClock* clock) {
    startDocument(host);
    host.setScripting(0, benchItems(kind));
    int16_t result = host.runOptions(image);
    if (result == 0) {
        result = host.runEstimate(image).result;
    }
    return result != 0 ? result : writeTimingHostFile(host, image, path, clock);
}

int16_t writeThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind, const std::string& path,
                           HostFileClock* clock) {
    startDocument(host);
    host.setScripting(0, benchItems(kind));
    const int16_t result = host.runOptions(image);
    return result != 0 ? result : writeTimingHostFile(host, image, path, clock);
}

int16_t estimateThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind) {
    startDocument(host);
    host.setScripting(0, benchItems(kind));
    const int16_t result = host.runOptions(image);
    return result != 0 ? result : host.runEstimate(image).result;
}

long long fileBytes(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}
