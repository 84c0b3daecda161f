// The file buffer changes nothing that a host can see. The read and the save families run with
// buffers of 1, 7 and the real size must give exactly what one platform call per primitive
// gives (a buffer of 0 bytes): the same results, images and files, the same callbacks in the
// same order, and the same file position and length at every return to the host and at every
// callback but the cancel test and the progress report (once a row, where a band's rows may
// still be in the buffer), also when reads or writes fail at any byte, the file is cut short,
// or the user cancels at any row. The band of a read call that fails with errRead is compared
// too, byte for byte as the stripe holds it: a host may still copy it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "TempFile.h"
#include "TestHost.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "io/FilePrimitives.h"
#include "platform/Win32.h"

namespace {

const uint32_t capacities[] = {1, 7, fileBufferBytes};

// What the host saw: each call's return and each callback, with the file's position and
// length at that moment.
struct Observer {
    FormatParamBlock* block = nullptr;
    std::vector<std::string> events;
    TestAbortProc testAbort = nullptr;
    UpdateProgressProc updateProgress = nullptr;
    NewHandleProc newHandle = nullptr;
    BufferServices buffers = {};
    DescriptorWriter writer = {};
    std::vector<Bytes> failedBands;  // the stripe's rows of each area a read call left with errRead
};
Observer* observer = nullptr;

// A callback that receives no file, called between the rows of a band: only that it came.
void noteCall(const std::string& what) {
    observer->events.push_back(what);
}

void note(const std::string& what) {
    const HFILE file = static_cast<HFILE>(observer->block->dataFile);
    const LONG position = _llseek(file, 0, 1);
    const LONG length = _llseek(file, 0, 2);
    _llseek(file, position, 0);
    observer->events.push_back(what + " at " + std::to_string(position) + " of " + std::to_string(length));
}

void HOSTCALL observedEntry(int16_t selector, FormatParamBlock* block, Handle* slot, int16_t* result) {
    ENTRYPOINT1(selector, block, slot, result);
    note("return " + std::to_string(selector) + " " + std::to_string(*result));
    if (selector == selectorReadContinue && *result == errRead && block->pixels != nullptr) {
        const uint8_t* rows = block->pixels;
        const size_t bytes = static_cast<size_t>(block->area.bottom - block->area.top) * block->lineStep;
        observer->failedBands.emplace_back(rows, rows + bytes);
    }
}

uint8_t HOSTCALL observedTestAbort() {
    noteCall("testAbort");
    return observer->testAbort();
}

void HOSTCALL observedProgress(int32_t done, int32_t total) {
    noteCall("updateProgress " + std::to_string(done) + "/" + std::to_string(total));
    observer->updateProgress(done, total);
}

Handle HOSTCALL observedNewHandle(int32_t size) {
    note("newHandle");
    return observer->newHandle(size);
}

int16_t HOSTCALL observedAllocate(int32_t size, int32_t* id) {
    note("allocate");
    return observer->buffers.allocate(size, id);
}

void* HOSTCALL observedLock(int32_t id, int32_t flag) {
    note("lock");
    return observer->buffers.lock(id, flag);
}

void HOSTCALL observedUnlock(int32_t id) {
    note("unlock");
    observer->buffers.unlock(id);
}

void HOSTCALL observedRelease(int32_t id) {
    note("release");
    observer->buffers.release(id);
}

DescriptorToken HOSTCALL observedOpenWrite() {
    note("openWrite");
    return observer->writer.openWrite();
}

int16_t HOSTCALL observedCloseWrite(DescriptorToken token, Handle* descriptor) {
    note("closeWrite");
    return observer->writer.closeWrite(token, descriptor);
}

int16_t HOSTCALL observedWriteEnum(DescriptorToken token, uint32_t key, uint32_t type, uint32_t value) {
    note("writeEnum");
    return observer->writer.writeEnum(token, key, type, value);
}

// Puts the observer between the module and the host's callbacks.
void observe(TestHost& host, Observer* watching) {
    observer = watching;
    FormatParamBlock& block = host.block();
    watching->block = &block;
    watching->testAbort = block.testAbort;
    watching->updateProgress = block.updateProgress;
    watching->newHandle = block.newHandle;
    watching->buffers = *block.buffers;
    block.testAbort = observedTestAbort;
    block.updateProgress = observedProgress;
    block.newHandle = observedNewHandle;
    block.buffers->allocate = observedAllocate;
    block.buffers->lock = observedLock;
    block.buffers->unlock = observedUnlock;
    block.buffers->release = observedRelease;
    if (host.scriptParams() != nullptr && host.scriptParams()->writer != nullptr) {
        DescriptorWriter* writer = host.scriptParams()->writer;
        watching->writer = *writer;
        writer->openWrite = observedOpenWrite;
        writer->closeWrite = observedCloseWrite;
        writer->writeEnum = observedWriteEnum;
    }
}

// One run of a family, as the host saw it.
struct Outcome {
    int16_t result = 0;
    HostImage image;  // read: what was delivered
    Bytes file;       // save: what was written
    std::vector<std::string> events;
    std::vector<Bytes> failedBands;
};

// A fault to inject, named for the failure message.
struct Fault {
    std::string name;
    int64_t readFailAt = -1;
    int64_t writeFailAt = -1;
    int abortAtCall = 0;
    size_t cutTo = 0;  // the file is cut to this many bytes; 0: whole
};

Outcome readWith(uint32_t capacity, const Bytes& file, const Fault& fault) {
    setFileBufferCapacity(capacity);
    Outcome run;
    Observer watching;
    {
        TestHost host(observedEntry);
        host.faults.readFailAt = fault.readFailAt;
        host.faults.abortAtCall = fault.abortAtCall;
        observe(host, &watching);
        TempFile temp(".bmp");
        temp.write(file);
        const TestHost::ReadOutcome outcome = host.readFile(temp.path());
        run.result = outcome.result;
        run.image = outcome.image;
    }
    run.events = watching.events;
    run.failedBands = watching.failedBands;
    setFileBufferCapacity(fileBufferBytes);
    return run;
}

Outcome saveWith(uint32_t capacity, const HostImage& image, const DescriptorItems& items, const Fault& fault) {
    setFileBufferCapacity(capacity);
    Outcome run;
    Observer watching;
    TempFile temp(".bmp");
    {
        TestHost host(observedEntry);
        host.faults.writeFailAt = fault.writeFailAt;
        host.faults.abortAtCall = fault.abortAtCall;
        host.setScripting(0, items);
        observe(host, &watching);
        run.result = host.saveFile(temp.path(), image).result;
    }
    run.file = temp.read();
    run.events = watching.events;
    setFileBufferCapacity(fileBufferBytes);
    return run;
}

// The first event where two runs part, or "" when they never do.
std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& seen) {
    for (size_t i = 0; i < expected.size() || i < seen.size(); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < seen.size() ? seen[i] : "(nothing)";
        if (want != got) {
            return "event " + std::to_string(i) + ": one call per primitive gives \"" + want + "\", the buffer \"" +
                   got + "\"";
        }
    }
    return "";
}

