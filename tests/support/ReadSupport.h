// Helpers of the read tests: reading bytes as a file, driving the read family by hand on a
// block the test has set up, and what every read must leave behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "HostChecks.h"
#include "StripeCopy.h"
#include "TempFile.h"
#include "TestHost.h"
#include "base/Phases.h"

// The bytes as a file, read by the host as a new document.
inline TestHost::ReadOutcome readBytes(TestHost& host, const Bytes& file, int16_t modeMask = 0x0F) {
    TempFile temp(".bmp");
    temp.write(file);
    return host.readFile(temp.path(), modeMask);
}

// The read family on the file the host has open, with the block as the test left it (keptInfo,
// resolution, mode mask): rows copied out after every call that leaves pixels set, ReadFinish
// after a ReadStart that succeeded. The result is the first non-zero one.
inline TestHost::ReadOutcome readOpenFile(TestHost& host) {
    TestHost::ReadOutcome outcome;
    FormatParamBlock& block = host.block();
    outcome.result = host.call(selectorReadPrepare);
    if (outcome.result != 0) {
        return outcome;
    }
    block.pixels = nullptr;
    outcome.result = host.call(selectorReadStart);
    if (outcome.result != 0) {
        return outcome;
    }
    HostImage& image = outcome.image;
    image = HostImage::make(block.mode, block.cols, block.rows);
    image.resX = block.resX;
    image.resY = block.resY;
    std::memcpy(image.palette, block.palette, sizeof image.palette);
    // Every call hands over at least one row, and one more finds none.
    while (block.pixels != nullptr && outcome.continueCalls <= image.rows + 1) {
        ++outcome.continueCalls;
        outcome.result = host.call(selectorReadContinue);
        if (outcome.result != 0) {
            break;
        }
        if (block.pixels != nullptr) {
            copyStripeToImage(stripeLayoutOf(block), block.pixels, &image);
        }
    }
    const int16_t finish = host.call(selectorReadFinish);
    if (outcome.result == 0) {
        outcome.result = finish;
    }
    return outcome;
}

// `rows` is the image height the module gave the host; `delivered`, when not negative, the
// number of rows that must have arrived.
inline void expectReadLeftClean(TestHost& host, int32_t rows, int32_t delivered = -1) {
    const HostReport report = host.report();
    expectBuffersGivenBack(report);
    EXPECT_EQ(report.areasOutsideBuffer, 0);
    EXPECT_EQ(host.block().pixels, nullptr);
    if (delivered >= 0) {
        EXPECT_EQ(static_cast<int32_t>(report.progress.size()), delivered);
    }
    EXPECT_LE(static_cast<int32_t>(report.progress.size()), rows);
    for (size_t i = 0; i < report.progress.size(); ++i) {
        EXPECT_EQ(report.progress[i].first, static_cast<int32_t>(i + 1));
        EXPECT_EQ(report.progress[i].second, rows);
    }
}
