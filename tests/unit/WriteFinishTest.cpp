// WriteFinish when the file's position cannot be told (the host's file stops answering seeks
// after the last row): errSeek, no fill and no length, yet the buffers are given back and the
// choices recorded; an earlier failure stays the result.
#include <gtest/gtest.h>

#include "TempFile.h"
#include "TestHost.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

namespace {

struct FinishCase {
    const char* name;
    int16_t mode;
    int64_t writeFailAt;  // -1: none
    int16_t result;
};

TEST(WriteFinishTest, APositionThatCannotBeTold) {
    const FinishCase cases[] = {
        {"uncompressed: errSeek", modeRGB, -1, errSeek},
        {"a failed end code stays the result", modeGray, 1078 + 6, errWrite},  // the rows take 6 bytes
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(ENTRYPOINT1);
        const uint32_t compress = 0x436d7072;  // "Cmpr"
        host.setScripting(0, {{compress, true, 0, 1}});
        HostImage image = HostImage::make(c.mode, 3, 2);
        image.pixels.assign(image.pixels.size(), 9);
        ASSERT_EQ(host.runOptions(image), 0);
        TempFile file(".bmp");
        ASSERT_TRUE(host.openForWriting(file.path()));
        host.faults.writeFailAt = c.writeFailAt;
        ASSERT_EQ(host.call(selectorWritePrepare), 0);
        ASSERT_EQ(host.call(selectorWriteStart), 0);
        while (host.block().pixels != nullptr) {
            ASSERT_EQ(host.call(selectorWriteContinue), 0);
        }
        const size_t written = file.read().size();
        host.faults.seeksFail = true;
        EXPECT_EQ(host.call(selectorWriteFinish), c.result);
        host.closeFile();
        const Bytes bytes = file.read();
        // Nothing follows the rows but what went before the position was asked for: the end
        // code of a compressed file, when the disk took it.
        EXPECT_EQ(bytes.size(), written + (c.mode == modeGray && c.writeFailAt < 0 ? 2 : 0));
        const uint32_t bfSize = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<uint32_t>(bytes[5]) << 24;
        EXPECT_EQ(bfSize, bytes[10] | bytes[11] << 8u) << "the provisional length stays";
        EXPECT_EQ(host.report().liveBuffers, 0);
        EXPECT_EQ(host.report().bufferLockBalance, 0);
        DescriptorItems recorded;
        EXPECT_TRUE(host.currentDescriptor(&recorded));
    }
}

}  // namespace
