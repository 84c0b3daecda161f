// The save families (options, estimate, write) through ENTRYPOINT1 and the test host on any
// small image, mode, palette and scripting choice, then the written file read back through the
// module. The input, from the front:
//   mode (below 4: that mode; else a value no host mode has), columns (2 bytes, 0 to 1023),
//   rows (0 to 23), scripting, up to three descriptor items, faults (cancel row or full disk,
//   and a save again with the module's file buffer of another capacity), and for indexed
//   images the palette; the rest paints the pixels as runs.
// A save without faults must predict its file exactly, write a well-formed file at the depth
// and compression the image and the choices give, record those choices, and read back as the
// image (after the palette and depth rules). A cancelled or failing save must end its file as
// the write phases promise. Every family must leave no buffer and no lock behind, and a file
// buffer of any capacity must change nothing the host sees.
#include <algorithm>
#include <cstring>

#include "BmpFileCheck.h"
#include "FastStripeCopy.h"
#include "FuzzSupport.h"
#include "TestHost.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "io/FilePrimitives.h"
#include "options/OptionKeys.h"

namespace {

const uint32_t otherCode = fourCharCode("xyz ");

struct SaveChoices {
    int scripting = 0;  // 0 no scripting parameters, 1 dialog asked, 2 keys, 3 no descriptor
    int16_t dialogMode = 0;
    bool withWriter = true;
    DescriptorItems items;
};

struct SaveFaults {
    int cancelAt = 0;
    int64_t writeFailAt = -1;
    bool otherCapacity = false;
    uint16_t capacity = 0;
};

struct SaveInput {
    HostImage image;
    bool validMode = true;
    bool tame = false;  // indexed pixels only take entries in use
    SaveChoices choices;
    SaveFaults faults;
};

DescriptorItem itemFrom(uint8_t pick) {
    const uint8_t value = pick >> 2;
    switch (pick & 3) {
        case 0: {
            const uint32_t platforms[] = {platformWindows, platformOS2, otherCode};
            return DescriptorItem{keyPlatform, false, keyPlatform, platforms[value % 3]};
        }
        case 1: {
            const uint32_t depths[] = {depth1, depth4, depth8, depth24, otherCode};
            return DescriptorItem{keyDepth, false, keyDepth, depths[value % 5]};
        }
        case 2:
            return DescriptorItem{keyCompress, true, 0, value & 1u};
        default:
            return DescriptorItem{otherCode, false, otherCode, value};
    }
}

// Entries 0 to count - 1 from the input, the rest one filler (black, white, or none: entry 255
// then a grey that no walk passes over).
void takePalette(FuzzInput& input, HostImage* image) {
    const int count = input.byte();
    const int filler = input.byte() % 3;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            image->palette[c][i] = i < count ? input.byte() : filler == 1 ? 255 : 0;
        }
    }
    if (filler == 2) {
        for (int c = 0; c < 3; ++c) {
            image->palette[c][255] = 128;
        }
    }
}

// Pixels as runs: a length byte (1 to 16) and a value; zero once the input ends.
void takePixels(FuzzInput& input, HostImage* image) {
    size_t at = 0;
    while (at < image->pixels.size() && input.left() > 0) {
        const size_t run = 1 + input.byte() % 16;
        const uint8_t value = input.byte();
        for (size_t i = 0; i < run && at < image->pixels.size(); ++i) {
            image->pixels[at++] = value;
        }
    }
}

SaveInput takeInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    SaveInput save;
    const uint8_t modeByte = input.byte();
    save.validMode = modeByte % 8 < 4;
    const int16_t mode = save.validMode ? modeByte % 8 : modeByte;
    const int16_t cols = input.word() & 0x3FF;
    const int16_t rows = input.byte() % 24;
    const uint8_t scripting = input.byte();
    save.choices.scripting = scripting & 3;
    save.choices.dialogMode = save.choices.scripting == 1 ? 1 : (scripting & 4) ? 2 : 0;
    save.choices.withWriter = (scripting & 8) == 0;
    save.tame = (scripting & 0x10) != 0;
    const int itemCount = (scripting >> 5) % 4;
    for (int i = 0; i < itemCount; ++i) {
        save.choices.items.push_back(itemFrom(input.byte()));
    }
    const uint8_t faults = input.byte();
    const uint16_t faultAt = input.word();
    const uint16_t capacity = input.word();
    if ((faults & 3) == 1) {
        save.faults.cancelAt = 1 + faultAt % 32;
    } else if ((faults & 3) == 2) {
        save.faults.writeFailAt = faultAt % 2048;
    }
    save.faults.otherCapacity = (faults & 4) != 0;
    save.faults.capacity = static_cast<uint16_t>(capacity % (fileBufferBytes + 1));
    // An invalid mode is held as RGB rows: only its number differs.
    save.image = HostImage::make(save.validMode ? mode : int16_t(modeRGB), cols, rows);
    save.image.mode = mode;
    if (mode == modeIndexed) {
        takePalette(input, &save.image);
    }
    takePixels(input, &save.image);
    return save;
}

