/*
 * Works out the top left corner that centres the window at its present size, then keeps that
 * corner inside the work area.
 */
#include "CenterOnOwner.h"

#if defined(_WIN32)

#include <algorithm>

void centerOnOwner(HWND window) {
    RECT box;
    if (!GetWindowRect(window, &box)) {
        return;
    }
    RECT workArea;
    // Without a work area the whole primary screen stands in for it.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0)) {
        workArea = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    RECT around = workArea;
    const HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner)) {
        GetWindowRect(owner, &around);
    }
    const LONG width = box.right - box.left;
    const LONG height = box.bottom - box.top;
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    // An owner near the edge of the screen must not push the box off it.
    x = std::max(workArea.left, std::min(x, workArea.right - width));
    // The maximum is taken last, so a window larger than the work area still shows its top left
    // corner.
    y = std::max(workArea.top, std::min(y, workArea.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

#else

void centerOnOwner(HWND) {}

#endif
