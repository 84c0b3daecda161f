// The options step on any descriptor content and any failing reader or writer operation, then
// the estimate and write families, whose finish records the choices. The input, from the front:
//   scripting: bits 0-1, none / descriptor / descriptor without a reader / no descriptor;
//              bit 2, no writer; bits 3-4, dialogMode 0, 1, 2 or -1;
//   faults: bit 0, openRead fails; bit 1, openWrite fails;
//   the readEnum, readBool, writeEnum and writeBool call that fails (two bits each, 0 never);
//   the code a failing operation returns and the code of closeWrite (two bytes each);
//   image mode (bits 0-1; bit 2, an indexed image of 8 colours rather than 24), columns and
//   rows; then items of two bytes: key and type, value.
// Each outcome is checked against what the options and record steps promise: the code, the
// choices left in the document's record, the descriptor read, closed and disposed of once,
// the descriptor recorded, and a file of the kind the choices give.
#include <algorithm>

#include "FastStripeCopy.h"
#include "FuzzSupport.h"
#include "TestHost.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"
#include "options/OptionKeys.h"

namespace {

const uint32_t otherCode = fourCharCode("abc ");

// Colours of an indexed image: with the first black entry, 9 entries in use (4 bits will do)
// or 25 (8 bits are needed).
const int fewColours = 8;
const int manyColours = 24;



struct OptionsInput {
    int scripting = 0;  // 0 none, 1 descriptor, 2 descriptor without a reader, 3 no descriptor
    bool withWriter = true;
    int16_t dialogMode = 0;
    HostFaults faults;
    HostImage image;
    int colours = 0;  // indexed: fewColours or manyColours
    DescriptorItems items;
};

bool fitsFourBits(const OptionsInput& input) {
    return input.image.mode == modeIndexed && input.colours == fewColours;
}

DescriptorItem itemFrom(uint8_t keyAndType, uint8_t value) {
    const uint32_t keys[] = {keyPlatform, keyDepth, keyCompress, otherCode};
    const uint32_t values[] = {platformOS2, platformWindows, depth1, depth4, depth8, depth24, otherCode, 0};
    DescriptorItem item;
    item.key = keys[keyAndType & 3];
    item.isBool = (keyAndType & 4) != 0;
    item.type = item.isBool ? 0 : item.key;
    item.value = item.isBool ? value & 1u : values[value % 8];
    return item;
}

OptionsInput takeInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    OptionsInput options;
    const uint8_t scripting = input.byte();
    options.scripting = scripting & 3;
    options.withWriter = (scripting & 4) == 0;
    const int16_t dialogModes[] = {0, 1, 2, -1};
    options.dialogMode = dialogModes[(scripting >> 3) & 3];
    const uint8_t opens = input.byte();
    options.faults.openReadFails = (opens & 1) != 0;
    options.faults.openWriteFails = (opens & 2) != 0;
    const uint8_t calls = input.byte();
    options.faults.readEnumFailAt = calls & 3;
    options.faults.readBoolFailAt = (calls >> 2) & 3;
    options.faults.writeEnumFailAt = (calls >> 4) & 3;
    options.faults.writeBoolFailAt = (calls >> 6) & 3;
    const int16_t code = static_cast<int16_t>(input.word());
    options.faults.descriptorCode = code != 0 ? code : -1;  // a failing operation returns a code
    options.faults.closeWriteCode = static_cast<int16_t>(input.word());
    const uint8_t modeByte = input.byte();
    const int16_t mode = modeByte % 4;
    const int colours = (modeByte & 4) ? fewColours : manyColours;
    options.colours = colours;
    const int16_t cols = 1 + input.byte() % 40;
    const int16_t rows = input.byte() % 6;
    options.image = HostImage::make(mode, cols, rows);
    for (size_t i = 0; i < options.image.pixels.size(); ++i) {
        options.image.pixels[i] = static_cast<uint8_t>((i * 7) % (mode == modeIndexed ? colours : 256));
    }
    // Indexed: distinct colours then black filler, whose first entry is in use as well.
    for (int i = 0; i < colours && mode == modeIndexed; ++i) {
        options.image.palette[0][i] = static_cast<uint8_t>(10 + i);
        options.image.palette[1][i] = static_cast<uint8_t>(200 - i);
        options.image.palette[2][i] = static_cast<uint8_t>(3 * i + 1);
    }
    while (input.left() >= 2 && options.items.size() < 8) {
        const uint8_t keyAndType = input.byte();
        options.items.push_back(itemFrom(keyAndType, input.byte()));
    }
    return options;
}