// Entries in use, found the plain way: the table less its trailing run of the filler of entry
// 255 (pure black or white only), but never less than the first black or white entry.
struct PaletteUse {
    int count = 0;
    int blackIndex = 0;
};

bool entryIs(const HostImage& image, int i, int level) {
    return image.palette[0][i] == level && image.palette[1][i] == level && image.palette[2][i] == level;
}

int firstEntryOf(const HostImage& image, int level) {
    for (int i = 0; i < 256; ++i) {
        if (entryIs(image, i, level)) {
            return i;
        }
    }
    return 0;
}

PaletteUse paletteUse(const HostImage& image) {
    PaletteUse use;
    const int filler = image.palette[0][255];
    int last = 255;
    if (filler == 0 || filler == 255) {
        while (last >= 0 && entryIs(image, last, filler)) {
            --last;
        }
    }
    if (last >= 0) {
        use.blackIndex = firstEntryOf(image, 0);
        last = std::max({last, use.blackIndex, firstEntryOf(image, 255)});
    }
    use.count = last + 1;
    return use;
}

// The file the choices and the image give.
struct FileKind {
    bool os2 = false;
    uint16_t depth = 24;
    bool compressed = false;
};

FileKind expectedKind(const SaveInput& save, const PaletteUse& use) {
    const int16_t mode = save.image.mode;
    const uint16_t modeDepth = mode == modeBitmap ? 1 : mode == modeGray ? 8 : mode == modeRGB ? 24 : use.count > 16 ? 8 : 4;
    // What the choices wish for: the dialog step's fixed choices, or the keys over what the
    // options phase's own layout left in a new record.
    FileKind wish;
    wish.depth = modeDepth;
    const bool keysRead = save.choices.scripting == 2;
    if (!keysRead) {
        wish.depth = 24;
    } else {
        for (const DescriptorItem& item : save.choices.items) {
            if (item.key == keyPlatform) {
                wish.os2 = item.value == platformOS2;
            } else if (item.key == keyDepth) {
                wish.depth = item.value == depth1 ? 1 : item.value == depth4 ? 4 : item.value == depth8 ? 8 : 24;
            } else if (item.key == keyCompress) {
                wish.compressed = item.value != 0;
            }
        }
    }
    FileKind kind;
    kind.os2 = wish.os2;
    kind.depth = mode == modeIndexed && (use.count > 16 || wish.depth == 8) ? 8 : modeDepth;
    kind.compressed = (kind.depth == 4 || kind.depth == 8) && wish.compressed && !wish.os2;
    return kind;
}

FileKind kindOfFile(const std::vector<uint8_t>& bytes) {
    FileKind kind;
    kind.os2 = littleEndian(bytes.data() + 14, 4) == 12;
    kind.depth = static_cast<uint16_t>(littleEndian(bytes.data() + (kind.os2 ? 24 : 28), 2));
    kind.compressed = !kind.os2 && littleEndian(bytes.data() + 30, 4) != 0;
    return kind;
}

int32_t roundUpTo4(int64_t value) {
    return static_cast<int32_t>((value + 3) & ~int64_t(3));
}

int32_t diskRowBytes(uint16_t depth, int32_t width) {
    return ((depth * width + 31) / 32) * 4;
}

// The index a host pixel comes back as: 4-bit rows hold no value of 16 or more, written as the
// first black entry when packed and as its low four bits when run-length coded.
uint8_t indexAfterWriting(uint8_t value, const FileKind& kind, const PaletteUse& use) {
    if (kind.depth != 4 || value < 16) {
        return value;
    }
    return kind.compressed ? value & 0x0F : static_cast<uint8_t>(use.blackIndex);
}

// Row `row` of the image read back matches the saved image's row.
void requireRowReadBack(const HostImage& saved, const HostImage& read, int row, const FileKind& kind,
                        const PaletteUse& use) {
    const uint8_t* from = saved.pixels.data() + static_cast<size_t>(row) * saved.rowBytes();
    const uint8_t* back = read.pixels.data() + static_cast<size_t>(row) * read.rowBytes();
    const std::string where = "save: row " + std::to_string(row) + " read back";
    for (int x = 0; x < saved.cols; ++x) {
        switch (saved.mode) {
            case modeBitmap: {
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
                fuzzRequire((from[x / 8] & mask) == (back[x / 8] & mask), where + ": a bit differs");
                break;
            }
            case modeRGB:
                fuzzRequire(std::equal(from + 3 * x, from + 3 * x + 3, back + 3 * x), where + ": a colour differs");
                break;
            default:
                fuzzRequire(back[x] == indexAfterWriting(from[x], kind, use), where + ": an index differs");
        }
    }
}

