// The save families (options, estimate, write) under every fault a host or a disk can give,
// for images of every kind the module writes, each depth and compression: each newHandle and
// each allocate call failing in turn, each lock call answering null in turn, the disk filling at every byte, the user cancelling at
// every row, and each descriptor operation failing. Each outcome is the code the failure
// gives, with no buffer, no lock and no pixels left behind, every descriptor disposed of at
// most once, and a file that ends as the write phases promise.
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "FaultMatrix.h"
#include "TempFile.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "options/OptionKeys.h"

namespace {

struct SaveFixture {
    const char* name;
    int16_t mode;
    int colours;  // indexed: entries in use
    uint32_t platform;
    uint32_t depthAsked;
    bool compressionAsked;
    bool compressed;  // what the file gets
};

const SaveFixture saveFixtures[] = {
    {"bitmap", modeBitmap, 0, platformWindows, depth1, false, false},
    {"bitmap, OS/2", modeBitmap, 0, platformOS2, depth1, false, false},
    {"grayscale", modeGray, 0, platformWindows, depth8, false, false},
    {"grayscale, RLE8", modeGray, 0, platformWindows, depth8, true, true},
    {"RGB", modeRGB, 0, platformWindows, depth24, false, false},
    {"RGB, OS/2", modeRGB, 0, platformOS2, depth24, true, false},
    {"12 colours, 4 bits", modeIndexed, 12, platformWindows, depth4, false, false},
    {"12 colours, 4 bits, OS/2", modeIndexed, 12, platformOS2, depth4, false, false},
    {"12 colours, RLE4", modeIndexed, 12, platformWindows, depth4, true, true},
    {"12 colours, 8 bits kept", modeIndexed, 12, platformWindows, depth8, false, false},
    {"200 colours, RLE8", modeIndexed, 200, platformWindows, depth8, true, true},
    {"200 colours, OS/2", modeIndexed, 200, platformOS2, depth8, true, false},
};

DescriptorItems itemsFor(const SaveFixture& fixture) {
    return {
        {keyPlatform, false, keyPlatform, fixture.platform},
        {keyDepth, false, keyDepth, fixture.depthAsked},
        {keyCompress, true, 0, fixture.compressionAsked ? 1u : 0u},
    };
}

// Rows of noise, runs and empty stretches; indexed images use their first entries only, the
// rest of the table black filler.
HostImage faultImage(const SaveFixture& fixture, int16_t cols, int16_t rows, uint32_t seed) {
    std::mt19937 random(seed);
    HostImage image = HostImage::make(fixture.mode, cols, rows);
    for (int i = 0; i < fixture.colours; ++i) {
        image.palette[0][i] = static_cast<uint8_t>(1 + random() % 254);
        image.palette[1][i] = static_cast<uint8_t>(random());
        image.palette[2][i] = static_cast<uint8_t>(random());
    }
    const uint32_t values = fixture.mode == modeIndexed ? static_cast<uint32_t>(fixture.colours) : 256;
    for (size_t i = 0; i < image.pixels.size();) {
        const size_t run = random() % 3 == 0 ? 1 + random() % 9 : 1;
        const uint8_t value = random() % 4 == 0 ? 0 : static_cast<uint8_t>(random() % values);
        for (size_t k = 0; k < run && i < image.pixels.size(); ++k) {
            image.pixels[i++] = value;
        }
    }
    return image;
}

uint32_t littleEndian32(const Bytes& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

uint32_t roundUpTo4(uint32_t value) {
    return (value + 3) & ~3u;
}

// Bytes of one uncompressed row of a file: its depth and width from either header.
size_t diskRowBytesOf(const Bytes& file) {
    const bool os2 = littleEndian32(file, 14) == 12;
    const uint32_t width = os2 ? static_cast<uint32_t>(file[18] | file[19] << 8) : littleEndian32(file, 18);
    const uint32_t depth = os2 ? file[24] : file[28];
    return ((depth * width + 31) / 32) * 4;
}

// A save that met no fault: its file, where its families' allocate calls fall, and the calls
// of each kind its descriptor operations made.
struct CleanSave {
    Bytes file;
    uint32_t bitsOffset = 0;
    int newHandleCalls = 0;
    int estimateAllocateCalls = 0;
    int allocateCalls = 0;
    int estimateLockCalls = 0;
    int lockCalls = 0;
    DescriptorItems recorded;
};

CleanSave saveClean(const SaveFixture& fixture, const HostImage& image) {
    CleanSave clean;
    TestHost host(ENTRYPOINT1);
    host.setScripting(0, itemsFor(fixture));
    TempFile file(".bmp");
    EXPECT_EQ(host.runOptions(image), errNone);
    EXPECT_EQ(host.runEstimate(image).result, errNone);
    clean.estimateAllocateCalls = host.report().allocateCalls;
    clean.estimateLockCalls = host.report().lockCalls;
    EXPECT_EQ(host.writeFile(file.path(), image), errNone);
    clean.newHandleCalls = host.report().newHandleCalls;
    clean.allocateCalls = host.report().allocateCalls;
    clean.lockCalls = host.report().lockCalls;
    EXPECT_TRUE(host.currentDescriptor(&clean.recorded));
    clean.file = file.read();
    clean.bitsOffset = littleEndian32(clean.file, 10);
    return clean;
}

// The bytes two files share, but for bfSize.
bool samePrefix(const Bytes& bytes, const Bytes& whole, size_t length) {
    if (bytes.size() < length || whole.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if ((i < 2 || i >= 6) && bytes[i] != whole[i]) {
            return false;
        }
    }
    return true;
}

// Runs the whole save on a new host with the fixture's descriptor, after `inject`.
struct FaultySave {
    TestHost::SaveOutcome outcome;
    Bytes file;
    HostReport report;
    bool recorded = false;
    DescriptorItems items;
};

template <typename Inject>
FaultySave saveWith(const SaveFixture& fixture, const HostImage& image, Inject inject) {
    FaultySave save;
    TestHost host(ENTRYPOINT1);
    host.setScripting(0, itemsFor(fixture));
    inject(host);
    TempFile file(".bmp");
    save.outcome = host.saveFile(file.path(), image);
    save.file = file.read();
    save.report = host.report();
    save.recorded = host.currentDescriptor(&save.items);
    expectHostLeftClean(host);
    return save;
}

class FaultMatrixSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        uint32_t seed = 40;
        for (const SaveFixture& fixture : saveFixtures) {
            small_.push_back(faultImage(fixture, 7, 3, ++seed));
            // Rows too long for more than two a stripe: five rows take three bands.
            const int16_t wide = fixture.mode == modeRGB ? 7300 : fixture.mode == modeBitmap ? 30000 : 21900;
            banded_.push_back(faultImage(fixture, wide, 5, ++seed));
            cleanSmall_.push_back(saveClean(fixture, small_.back()));
            cleanBanded_.push_back(saveClean(fixture, banded_.back()));
        }
    }
    // Calls visit(fixture, image, its clean save, a label) for every fixture's small image and
    // for its image saved in bands.
    template <typename Visit>
    void forEachShape(Visit visit) const {
        for (size_t f = 0; f < std::size(saveFixtures); ++f) {
            for (const bool banded : {false, true}) {
                visit(saveFixtures[f], banded ? banded_[f] : small_[f], banded ? cleanBanded_[f] : cleanSmall_[f],
                      std::string(saveFixtures[f].name) + (banded ? " in bands" : ""));
            }
        }
    }
    std::vector<HostImage> small_;
    std::vector<HostImage> banded_;
    std::vector<CleanSave> cleanSmall_;
    std::vector<CleanSave> cleanBanded_;
};

