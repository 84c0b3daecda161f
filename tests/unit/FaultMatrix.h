// What the fault matrix tests share: the host's state that every family must leave whatever
// fault it met, and the rows of an image that its delivered bands cover.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "HostChecks.h"
#include "TestHost.h"

// A code no module routine makes, for the host's allocate and descriptor operations to return.
const int16_t hostFaultCode = -4242;

// No buffer, no lock, no stray area and no handle disposed of twice or never made, pixels null.
inline void expectHostLeftClean(TestHost& host) {
    const HostReport report = host.report();
    expectBuffersGivenBack(report);
    EXPECT_EQ(report.areasOutsideBuffer, 0);
    EXPECT_EQ(report.handleLockBalance, 0);
    EXPECT_EQ(report.disposeOfUnknown, 0);
    EXPECT_EQ(host.block().pixels, nullptr);
}

// Rows `top` to `bottom` - 1 of two images of the same size hold the same bytes.
inline bool sameRows(const HostImage& a, const HostImage& b, int32_t top, int32_t bottom) {
    if (a.rows != b.rows || a.cols != b.cols || a.mode != b.mode || a.pixels.size() != b.pixels.size()) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(a.rowBytes());
    const size_t first = static_cast<size_t>(std::max<int32_t>(top, 0)) * rowBytes;
    const size_t end = static_cast<size_t>(std::min<int32_t>(bottom, a.rows)) * rowBytes;
    return first >= end || std::equal(a.pixels.begin() + first, a.pixels.begin() + end, b.pixels.begin() + first);
}

// The number of cases a matrix ran, for the record of what the tests cover.
inline void reportCases(const std::string& family, int cases) {
    std::cout << "[ fault matrix ] " << family << ": " << cases << " cases" << std::endl;
}
