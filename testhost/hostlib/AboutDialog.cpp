// AboutDlgProc: the host's procedure for a module's about box. The box is centred when it opens
// and closes at the first click, key or command.
#include "CenterOnOwner.h"
#include "HostLibState.h"

namespace {

const INT_PTR messageHandled = 1;
const INT_PTR messageNotHandled = 0;

}  // namespace

extern "C" INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ++hostLibState().aboutInits;
        centerOnOwner(dialog);
        return messageHandled;  // the system gives the focus to the first control
    case WM_COMMAND:
        EndDialog(dialog, LOWORD(wParam));
        return messageHandled;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_CHAR:
        EndDialog(dialog, IDOK);
        return messageHandled;
    default:
        return messageNotHandled;
    }
}