struct Choices {
    uint8_t isOS2 = 0;
    uint16_t depth = 0;
    uint32_t compression = 0;
};

// What OptionsStart must leave: its code, the choices in the record, and what became of the
// descriptor, from the operations' outcomes taken one by one.
struct OptionsModel {
    int16_t result = errNone;
    Choices choices;
    bool read = false;         // the descriptor was opened, closed and disposed of
    bool stillHeld = false;    // the host's descriptor is still in ScriptParams
    int misuses = 0;           // reads of a value of the other type
};

uint16_t depthOf(uint32_t value) {
    return value == depth1 ? 1 : value == depth4 ? 4 : value == depth8 ? 8 : 24;
}

OptionsModel modelOptions(const OptionsInput& input) {
    OptionsModel model;
    const int16_t mode = input.image.mode;
    model.choices.depth = mode == modeBitmap ? 1 : fitsFourBits(input) ? 4 : mode == modeRGB ? 24 : 8;
    const bool descriptor = input.scripting == 1 || input.scripting == 2;
    bool showDialog = true;
    if (input.scripting == 1) {
        if (input.faults.openReadFails) {
            model.result = errNoMemory;
            model.stillHeld = true;
            return model;
        }
        model.read = true;
        showDialog = input.dialogMode == 1;
        int enumCalls = 0;
        int boolCalls = 0;
        int16_t slot = errNone;
        for (const DescriptorItem& item : input.items) {
            if (slot != errNone) {
                break;  // one more key was asked for, and the loop ends
            }
            const bool isEnumKey = item.key == keyPlatform || item.key == keyDepth;
            if (!isEnumKey && item.key != keyCompress) {
                continue;
            }
            const bool failing = isEnumKey ? input.faults.readEnumFailAt == ++enumCalls
                                           : input.faults.readBoolFailAt == ++boolCalls;
            if (failing) {
                slot = input.faults.descriptorCode;
            } else if (item.isBool != !isEnumKey) {
                slot = hostDescriptorMisuse;
                ++model.misuses;
            } else if (item.key == keyPlatform) {
                model.choices.isOS2 = item.value == platformOS2 ? 1 : 0;
            } else if (item.key == keyDepth) {
                model.choices.depth = depthOf(item.value);
            } else {
                model.choices.compression = item.value;
            }
        }
        if (model.choices.isOS2 != 0) {
            model.choices.compression = 0;
        }
        model.result = slot;
        if (slot != errNone) {
            return model;
        }
    }
    model.stillHeld = descriptor && !model.read;
    if (showDialog) {
        model.choices = Choices{0, 24, 0};
    }
    return model;
}

// The file the choices give for the image: the depth follows the mode (an indexed image of few
// colours keeps 8 bits only when they are asked for), compression only at 4 and 8 bits and
// never for OS/2.
Choices fileChoices(const OptionsInput& input, const Choices& wish) {
    const HostImage& image = input.image;
    Choices file;
    file.isOS2 = wish.isOS2;
    file.depth = image.mode == modeBitmap ? 1 : image.mode == modeRGB ? 24 : 8;
    if (fitsFourBits(input) && wish.depth != 8) {
        file.depth = 4;
    }
    const bool coded = wish.compression != 0 && wish.isOS2 == 0 && image.mode != modeBitmap && image.mode != modeRGB;
    file.compression = !coded ? compressNone : file.depth == 4 ? compressRle4 : compressRle8;
    return file;
}

void setScripting(TestHost& host, const OptionsInput& input) {
    switch (input.scripting) {
        case 0:
            host.clearScripting();
            break;
        case 1:
        case 2:
            host.setScripting(input.dialogMode, input.items, input.scripting == 1, input.withWriter);
            break;
        default:
            host.setScriptingWithoutDescriptor(input.dialogMode, input.withWriter);
    }
}

// The items a record of the file's choices holds, less the writes that failed.
DescriptorItems expectedRecord(const OptionsInput& input, const Choices& file) {
    const uint32_t depths[] = {depth1, depth4, depth8, depth24};
    const uint32_t depthCode = depths[file.depth == 1 ? 0 : file.depth == 4 ? 1 : file.depth == 8 ? 2 : 3];
    DescriptorItems items;
    if (input.faults.writeEnumFailAt != 1) {
        items.push_back({keyPlatform, false, keyPlatform, file.isOS2 != 0 ? platformOS2 : platformWindows});
    }
    if (input.faults.writeEnumFailAt != 2) {
        items.push_back({keyDepth, false, keyDepth, depthCode});
    }
    if (file.isOS2 == 0 && input.faults.writeBoolFailAt != 1) {
        items.push_back({keyCompress, true, 0, file.compression != 0 ? 1u : 0u});
    }
    return items;
}

}  // namespace

