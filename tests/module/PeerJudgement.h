// Files the module saved, judged by Pillow and ImageMagick within what each reads right: a
// file that a peer reads right must decode there to the host's pixels. The peers are Linux
// programs: the judgement runs natively only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BmpFileCheck.h"
#include "TempFile.h"

struct SavedBmp {
    std::string label;
    std::unique_ptr<TempFile> file;
    std::vector<uint8_t> expected;  // the host's pixels as RGB
    DecodedBmp decoded;             // the test's own reading of the file
};

#if !defined(_WIN32)

struct PeerVerdicts {
    int pillowJudged = 0;
    int magickJudged = 0;
};

// Decodes every file with both peers, in one batch each, and expects the host's pixels from
// every peer that reads the file's codes right. Without magickToo only Pillow: ImageMagick's
// policy here refuses sides over 16000 pixels.
PeerVerdicts expectPeersDecodeAlike(const std::vector<SavedBmp>& files, bool magickToo = true);

#endif
