// Options and scripting through the loaded module: the choices OptionsStart settles from the
// host's descriptor or the dialog step, the descriptor consumed once, the record written at
// WriteFinish, and replaying that record writing the same file.
#include <gtest/gtest.h>

#include <functional>

#include "BmpFileCheck.h"
#include "SaveFixtures.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"

namespace {

// An enum item carries the key's own code as its type as well, so in these tests key and type are
// equal and only the value differs between choices.
DescriptorItem enumItem(const char* key, const char* value) {
    return DescriptorItem{fourCC(key), false, fourCC(key), fourCC(value)};
}

// A bool item has type 0, and its value is 1 or 0. That makes it comparable field by field with a
// recorded item in TheRecordHoldsWhatWasWritten.
DescriptorItem boolItem(const char* key, bool value) {
    return DescriptorItem{fourCC(key), true, 0, value ? 1u : 0u};
}

// The kept record sits behind a handle, hence the two dereferences. Call this after a phase that
// has made the record: a null keptInfo would be dereferenced. The result refers to the module's
// own storage, not to a copy.
const BmpInfo& recordOf(TestHost& host) {
    return *static_cast<const BmpInfo*>(*host.block().keptInfo);
}

// Ten palette entries in use: the layout alone gives 4 bits, the dialog step asks for 24.
HostImage tenColourImage() {
    // A copy, so that changing mode and colour count leaves the shared saveKinds table as it was
    // for the other tests.
    SaveKind kind = saveKinds[0];
    kind.mode = modeIndexed;
    kind.colors = 10;
    return makeImage(kind, 9, 3, 7);
}

// One run of the options phase: setUp prepares the host beforehand, and the other fields are what
// the call must return and leave in the kept record. A failing call is held to its record too, so
// the cases also pin which choices survive an error.
struct OptionsCase {
    const char* name;
    std::function<void(TestHost&)> setUp;
    int16_t result;
    uint8_t isOS2;
    uint16_t depth;
    // Expected as 1 at 4 bits as well as at 8, though the BMP format numbers RLE4 as 2: at this
    // stage the field says that compression was asked for, not which code the file gets.
    uint32_t compression;
    // False covers two situations, no descriptor at all and one left untouched; EffectiveChoices
    // tells them apart by the handle it saved before the call.
    bool descriptorConsumed;  // read and disposed of, the field null
};

const int16_t hostCode = -1;  // what the host's failing descriptor operation returns

// The starting image makes the outcomes distinguishable: depth 4 means no depth was taken from a
// key or the dialog step, 24 points to the dialog step or an unknown depth value, and 1 or 8 can
// only come from a key.
const std::vector<OptionsCase> optionsCases = {
    {"no scripting parameters: the dialog step", [](TestHost& h) { h.clearScripting(); }, 0, 0, 24, 0, false},
    {"no descriptor: the dialog step", [](TestHost& h) { h.setScriptingWithoutDescriptor(0); }, 0, 0, 24, 0, false},
    {"no reader: the dialog step, the descriptor left alone",
     [](TestHost& h) { h.setScripting(0, {enumItem("BtDp", "BD8 ")}, false); }, 0, 0, 24, 0, false},
    {"dialog mode 1: keys read, then the dialog step's choices",
     [](TestHost& h) {
         // Every key asks for something the dialog step does not choose, so the expected Windows,
         // 24 bits and no compression show that its choices replace the ones read. The descriptor
         // is consumed all the same.
         h.setScripting(1, {enumItem("Pltf", "OS2 "), enumItem("BtDp", "BD8 "), boolItem("Cmpr", true)});
     },
     0, 0, 24, 0, true},
    {"all three keys", [](TestHost& h) {
         h.setScripting(0, {enumItem("Pltf", "Win "), enumItem("BtDp", "BD8 "), boolItem("Cmpr", true)});
     },
     0, 0, 8, 1, true},
    {"OS/2 after compression: no compression",
     [](TestHost& h) { h.setScripting(0, {boolItem("Cmpr", true), enumItem("Pltf", "OS2 ")}); }, 0, 1, 4, 0, true},
    {"OS/2 before compression: no compression",
     [](TestHost& h) { h.setScripting(0, {enumItem("Pltf", "OS2 "), boolItem("Cmpr", true)}); }, 0, 1, 4, 0, true},
    {"an unknown depth value is 24 bits", [](TestHost& h) { h.setScripting(0, {enumItem("BtDp", "BD16")}); }, 0, 0, 24,
     0, true},
    {"unknown keys are passed over", [](TestHost& h) {
         // The unknown key comes first and carries a valid depth value: a reader that went by
         // values instead of keys would still have to get past it. The 1 bit asked for is kept as
         // it stands, although ten colours need 4; the options phase does not raise it.
         h.setScripting(0, {enumItem("Xtra", "BD8 "), enumItem("BtDp", "BD1 "), boolItem("Flag", true),
                            enumItem("Pltf", "Win ")});
     },
     0, 0, 1, 0, true},
    {"a key given twice takes the last value",
     [](TestHost& h) { h.setScripting(0, {enumItem("BtDp", "BD1 "), enumItem("BtDp", "BD8 ")}); }, 0, 0, 8, 0, true},
    {"a missing depth key leaves the layout's depth",
     [](TestHost& h) { h.setScripting(0, {boolItem("Cmpr", true)}); }, 0, 0, 4, 1, true},
    {"a failing readEnum stops the reading, no dialog step",
     [](TestHost& h) {
         h.setScripting(0, {enumItem("Pltf", "OS2 "), enumItem("BtDp", "BD8 "), boolItem("Cmpr", true)});
         // Fault counts start at 1. The first readEnum takes OS/2, the second fails on the depth,
         // so isOS2 is 1 while the depth stays at the layout's 4.
         h.faults.readEnumFailAt = 2;
         h.faults.descriptorCode = hostCode;
     },
     hostCode, 1, 4, 0, true},
    {"a failing readBool keeps the earlier keys; OS/2 still clears compression",
     [](TestHost& h) {
         h.setScripting(0, {enumItem("BtDp", "BD8 "), enumItem("Pltf", "OS2 "), boolItem("Cmpr", true),
                            enumItem("BtDp", "BD1 ")});
         // The one bool read fails after BD8 and OS/2 have been taken. The BD1 behind it must not
         // be reached, which is why the depth expected is 8 and not 1.
         h.faults.readBoolFailAt = 1;
         h.faults.descriptorCode = hostCode;
     },
     hostCode, 1, 8, 0, true},
    {"a failing openRead: errNoMemory, the descriptor neither read nor disposed",
     [](TestHost& h) {
         h.setScripting(0, {enumItem("BtDp", "BD8 ")});
         // The depth expected is 4, so neither the BD8 key nor the dialog step's 24 may reach the
         // record when the descriptor cannot be opened.
         h.faults.openReadFails = true;
     },
     errNoMemory, 0, 4, 0, false},
};

TEST(SaveOptionsTest, EffectiveChoices) {
    for (const OptionsCase& c : optionsCases) {
        SCOPED_TRACE(c.name);
        TestHost host(loadedEntryPoint());
        c.setUp(host);
        // Saved before the call, because consuming the descriptor sets the field to null and the
        // handle could no longer be checked. The parameters themselves are null in the case that
        // clears scripting.
        const Handle given = host.scriptParams() != nullptr ? host.scriptParams()->descriptor : nullptr;
        EXPECT_EQ(host.runOptions(tenColourImage()), c.result);
        const BmpInfo& info = recordOf(host);
        EXPECT_EQ(info.isOS2, c.isOS2);
        EXPECT_EQ(info.biBitCount, c.depth);
        EXPECT_EQ(info.biCompression, c.compression);
        // A null pixel pointer is how the module asks for no band; the options phase must not
        // request image rows.
        EXPECT_EQ(host.block().pixels, nullptr);
        const HostReport report = host.report();
        EXPECT_EQ(report.disposeCalls, c.descriptorConsumed ? 1 : 0);
        EXPECT_EQ(report.disposeOfUnknown, 0);
        // Opening a descriptor obliges the module to close it, even when a read failed midway:
        // both read-fault cases expect one close and one dispose.
        EXPECT_EQ(report.descriptorCloseReads, c.descriptorConsumed ? 1 : 0);
        if (given != nullptr) {
            EXPECT_EQ(host.scriptParams()->descriptor, c.descriptorConsumed ? nullptr : given);
            EXPECT_EQ(host.isLiveHandle(given), !c.descriptorConsumed);
        }
    }
}

TEST(SaveOptionsTest, WithoutScriptingEachModeGetsItsOwnDepth) {
    struct Case {
        int16_t mode;
        int colors;
        uint16_t depth;
    };
    // For indexed images the colour count decides: 16 colours still fit 4 bits, 17 need 8. The
    // other modes have a fixed depth, so their count is 0.
    const Case cases[] = {{modeBitmap, 0, 1}, {modeGray, 0, 8}, {modeRGB, 0, 24}, {modeIndexed, 16, 4},
                          {modeIndexed, 17, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " with " + std::to_string(c.colors) + " colours");
        SaveKind kind = saveKinds[0];
        kind.mode = c.mode;
        kind.colors = c.colors;
        TestHost host(loadedEntryPoint());
        TempFile file(".bmp");
        ASSERT_EQ(host.saveFile(file.path(), makeImage(kind, 5, 2, 3)).result, 0);
        const DecodedBmp decoded = decodeWrittenBmp(file.read());
        EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
        EXPECT_EQ(decoded.depth, c.depth);
        EXPECT_EQ(decoded.compression, 0u);
        EXPECT_FALSE(decoded.isOS2);
    }
}

// The descriptor given to the save and the one that must stand in its place afterwards. The order
// of recorded matters, since items are compared by index.
struct RecordCase {
    const char* name;
    DescriptorItems asked;
    DescriptorItems recorded;
};

TEST(SaveOptionsTest, TheRecordHoldsWhatWasWritten) {
    // The record follows the file, not the request. With 24 bits asked for ten colours, the
    // options phase keeps 24, but the file is written at 4 bits and BD4 is recorded. OS/2 files
    // are never compressed here, so their record has no Cmpr item, while Windows files record it
    // even when false.
    const RecordCase cases[] = {
        {"OS/2: platform and depth only", {enumItem("Pltf", "OS2 "), boolItem("Cmpr", true)},
         {enumItem("Pltf", "OS2 "), enumItem("BtDp", "BD4 ")}},
        {"Windows RLE4", {enumItem("BtDp", "BD4 "), boolItem("Cmpr", true)},
         {enumItem("Pltf", "Win "), enumItem("BtDp", "BD4 "), boolItem("Cmpr", true)}},
        {"8 bits kept, uncompressed", {enumItem("BtDp", "BD8 ")},
         {enumItem("Pltf", "Win "), enumItem("BtDp", "BD8 "), boolItem("Cmpr", false)}},
        {"24 bits asked: the layout's depth is recorded", {enumItem("BtDp", "BD24")},
         {enumItem("Pltf", "Win "), enumItem("BtDp", "BD4 "), boolItem("Cmpr", false)}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(loadedEntryPoint());
        host.setScripting(0, c.asked);
        TempFile file(".bmp");
        ASSERT_EQ(host.saveFile(file.path(), tenColourImage()).result, 0);
        DescriptorItems recorded;
        ASSERT_TRUE(host.currentDescriptor(&recorded));
        // Fatal on a mismatch, because the loop below indexes both lists by the length of the
        // first.
        ASSERT_EQ(recorded.size(), c.recorded.size());
        for (size_t i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].key, c.recorded[i].key) << i;
            EXPECT_EQ(recorded[i].isBool, c.recorded[i].isBool) << i;
            EXPECT_EQ(recorded[i].type, c.recorded[i].type) << i;
            EXPECT_EQ(recorded[i].value, c.recorded[i].value) << i;
        }
        EXPECT_EQ(host.scriptParams()->recordMode, 0);
    }
}

