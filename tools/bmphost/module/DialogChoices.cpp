#include "module/DialogChoices.h"

#include "module/ResultNames.h"

#if defined(_WIN32)

#include <windows.h>

#include "options/OptionsDialog.h"

namespace {

// The dialog procedure has no context argument: the module's procedure and what the user
// picked live here for the span of one dialog.
DLGPROC moduleProcedure = nullptr;
SaveChoices picked;

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The choices the controls show, read as the module reads them on OK.
SaveChoices choicesShown(HWND dialog) {
    SaveChoices shown;
    shown.os2 = checked(dialog, controlOS2);
    shown.depth = checked(dialog, controlDepth1) ? 1 : checked(dialog, controlDepth4) ? 4 : checked(dialog, controlDepth8) ? 8 : 24;
    shown.compress = checked(dialog, controlCompress) && (shown.depth == 4 || shown.depth == 8);
    return shown;
}

// Everything goes to the module's procedure; OK is looked at first, while the controls still
// exist.
INT_PTR CALLBACK watchChoices(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        picked = choicesShown(dialog);
    }
    return moduleProcedure(dialog, message, wParam, lParam);
}

}  // namespace

DialogOutcome chooseInOptionsDialog(ModuleHost* module, const HostImage& image, SaveChoices* choices,
                                    std::string* error) {
    TestHost& host = module->host();
    host.setScriptingWithoutDescriptor(1);
    const int16_t result = host.runOptions(image);
    if (result != 0) {
        *error = "the options phase failed (" + resultName(result) + ": " + resultSentence(result) + ")";
        return dialogFailed;
    }
    moduleProcedure = module->library().dialogProc();
    const INT_PTR ended = DialogBoxParamA(static_cast<HINSTANCE>(module->library().systemHandle()),
                                          MAKEINTRESOURCEA(optionsTemplateId), nullptr, watchChoices, 0);
    moduleProcedure = nullptr;
    if (ended == IDOK) {
        *choices = picked;
        return dialogChosen;
    }
    if (ended == IDCANCEL) {
        return dialogCancelled;
    }
    *error = "the options dialog could not be opened (system error " + std::to_string(GetLastError()) +
             "); it needs a window system";
    return dialogFailed;
}

#else

DialogOutcome chooseInOptionsDialog(ModuleHost*, const HostImage&, SaveChoices*, std::string* error) {
    *error = "--dialog opens the module's Windows dialog: it needs bmphost.exe under a window system";
    return dialogUnavailable;
}

#endif
