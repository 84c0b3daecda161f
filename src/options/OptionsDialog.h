#pragma once

#include "platform/Win32.h"

// Dialog template of the "BMP Options" dialog.
const int optionsTemplateId = 16001;

// Controls of the dialog that its procedure drives. The radio buttons and the check box are of
// the plain kind: the procedure sets their states itself.
enum OptionsControl : int {
    controlWindows = 100,
    controlOS2 = 101,
    controlDepth1 = 102,
    controlDepth4 = 103,
    controlDepth8 = 104,
    controlDepth24 = 105,
    controlCompress = 106,
};

// Dialog procedure of the "BMP Options" dialog, exported by name. It works on `dialogGlobals`
// and the document's record in its `keptInfo`, locked for the span of each message; on OK it
// leaves the user's choices in `optDepth`, `optCompress` and `optOS2`.
extern "C" INT_PTR CALLBACK BMPProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