TEST_F(FaultMatrixSaveTest, EveryNewHandleCallFailingInTurn) {
    int cases = 0;
    for (size_t f = 0; f < std::size(saveFixtures); ++f) {
        const SaveFixture& fixture = saveFixtures[f];
        ASSERT_EQ(cleanSmall_[f].newHandleCalls, 2) << "the globals and the record";
        for (int failAt = 1; failAt <= cleanSmall_[f].newHandleCalls; ++failAt, ++cases) {
            SCOPED_TRACE(std::string(fixture.name) + ", newHandle call " + std::to_string(failAt));
            const FaultySave save =
                saveWith(fixture, small_[f], [&](TestHost& host) { host.faults.newHandleFailAt = failAt; });
            // The options family ends the save: nothing read, nothing written.
            EXPECT_EQ(save.outcome.result, errNoMemory);
            EXPECT_EQ(save.report.descriptorOpenReads, 0);
            EXPECT_EQ(save.report.disposeCalls, 0);
            EXPECT_EQ(save.report.allocateCalls, 0);
            EXPECT_TRUE(save.recorded) << "the host's descriptor stays where it was";
            EXPECT_EQ(save.items, itemsFor(fixture));
            EXPECT_TRUE(save.file.empty());
        }
    }
    reportCases("save, newHandle", cases);
}

