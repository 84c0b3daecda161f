#pragma once

#include "platform/Win32.h"

// Fills the window's client area with the colour by drawing an empty, opaque string over it.
void paintDialogBackground(HWND window, HDC context, COLORREF color);
