// A small host program around the module, for the side-by-side script and for counting file
// system calls:
//   bmpdriver make FOLDER                    save every benchmark file into FOLDER
//   bmpdriver open FILE [N]                  open FILE once, or N times printing the median ms
//   bmpdriver open-dropping FILE [N]         the same with a host that copies no band out
//   bmpdriver save PICTURE KIND OUT [N]      save the picture once, or N times likewise
//   bmpdriver write PICTURE KIND OUT [N]     the same without the estimate family
//   bmpdriver estimate PICTURE KIND [N]      the options and estimate families alone
//   bmpdriver idle                           load the module and stop (the baseline of a count)
// Timed runs print "median_ms peak_buffer_bytes module_ms": module_ms is the median of the same
// runs less the host's own opening and closing of its file.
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
                 "usage: bmpdriver make FOLDER | open|open-dropping FILE [N] | save|write PICTURE KIND OUT [N] |\n"
                 "       estimate PICTURE KIND [N] | idle\n");
    return 2;
}

typedef std::function<int16_t(HostFileClock*)> Run;

struct RunTimes {
    double ms;        // the whole run, or -1 when it failed
    double moduleMs;  // less the host's file open and close
};

RunTimes timeOneRun(const Run& run) {
    HostFileClock clock;
    const auto start = std::chrono::steady_clock::now();
    const int16_t result = run(&clock);
    const auto end = std::chrono::steady_clock::now();
    if (result != 0) {
        std::fprintf(stderr, "result %d\n", result);
        return RunTimes{-1, -1};
    }
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    return RunTimes{ms, ms - clock.ms};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the operation once, then `times` times more, and prints the median of those; a run
// slower than a second is not repeated, and its time is the figure.
int timeRuns(TestHost& host, int times, const Run& run) {
    const RunTimes first = timeOneRun(run);
    if (first.ms < 0) {
        return 1;
    }
    std::vector<double> ms;
    std::vector<double> moduleMs;
    if (first.ms > 1000) {
        ms.push_back(first.ms);
        moduleMs.push_back(first.moduleMs);
    }
    for (int i = 0; i < times && first.ms <= 1000; ++i) {
        const RunTimes next = timeOneRun(run);
        if (next.ms < 0) {
            return 1;
        }
        ms.push_back(next.ms);
        moduleMs.push_back(next.moduleMs);
    }
    std::printf("%.3f %lld %.3f\n", median(ms), static_cast<long long>(host.report().peakBufferBytes), median(moduleMs));
    return 0;
}

int runOnce(const Run& run) {
    const int16_t result = run(nullptr);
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
    if ((command == "open" || command == "open-dropping") && (args.size() == 2 || args.size() == 3)) {
        TestHost host(benchEntryPoint());
        const BandUse use = command == "open" ? bandsCopied : bandsDropped;
        const Run run = [&](HostFileClock* clock) { return openThroughModule(host, args[1], clock, use); };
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
        const Run run = [&](HostFileClock* clock) {
            if (estimateOnly) {
                return estimateThroughModule(host, image, *kind);
            }
            return command == "save" ? saveThroughModule(host, image, *kind, args[3], clock)
                                     : writeThroughModule(host, image, *kind, args[3], clock);
        };
        const size_t timedArgs = estimateOnly ? 4 : 5;
        return args.size() == timedArgs ? timeRuns(host, std::atoi(args[timedArgs - 1].c_str()), run) : runOnce(run);
    }
    return usage();
}
