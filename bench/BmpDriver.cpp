// A small host program around the module, for the side-by-side script and for counting file
// system calls:
//   bmpdriver make FOLDER                    save every benchmark file into FOLDER
//   bmpdriver open FILE [N]                  open FILE once, or N times printing the median ms
//   bmpdriver save PICTURE KIND OUT [N]      save the picture once, or N times likewise
//   bmpdriver write PICTURE KIND OUT [N]     the same without the estimate family
//   bmpdriver estimate PICTURE KIND [N]      the options and estimate families alone
//   bmpdriver idle                           load the module and stop (the baseline of a count)
// Timed runs print "median_ms peak_buffer_bytes".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchRuns.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bmpdriver make FOLDER | open FILE [N] | save|write PICTURE KIND OUT [N] |\n"
                 "       estimate PICTURE KIND [N] | idle\n");
    return 2;
}

// Milliseconds of one run, or -1 when it failed.
double timeOneRun(const std::function<int16_t()>& run) {
    const auto start = std::chrono::steady_clock::now();
    const int16_t result = run();
    const auto end = std::chrono::steady_clock::now();
    if (result != 0) {
        std::fprintf(stderr, "result %d\n", result);
        return -1;
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Runs the operation once, then `times` times more, and prints the median of those; a run
// slower than a second is not repeated, and its time is the figure.
int timeRuns(TestHost& host, int times, const std::function<int16_t()>& run) {
    const double first = timeOneRun(run);
    if (first < 0) {
        return 1;
    }
    std::vector<double> ms;
    if (first > 1000) {
        ms.push_back(first);
    }
    for (int i = 0; i < times && first <= 1000; ++i) {
        ms.push_back(timeOneRun(run));
        if (ms.back() < 0) {
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.3f %lld\n", ms[ms.size() / 2], static_cast<long long>(host.report().peakBufferBytes));
    return 0;
}

int runOnce(const std::function<int16_t()>& run) {
    const int16_t result = run();
    if (result != 0) {
        std::fprintf(stderr, "result %d\n", result);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    if (benchEntryPoint() == nullptr) {
        return 1;
    }
    const std::string& command = args[0];
    if (command == "idle") {
        TestHost host(benchEntryPoint());
        return 0;
    }
    if (command == "make" && args.size() == 2) {
        return makeBenchFiles(args[1]) ? 0 : 1;
    }
    if (command == "open" && (args.size() == 2 || args.size() == 3)) {
        TestHost host(benchEntryPoint());
        const auto run = [&] { return openThroughModule(host, args[1]); };
        return args.size() == 3 ? timeRuns(host, std::atoi(args[2].c_str()), run) : runOnce(run);
    }
    const bool estimateOnly = command == "estimate" && (args.size() == 3 || args.size() == 4);
    if (estimateOnly || ((command == "save" || command == "write") && (args.size() == 4 || args.size() == 5))) {
        BenchPicture picture;
        const BenchKind* kind = findBenchKind(args[2]);
        if (!findPicture(args[1], &picture) || kind == nullptr) {
            return usage();
        }
        const HostImage image = makeBenchImage(picture, *kind);
        TestHost host(benchEntryPoint());
        const auto run = [&] {
            if (estimateOnly) {
                return estimateThroughModule(host, image, *kind);
            }
            return command == "save" ? saveThroughModule(host, image, *kind, args[3])
                                     : writeThroughModule(host, image, *kind, args[3]);
        };
        const size_t timedArgs = estimateOnly ? 4 : 5;
        return args.size() == timedArgs ? timeRuns(host, std::atoi(args[timedArgs - 1].c_str()), run) : runOnce(run);
    }
    return usage();
}