void requirePaletteReadBack(const HostImage& saved, const HostImage& read, const FileKind& kind, const PaletteUse& use) {
    auto entryEquals = [&](int i, int r, int g, int b) {
        return read.palette[0][i] == r && read.palette[1][i] == g && read.palette[2][i] == b;
    };
    if (saved.mode == modeBitmap) {
        fuzzRequire(entryEquals(0, 255, 255, 255) && entryEquals(1, 0, 0, 0), "save: bitmap palette read back");
        return;
    }
    if (saved.mode == modeRGB) {
        return;
    }
    const int entries = kind.depth == 4 ? 16 : 256;
    const bool hostEntries = saved.mode == modeIndexed && (kind.os2 || use.count > 0);
    const int compared = hostEntries && !kind.os2 ? std::min(use.count, entries) : entries;
    for (int i = 0; i < compared; ++i) {
        const int level = kind.depth == 4 ? 17 * i : i;
        const bool same = hostEntries ? entryEquals(i, saved.palette[0][i], saved.palette[1][i], saved.palette[2][i])
                                      : entryEquals(i, level, level, level);
        fuzzRequire(same, "save: palette entry " + std::to_string(i) + " read back");
    }
}

// Reads the file with a host of its own, as the next document.
TestHost::ReadOutcome readBack(const MemoryFile& file) {
    TestHost host(&ENTRYPOINT1);
    host.stripeMoves = fastStripeMoves;
    TestHost::ReadOutcome outcome = host.readFile(file.path());
    requireHostLeftClean(host, "save: read back");
    return outcome;
}

// One save of the image on a new host, with everything the host saw of it.
struct SaveRun {
    TestHost::SaveOutcome outcome;
    std::vector<uint8_t> bytes;
    bool recorded = false;
    DescriptorItems items;
};

void requireRecordedChoices(const SaveRun& run, const FileKind& kind) {
    fuzzRequire(run.recorded, "save: no descriptor recorded");
    const uint32_t depths[] = {depth1, depth4, depth8, depth24};
    const uint32_t depthCode = depths[kind.depth == 1 ? 0 : kind.depth == 4 ? 1 : kind.depth == 8 ? 2 : 3];
    DescriptorItems expected = {
        {keyPlatform, false, keyPlatform, kind.os2 ? platformOS2 : platformWindows},
        {keyDepth, false, keyDepth, depthCode},
    };
    if (!kind.os2) {
        expected.push_back({keyCompress, true, 0, kind.compressed ? 1u : 0u});
    }
    fuzzRequire(run.items == expected, "save: the recorded choices are not the file's");
}

void setScripting(TestHost& host, const SaveChoices& choices) {
    switch (choices.scripting) {
        case 0:
            host.clearScripting();
            break;
        case 3:
            host.setScriptingWithoutDescriptor(0, choices.withWriter);
            break;
        default:
            host.setScripting(choices.dialogMode, choices.items, true, choices.withWriter);
    }
}

// Indexed pixels within the entries in use, so that the file's own palette gives their colours.
void tamePixels(HostImage* image, const PaletteUse& use) {
    for (uint8_t& pixel : image->pixels) {
        pixel = static_cast<uint8_t>(pixel % use.count);
    }
}

SaveRun saveOnce(const SaveInput& save, const HostImage& image, const MemoryFile& file) {
    SaveRun run;
    TestHost host(&ENTRYPOINT1);
    host.stripeMoves = fastStripeMoves;
    setScripting(host, save.choices);
    host.faults.abortAtCall = save.faults.cancelAt;
    host.faults.writeFailAt = save.faults.writeFailAt;
    run.outcome = host.saveFile(file.path(), image);
    requireHostLeftClean(host, "save");
    // The globals and the document's record are all the module asks for.
    fuzzRequire(host.report().newHandleCalls <= 2, "save: more handles asked for than globals and a record");
    run.bytes = file.content();
    run.recorded = host.currentDescriptor(&run.items);
    return run;
}

}  // namespace