void expectSameRun(const Outcome& unbuffered, const Outcome& buffered) {
    EXPECT_EQ(buffered.result, unbuffered.result);
    EXPECT_EQ(firstDifference(unbuffered.events, buffered.events), "");
    EXPECT_TRUE(buffered.image.pixels == unbuffered.image.pixels) << "the delivered image differs";
    EXPECT_EQ(buffered.image.rows, unbuffered.image.rows);
    EXPECT_EQ(buffered.image.cols, unbuffered.image.cols);
    EXPECT_TRUE(buffered.file == unbuffered.file) << "the written file differs";
    EXPECT_TRUE(buffered.failedBands == unbuffered.failedBands) << "the band of a failed read differs";
}

// Faults at `points` bytes spread over a file of `length` bytes, the first and last included,
// and cancels at every testAbort call up to `rows` + 1.
std::vector<Fault> faultsFor(int64_t length, int points, int rows, bool reading) {
    std::vector<Fault> faults = {{"no fault"}};
    for (int i = 0; i < points; ++i) {
        const int64_t at = points == 1 ? 0 : length * i / (points - 1);
        Fault fault{(reading ? "reads fail at " : "writes fail at ") + std::to_string(at)};
        (reading ? fault.readFailAt : fault.writeFailAt) = at;
        faults.push_back(fault);
    }
    for (int call = 1; call <= rows + 1; ++call) {
        Fault fault{"cancelled at testAbort call " + std::to_string(call)};
        fault.abortAtCall = call;
        faults.push_back(fault);
    }
    // A failure in the rows before a cancel: the result is the cancel, which came last.
    Fault both{"fails in the middle, then cancelled at the last row"};
    (reading ? both.readFailAt : both.writeFailAt) = length / 2;
    both.abortAtCall = rows;
    faults.push_back(both);
    return faults;
}

