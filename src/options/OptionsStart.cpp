#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/AllocateInfo.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"
#include "layout/SaveLayout.h"
#include "options/OptionsDialogStep.h"
#include "options/Scripting.h"

namespace {

// The dialog step's choices become the document's wishes; compression only means something
// at 4 and 8 bits.
void applyDialogChoices(const ModuleGlobals* globals, BmpInfo* info) {
    info->isOS2 = globals->optOS2;
    info->biBitCount = static_cast<uint16_t>(globals->optDepth);
    info->biCompression = compressNone;
    if (globals->optCompress != 0) {
        if (globals->optDepth == 4) {
            info->biCompression = compressRle4;
        } else if (globals->optDepth == 8) {
            info->biCompression = compressRle8;
        }
    }
}

}  // namespace

// Settles platform, depth and compression for the save: from the host's descriptor, or from
// the dialog step when the host asks for it or gives no descriptor. The layout fits these
// wishes to the image again at EstimateStart and WriteStart.
void optionsStart(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    block->pixels = nullptr;
    if (allocateInfo(globals) != errNone) {
        return;
    }
    computeSaveLayout(globals);
    if (globals->result != errNone) {
        return;
    }
    globals->showDialog = 1;
    int16_t slot = errNone;
    readDescriptor(globals, block->scriptParams, readOptionKeys, &slot);
    globals->result = slot;
    if (globals->result != errNone) {
        return;
    }
    if (globals->showDialog != 0) {
        optionsDialogStep(globals);
        applyDialogChoices(globals, handleStorage<BmpInfo>(block->keptInfo));
    }
}
