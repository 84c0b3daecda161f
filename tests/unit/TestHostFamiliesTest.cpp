// The test host's family drivers against a module written here: the order of the calls, the
// finish after a failed continue, the rows moved between the stripe buffer and the host's image
// in both directions for every mode and for RGB layouts of other shapes, the saved rows asked of
// a band source, and the file faults the module's reads and writes meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "StripeCopy.h"
#include "TempFile.h"
#include "TestHost.h"

namespace {

typedef std::vector<int16_t> Selectors;

// A stripe exchange: the image as the host holds it and the bands as the module's buffer
// holds them, bottom band first. 0x77 marks bytes and bits the host must not take.
struct StripeCase {
    const char* name;
    int16_t mode;
    int16_t cols;
    int16_t rows;
    int16_t bandRows;
    int32_t lineStep;
    Bytes image;
    std::vector<Bytes> readBands;
    // What the host leaves in the buffer for each band it fills from writeImage; 0xCD is the
    // buffer as the host allocated it, untouched.
    std::vector<Bytes> writtenBands;
    Bytes writeImage;  // when empty, the image
};

const StripeCase stripeCases[] = {
    {"bitmap, 10 columns", 0, 10, 2, 1, 4,
     {0xB3, 0x40, 0x00, 0xC0},
     {{0x00, 0xFF, 0x77, 0x77}, {0xB3, 0x7F, 0x77, 0x77}},
     {{0x00, 0xC0, 0xCD, 0xCD}, {0xB3, 0x40, 0xCD, 0xCD}},
     {0xB3, 0x7F, 0x00, 0xFF}},  // bits past the last column are not the image's
    {"gray, bands of two rows", 1, 3, 3, 2, 4,
     {10, 20, 30, 40, 50, 60, 70, 80, 90},
     {{40, 50, 60, 0x77, 70, 80, 90, 0x77}, {10, 20, 30, 0x77}},
     {{40, 50, 60, 0xCD, 70, 80, 90, 0xCD}, {10, 20, 30, 0xCD}},
     {}},
    {"indexed, wide row step", 2, 5, 2, 1, 8,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {{6, 7, 8, 9, 10, 0x77, 0x77, 0x77}, {1, 2, 3, 4, 5, 0x77, 0x77, 0x77}},
     {{6, 7, 8, 9, 10, 0xCD, 0xCD, 0xCD}, {1, 2, 3, 4, 5, 0xCD, 0xCD, 0xCD}},
     {}},
    {"RGB, blue green red in the buffer", 3, 2, 2, 1, 8,
     {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33, 0x41, 0x42, 0x43},
     {{0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0x77, 0x77}, {0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0x77, 0x77}},
     {{0x33, 0x32, 0x31, 0x43, 0x42, 0x41, 0xCD, 0xCD}, {0x13, 0x12, 0x11, 0x23, 0x22, 0x21, 0xCD, 0xCD}},
     {}},
};

// A module written for these tests. Without a stripe case it answers every phase with success
// and does nothing, as the module's unbuilt phases do; with one it hands over or takes the
// bands from the bottom of the image upwards, like the module's stripe loop.
struct FakeModule {
    const StripeCase* stripes = nullptr;
    int16_t failSelector = -1;      // this phase answers failCode and does nothing else
    int16_t failCode = 0;
    int16_t finishCode = 0;         // what the finish phases answer
    bool endless = false;           // continue phases never run out of rows
    bool leavesResult = false;      // the result cell is not written
    int32_t missingBytes = 0;       // the stripe buffer is this much too small
    std::function<void(int16_t selector, FormatParamBlock* block)> onCall;

    Selectors selectors;
    std::vector<Bytes> filled;      // the area's rows at each estimate or write continue

