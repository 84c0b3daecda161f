// Centring a window, for CenterWindow and the about box.
#pragma once

#include "base/HostInterface.h"

// Moves the window to the middle of its owner, or of the screen's work area when it has no
// visible owner. Windows only: the native dialog model has no geometry.
void centerOnOwner(HWND window);
