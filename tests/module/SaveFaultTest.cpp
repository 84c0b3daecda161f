// Saving under faults, through the loaded module: the user cancelling at every row, the
// host's allocate failing at every call, the disk filling at every byte. Each gives its code,
// leaves no buffer and balanced locks, and a cancelled file is still complete.
#include <gtest/gtest.h>

#include "BmpFileCheck.h"
#include "HostChecks.h"
#include "SaveFixtures.h"
#include "base/ResultCodes.h"

namespace {

const char* const faultKinds[] = {"RGB, Windows", "grayscale, RLE8", "12 colours, RLE4", "12 colours, Windows",
                                  "bitmap, OS/2"};

TEST(SaveFaultTest, CancellingAtEveryRow) {
    // Wide rows make bands of two rows: 5 rows come in three bands.
    for (const char* name : faultKinds) {
        const SaveKind& kind = kindNamed(name);
        const int16_t width = kind.mode == modeRGB ? 7300 : kind.mode == modeBitmap ? 30000 : 21900;
        const HostImage image = makeImage(kind, width, 5, 9);
        const std::vector<uint8_t> rgb = hostImageRgb(image);
        for (int cancelAt = 1; cancelAt <= 5; ++cancelAt) {
            SCOPED_TRACE(std::string(name) + ", cancelled at row " + std::to_string(cancelAt));
            TestHost host(loadedEntryPoint());
            host.setScripting(0, itemsFor(kind));
            ASSERT_EQ(host.runOptions(image), 0);
            host.resetCounters();
            host.faults.abortAtCall = cancelAt;
            TempFile file(".bmp");
            EXPECT_EQ(host.writeFile(file.path(), image), errCancelled);
            const HostReport report = host.report();
            expectBuffersGivenBack(report);
            EXPECT_EQ(report.testAbortCalls, cancelAt);
            EXPECT_EQ(report.progress.size(), static_cast<size_t>(cancelAt - 1));

            // The rows before the cancelled one, then the end code of a compressed file, the
            // fill and the length.
            const Bytes bytes = file.read();
            EXPECT_EQ(bytes.size() % 4, 0u);
            EXPECT_EQ(littleEndian32(bytes, 2), bytes.size());
            const uint32_t bitsOffset = littleEndian32(bytes, 10);
            const int32_t rowsWritten = cancelAt - 1;
            if (kind.compression == 0) {
                const int32_t rowBytes = ((kind.depth * width + 31) & ~31) >> 3;
                EXPECT_EQ(static_cast<int32_t>(bytes.size()), roundUpTo4(static_cast<int32_t>(bitsOffset) + rowsWritten * rowBytes));
                continue;
            }
            const DecodedBmp decoded = decodeWrittenBmp(bytes);
            EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
            // File rows run bottom up: the last rowsWritten host rows are there, the rest 0.
            const size_t rowRgb = static_cast<size_t>(width) * 3;
            const size_t missing = (5 - rowsWritten) * rowRgb;
            EXPECT_TRUE(std::equal(rgb.begin() + missing, rgb.end(), decoded.rgb.begin() + missing));
            const std::vector<uint8_t> zeroColour(decoded.palette.begin(), decoded.palette.begin() + 3);
            for (size_t at = 0; at < missing; at += 3) {
                ASSERT_TRUE(std::equal(zeroColour.begin(), zeroColour.end(), decoded.rgb.begin() + at)) << at;
            }
        }
    }
}

TEST(SaveFaultTest, AllocateFailingAtEveryCall) {
    const int16_t hostCode = -12345;
    for (const char* name : faultKinds) {
        const SaveKind& kind = kindNamed(name);
        const HostImage image = makeImage(kind, 21, 4, 5);
        int calls = 0;
        {
            TestHost host(loadedEntryPoint());
            host.setScripting(0, itemsFor(kind));
            TempFile file(".bmp");
            ASSERT_EQ(host.saveFile(file.path(), image).result, 0);
            calls = host.report().allocateCalls;
        }
        ASSERT_GT(calls, 0) << name;
        for (int failAt = 1; failAt <= calls; ++failAt) {
            SCOPED_TRACE(std::string(name) + ", allocate call " + std::to_string(failAt));
            TestHost host(loadedEntryPoint());
            host.setScripting(0, itemsFor(kind));
            host.faults.allocateFailAt = failAt;
            host.faults.allocateCode = hostCode;
            TempFile file(".bmp");
            EXPECT_EQ(host.saveFile(file.path(), image).result, hostCode);
            expectBuffersGivenBack(host.report());
            EXPECT_EQ(host.block().pixels, nullptr);
        }
    }
}

TEST(SaveFaultTest, TheDiskFillingAtEveryByte) {
    for (const char* name : faultKinds) {
        const SaveKind& kind = kindNamed(name);
        const HostImage image = makeImage(kind, 7, 3, 8);
        const Bytes complete = savedBytes(kind, image);
        ASSERT_GE(complete.size(), 14u) << "no file header";
        const uint32_t bitsOffset = littleEndian32(complete, 10);
        for (size_t failAt = 0; failAt <= complete.size(); ++failAt) {
            SCOPED_TRACE(std::string(name) + ", disk full at byte " + std::to_string(failAt));
            TestHost host(loadedEntryPoint());
            host.setScripting(0, itemsFor(kind));
            ASSERT_EQ(host.runOptions(image), 0);
            host.resetCounters();
            host.faults.writeFailAt = static_cast<int64_t>(failAt);
            TempFile file(".bmp");
            const int16_t result = host.writeFile(file.path(), image);
            expectBuffersGivenBack(host.report());
            const Bytes bytes = file.read();
            if (failAt == complete.size()) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(bytes, complete);
                continue;
            }
            EXPECT_EQ(result, errWrite);
            // A failing header write stops WriteStart before any buffer is asked for.
            if (failAt < bitsOffset) {
                EXPECT_EQ(host.report().allocateCalls, 0);
            }
            // What reached the disk is what the whole file has there, but for bfSize: the
            // provisional one, or the length of what was written.
            ASSERT_EQ(bytes.size(), failAt);
            for (size_t i = 0; i < bytes.size(); ++i) {
                if (i < 2 || i >= 6) {
                    ASSERT_EQ(bytes[i], complete[i]) << "byte " << i;
                }
            }
            if (failAt >= bitsOffset) {
                EXPECT_EQ(littleEndian32(bytes, 2), static_cast<uint32_t>(roundUpTo4(static_cast<int32_t>(failAt))));
            }
        }
    }
}

}  // namespace
