/*
 * Fills a window's client area through GDI's opaque text background, needing no brush.
 */
#include "options/PaintDialogBackground.h"

void paintDialogBackground(HWND window, HDC context, COLORREF color) {
    SetBkColor(context, color);
    RECT area;
    GetClientRect(window, &area);
    ExtTextOutA(context, 0, 0, ETO_OPAQUE, &area, "", 0, nullptr);
}
