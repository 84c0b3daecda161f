// The read family under every fault a host or a disk can give, for files of every depth and
// compression: each newHandle call failing in turn, each allocate call failing in turn, each
// lock call answering null in turn, reads failing from every byte on, the file cut at every length, and the user cancelling at every
// row. Each outcome is the code the failure gives, with no buffer, no lock and no pixels left
// behind, nothing disposed of, and the rows of the bands delivered before a cancel as a read
// to the end gives them.
#include <gtest/gtest.h>

#include <set>

#include "BmpFiles.h"
#include "FaultMatrix.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

namespace {

struct ReadFixture {
    std::string name;
    Bytes file;
    bool everyByte;  // small enough to fail at every byte
};

// Every depth and compression, both headers, both row orders; and files of several bands.
std::vector<ReadFixture> readFixtures() {
    std::vector<ReadFixture> fixtures = {
        {"1-bit", makeImageFile(fewColours(1, 11, 3, 1)), true},
        {"1-bit OS/2", makeImageFile(fewColours(1, 5, 3, 2), 12), true},
        {"4-bit", makeImageFile(fewColours(4, 5, 3, 3)), true},
        {"4-bit OS/2", makeImageFile(fewColours(4, 7, 2, 4), 12), true},
        {"RLE4", makeImageFile(fewColours(4, 9, 4, 5, true), 40, false, 2, 5), true},
        {"8-bit", makeImageFile(fewColours(8, 5, 3, 6)), true},
        {"8-bit top-down, 124-byte header", makeImageFile(fewColours(8, 3, 3, 7), 124, true), true},
        {"RLE8", makeImageFile(fewColours(8, 9, 4, 8, true), 40, false, 1, 8), true},
        {"24-bit", makeImageFile(fewColours(24, 3, 3, 9)), true},
        {"24-bit top-down", makeImageFile(fewColours(24, 2, 3, 10), 40, true), true},
        // Rows of 21900 bytes: bands of two rows.
        {"24-bit in bands", makeImageFile(fewColours(24, 7300, 5, 11)), false},
        {"24-bit top-down in bands", makeImageFile(fewColours(24, 7300, 5, 12), 40, true), false},
        {"4-bit in bands", makeImageFile(fewColours(4, 30001, 5, 13)), false},
        {"RLE8 in bands", makeImageFile(fewColours(8, 30001, 5, 14, true), 40, false, 1, 14), false},
    };
    return fixtures;
}

uint32_t bitsOffsetOf(const Bytes& file) {
    return static_cast<uint32_t>(file[10] | file[11] << 8 | file[12] << 16 | file[13] << 24);
}

struct CleanRead {
    TestHost::ReadOutcome outcome;
    HostReport report;
};

CleanRead readClean(const Bytes& file) {
    TestHost host(ENTRYPOINT1);
    CleanRead clean;
    clean.outcome = readBytes(host, file);
    clean.report = host.report();
    return clean;
}

// What every faulty read must leave: the host as it was apart from its record, progress in
// step with the rows it was given.
void expectReadEnded(TestHost& host, const TestHost::ReadOutcome& outcome) {
    expectHostLeftClean(host);
    expectReadLeftClean(host, outcome.image.rows);
    EXPECT_EQ(host.report().disposeCalls, 0);
}

class FaultMatrixReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (ReadFixture& fixture : readFixtures()) {
            const CleanRead clean = readClean(fixture.file);
            ASSERT_EQ(clean.outcome.result, errNone) << fixture.name;
            fixtures_.push_back(std::move(fixture));
            cleanReads_.push_back(clean);
        }
    }
    std::vector<ReadFixture> fixtures_;
    std::vector<CleanRead> cleanReads_;
};

TEST_F(FaultMatrixReadTest, EveryNewHandleCallFailingInTurn) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const int calls = cleanReads_[f].report.newHandleCalls;
        ASSERT_EQ(calls, 2) << "the globals and the record";
        for (int failAt = 1; failAt <= calls; ++failAt, ++cases) {
            SCOPED_TRACE(fixtures_[f].name + ", newHandle call " + std::to_string(failAt));
            TestHost host(ENTRYPOINT1);
            host.faults.newHandleFailAt = failAt;
            const TestHost::ReadOutcome outcome = readBytes(host, fixtures_[f].file);
            EXPECT_EQ(outcome.result, errNoMemory);
            // Without globals no handler ran; without a record the start phase stopped at once.
            EXPECT_EQ(host.globalsSlot() == nullptr, failAt == 1);
            EXPECT_EQ(host.block().keptInfo, nullptr);
            EXPECT_EQ(host.report().allocateCalls, 0);
            expectReadEnded(host, outcome);
        }
    }
    reportCases("read, newHandle", cases);
}

TEST_F(FaultMatrixReadTest, EveryAllocateCallFailingInTurn) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const int calls = cleanReads_[f].report.allocateCalls;
        ASSERT_GE(calls, 1);
        for (int failAt = 1; failAt <= calls; ++failAt, ++cases) {
            SCOPED_TRACE(fixtures_[f].name + ", allocate call " + std::to_string(failAt));
            TestHost host(ENTRYPOINT1);
            host.faults.allocateFailAt = failAt;
            host.faults.allocateCode = hostFaultCode;
            const TestHost::ReadOutcome outcome = readBytes(host, fixtures_[f].file);
            EXPECT_EQ(outcome.result, hostFaultCode);
            EXPECT_EQ(host.report().allocateCalls, failAt);
            EXPECT_EQ(host.report().testAbortCalls, 0);
            EXPECT_NE(host.block().keptInfo, nullptr);  // the record stays with the document
            expectReadEnded(host, outcome);
        }
    }
    reportCases("read, allocate", cases);
}

