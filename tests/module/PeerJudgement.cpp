#include "PeerJudgement.h"

#if !defined(_WIN32)

#include <gtest/gtest.h>

#include "PeerDecoders.h"

namespace {

// ImageMagick 6.9 reports an unexpected end of file for some code streams that end the file
// with no fill after them; the same stream with four more zero bytes of fill (and bfSize to
// match) is what it is then judged on: readers ignore what follows the code stream.
PeerPixels magickWithLongerFill(const SavedBmp& saved) {
    Bytes bytes = saved.file->read();
    bytes.insert(bytes.end(), 4, 0);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    TempFile longer(".bmp");
    longer.write(bytes);
    return decodeWithImageMagick({longer.path()})[0];
}

}  // namespace

PeerVerdicts expectPeersDecodeAlike(const std::vector<SavedBmp>& files, bool magickToo) {
    std::vector<std::string> paths;
    for (const SavedBmp& saved : files) {
        paths.push_back(saved.file->path());
    }
    const std::vector<PeerPixels> pillow = decodeWithPillow(paths);
    const std::vector<PeerPixels> magick = magickToo ? decodeWithImageMagick(paths) : std::vector<PeerPixels>();
    PeerVerdicts verdicts;
    for (size_t i = 0; i < files.size(); ++i) {
        const SavedBmp& file = files[i];
        SCOPED_TRACE(file.label);
        if (!file.decoded.pillowMisreads) {
            ++verdicts.pillowJudged;
            EXPECT_TRUE(pillow[i].decoded) << pillow[i].error;
            EXPECT_TRUE(pillow[i].rgb == file.expected) << "Pillow reads other pixels";
        }
        if (magickToo && !file.decoded.magickMisreads) {
            ++verdicts.magickJudged;
            PeerPixels fromMagick = magick[i];
            if (!fromMagick.decoded && file.decoded.compression != 0) {
                EXPECT_EQ(file.decoded.endFill, 0u) << fromMagick.error;
                fromMagick = magickWithLongerFill(file);
            }
            EXPECT_TRUE(fromMagick.decoded) << fromMagick.error;
            EXPECT_TRUE(fromMagick.rgb == file.expected) << "ImageMagick reads other pixels";
        }
    }
    return verdicts;
}

#endif
