#include "options/OptionsDialogStep.h"

#include <cstring>

#include "base/ModuleStatics.h"

namespace {

typedef BOOL(WINAPI* Ctl3dProc)(HINSTANCE instance);

const char ctl3dName[] = "\\CTL3D32.DLL";

// The 3D-controls library is loaded from the system folder by its full path: a library found
// by bare name could be one planted in the current folder.
HMODULE loadCtl3d() {
    char path[MAX_PATH];
    const UINT folderLength = GetSystemDirectoryA(path, MAX_PATH);
    // 0 is failure; a folder too long for the buffer with the name after it is not used.
    if (folderLength == 0 || folderLength + sizeof(ctl3dName) > MAX_PATH) {
        return nullptr;
    }
    std::memcpy(path + folderLength, ctl3dName, sizeof(ctl3dName));
    return LoadLibraryA(path);
}

// The library's routines are looked up untyped; the detour through void (*)() is the one
// function pointer type that converts to any other without complaint.
Ctl3dProc ctl3dProc(FARPROC address) {
    return reinterpret_cast<Ctl3dProc>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

void optionsDialogStep(ModuleGlobals* globals) {
    HMODULE library = skipCtl3d == 0 ? loadCtl3d() : nullptr;
    Ctl3dProc registerControls = nullptr;
    Ctl3dProc unregisterControls = nullptr;
    if (library != nullptr) {
        registerControls = ctl3dProc(GetProcAddress(library, "Ctl3dRegister"));
        unregisterControls = ctl3dProc(GetProcAddress(library, "Ctl3dUnregister"));
        subclassDlgFn = GetProcAddress(library, "Ctl3dSubclassDlgEx");
    }
    if (registerControls != nullptr) {
        registerControls(moduleInstance);
    }
    dialogGlobals = globals;
    globals->optDepth = 24;
    globals->optCompress = 0;
    globals->optOS2 = 0;
    if (unregisterControls != nullptr) {
        unregisterControls(moduleInstance);
    }
    if (library != nullptr) {
        subclassDlgFn = nullptr;
        FreeLibrary(library);
    }
}