// A host with no memory to bring a buffer in answers its lock with null. ReadStart then fails
// with errNoMemory, having released what it obtained, and a ReadContinue and a ReadFinish
// that a host calls all the same find nothing to fill and nothing to give back.
TEST_F(FaultMatrixReadTest, EveryLockCallAnsweringNullInTurn) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const int calls = cleanReads_[f].report.lockCalls;
        ASSERT_GE(calls, 1);
        for (int failAt = 1; failAt <= calls; ++failAt, ++cases) {
            SCOPED_TRACE(fixtures_[f].name + ", lock call " + std::to_string(failAt));
            TestHost host(ENTRYPOINT1);
            host.faults.lockFailAt = failAt;
            const TestHost::ReadOutcome outcome = readBytes(host, fixtures_[f].file);
            EXPECT_EQ(outcome.result, errNoMemory);
            EXPECT_EQ(host.block().pixels, nullptr);
            EXPECT_EQ(host.call(selectorReadContinue), errNone);
            EXPECT_EQ(host.call(selectorReadFinish), errNone);
            const HostReport report = host.report();
            EXPECT_EQ(report.lockCalls, failAt);
            EXPECT_EQ(report.testAbortCalls, 0);
            expectReadEnded(host, outcome);
        }
    }
    reportCases("read, lock", cases);
}

// Before the pixel data a failed read may also trip a test of the probe; from the pixel data
// on the start phase has succeeded and the read ends with errRead.
void expectFailedRead(const TestHost::ReadOutcome& outcome, size_t failAt, uint32_t bitsOffset, int allocateCalls,
                      int cleanAllocateCalls) {
    const std::set<int16_t> failures = {errRead, errCannotRead};
    EXPECT_EQ(failures.count(outcome.result), 1u) << outcome.result;
    if (failAt >= bitsOffset) {
        EXPECT_EQ(outcome.result, errRead);
        EXPECT_EQ(allocateCalls, cleanAllocateCalls);
    }
}

TEST_F(FaultMatrixReadTest, ReadsFailingFromEveryByteOn) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const ReadFixture& fixture = fixtures_[f];
        if (!fixture.everyByte) {
            continue;
        }
        TempFile temp(".bmp");
        temp.write(fixture.file);
        for (size_t failAt = 0; failAt <= fixture.file.size(); ++failAt, ++cases) {
            SCOPED_TRACE(fixture.name + ", reads failing at byte " + std::to_string(failAt));
            TestHost host(ENTRYPOINT1);
            host.faults.readFailAt = static_cast<int64_t>(failAt);
            const TestHost::ReadOutcome outcome = host.readFile(temp.path());
            if (failAt == fixture.file.size()) {
                EXPECT_EQ(outcome.result, errNone);
                EXPECT_EQ(outcome.image.pixels, cleanReads_[f].outcome.image.pixels);
            } else {
                expectFailedRead(outcome, failAt, bitsOffsetOf(fixture.file), host.report().allocateCalls,
                                 cleanReads_[f].report.allocateCalls);
            }
            expectReadEnded(host, outcome);
        }
    }
    reportCases("read, file failing at every byte", cases);
}

TEST_F(FaultMatrixReadTest, TheFileCutAtEveryLength) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const ReadFixture& fixture = fixtures_[f];
        if (!fixture.everyByte) {
            continue;
        }
        for (size_t length = 0; length < fixture.file.size(); ++length, ++cases) {
            SCOPED_TRACE(fixture.name + ", cut to " + std::to_string(length) + " bytes");
            TestHost host(ENTRYPOINT1);
            const TestHost::ReadOutcome outcome =
                readBytes(host, Bytes(fixture.file.begin(), fixture.file.begin() + static_cast<long>(length)));
            expectFailedRead(outcome, length, bitsOffsetOf(fixture.file), host.report().allocateCalls,
                             cleanReads_[f].report.allocateCalls);
            expectReadEnded(host, outcome);
        }
    }
    reportCases("read, short file", cases);
}

TEST_F(FaultMatrixReadTest, TheUserCancellingAtEveryRow) {
    int cases = 0;
    for (size_t f = 0; f < fixtures_.size(); ++f) {
        const HostImage& whole = cleanReads_[f].outcome.image;
        for (int cancelAt = 1; cancelAt <= whole.rows; ++cancelAt, ++cases) {
            SCOPED_TRACE(fixtures_[f].name + ", cancelled at row " + std::to_string(cancelAt));
            TestHost host(ENTRYPOINT1);
            host.faults.abortAtCall = cancelAt;
            const TestHost::ReadOutcome outcome = readBytes(host, fixtures_[f].file);
            EXPECT_EQ(outcome.result, errCancelled);
            const HostReport report = host.report();
            EXPECT_EQ(report.testAbortCalls, cancelAt);
            expectReadLeftClean(host, whole.rows, cancelAt - 1);
            expectReadEnded(host, outcome);
            // The bands handed over before the cancel hold the rows a whole read gives.
            for (const ImageArea& area : report.areas) {
                EXPECT_TRUE(sameRows(outcome.image, whole, area.top, area.bottom))
                    << "rows " << area.top << " to " << area.bottom;
            }
        }
    }
    reportCases("read, cancel", cases);
}

}  // namespace
