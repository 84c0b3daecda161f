// Two documents read at once, on two threads, each through a block, globals and file of its
// own, with the file buffer on: each delivers what it delivers when the documents are read one
// after the other. A host calls the module on one thread, but one that does not must still get
// each document's own pixels: every file primitive works on the globals of its own call.
//
// The test host works on one current host, so each thread here is a small host of its own:
// handles and buffers from the callbacks of its thread, no cancel, no progress kept.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BmpFiles.h"
#include "TempFile.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

struct ThreadHost {
    std::deque<std::vector<uint8_t>> storage;  // deques: what a handle or a lock gave stays put
    std::deque<void*> cells;
    std::deque<std::vector<uint8_t>> buffers;
};
thread_local ThreadHost* threadHost = nullptr;

Handle HOSTCALL newHandleOnThread(int32_t size) {
    threadHost->storage.emplace_back(static_cast<size_t>(size), 0);
    threadHost->cells.push_back(threadHost->storage.back().data());
    return &threadHost->cells.back();
}

int16_t HOSTCALL allocateOnThread(int32_t size, int32_t* id) {
    threadHost->buffers.emplace_back(static_cast<size_t>(size), 0);
    *id = static_cast<int32_t>(threadHost->buffers.size());
    return errNone;
}

void* HOSTCALL lockOnThread(int32_t id, int32_t) {
    return threadHost->buffers[static_cast<size_t>(id - 1)].data();
}

void HOSTCALL unlockOnThread(int32_t) {}

void HOSTCALL releaseOnThread(int32_t id) {
    threadHost->buffers[static_cast<size_t>(id - 1)].clear();
}

uint8_t HOSTCALL neverCancel() {
    return 0;
}

void HOSTCALL ignoreProgress(int32_t, int32_t) {}

int32_t openForReading(const std::string& path) {
#if defined(_WIN32)
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(file));
#else
    return open(path.c_str(), O_RDONLY);
#endif
}

void closeFile(int32_t file) {
#if defined(_WIN32)
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)));
#else
    close(file);
#endif
}

// What a read delivered: each call's result, and each band's area and rows as the stripe held
// them when the call returned.
struct Reading {
    std::vector<int16_t> results;
    std::vector<int16_t> bandTops;
    Bytes rows;
    bool operator==(const Reading& other) const {
        return results == other.results && bandTops == other.bandTops && rows == other.rows;
    }
};

Reading readDocument(const std::string& path) {
    ThreadHost host;
    threadHost = &host;
    BufferServices buffers = {nullptr, allocateOnThread, lockOnThread, unlockOnThread, releaseOnThread};
    FormatParamBlock block = {};
    block.testAbort = neverCancel;
    block.updateProgress = ignoreProgress;
    block.newHandle = newHandleOnThread;
    block.buffers = &buffers;
    block.modeMask = 0x0F;
    block.dataFile = openForReading(path);
    Handle globals = nullptr;
    Reading reading;
    const auto call = [&](int16_t selector) {
        int16_t result = TestHost::resultSentinel;
        ENTRYPOINT1(selector, &block, &globals, &result);
        reading.results.push_back(result);
        return result;
    };
    call(selectorReadPrepare);
    if (call(selectorReadStart) == errNone) {
        // A band a call, and one more call that finds no row left.
        for (int calls = 0; block.pixels != nullptr && calls <= block.rows; ++calls) {
            if (call(selectorReadContinue) != errNone || block.pixels == nullptr) {
                break;
            }
            reading.bandTops.push_back(block.area.top);
            const size_t bytes = static_cast<size_t>(block.area.bottom - block.area.top) * block.lineStep;
            reading.rows.insert(reading.rows.end(), block.pixels, block.pixels + bytes);
        }
        call(selectorReadFinish);
    }
    closeFile(block.dataFile);
    threadHost = nullptr;
    return reading;
}

TEST(FileBufferThreadsTest, TwoDocumentsReadAtOnceGiveWhatTheyGiveOneAfterTheOther) {
    // A top-down file seeks to each of its five bands, through the positioning primitives that
    // settle the buffer first; an RLE8 file reads its codes ahead band by band, four bands.
    BmpFields topDownFields;
    topDownFields.bitCount = 24;
    topDownFields.width = 300;
    topDownFields.height = -300;
    const FileImage picture = randomImage(24, 300, 300, 27);
    TempFile topDown(".bmp");
    topDown.write(makeBmp(topDownFields, {}, packRows(picture, true)));

    BmpFields codedFields;
    codedFields.bitCount = 8;
    codedFields.compression = 1;
    codedFields.width = 700;
    codedFields.height = 360;
    const FileImage indexed = fewColours(8, 700, 360, 28, true);
    TempFile coded(".bmp");
    coded.write(makeBmp(codedFields, indexed.palette, encodeRle(indexed, 29)));

    const Reading topDownAlone = readDocument(topDown.path());
    const Reading codedAlone = readDocument(coded.path());
    ASSERT_EQ(topDownAlone.bandTops.size(), 5u);
    ASSERT_EQ(codedAlone.bandTops.size(), 4u);
    for (const Reading* alone : {&topDownAlone, &codedAlone}) {
        for (const int16_t result : alone->results) {
            ASSERT_EQ(result, errNone);
        }
    }

    // Each thread reads its document again and again while the other reads its own.
    const int rounds = 200;
    std::vector<Reading> topDownReadings(rounds);
    std::vector<Reading> codedReadings(rounds);
    std::thread first([&] {
        for (Reading& reading : topDownReadings) {
            reading = readDocument(topDown.path());
        }
    });
    std::thread second([&] {
        for (Reading& reading : codedReadings) {
            reading = readDocument(coded.path());
        }
    });
    first.join();
    second.join();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(topDownReadings[round] == topDownAlone);
        EXPECT_TRUE(codedReadings[round] == codedAlone);
    }
}

}  // namespace
