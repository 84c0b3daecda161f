// Dialogs and drawing over an in-memory model: a dialog is a list of controls, each with an id,
// a checked state and an enabled state. Every call is recorded so tests can see what was drawn
// and asked for.
#include <map>
#include <memory>

#include "platform/NativePlatform.h"

// One type serves for dialogs and controls. A dialog owns its controls, so deleting it invalidates
// their handles too.
struct NativeWindow {
    int id = 0;
    bool checked = false;
    bool enabled = true;
    std::vector<std::unique_ptr<NativeWindow>> controls;  // empty for a control
    bool ended = false;
    INT_PTR endResult = 0;
};

// Keeps just enough for SetBkMode and SetBkColor to return the previous value.
struct NativeDeviceContext {
    int backgroundMode = 0;
    COLORREF backgroundColor = 0;
};

namespace {

// The client area every model dialog reports.
const RECT clientArea = {0, 0, 207, 192};

// The log is built on first use, so it is ready even for a call made during static initialisation.
std::vector<NativeCall>& callLog() {
    static std::vector<NativeCall> log;
    return log;
}

std::map<int, std::vector<int>>& templateTable() {
    static std::map<int, std::vector<int>> table;
    return table;
}

void (*dialogScript)(HWND, DLGPROC) = nullptr;
void (*callObserver)(const NativeCall&) = nullptr;
COLORREF buttonFaceColor = 0x00C0C0C0;

// The observer runs before the recorded call does its work: during EndDialog, for instance,
// `ended` is not yet set by that call. The reference it receives points into the log and holds
// only until the log grows or is cleared.
void record(const char* name, std::vector<intptr_t> args) {
    callLog().push_back(NativeCall{name, std::move(args)});
    if (callObserver != nullptr) {
        callObserver(callLog().back());
    }
}

// Gives null for a null dialog or an unknown id; where ids repeat, the first control wins. The
// dialog keeps ownership of the result.
NativeWindow* controlOf(HWND dialog, int id) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (const auto& control : dialog->controls) {
        if (control->id == id) {
            return control.get();
        }
    }
    return nullptr;
}

}  // namespace

// The caller owns the dialog and releases it with nativeDestroyDialog; DialogBoxParamA holds it in
// a unique_ptr instead.
HWND nativeCreateDialog(const std::vector<int>& controlIds) {
    NativeWindow* dialog = new NativeWindow;
    for (int id : controlIds) {
        dialog->controls.push_back(std::unique_ptr<NativeWindow>(new NativeWindow));
        dialog->controls.back()->id = id;
    }
    return dialog;
}

void nativeDestroyDialog(HWND dialog) {
    delete dialog;
}

bool nativeIsChecked(HWND dialog, int id) {
    const NativeWindow* control = controlOf(dialog, id);
    return control != nullptr && control->checked;
}

bool nativeIsEnabled(HWND dialog, int id) {
    const NativeWindow* control = controlOf(dialog, id);
    return control != nullptr && control->enabled;
}

// Writes `result` only once the dialog has ended, so the caller's value survives otherwise. The
// dialog must not be null.
bool nativeDialogEnded(HWND dialog, INT_PTR* result) {
    if (dialog->ended && result != nullptr) {
        *result = dialog->endResult;
    }
    return dialog->ended;
}

// Every caller shares this one context, so its mode and colour carry over from one use to the
// next.
HDC nativeDeviceContext() {
    static NativeDeviceContext context;
    return &context;
}

// Registering an id again replaces its control list.
void nativeRegisterTemplate(int templateId, const std::vector<int>& controlIds) {
    templateTable()[templateId] = controlIds;
}

void nativeSetDialogScript(void (*script)(HWND dialog, DLGPROC proc)) {
    dialogScript = script;
}

const std::vector<NativeCall>& nativeCalls() {
    return callLog();
}

// Empties the log alone; templates, script, observer and button colour stay set.
void nativeClearCalls() {
    callLog().clear();
}

void nativeSetCallObserver(void (*observer)(const NativeCall& call)) {
    callObserver = observer;
}

void nativeSetButtonFaceColor(COLORREF color) {
    buttonFaceColor = color;
}