    int32_t stripeId = 0;
    int32_t stripeBytes = 0;
    uint8_t* stripe = nullptr;
    int16_t rowsDone = 0;
    size_t bandsDelivered = 0;
};

FakeModule* fake = nullptr;

void nextArea(FakeModule& module, FormatParamBlock* block) {
    const StripeCase& stripes = *module.stripes;
    if (module.rowsDone >= stripes.rows) {
        block->pixels = nullptr;
        return;
    }
    block->area.bottom = static_cast<int16_t>(stripes.rows - module.rowsDone);
    block->area.top = static_cast<int16_t>(std::max(0, block->area.bottom - stripes.bandRows));
    if (!module.endless) {
        module.rowsDone = static_cast<int16_t>(module.rowsDone + block->area.bottom - block->area.top);
    }
}

void startStripes(FakeModule& module, FormatParamBlock* block, bool reading) {
    const StripeCase& stripes = *module.stripes;
    if (reading) {
        block->mode = stripes.mode;
        block->rows = stripes.rows;
        block->cols = stripes.cols;
    }
    const bool rgb = stripes.mode == 3;
    block->area.left = 0;
    block->area.right = stripes.cols;
    block->firstPlane = 0;
    block->lastPlane = rgb ? 2 : 0;
    block->pixelStep = rgb ? 3 : 1;
    block->planeStep = 1;
    if (rgb) {
        block->planeOrder[0] = 2;
        block->planeOrder[1] = 1;
        block->planeOrder[2] = 0;
    }
    block->lineStep = stripes.lineStep;
    module.stripeBytes = stripes.lineStep * stripes.bandRows - module.missingBytes;
    ASSERT_EQ(block->buffers->allocate(module.stripeBytes, &module.stripeId), 0);
    module.stripe = static_cast<uint8_t*>(block->buffers->lock(module.stripeId, 1));
    block->pixels = module.stripe;
    module.rowsDone = 0;
    module.bandsDelivered = 0;
    if (!reading) {
        nextArea(module, block);
    }
}

void deliverBand(FakeModule& module, FormatParamBlock* block) {
    nextArea(module, block);
    if (block->pixels == nullptr) {
        return;
    }
    const Bytes& band = module.stripes->readBands[module.bandsDelivered++ % module.stripes->readBands.size()];
    std::memcpy(module.stripe, band.data(), std::min<size_t>(band.size(), static_cast<size_t>(module.stripeBytes)));
}

void takeBand(FakeModule& module, FormatParamBlock* block) {
    const size_t bytes = static_cast<size_t>(block->area.bottom - block->area.top) * static_cast<size_t>(block->lineStep);
    module.filled.emplace_back(module.stripe, module.stripe + std::min<size_t>(bytes, static_cast<size_t>(module.stripeBytes)));
    nextArea(module, block);
}

void endStripes(FakeModule& module, FormatParamBlock* block) {
    if (module.stripeId != 0) {
        block->buffers->unlock(module.stripeId);
        block->buffers->release(module.stripeId);
        module.stripeId = 0;
    }
    block->pixels = nullptr;
}

void HOSTCALL fakeEntry(int16_t selector, FormatParamBlock* block, Handle*, int16_t* result) {
    FakeModule& module = *fake;
    module.selectors.push_back(selector);
    if (module.onCall) {
        module.onCall(selector, block);
    }
    if (module.leavesResult) {
        return;
    }
    if (selector == module.failSelector) {
        *result = module.failCode;
        return;
    }
    *result = 0;
    if (selector == 4 || selector == 12 || selector == 16) {
        *result = module.finishCode;
    }
    if (module.stripes == nullptr) {
        return;
    }
    switch (selector) {
    case 2:
        startStripes(module, block, true);
        break;
    case 10:
    case 14:
        startStripes(module, block, false);
        break;
    case 3:
        deliverBand(module, block);
        break;
    case 11:
    case 15:
        takeBand(module, block);
        break;
    case 4:
    case 12:
    case 16:
        endStripes(module, block);
        break;
    default:
        break;
    }
}

std::vector<std::vector<int16_t>> areasOf(const HostReport& report) {
    std::vector<std::vector<int16_t>> areas;
    for (const ImageArea& area : report.areas) {
        areas.push_back({area.top, area.left, area.bottom, area.right});
    }
    return areas;
}

class FamiliesTest : public ::testing::Test {
protected:
    FamiliesTest() : host(fakeEntry) {
        fake = &module;
        input.write({'B', 'M', 0, 0});
    }
    ~FamiliesTest() override { fake = nullptr; }

    HostImage imageOf(const StripeCase& stripes) {
        HostImage image = HostImage::make(stripes.mode, stripes.cols, stripes.rows);
        image.pixels = stripes.image;
        return image;
    }