TEST_F(FaultMatrixSaveTest, EveryAllocateCallFailingInTurn) {
    int cases = 0;
    forEachShape([&](const SaveFixture& fixture, const HostImage& image, const CleanSave& clean,
                     const std::string& shape) {
        for (int failAt = 1; failAt <= clean.allocateCalls; ++failAt, ++cases) {
            SCOPED_TRACE(shape + ", allocate call " + std::to_string(failAt));
            const FaultySave save = saveWith(fixture, image, [&](TestHost& host) {
                host.faults.allocateFailAt = failAt;
                host.faults.allocateCode = hostFaultCode;
            });
            EXPECT_EQ(save.outcome.result, hostFaultCode);
            EXPECT_EQ(save.report.allocateCalls, failAt);
            EXPECT_EQ(save.report.descriptorOpenWrites, 0) << "no finish phase follows a failed start";
            if (failAt <= clean.estimateAllocateCalls) {
                EXPECT_TRUE(save.file.empty());
            } else {
                // WriteStart had written the headers and the palette.
                EXPECT_EQ(save.file.size(), clean.bitsOffset);
                EXPECT_TRUE(samePrefix(save.file, clean.file, clean.bitsOffset));
            }
        }
    });
    reportCases("save, allocate", cases);
}

// A host with no memory to bring a buffer in answers its lock with null. The start phase then
// fails with errNoMemory, having released what it obtained, and the finish phase that a host
// calls all the same gives nothing back and leaves the file as WriteStart left it: headers and
// palette with the provisional bfSize, no fill, no length.
TEST_F(FaultMatrixSaveTest, EveryLockCallAnsweringNullInTurn) {
    int cases = 0;
    forEachShape([&](const SaveFixture& fixture, const HostImage& image, const CleanSave& clean,
                     const std::string& shape) {
        ASSERT_GE(clean.lockCalls, 1);
        for (int failAt = 1; failAt <= clean.lockCalls; ++failAt, ++cases) {
            SCOPED_TRACE(shape + ", lock call " + std::to_string(failAt));
            TestHost host(ENTRYPOINT1);
            host.setScripting(0, itemsFor(fixture));
            host.faults.lockFailAt = failAt;
            TempFile file(".bmp");
            ASSERT_EQ(host.runOptions(image), errNone);
            const bool inEstimate = failAt <= clean.estimateLockCalls;
            int16_t result = host.runEstimate(image).result;
            if (inEstimate) {
                EXPECT_EQ(host.call(selectorEstimateFinish), errNone);
            } else {
                ASSERT_EQ(result, errNone);
                ASSERT_TRUE(host.openForWriting(file.path()));
                result = host.writeOpenFile(image);
                EXPECT_EQ(host.call(selectorWriteFinish), errNone);
                host.closeFile();
            }
            EXPECT_EQ(result, errNoMemory);
            EXPECT_EQ(host.report().lockCalls, failAt);
            EXPECT_EQ(host.report().testAbortCalls, 0);
            expectHostLeftClean(host);
            const Bytes bytes = file.read();
            if (inEstimate) {
                EXPECT_TRUE(bytes.empty());
            } else {
                ASSERT_EQ(bytes.size(), clean.bitsOffset);
                EXPECT_TRUE(samePrefix(bytes, clean.file, clean.bitsOffset));
                EXPECT_EQ(littleEndian32(bytes, 2), clean.bitsOffset) << "the provisional bfSize";
            }
        }
    });
    reportCases("save, lock", cases);
}