struct ReadCase {
    std::string name;
    FileImage image;
    uint32_t headerSize;
    bool topDown;
    uint32_t compression;
    int faultPoints;  // bytes at which reads fail, spread over the file
};

// Bands of RLE8 codes that outgrow what the band below them took: a band of one colour (a few
// hundred bytes of codes) under bands of noise (tens of kilobytes), so that a band's codes run
// past what was read ahead for it.
FileImage plainBandBelowNoise() {
    FileImage image = fewColours(8, 14000, 9, 12, true);
    for (int y = 5; y < image.height; ++y) {
        std::fill(image.pixels.begin() + y * image.width, image.pixels.begin() + (y + 1) * image.width, 3u);
    }
    return image;
}

// Every depth and compression, both headers and both row orders, in one band and in several.
std::vector<ReadCase> readCases() {
    return {
        {"1-bit", fewColours(1, 11, 3, 1, true), 40, false, 0, 40},
        {"4-bit OS/2", fewColours(4, 7, 3, 2, true), 12, false, 0, 40},
        {"RLE4", fewColours(4, 23, 6, 3, true), 40, false, 2, 40},
        {"8-bit top-down", fewColours(8, 5, 4, 4, true), 40, true, 0, 40},
        {"RLE8", fewColours(8, 29, 7, 5, true), 40, false, 1, 40},
        {"24-bit", fewColours(24, 3, 3, 6, true), 40, false, 0, 40},
        {"8-bit in bands", fewColours(8, 20001, 7, 10, true), 40, false, 0, 6},
        {"4-bit in bands", fewColours(4, 30001, 5, 11, true), 40, false, 0, 6},
        {"RLE8 in bands", fewColours(8, 14000, 5, 7, true), 40, false, 1, 6},
        {"RLE8 in bands outgrowing the band below", plainBandBelowNoise(), 40, false, 1, 6},
        {"RLE4 in bands", fewColours(4, 30001, 5, 8, true), 40, false, 2, 6},
        {"24-bit top-down in bands", fewColours(24, 7300, 5, 9, true), 40, true, 0, 6},
    };
}

TEST(FileBufferTest, ReadsGiveWhatOneCallPerPrimitiveGives) {
    for (const ReadCase& c : readCases()) {
        const Bytes whole = makeImageFile(c.image, c.headerSize, c.topDown, c.compression, c.image.height);
        std::vector<Fault> faults = faultsFor(static_cast<int64_t>(whole.size()), c.faultPoints, c.image.height, true);
        for (size_t cut : {whole.size() / 3, whole.size() - 3, whole.size() - 1}) {
            Fault fault{"cut to " + std::to_string(cut) + " bytes"};
            fault.cutTo = cut;
            faults.push_back(fault);
        }
        for (const Fault& fault : faults) {
            Bytes file = whole;
            if (fault.cutTo != 0) {
                file.resize(fault.cutTo);
            }
            const Outcome unbuffered = readWith(0, file, fault);
            for (uint32_t capacity : capacities) {
                SCOPED_TRACE(c.name + ", " + fault.name + ", buffer of " + std::to_string(capacity));
                expectSameRun(unbuffered, readWith(capacity, file, fault));
            }
        }
    }
}

