/*
 * Turns the document's record into the platform, depth and compression keys of an open descriptor.
 * The routine has the shape of a DescriptorRecordRoutine, so writeDescriptor can run it between
 * opening and closing the writer.
 */
#include "format/BmpInfo.h"
#include "host/HostCalls.h"
#include "options/OptionKeys.h"
#include "options/Scripting.h"

namespace {

uint32_t depthCodeOf(uint16_t depth) {
    switch (depth) {
        case 1:
            return depth1;
        case 4:
            return depth4;
        case 8:
            return depth8;
        // A depth other than 1, 4 or 8 is recorded as depth24, so 16 does too.
        default:
            return depth24;
    }
}

}  // namespace

// Each write's code replaces the one before; closing the writer decides the outcome.
void writeOptionKeys(ModuleGlobals* globals, ScriptParams* script, DescriptorToken* token, int16_t* slot) {
    const BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    DescriptorWriter* writer = script->writer;
    script->recordMode = 0;
    const uint32_t platform = info->isOS2 != 0 ? platformOS2 : platformWindows;
    const bool compressed = info->biCompression == compressRle8 || info->biCompression == compressRle4;
    *slot = writeDescriptorEnum(globals, writer, *token, keyPlatform, keyPlatform, platform);
    *slot = writeDescriptorEnum(globals, writer, *token, keyDepth, keyDepth, depthCodeOf(info->biBitCount));
    // An OS/2 file gets no compression key, matching readOptionKeys, which forces compressNone for
    // it.
    if (info->isOS2 == 0) {
        *slot = writeDescriptorBool(globals, writer, *token, keyCompress, compressed ? 1 : 0);
    }
}
