/*
 * Runs the options dialog: it shows the settled platform, depth and compression of the document's
 * record, keeps the controls consistent while the user clicks, and stores the choices in the
 * globals on OK. BMPProc finds its state through dialogGlobals, locks the record and passes each
 * message to handleMessage, which sends it on to the set-up, command or painting code. Until OK
 * the choices live only in the states of the controls, and the record itself is only read here.
 * Compression depends on both platform and depth, so a change of either one also updates the
 * compression box.
 */
#include "options/OptionsDialog.h"

#include "base/ModuleGlobals.h"
#include "base/ModuleStatics.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"
#include "options/PaintDialogBackground.h"

namespace {

// Ctl3dSubclassDlgEx: gives the dialog's controls the 3D look.
typedef BOOL(WINAPI* SubclassDialogProc)(HWND dialog, DWORD controlKinds);
const DWORD everyControlKind = 0xFFFF;

// The host library centres the dialog; the value is the library's own.
const int32_t centreHow = 259;

void enableControl(HWND dialog, int id, bool enable) {
    EnableWindow(GetDlgItem(dialog, id), enable ? 1 : 0);
}

bool isChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void setCompressBox(HWND dialog, bool checked) {
    CheckDlgButton(dialog, controlCompress, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Clearing as well as disabling means that the box comes back unticked when a later choice enables
// it again.
void clearAndDisableCompressBox(HWND dialog) {
    setCompressBox(dialog, false);
    enableControl(dialog, controlCompress, false);
}

// CheckRadioButton ticks one button and clears the others whose ids lie between the two bounds, so
// the platform ids must stay next to each other.
void selectPlatform(HWND dialog, int id) {
    CheckRadioButton(dialog, controlWindows, controlOS2, id);
}

// The same rule holds for the depth ids, 102 to 105: choosing 104 clears 102, 103 and 105.
void selectDepth(HWND dialog, int id) {
    CheckRadioButton(dialog, controlDepth1, controlDepth24, id);
}

// Only the depths that the image allows are offered: one for bitmap and RGB images, 4 and 8
// bits for the others, 8 alone when more than 16 palette entries are in use.
void initialiseDepth(HWND dialog, const ModuleGlobals* globals, const BmpInfo* info) {
    const int16_t mode = globals->params->mode;
    if (mode == modeBitmap) {
        selectDepth(dialog, controlDepth1);
        enableControl(dialog, controlDepth4, false);
        enableControl(dialog, controlDepth8, false);
        enableControl(dialog, controlDepth24, false);
        clearAndDisableCompressBox(dialog);
    } else if (mode == modeRGB) {
        selectDepth(dialog, controlDepth24);
        enableControl(dialog, controlDepth1, false);
        enableControl(dialog, controlDepth4, false);
        enableControl(dialog, controlDepth8, false);
        clearAndDisableCompressBox(dialog);
    } else {
        // Any recorded depth other than 4 preselects 8 bits.
        int depth = info->biBitCount == 4 ? controlDepth4 : controlDepth8;
        if (globals->colorCount > 16) {
            depth = controlDepth8;
            enableControl(dialog, controlDepth4, false);
        }
        enableControl(dialog, controlDepth1, false);
        enableControl(dialog, controlDepth24, false);
        selectDepth(dialog, depth);
    }
}

INT_PTR initialiseDialog(HWND dialog, const ModuleGlobals* globals, const BmpInfo* info) {
    if (subclassDlgFn != nullptr) {
        // The detour through void (*)() converts the untyped address without complaint.
        const SubclassDialogProc subclass =
            reinterpret_cast<SubclassDialogProc>(reinterpret_cast<void (*)()>(subclassDlgFn));
        // The address is set only while optionsDialogStep holds the 3D-controls library loaded;
        // without it the controls keep their ordinary look.
        subclass(dialog, everyControlKind);
    }
    selectPlatform(dialog, info->isOS2 != 0 ? controlOS2 : controlWindows);
    setCompressBox(dialog, info->biCompression != 0);
    if (info->isOS2 != 0) {
        enableControl(dialog, controlCompress, false);
    }
    // This has to follow the setting of the compression box, because for bitmap and RGB images it
    // clears and disables that box again.
    initialiseDepth(dialog, globals, info);
    CenterWindow(dialog, centreHow);
    // A nonzero answer to WM_INITDIALOG lets Windows give the keyboard focus to the first suitable
    // control.
    return 1;
}

// The buttons are tested in turn, and 24 is also the answer when none of them is ticked.
int16_t selectedDepth(HWND dialog) {
    if (isChecked(dialog, controlDepth1)) {
        return 1;
    }
    if (isChecked(dialog, controlDepth4)) {
        return 4;
    }
    if (isChecked(dialog, controlDepth8)) {
        return 8;
    }
    return 24;
}

// The tick counts only at 4 or 8 bits, so optCompress is 0 at 1 and 24 bits whatever the box
// shows. Cancel bypasses this routine and leaves the three option fields as they were.
void acceptChoices(HWND dialog, ModuleGlobals* globals) {
    globals->optDepth = selectedDepth(dialog);
    const bool rleDepth = globals->optDepth == 4 || globals->optDepth == 8;
    globals->optCompress = (isChecked(dialog, controlCompress) && rleDepth) ? 1 : 0;
    globals->optOS2 = isChecked(dialog, controlOS2) ? 1 : 0;
    EndDialog(dialog, IDOK);
}

// The compression box is offered only for a Windows file of 4 or 8 bits.
INT_PTR handleCommand(HWND dialog, int id, ModuleGlobals* globals) {
    switch (id) {
    case IDOK:
        acceptChoices(dialog, globals);
        return 1;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return 1;
    case controlWindows:
        selectPlatform(dialog, id);
        // Going back to Windows makes the box available again only if the depth can be coded; at 1
        // or 24 bits it stays disabled.
        if (isChecked(dialog, controlDepth4) || isChecked(dialog, controlDepth8)) {
            enableControl(dialog, controlCompress, true);
        }
        return 1;
    case controlOS2:
        selectPlatform(dialog, id);
        clearAndDisableCompressBox(dialog);
        return 1;
    case controlDepth1:
    case controlDepth24:
        clearAndDisableCompressBox(dialog);
        selectDepth(dialog, id);
        return 1;
    case controlDepth4:
    case controlDepth8:
        selectDepth(dialog, id);
        // Under OS/2 the box stays disabled. A tick already set survives a change between 4 and 8
        // bits, since only the RLE variant differs.
        if (isChecked(dialog, controlWindows)) {
            enableControl(dialog, controlCompress, true);
        }
        return 1;
    case controlCompress:
        // The check box does not change by itself when clicked, so its state is inverted here.
        setCompressBox(dialog, !isChecked(dialog, controlCompress));
        return 1;
    default:
        return 0;
    }
}

// On the Windows 95 shell the buttons' text sits on the button-face colour.
void colourControl(HDC context) {
    if (newLook != 0) {
        SetBkMode(context, TRANSPARENT);
        SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    }
}

INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, ModuleGlobals* globals, const BmpInfo* info) {
    switch (message) {
    case WM_INITDIALOG:
        return initialiseDialog(dialog, globals, info);
    case WM_COMMAND:
        return handleCommand(dialog, LOWORD(wParam), globals);
    case WM_ERASEBKGND:
        if (newLook == 0) {
            // Zero leaves the erasing to Windows, while the 1 below reports that the background
            // has been painted.
            return 0;
        }
        paintDialogBackground(dialog, reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return 1;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        colourControl(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// The procedure also gets messages sent before WM_INITDIALOG, so every message looks up its state
// afresh and nothing relies on the set-up having run.
extern "C" INT_PTR CALLBACK BMPProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    ModuleGlobals* globals = dialogGlobals;
    // Opened before any options phase ran its dialog step: there is no document to show.
    if (globals == nullptr) {
        return 0;
    }
    const Handle kept = globals->params->keptInfo;
    HLock(kept);
    // The record's address is used only between lock and unlock; the answer is kept in a variable
    // so that the unlock comes before the return.
    const INT_PTR handled = handleMessage(dialog, message, wParam, globals, handleStorage<BmpInfo>(kept));
    HUnlock(kept);
    return handled;
}