// A 4-bit file of 8 x 2 pixels whose second row the file cuts after 2 of its 4 bytes: its last
// four pixels are 0 however many rows the read-ahead served, and the band still arrives.
TEST(FileBufferTest, TheMissingPixelsOfACut4BitRowAre0AtEveryCapacity) {
    BmpFields fields;
    fields.width = 8;
    fields.height = 2;
    fields.bitCount = 4;
    fields.clrUsed = 16;
    const Bytes file = makeBmp(fields, std::vector<Rgb>(16, Rgb{1, 2, 3}), {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    const Bytes band = {9, 10, 11, 12, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};  // the top row first
    for (uint32_t capacity : {0u, 1u, 7u, fileBufferBytes}) {
        SCOPED_TRACE("buffer of " + std::to_string(capacity));
        const Outcome run = readWith(capacity, file, Fault{"cut"});
        EXPECT_EQ(run.result, errRead);
        ASSERT_EQ(run.failedBands.size(), 1u);
        EXPECT_EQ(run.failedBands[0], band);
    }
}

uint32_t fourCC(const char* text) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

struct SaveCase {
    std::string name;
    int16_t mode;
    int colours;  // palette entries in use, for indexed images
    const char* platform;
    const char* depth;
    bool compressed;
    int16_t cols;
    int16_t rows;
    int faultPoints;  // bytes at which writes fail, spread over the file
};

// Rows that are empty, noise, runs or sparse, so that the RLE encoders use every code.
HostImage saveImage(const SaveCase& c, uint32_t seed) {
    std::mt19937 random(seed);
    HostImage image = HostImage::make(c.mode, c.cols, c.rows);
    for (int i = 1; i < c.colours; ++i) {
        image.palette[0][i] = static_cast<uint8_t>(1 + random() % 254);
        image.palette[1][i] = static_cast<uint8_t>(random());
        image.palette[2][i] = static_cast<uint8_t>(random());
    }
    const int values = c.mode == modeIndexed ? c.colours : 256;
    const int32_t rowBytes = image.rowBytes();
    for (int32_t row = 0; row < c.rows; ++row) {
        uint8_t* line = image.pixels.data() + static_cast<size_t>(row) * rowBytes;
        const unsigned style = random() % 4;
        for (int32_t i = 0; i < rowBytes;) {
            int32_t length = 1 + static_cast<int32_t>(random() % (style == 2 ? 12 : 1));
            uint8_t value = static_cast<uint8_t>(random() % values);
            if (style == 0 || (style == 3 && random() % 5 != 0)) {
                value = 0;
            }
            for (; length > 0 && i < rowBytes; --length, ++i) {
                line[i] = value;
            }
        }
    }
    return image;
}

TEST(FileBufferTest, SavesGiveWhatOneCallPerPrimitiveGives) {
    const SaveCase cases[] = {
        {"bitmap", modeBitmap, 0, "Win ", "BD1 ", false, 13, 4, 40},
        {"12 colours, 4 bits", modeIndexed, 12, "Win ", "BD4 ", false, 9, 4, 40},
        {"12 colours, RLE4", modeIndexed, 12, "Win ", "BD4 ", true, 37, 6, 40},
        {"200 colours, OS/2", modeIndexed, 200, "OS2 ", "BD8 ", false, 5, 3, 40},
        {"200 colours, RLE8", modeIndexed, 200, "Win ", "BD8 ", true, 41, 7, 40},
        {"RGB", modeRGB, 0, "Win ", "BD24", false, 3, 3, 40},
        {"grayscale, RLE8 in bands", modeGray, 0, "Win ", "BD8 ", true, 20000, 6, 8},
        {"RGB in bands", modeRGB, 0, "Win ", "BD24", false, 7000, 5, 8},
        {"12 colours, 4 bits in bands", modeIndexed, 12, "Win ", "BD4 ", false, 30001, 5, 8},
    };
    for (const SaveCase& c : cases) {
        const HostImage image = saveImage(c, static_cast<uint32_t>(c.cols));
        const DescriptorItems items = {
            {fourCC("Pltf"), false, fourCC("Pltf"), fourCC(c.platform)},
            {fourCC("BtDp"), false, fourCC("BtDp"), fourCC(c.depth)},
            {fourCC("Cmpr"), true, 0, c.compressed ? 1u : 0u},
        };
        const Outcome whole = saveWith(0, image, items, Fault{"no fault"});
        ASSERT_EQ(whole.result, 0) << c.name;
        // Cancels count testAbort calls, which the save makes once a row.
        for (const Fault& fault : faultsFor(static_cast<int64_t>(whole.file.size()), c.faultPoints, c.rows, false)) {
            const Outcome unbuffered = saveWith(0, image, items, fault);
            for (uint32_t capacity : capacities) {
                SCOPED_TRACE(c.name + ", " + fault.name + ", buffer of " + std::to_string(capacity));
                expectSameRun(unbuffered, saveWith(capacity, image, items, fault));
            }
        }
    }
}

}  // namespace