// Runs the whole life of a modal dialog in one call: build it from the template, send
// WM_INITDIALOG, let the script act, then destroy it on return. No message loop runs, so further
// messages reach proc only if the script sends them.
extern "C" INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    // The name pointer carries an integer id in its low word, as MAKEINTRESOURCE makes it.
    const int templateId = LOWORD(reinterpret_cast<uintptr_t>(templateName));
    record("DialogBoxParamA", {reinterpret_cast<intptr_t>(instance), templateId, reinterpret_cast<intptr_t>(owner),
                               reinterpret_cast<intptr_t>(proc), param});
    const auto found = templateTable().find(templateId);
    if (found == templateTable().end()) {
        return -1;  // no such template: the dialog cannot be created
    }
    std::unique_ptr<NativeWindow> dialog(nativeCreateDialog(found->second));
    proc(dialog.get(), WM_INITDIALOG, 0, param);
    // A dialog that ended itself during WM_INITDIALOG is never shown to the script.
    if (dialogScript != nullptr && !dialog->ended) {
        dialogScript(dialog.get(), proc);
    }
    // A dialog that nobody ended returns 0 rather than waiting.
    return dialog->ended ? dialog->endResult : 0;
}

extern "C" BOOL EndDialog(HWND dialog, INT_PTR result) {
    record("EndDialog", {reinterpret_cast<intptr_t>(dialog), result});
    // Only marks the dialog; it stays alive until its owner deletes it, so the procedure may go on
    // using the handle.
    dialog->ended = true;
    dialog->endResult = result;
    return 1;
}

extern "C" HWND GetDlgItem(HWND dialog, int id) {
    record("GetDlgItem", {reinterpret_cast<intptr_t>(dialog), id});
    return controlOf(dialog, id);
}

extern "C" BOOL EnableWindow(HWND window, BOOL enable) {
    record("EnableWindow", {reinterpret_cast<intptr_t>(window), enable});
    if (window == nullptr) {
        return 0;
    }
    // The result tells the earlier state, as on Windows: disabling an enabled control returns 0,
    // and enabling it again returns 1.
    const bool wasDisabled = !window->enabled;
    window->enabled = enable != 0;
    return wasDisabled ? 1 : 0;
}

extern "C" BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    record("CheckDlgButton", {reinterpret_cast<intptr_t>(dialog), id, static_cast<intptr_t>(check)});
    NativeWindow* control = controlOf(dialog, id);
    if (control == nullptr) {
        return 0;
    }
    // Any state other than BST_CHECKED, including BST_INDETERMINATE, is kept as unchecked.
    control->checked = check == BST_CHECKED;
    return 1;
}

extern "C" BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    record("CheckRadioButton", {reinterpret_cast<intptr_t>(dialog), firstId, lastId, checkId});
    // Ids in the range without a control are skipped. With 10 to 12 and checkId 11, control 11 is
    // checked while 10 and 12 are cleared; a checkId outside the range clears them all.
    for (int id = firstId; id <= lastId; ++id) {
        if (NativeWindow* control = controlOf(dialog, id)) {
            control->checked = id == checkId;
        }
    }
    return 1;
}

extern "C" UINT IsDlgButtonChecked(HWND dialog, int id) {
    record("IsDlgButtonChecked", {reinterpret_cast<intptr_t>(dialog), id});
    return nativeIsChecked(dialog, id) ? BST_CHECKED : BST_UNCHECKED;
}

extern "C" DWORD GetSysColor(int index) {
    record("GetSysColor", {index});
    return index == COLOR_BTNFACE ? buttonFaceColor : 0;
}

extern "C" int SetBkMode(HDC context, int mode) {
    record("SetBkMode", {reinterpret_cast<intptr_t>(context), mode});
    const int previous = context->backgroundMode;
    context->backgroundMode = mode;
    return previous;
}

extern "C" COLORREF SetBkColor(HDC context, COLORREF color) {
    record("SetBkColor", {reinterpret_cast<intptr_t>(context), static_cast<intptr_t>(color)});
    const COLORREF previous = context->backgroundColor;
    context->backgroundColor = color;
    return previous;
}

// The window does not affect the answer, which is the same fixed rectangle each time.
extern "C" BOOL GetClientRect(HWND window, RECT* rect) {
    record("GetClientRect", {reinterpret_cast<intptr_t>(window)});
    *rect = clientArea;
    return 1;
}

extern "C" BOOL ExtTextOutA(HDC context, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                            const int* spacing) {
    // A null rectangle is recorded as four values of -1. The text is logged as an address, not as
    // its characters.
    record("ExtTextOutA", {reinterpret_cast<intptr_t>(context), x, y, static_cast<intptr_t>(options),
                           rect == nullptr ? -1 : rect->left, rect == nullptr ? -1 : rect->top,
                           rect == nullptr ? -1 : rect->right, rect == nullptr ? -1 : rect->bottom,
                           reinterpret_cast<intptr_t>(text), static_cast<intptr_t>(count),
                           reinterpret_cast<intptr_t>(spacing)});
    return 1;
}