TEST(SaveOptionsTest, RecordingGivesUpADescriptorStillHeld) {
    // Without a reader OptionsStart leaves the host's descriptor; WriteFinish disposes of it
    // before the new one takes its place.
    TestHost host(loadedEntryPoint());
    // The last argument withholds the reader, so BD8 is never seen and the handle is still in the
    // field when writing ends.
    host.setScripting(0, {enumItem("BtDp", "BD8 ")}, false);
    TempFile file(".bmp");
    ASSERT_EQ(host.saveFile(file.path(), tenColourImage()).result, 0);
    // The new descriptor may reuse the old one's storage: the dispose count tells.
    EXPECT_EQ(host.report().disposeCalls, 1);
    EXPECT_EQ(host.report().disposeOfUnknown, 0);
    DescriptorItems recorded;
    EXPECT_TRUE(host.currentDescriptor(&recorded));
    // Platform, depth and compression: the three items of a Windows record.
    EXPECT_EQ(recorded.size(), 3u);
}

// Here setUp runs between the options and the write, so a fault can strike only the recording. The
// flag recorded says whether a descriptor is in place afterwards, which is independent of the
// result: a failing closeWrite returns -7 and still leaves one.
struct RecordFaultCase {
    const char* name;
    std::function<void(TestHost&)> setUp;
    int16_t writeResult;
    bool recorded;
};

