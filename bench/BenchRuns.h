// Opening and saving through the built module with the test host, as the benchmarks and the
// driver do it.
#pragma once

#include <string>

#include "BenchImages.h"

// The module beside the running program, loaded once.
EntryPointProc benchEntryPoint();

// Saves every picture in every kind into folder; false with a message on stderr if one fails.
bool makeBenchFiles(const std::string& folder);

// Milliseconds a run spent in the host's own opening and closing of its file, work the module
// does not do: under Wine it is a fixed cost of its own, and timed apart it can be told from
// the module's part of the run.
struct HostFileClock {
    double ms = 0;
};

// What the host does with each band of an open: copies it into its image, as a host does, or
// drops it, which leaves the module's reading alone.
enum BandUse { bandsCopied, bandsDropped };

// One open: the host reads the whole file and takes each band. Returns the result code.
int16_t openThroughModule(TestHost& host, const std::string& path, HostFileClock* clock = nullptr,
                          BandUse use = bandsCopied);
// One save (options, estimate and write families), the host filling each band in.
int16_t saveThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind, const std::string& path,
                          HostFileClock* clock = nullptr);

// The options and write families alone: a save without its estimate.
int16_t writeThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind, const std::string& path,
                           HostFileClock* clock = nullptr);

// The options and estimate families alone: what a save spends before it writes.
int16_t estimateThroughModule(TestHost& host, const HostImage& image, const BenchKind& kind);

// Size of a file in bytes, or -1.
long long fileBytes(const std::string& path);