TEST_F(FaultMatrixSaveTest, TheDiskFillingAtEveryByte) {
    int cases = 0;
    for (size_t f = 0; f < std::size(saveFixtures); ++f) {
        const SaveFixture& fixture = saveFixtures[f];
        const CleanSave& clean = cleanSmall_[f];
        for (size_t failAt = 0; failAt <= clean.file.size(); ++failAt, ++cases) {
            SCOPED_TRACE(std::string(fixture.name) + ", disk full at byte " + std::to_string(failAt));
            const FaultySave save = saveWith(fixture, small_[f], [&](TestHost& host) {
                host.faults.writeFailAt = static_cast<int64_t>(failAt);
            });
            if (failAt == clean.file.size()) {
                EXPECT_EQ(save.outcome.result, errNone);
                EXPECT_EQ(save.file, clean.file);
                continue;
            }
            EXPECT_EQ(save.outcome.result, errWrite);
            ASSERT_EQ(save.file.size(), failAt);
            EXPECT_TRUE(samePrefix(save.file, clean.file, failAt));
            const bool started = failAt >= clean.bitsOffset;
            // A failed header ends WriteStart before any buffer; once the headers are out,
            // WriteFinish ends the file with the length it would have with its fill, and
            // records the choices.
            EXPECT_EQ(save.report.allocateCalls, started ? clean.allocateCalls : clean.estimateAllocateCalls);
            EXPECT_EQ(save.report.descriptorCloseWrites, started ? 1 : 0);
            if (started) {
                EXPECT_EQ(littleEndian32(save.file, 2), roundUpTo4(static_cast<uint32_t>(failAt)));
                EXPECT_EQ(save.items, clean.recorded);
            } else if (failAt >= 6) {
                EXPECT_EQ(littleEndian32(save.file, 2), clean.bitsOffset) << "the provisional bfSize";
            }
        }
    }
    reportCases("save, disk full at every byte", cases);
}

TEST_F(FaultMatrixSaveTest, TheUserCancellingAtEveryRow) {
    int cases = 0;
    forEachShape([&](const SaveFixture& fixture, const HostImage& image, const CleanSave& clean,
                     const std::string& shape) {
        for (int cancelAt = 1; cancelAt <= image.rows; ++cancelAt, ++cases) {
            SCOPED_TRACE(shape + ", cancelled at row " + std::to_string(cancelAt));
            const FaultySave save =
                saveWith(fixture, image, [&](TestHost& host) { host.faults.abortAtCall = cancelAt; });
            EXPECT_EQ(save.outcome.result, errCancelled);
            EXPECT_EQ(save.report.testAbortCalls, cancelAt);
            EXPECT_EQ(save.report.progress.size(), static_cast<size_t>(cancelAt - 1) + (fixture.compressed ? image.rows : 0))
                << "the estimate's rows, then the rows written";
            // The rows before the cancelled one, the end code of a code stream, the fill and
            // the length; and the choices recorded.
            const Bytes& bytes = save.file;
            ASSERT_GE(bytes.size(), clean.bitsOffset);
            EXPECT_EQ(bytes.size() % 4, 0u);
            EXPECT_EQ(littleEndian32(bytes, 2), bytes.size());
            EXPECT_EQ(save.items, clean.recorded);
            if (fixture.compressed) {
                EXPECT_TRUE(samePrefix(bytes, clean.file, clean.bitsOffset));
                size_t end = bytes.size();
                while (end > clean.bitsOffset + 2 && bytes[end - 1] == 0 && bytes.size() - end < 3) {
                    --end;
                }
                EXPECT_TRUE(bytes[end - 2] == 0 && bytes[end - 1] == 1) << "no end of bitmap";
            } else {
                const size_t rowsEnd = clean.bitsOffset + static_cast<size_t>(cancelAt - 1) * diskRowBytesOf(clean.file);
                EXPECT_EQ(bytes.size(), roundUpTo4(static_cast<uint32_t>(rowsEnd)));
                EXPECT_TRUE(samePrefix(bytes, clean.file, rowsEnd));
            }
        }
    });
    reportCases("save, cancel", cases);
}