TEST(SaveOptionsTest, RecordingFailures) {
    const RecordFaultCase cases[] = {
        {"no scripting parameters", [](TestHost& h) { h.clearScripting(); }, 0, false},
        {"no writer", [](TestHost& h) { h.setScriptingWithoutDescriptor(0, false); }, 0, false},
        {"openWrite fails", [](TestHost& h) { h.faults.openWriteFails = true; }, errNoMemory, false},
        {"writeEnum fails: closeWrite decides", [](TestHost& h) { h.faults.writeEnumFailAt = 1; }, 0, true},
        {"writeBool fails: closeWrite decides", [](TestHost& h) { h.faults.writeBoolFailAt = 1; }, 0, true},
        {"closeWrite fails", [](TestHost& h) { h.faults.closeWriteCode = -7; }, -7, true},
    };
    for (const RecordFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(loadedEntryPoint());
        // Starting with no descriptor means that one found after the write must have come from the
        // write itself.
        host.setScriptingWithoutDescriptor(0);
        const HostImage image = tenColourImage();
        ASSERT_EQ(host.runOptions(image), 0);
        // Must follow runOptions, which is asserted to succeed with the scripting parameters
        // intact.
        c.setUp(host);
        TempFile file(".bmp");
        EXPECT_EQ(host.writeFile(file.path(), image), c.writeResult);
        DescriptorItems recorded;
        EXPECT_EQ(host.currentDescriptor(&recorded), c.recorded);
        // The file is complete whatever became of the record.
        const DecodedBmp decoded = decodeWrittenBmp(file.read());
        EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
        EXPECT_EQ(host.report().liveBuffers, 0);
    }
}