    FakeModule module;
    TestHost host;
    TempFile input;
    TempFile output;
};

TEST_F(FamiliesTest, PhasesComeInTheDocumentedOrderAndFinishFollowsEveryStartThatSucceeded) {
    const StripeCase& twoRows = stripeCases[0];
    struct Case {
        const char* name;
        char family;  // r read, o options, e estimate, w write, s save
        const StripeCase* stripes;
        int16_t failSelector;
        int16_t finishCode;
        Selectors expected;
        int16_t result;
    };
    const Case cases[] = {
        {"read, phases that do nothing", 'r', nullptr, -1, 0, {1, 2, 4}, 0},
        {"read of two bands", 'r', &twoRows, -1, 0, {1, 2, 3, 3, 3, 4}, 0},
        {"read start fails", 'r', &twoRows, 2, 0, {1, 2}, -19},
        {"read prepare fails", 'r', &twoRows, 1, 0, {1}, -19},
        {"first read continue fails", 'r', &twoRows, 3, -20, {1, 2, 3, 4}, -19},
        {"read finish fails", 'r', &twoRows, -1, -20, {1, 2, 3, 3, 3, 4}, -20},
        {"options", 'o', nullptr, -1, 0, {5, 6, 8}, 0},
        {"options start fails", 'o', nullptr, 6, 0, {5, 6}, -19},
        {"estimate, phases that do nothing", 'e', nullptr, -1, 0, {9, 10, 12}, 0},
        {"estimate of two bands", 'e', &twoRows, -1, 0, {9, 10, 11, 11, 12}, 0},
        {"estimate continue fails", 'e', &twoRows, 11, 0, {9, 10, 11, 12}, -19},
        {"write of two bands", 'w', &twoRows, -1, 0, {13, 14, 15, 15, 16}, 0},
        {"write start fails", 'w', &twoRows, 14, 0, {13, 14}, -19},
        {"save, phases that do nothing", 's', nullptr, -1, 0, {5, 6, 8, 9, 10, 12, 13, 14, 16}, 0},
        {"save whose estimate fails", 's', nullptr, 10, 0, {5, 6, 8, 9, 10}, -19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module = FakeModule();
        module.stripes = c.stripes;
        module.failSelector = c.failSelector;
        module.failCode = -19;
        module.finishCode = c.finishCode;
        const HostImage image = imageOf(twoRows);
        int16_t result = 0;
        switch (c.family) {
        case 'r':
            result = host.readFile(input.path()).result;
            break;
        case 'o':
            result = host.runOptions(image);
            break;
        case 'e':
            result = host.runEstimate(image).result;
            break;
        case 'w':
            result = host.writeFile(output.path(), image);
            break;
        default:
            result = host.saveFile(output.path(), image).result;
            break;
        }
        EXPECT_EQ(module.selectors, c.expected);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(host.report().liveBuffers, 0);
    }
}

TEST_F(FamiliesTest, AContinueLoopThatNeverEndsIsStoppedAndFinished) {
    module.stripes = &stripeCases[0];
    module.endless = true;
    EXPECT_EQ(host.writeFile(output.path(), imageOf(stripeCases[0])), hostRunaway);
    // Two rows: at most one call per row and one that finds none, then the finish.
    EXPECT_EQ(module.selectors, (Selectors{13, 14, 15, 15, 15, 15, 16}));
    EXPECT_EQ(host.report().liveBuffers, 0);
}

TEST_F(FamiliesTest, ReadBandsArriveInTheHostsImageRowForRow) {
    for (const StripeCase& stripes : stripeCases) {
        SCOPED_TRACE(stripes.name);
        module = FakeModule();
        module.stripes = &stripes;
        host.resetCounters();
        const TestHost::ReadOutcome outcome = host.readFile(input.path());
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.image.mode, stripes.mode);
        EXPECT_EQ(outcome.image.cols, stripes.cols);
        EXPECT_EQ(outcome.image.rows, stripes.rows);
        EXPECT_EQ(outcome.image.pixels, stripes.image);
        const size_t bands = stripes.readBands.size();
        EXPECT_EQ(outcome.continueCalls, static_cast<int>(bands) + 1);
        // The first area is the one ReadStart leaves: no rows yet.
        const std::vector<std::vector<int16_t>> areas = areasOf(host.report());
        ASSERT_EQ(areas.size(), bands + 1);
        EXPECT_EQ(areas[0], (std::vector<int16_t>{0, 0, 0, stripes.cols}));
        EXPECT_EQ(areas[1][2], stripes.rows);
        EXPECT_EQ(areas[bands][0], 0);
        const HostReport report = host.report();
        EXPECT_EQ(report.bufferLockBalance, 0);
        EXPECT_EQ(report.areasOutsideBuffer, 0);
    }
}

// From the host's image, or from a band source given only the image's description: the
// source is asked for the area's rows, the place of the first among them.
TEST_F(FamiliesTest, WriteAndEstimateBandsAreFilledFromTheHostsImageOrASource) {
    for (const StripeCase& stripes : stripeCases) {
        for (bool estimating : {false, true}) {
            for (bool fromSource : {false, true}) {
                SCOPED_TRACE(std::string(stripes.name) + (estimating ? ", estimate" : ", write") +
                             (fromSource ? ", from a source" : ""));
                module = FakeModule();
                module.stripes = &stripes;
                host.resetCounters();
                HostImage image = imageOf(stripes);
                if (!stripes.writeImage.empty()) {
                    image.pixels = stripes.writeImage;
                }
                std::vector<int16_t> tops;
                if (fromSource) {
                    host.bandSource = [&](int16_t top, HostImage* band) {
                        tops.push_back(top);
                        const size_t rowBytes = static_cast<size_t>(image.rowBytes());
                        EXPECT_EQ(band->pixels.size(), rowBytes * static_cast<size_t>(band->rows));
                        std::copy_n(image.pixels.begin() + static_cast<ptrdiff_t>(rowBytes * top), band->pixels.size(),
                                    band->pixels.begin());
                        return true;
                    };
                }
                HostImage given = image;
                if (fromSource) {
                    given.pixels.clear();
                }
                if (estimating) {
                    EXPECT_EQ(host.runEstimate(given).result, 0);
                } else {
                    EXPECT_EQ(host.writeFile(output.path(), given), 0);
                }
                host.bandSource = nullptr;
                EXPECT_EQ(module.filled, stripes.writtenBands);
                const std::vector<std::vector<int16_t>> areas = areasOf(host.report());
                ASSERT_EQ(areas.size(), stripes.writtenBands.size());
                if (fromSource) {
                    ASSERT_EQ(tops.size(), areas.size());
                    for (size_t band = 0; band < areas.size(); ++band) {
                        EXPECT_EQ(tops[band], areas[band][0]);
                    }
                }
            }
        }
    }
}

TEST_F(FamiliesTest, ASourceThatGivesNoRowsEndsTheFamilyAfterItsFinish) {
    module.stripes = &stripeCases[1];  // two bands
    int asked = 0;
    host.bandSource = [&](int16_t, HostImage*) { return ++asked < 2; };
    HostImage description = imageOf(stripeCases[1]);
    description.pixels.clear();
    EXPECT_EQ(host.runEstimate(description).result, hostBandRefused);
    EXPECT_EQ(module.selectors, (Selectors{9, 10, 11, 12}));
    asked = 0;
    module.selectors.clear();
    EXPECT_EQ(host.writeFile(output.path(), description), hostBandRefused);
    EXPECT_EQ(module.selectors, (Selectors{13, 14, 15, 16}));
    EXPECT_EQ(host.report().liveBuffers, 0);
}

TEST_F(FamiliesTest, AnAreaBeyondTheStripeBufferIsNotTouched) {
    module.stripes = &stripeCases[1];  // bands of two rows of four bytes
    module.missingBytes = 2;           // the second row's last sample lies past the end
    const TestHost::ReadOutcome outcome = host.readFile(input.path());
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(host.report().areasOutsideBuffer, 1);  // the one-row band fits
    const Bytes expected = {10, 20, 30, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(outcome.image.pixels, expected);
}

// RGB layouts the module itself never asks for, moved straight through the copy routines. The
// stripe's 0x77 bytes are not the image's: opening leaves them out of the image, saving into a
// stripe of 0x77 leaves them as they are. Image samples no stripe byte holds stay 0.
struct RgbLayoutCase {
    const char* name;
    StripeLayout layout;
    Bytes stripe;
    Bytes image;  // two columns, two rows
};

const RgbLayoutCase rgbLayoutCases[] = {
    {"four bytes a pixel, blue green red and a pad", {{0, 0, 2, 2}, 0, 2, 4, 8, 1, {2, 1, 0}},
     {0x13, 0x12, 0x11, 0x77, 0x23, 0x22, 0x21, 0x77, 0x33, 0x32, 0x31, 0x77, 0x43, 0x42, 0x41, 0x77},
     {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33, 0x41, 0x42, 0x43}},
    {"red green blue, area past every edge", {{1, -1, 3, 3}, 0, 2, 3, 12, 1, {0, 1, 2}},
     {0x77, 0x77, 0x77, 0x31, 0x32, 0x33, 0x41, 0x42, 0x43, 0x77, 0x77, 0x77,
      0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
     {0, 0, 0, 0, 0, 0, 0x31, 0x32, 0x33, 0x41, 0x42, 0x43}},
    {"red and green two bytes apart", {{0, 0, 2, 2}, 0, 1, 5, 10, 2, {1, 0, 2}},
     {0x12, 0x77, 0x11, 0x77, 0x77, 0x22, 0x77, 0x21, 0x77, 0x77,
      0x32, 0x77, 0x31, 0x77, 0x77, 0x42, 0x77, 0x41, 0x77, 0x77},
     {0x11, 0x12, 0, 0x21, 0x22, 0, 0x31, 0x32, 0, 0x41, 0x42, 0}},
};

TEST(StripeCopyTest, RgbLayoutsMoveEverySampleOfTheClippedAreaBothWays) {
    for (const RgbLayoutCase& test : rgbLayoutCases) {
        SCOPED_TRACE(test.name);
        HostImage opened = HostImage::make(3, 2, 2);
        copyStripeToImage(test.layout, test.stripe.data(), &opened);
        EXPECT_EQ(opened.pixels, test.image);
        HostImage saved = HostImage::make(3, 2, 2);
        saved.pixels = test.image;
        Bytes filled(test.stripe.size(), 0x77);
        fillStripeFromImage(test.layout, saved, filled.data());
        EXPECT_EQ(filled, test.stripe);
    }
}

TEST_F(FamiliesTest, FileLimitsCutTheModulesOwnReadsAndWrites) {
    input.write({1, 2, 3, 4, 5, 6, 7, 8});
    host.faults.readFailAt = 3;
    host.faults.writeFailAt = 4;
    host.faults.getEofCode = -7;
    UINT got = 0;
    UINT put = 0;
    uint8_t bytes[8] = {};
    int16_t lengthCode = 0;
    module.onCall = [&](int16_t selector, FormatParamBlock* block) {
        if (selector == 2) {
            got = _lread(block->dataFile, bytes, sizeof bytes);
            int32_t length = 0;
            lengthCode = GetEOF(block->dataFile, &length);
        }
        if (selector == 14) {
            put = _lwrite(block->dataFile, "0123456789", 10);
        }
    };
    host.readFile(input.path());
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(lengthCode, -7);
    host.writeFile(output.path(), HostImage::make(1, 1, 1));
    EXPECT_EQ(put, 4u);
    EXPECT_EQ(output.read(), (Bytes{'0', '1', '2', '3'}));

    // Without faults the whole file is there, and GetEOF gives its length.
    host.faults = HostFaults();
    int32_t length = 0;
    module.onCall = [&](int16_t selector, FormatParamBlock* block) {
        if (selector == 2) {
            got = _lread(block->dataFile, bytes, sizeof bytes);
            lengthCode = GetEOF(block->dataFile, &length);
        }
    };
    host.readFile(input.path());
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(lengthCode, 0);
    EXPECT_EQ(length, 8);
}

TEST_F(FamiliesTest, ACallThatLeavesTheResultCellAloneGivesTheSentinel) {
    module.failSelector = 1;
    module.failCode = -19;
    EXPECT_EQ(host.call(1), -19);
    module.leavesResult = true;
    EXPECT_EQ(host.call(1), TestHost::resultSentinel);
}

}  // namespace
