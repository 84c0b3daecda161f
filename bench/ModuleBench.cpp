// Opening and saving 4000 x 3000 images through ENTRYPOINT1 with the test host, which copies
// each band out (open) or in (save) as a real host does. Bytes per second count the file's
// bytes, items per second its pixels. The files come from `bmpdriver make` in the folder that
// VORI7_BENCH_FILES names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include "BenchRuns.h"

namespace {

// The fallback is relative to the working directory of the run.
std::string filesFolder() {
    const char* folder = std::getenv("VORI7_BENCH_FILES");
    return folder != nullptr ? folder : "bench-files";
}

// Called after the timing loop, when iterations() holds the full count, because the totals are
// multiplied by it. Widening to 64 bits comes first: at 12 million pixels an iteration, an int
// would overflow after 178 iterations.
void reportSizes(benchmark::State& state, long long bytes, const TestHost& host) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * benchCols * benchRows);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["peak_buffer_bytes"] = static_cast<double>(host.report().peakBufferBytes);
}

// One host serves all iterations, and openThroughModule starts a new document on it each time. No
// clock is passed, so the reported time includes the host's own opening and closing of the file.
void openFile(benchmark::State& state, BenchPicture picture, const BenchKind* kind) {
    const std::string path = benchFilePath(filesFolder(), picture, *kind);
    TestHost host(benchEntryPoint());
    for (auto _ : state) {
        const int16_t result = openThroughModule(host, path);
        if (result != 0) {
            state.SkipWithError(("open gave " + std::to_string(result)).c_str());
            return;
        }
    }
    reportSizes(state, fileBytes(path), host);
}

// The picture is made before the loop, so its cost stays out of the timing. The "saved-" prefix
// keeps the output from overwriting the files that the open cases read.
void saveFile(benchmark::State& state, BenchPicture picture, const BenchKind* kind) {
    const HostImage image = makeBenchImage(picture, *kind);
    const std::string path = filesFolder() + "/saved-" + pictureName(picture) + "-" + kind->name + ".bmp";
    TestHost host(benchEntryPoint());
    for (auto _ : state) {
        const int16_t result = saveThroughModule(host, image, *kind, path);
        if (result != 0) {
            state.SkipWithError(("save gave " + std::to_string(result)).c_str());
            return;
        }
    }
    // The size has to be taken before the file is removed.
    reportSizes(state, fileBytes(path), host);
    std::remove(path.c_str());
}

// The floor for opening: the whole file into memory with read(), into memory kept from run to
// run.
void readWholeFile(benchmark::State& state, BenchPicture picture, const BenchKind* kind) {
    const std::string path = benchFilePath(filesFolder(), picture, *kind);
    const long long bytes = fileBytes(path);
    std::unique_ptr<char[]> data(new char[bytes]);
    for (auto _ : state) {
        // Opening and closing stay inside the loop, so this floor includes them just as the open
        // cases do.
        const int file = open(path.c_str(), O_RDONLY);
        long long got = 0;
        while (got < bytes) {
            // read() may return less than was asked, so the loop continues from where it stopped
            // until the whole size has arrived.
            const ssize_t n = read(file, data.get() + got, static_cast<size_t>(bytes - got));
            if (n <= 0) {
                break;
            }
            got += n;
        }
        close(file);
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// Registers three cases for each picture and kind, 36 in all, with names such as
// open/natural/rle8. The address of kind stays valid when the cases run later, because it refers
// to an element of the global benchKinds and not to a local copy.
void registerCases() {
    for (BenchPicture picture : {pictureNatural, pictureFlat}) {
        for (const BenchKind& kind : benchKinds) {
            const std::string suffix = std::string(pictureName(picture)) + "/" + kind.name;
            // Real time is used because waiting for the file system would not show up in CPU time.
            benchmark::RegisterBenchmark(("open/" + suffix).c_str(), openFile, picture, &kind)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("save/" + suffix).c_str(), saveFile, picture, &kind)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(("read/" + suffix).c_str(), readWholeFile, picture, &kind)
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
}

}  // namespace

// Cases must be registered before the run starts. Initialize takes the flags it knows out of argv,
// so anything left over is a mistyped option and ends the program with 1.
int main(int argc, char** argv) {
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
