// The system's hook into the loaded module, linked only into the module itself.
#include "entry/LibraryEntry.h"

#if defined(_WIN32)

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    return libraryEntry(instance, reason, reserved);
}

#else

#include <dlfcn.h>

// A shared object has no entry point of its own: run the attach step when it is loaded, with
// its load address as the instance, as Windows gives it.
__attribute__((constructor)) static void attachModule() {
    Dl_info info;
    HINSTANCE instance = nullptr;
    if (dladdr(reinterpret_cast<void*>(&libraryEntry), &info) != 0) {
        instance = static_cast<HINSTANCE>(info.dli_fbase);
    }
    libraryEntry(instance, DLL_PROCESS_ATTACH, nullptr);
}

#endif