// The scripting descriptor's reader and writer failing at each of their calls.
TEST_F(FaultMatrixSaveTest, EveryDescriptorOperationFailingInTurn) {
    struct DescriptorFault {
        const char* name;
        void (*inject)(HostFaults& faults, size_t fileSize);
        bool windowsOnly;   // the call is made only for Windows files
        bool failsOptions;  // the options family ends with the fault's code
        int16_t expected;
    };
    const DescriptorFault faults[] = {
        {"openRead fails", [](HostFaults& f, size_t) { f.openReadFails = true; }, false, true, errNoMemory},
        {"the first readEnum fails", [](HostFaults& f, size_t) { f.readEnumFailAt = 1; }, false, true, hostFaultCode},
        {"the second readEnum fails", [](HostFaults& f, size_t) { f.readEnumFailAt = 2; }, false, true, hostFaultCode},
        {"readBool fails", [](HostFaults& f, size_t) { f.readBoolFailAt = 1; }, false, true, hostFaultCode},
        {"openWrite fails", [](HostFaults& f, size_t) { f.openWriteFails = true; }, false, false, errNoMemory},
        // The codes of the writes give way to that of closeWrite.
        {"the first writeEnum fails", [](HostFaults& f, size_t) { f.writeEnumFailAt = 1; }, false, false, errNone},
        {"the second writeEnum fails", [](HostFaults& f, size_t) { f.writeEnumFailAt = 2; }, false, false, errNone},
        {"writeBool fails", [](HostFaults& f, size_t) { f.writeBoolFailAt = 1; }, true, false, errNone},
        {"closeWrite fails", [](HostFaults& f, size_t) { f.closeWriteCode = hostFaultCode; }, false, false, hostFaultCode},
        // The disk takes all but the file's last byte: the first failure stays the result.
        {"closeWrite fails after a full disk", [](HostFaults& f, size_t fileSize) {
             f.closeWriteCode = hostFaultCode;
             f.writeFailAt = static_cast<int64_t>(fileSize) - 1;
         }, false, false, errWrite},
    };
    int cases = 0;
    for (size_t f = 0; f < std::size(saveFixtures); ++f) {
        const SaveFixture& fixture = saveFixtures[f];
        const CleanSave& clean = cleanSmall_[f];
        for (const DescriptorFault& fault : faults) {
            if (fault.windowsOnly && fixture.platform == platformOS2) {
                continue;
            }
            ++cases;
            SCOPED_TRACE(std::string(fixture.name) + ", " + fault.name);
            HostFaults injected;
            injected.descriptorCode = hostFaultCode;
            fault.inject(injected, clean.file.size());
            const FaultySave save = saveWith(fixture, small_[f], [&](TestHost& host) { host.faults = injected; });
            EXPECT_EQ(save.outcome.result, fault.expected);
            const bool opened = !injected.openReadFails;
            // A descriptor read is closed and disposed of once; one never opened stays.
            EXPECT_EQ(save.report.descriptorCloseReads, opened ? 1 : 0);
            EXPECT_LE(save.report.disposeCalls, 1);
            if (fault.failsOptions) {
                EXPECT_EQ(save.report.disposeCalls, opened ? 1 : 0);
                EXPECT_TRUE(save.file.empty());
                EXPECT_EQ(save.recorded, !opened);
                continue;
            }
            EXPECT_EQ(save.report.disposeCalls, 1);
            if (fault.expected != errWrite) {
                EXPECT_EQ(save.file, clean.file);
            }
            if (fault.expected == errNoMemory) {
                EXPECT_FALSE(save.recorded);
                continue;
            }
            // The record holds the items whose writes succeeded.
            ASSERT_TRUE(save.recorded);
            DescriptorItems expected;
            for (size_t i = 0; i < clean.recorded.size(); ++i) {
                const bool failed = (clean.recorded[i].isBool && injected.writeBoolFailAt == 1) ||
                                    (!clean.recorded[i].isBool && injected.writeEnumFailAt == static_cast<int>(i) + 1);
                if (!failed) {
                    expected.push_back(clean.recorded[i]);
                }
            }
            EXPECT_EQ(save.items, expected);
        }
    }
    reportCases("save, descriptor operations", cases);
}

}  // namespace