int fuzzOptionsStep(const uint8_t* data, size_t size) {
    attachModuleOnce();
    const OptionsInput input = takeInput(data, size);
    const OptionsModel model = modelOptions(input);
    TestHost host(&ENTRYPOINT1);
    host.stripeMoves = fastStripeMoves;
    setScripting(host, input);
    host.faults = input.faults;
    const Handle given = host.scriptParams() != nullptr ? host.scriptParams()->descriptor : nullptr;

    const int16_t optionsResult = host.runOptions(input.image);
    fuzzRequire(optionsResult == model.result, "options: result " + std::to_string(optionsResult) + ", expected " +
                                                   std::to_string(model.result));
    const BmpInfo* info = static_cast<const BmpInfo*>(*host.block().keptInfo);
    fuzzRequire(info->isOS2 == model.choices.isOS2 && info->biBitCount == model.choices.depth &&
                    info->biCompression == model.choices.compression,
                "options: the record holds other choices");
    HostReport report = host.report();
    fuzzRequire(report.descriptorMisuses == model.misuses, "options: descriptor operations misused");
    fuzzRequire(report.descriptorOpenReads == (input.scripting == 1 ? 1 : 0), "options: descriptor not opened once");
    fuzzRequire(report.descriptorCloseReads == (model.read ? 1 : 0), "options: descriptor not closed once");
    fuzzRequire(report.disposeCalls == (model.read ? 1 : 0), "options: descriptor not disposed of once");
    if (host.scriptParams() != nullptr) {
        fuzzRequire(host.scriptParams()->descriptor == (model.stillHeld ? given : nullptr),
                    "options: the descriptor left in the scripting parameters");
    }
    requireHostLeftClean(host, "options");

    // The estimate and the write follow, whatever the options' outcome: the record holds the
    // choices, and WriteFinish records the ones the file was written with.
    const TestHost::EstimateOutcome estimate = host.runEstimate(input.image);
    fuzzRequire(estimate.result == errNone, "options: the estimate failed");
    MemoryFile file;
    const int16_t writeResult = host.writeFile(file.path(), input.image);
    requireHostLeftClean(host, "options: write");
    const bool recording = host.scriptParams() != nullptr && input.withWriter;
    const bool recorded = recording && !input.faults.openWriteFails;
    const int16_t expectedWrite = !recording ? int16_t(errNone) : !recorded ? int16_t(errNoMemory) : input.faults.closeWriteCode;
    fuzzRequire(writeResult == expectedWrite, "options: WriteFinish result " + std::to_string(writeResult) +
                                                  ", expected " + std::to_string(expectedWrite));

    const std::vector<uint8_t> bytes = file.content();
    const int32_t predicted = estimate.minFileBytes;
    fuzzRequire(bytes.size() >= 26 && bytes.size() == static_cast<size_t>((predicted + 3) & ~3) &&
                    littleEndian(bytes.data() + 2, 4) == bytes.size(),
                "options: the file is not the size predicted");
    const Choices expected = fileChoices(input, model.choices);
    Choices written;
    written.isOS2 = littleEndian(bytes.data() + 14, 4) == 12 ? 1 : 0;
    written.depth = static_cast<uint16_t>(littleEndian(bytes.data() + (written.isOS2 != 0 ? 24 : 28), 2));
    written.compression = written.isOS2 != 0 ? 0 : littleEndian(bytes.data() + 30, 4);
    fuzzRequire(written.isOS2 == expected.isOS2 && written.depth == expected.depth &&
                    written.compression == expected.compression,
                "options: the file is not of the kind the choices give");

    report = host.report();
    const int disposed = (model.read ? 1 : 0) + (recorded && model.stillHeld ? 1 : 0);
    fuzzRequire(report.disposeCalls == disposed, "options: descriptors disposed of " +
                                                     std::to_string(report.disposeCalls) + " times");
    if (recorded) {
        DescriptorItems items;
        fuzzRequire(host.currentDescriptor(&items) && items == expectedRecord(input, expected),
                    "options: the recorded descriptor");
        fuzzRequire(host.scriptParams()->recordMode == 0, "options: recordMode not cleared");
    } else if (host.scriptParams() != nullptr) {
        fuzzRequire(host.scriptParams()->descriptor == (model.stillHeld ? given : nullptr),
                    "options: a descriptor appeared without a record");
    }
    return 0;
}