int fuzzSaveFamilies(const uint8_t* data, size_t size) {
    attachModuleOnce();
    SaveInput save = takeInput(data, size);
    HostImage& image = save.image;
    const PaletteUse use = image.mode == modeIndexed ? paletteUse(image) : PaletteUse();
    const bool tame = image.mode != modeIndexed || (save.tame && use.count > 0);
    if (image.mode == modeIndexed && tame) {
        tamePixels(&image, use);
    }

    MemoryFile file;
    const SaveRun run = saveOnce(save, image, file);
    if (save.faults.otherCapacity) {
        MemoryFile again;
        setFileBufferCapacity(save.faults.capacity);
        const SaveRun buffered = saveOnce(save, image, again);
        setFileBufferCapacity(fileBufferBytes);
        fuzzRequire(buffered.outcome.result == run.outcome.result &&
                        buffered.outcome.estimate.minFileBytes == run.outcome.estimate.minFileBytes &&
                        buffered.outcome.estimate.maxFileBytes == run.outcome.estimate.maxFileBytes,
                    "save: the file buffer changed the outcome");
        fuzzRequire(buffered.bytes == run.bytes, "save: the file buffer changed the file");
        fuzzRequire(buffered.recorded == run.recorded && buffered.items == run.items,
                    "save: the file buffer changed the record");
    }
    const TestHost::SaveOutcome& outcome = run.outcome;
    const std::vector<uint8_t>& bytes = run.bytes;

    if (!save.validMode || image.cols == 0) {
        fuzzRequire(outcome.result == errBadParameters, "save: an image without a mode or columns was not refused");
        fuzzRequire(bytes.empty(), "save: a refused image was written");
        return 0;
    }
    const int32_t predicted = outcome.estimate.minFileBytes;
    fuzzRequire(outcome.estimate.result == errNone && predicted == outcome.estimate.maxFileBytes,
                "save: the estimate failed or is a range");
    const int32_t length = roundUpTo4(predicted);
    const bool cancelled = save.faults.cancelAt > 0 && save.faults.cancelAt <= image.rows;
    const bool diskFull = save.faults.writeFailAt >= 0 && save.faults.writeFailAt < length;
    const int16_t expectedResult = cancelled ? errCancelled : diskFull ? errWrite : errNone;
    fuzzRequire(outcome.result == expectedResult, "save: result " + std::to_string(outcome.result) + ", expected " +
                                                      std::to_string(expectedResult));

    if (diskFull) {
        // The disk takes the bytes before the limit; once the headers are out, WriteFinish still
        // puts the length the file would have with its end fill.
        const int64_t limit = save.faults.writeFailAt;
        fuzzRequire(static_cast<int64_t>(bytes.size()) == limit, "save: a full disk took other bytes");
        if (limit >= 14 && limit >= littleEndian(bytes.data() + 10, 4)) {
            fuzzRequire(littleEndian(bytes.data() + 2, 4) == static_cast<uint32_t>(roundUpTo4(limit)),
                        "save: bfSize of a file cut by a full disk");
        }
        return 0;
    }

    fuzzRequire(bytes.size() >= 26 && littleEndian(bytes.data() + 2, 4) == bytes.size() && bytes.size() % 4 == 0,
                "save: the file's length, bfSize and end fill disagree");
    const FileKind kind = kindOfFile(bytes);
    const FileKind expected = expectedKind(save, use);
    fuzzRequire(kind.os2 == expected.os2 && kind.depth == expected.depth && kind.compressed == expected.compressed,
                "save: the file's platform, depth or compression is not the one the choices give");
    if (save.choices.scripting != 0 && save.choices.withWriter) {
        requireRecordedChoices(run, kind);
    }
    const int rowsWritten = cancelled ? save.faults.cancelAt - 1 : image.rows;
    if (cancelled && !kind.compressed) {
        const int64_t rowsEnd =
            littleEndian(bytes.data() + 10, 4) + int64_t(rowsWritten) * diskRowBytes(kind.depth, image.cols);
        fuzzRequire(static_cast<int64_t>(bytes.size()) == roundUpTo4(rowsEnd), "save: a cancelled file's rows");
        return 0;
    }
    if (!cancelled) {
        fuzzRequire(static_cast<int32_t>(bytes.size()) == length, "save: the file is not the size predicted");
        if (tame) {
            const DecodedBmp decoded = decodeWrittenBmp(bytes);
            fuzzRequire(decoded.problems.empty(), "save: the file is not well formed: " + problemText(decoded));
            fuzzRequire(decoded.rgb == hostImageRgb(image), "save: the file's colours are not the image's");
        }
    }

    // A cancelled code stream still ends with end of bitmap: the rows written read back, the
    // rest as 0.
    const TestHost::ReadOutcome back = readBack(file);
    fuzzRequire(back.result == errNone, "save: the file does not read back: " + std::to_string(back.result));
    const int16_t modeBack = image.mode == modeGray ? int16_t(modeIndexed) : image.mode;
    fuzzRequire(back.image.mode == modeBack && back.image.rows == image.rows && back.image.cols == image.cols,
                "save: the file reads back as another image");
    requirePaletteReadBack(image, back.image, kind, use);
    for (int row = image.rows - rowsWritten; row < image.rows; ++row) {
        requireRowReadBack(image, back.image, row, kind, use);
    }
    return 0;
}
