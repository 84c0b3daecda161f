// LoadLibraryA, GetProcAddress and FreeLibrary over a table that tests fill.
#include <strings.h>

#include <memory>

#include "platform/NativePlatform.h"

// `references` counts the loads not yet matched by a FreeLibrary.
struct NativeModule {
    std::string name;
    std::vector<NativeExport> exports;
    int references = 0;
};

namespace {

std::vector<std::unique_ptr<NativeModule>>& libraryTable() {
    static std::vector<std::unique_ptr<NativeModule>> table;
    return table;
}

NativeLibraryLog& libraryLog() {
    static NativeLibraryLog log;
    return log;
}

}  // namespace

void nativeRegisterLibrary(const std::string& name, const std::vector<NativeExport>& exports) {
    libraryTable().push_back(std::unique_ptr<NativeModule>(new NativeModule{name, exports, 0}));
}

// Destroys the modules, so handles from earlier LoadLibraryA calls must not be used afterwards.
void nativeClearLibraries() {
    libraryTable().clear();
    libraryLog() = NativeLibraryLog();
}

const NativeLibraryLog& nativeLibraryLog() {
    return libraryLog();
}

extern "C" HMODULE LoadLibraryA(LPCSTR name) {
    libraryLog().loadRequests.push_back(name);
    for (const auto& module : libraryTable()) {
        // The whole name is compared, so a path or a missing extension must match the registered
        // name. Where names repeat, the first one registered is found.
        if (strcasecmp(module->name.c_str(), name) == 0) {
            ++module->references;
            ++libraryLog().loads;
            return module.get();
        }
    }
    return nullptr;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    libraryLog().lookups.push_back(name);
    for (const NativeExport& entry : module->exports) {
        // Export names, unlike library names, are matched with regard to case.
        if (std::string(entry.name) == name) {
            return entry.address;
        }
    }
    return nullptr;
}

extern "C" BOOL FreeLibrary(HMODULE module) {
    // A refused release is not counted in `frees`.
    if (module == nullptr || module->references == 0) {
        return 0;
    }
    // At zero the module still stays in the table, so it can be loaded again.
    --module->references;
    ++libraryLog().frees;
    return 1;
}