// Saves the image with the host's descriptor, then again on a new host whose descriptor is
// the record the first save left: the two files must be the same byte for byte.
void expectReplayWritesTheSameFile(TestHost& host, const HostImage& image) {
    TempFile first(".bmp");
    ASSERT_EQ(host.saveFile(first.path(), image).result, 0);
    DescriptorItems recorded;
    // A fatal assertion in this helper returns from the helper alone; the calling loop goes on
    // with its next kind.
    ASSERT_TRUE(host.currentDescriptor(&recorded));
    TestHost replay(loadedEntryPoint());
    // Mode 0 makes the replay take its choices from the record and not from the dialog step, even
    // when the first save ran in mode 1.
    replay.setScripting(0, recorded);
    TempFile second(".bmp");
    ASSERT_EQ(replay.saveFile(second.path(), image).result, 0);
    EXPECT_EQ(first.read(), second.read());
}

TEST(SaveOptionsTest, ReplayingTheRecordWritesTheSameFile) {
    for (size_t k = 0; k < saveKinds.size(); ++k) {
        const SaveKind& kind = saveKinds[k];
        SCOPED_TRACE(kind.name);
        // At 37 pixels wide, raw rows need fill at every depth: 5 bytes become 8 at 1 bit, 19
        // become 20 at 4, 37 become 40 at 8, and 111 become 112 at 24. Fill that varied between
        // saves would show up in the comparison.
        const HostImage image = makeImage(kind, 37, 6, static_cast<uint32_t>(k));
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kind));
        expectReplayWritesTheSameFile(host, image);
    }
}

TEST(SaveOptionsTest, ReplayingADialogSaveWritesTheSameFile) {
    for (const SaveKind& kind : saveKinds) {
        SCOPED_TRACE(kind.name);
        const HostImage image = makeImage(kind, 20, 4, 11);
        TestHost host(loadedEntryPoint());
        // Mode 1 without a descriptor leads to the dialog step, so the kind supplies just the
        // image, not its platform or compression. An indexed image is asked for at 24 bits the
        // first time and at its recorded depth the second, and both requests must end in the same
        // file.
        host.setScriptingWithoutDescriptor(1);
        expectReplayWritesTheSameFile(host, image);
    }
}

}  // namespace
