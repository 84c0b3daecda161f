// Loading a module by path and finding its exports by name, as a host does.
#include "ModuleLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <vector>

namespace {

typedef void (*AnyRoutine)();

#if defined(_WIN32)

const char moduleFileName[] = "VORI7.dll";

void* openLibrary(const std::string& path, std::string* error) {
    const HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        *error = "cannot load " + path + ": system error " + std::to_string(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

AnyRoutine findExport(void* library, const char* name) {
    return reinterpret_cast<AnyRoutine>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

#else

const char moduleFileName[] = "VORI7.so";

void* openLibrary(const std::string& path, std::string* error) {
    // RTLD_NOW resolves undefined symbols here, so a missing one is reported at loading and not in
    // the middle of a call; RTLD_LOCAL keeps the module's symbols out of other libraries' lookups.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        *error = "cannot load " + path + ": " + dlerror();
    }
    return library;
}

AnyRoutine findExport(void* library, const char* name) {
    return reinterpret_cast<AnyRoutine>(dlsym(library, name));
}

void closeLibrary(void* library) {
    dlclose(library);
}

#endif

}  // namespace

// Failure is reported through state: entry_ stays null, so loaded() is false, and error_ says why.
ModuleLibrary::ModuleLibrary(const std::string& path) {
    library_ = openLibrary(path, &error_);
    if (library_ == nullptr) {
        return;
    }
    const AnyRoutine entry = findExport(library_, "ENTRYPOINT1");
    const AnyRoutine dialogProc = findExport(library_, "BMPProc");
    // Both exports must be there before either pointer is stored. If one is missing the library
    // stays loaded until the destructor unloads it.
    if (entry == nullptr || dialogProc == nullptr) {
        error_ = path + " does not export " + (entry == nullptr ? "ENTRYPOINT1" : "BMPProc");
        return;
    }
    entry_ = reinterpret_cast<EntryPointProc>(entry);
    dialogProc_ = reinterpret_cast<DLGPROC>(dialogProc);
}

// The entry point and dialog procedure point into the library, so they must not be called after
// this object is gone.
ModuleLibrary::~ModuleLibrary() {
    if (library_ != nullptr) {
        closeLibrary(library_);
    }
}

std::string executableFolder() {
    std::vector<char> path(32768);
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    const std::string file(path.data(), length < path.size() ? length : 0);
    const size_t separator = file.find_last_of("\\/");
#else
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // A length equal to the buffer size means a path that may be cut off, so it counts as unknown
    // and gives an empty folder, as a failed call does.
    const std::string file(path.data(), length > 0 && static_cast<size_t>(length) < path.size() ? length : 0);
    const size_t separator = file.rfind('/');
#endif
    // The separator is kept: /opt/t/run gives /opt/t/, to which defaultModulePath appends the file
    // name directly.
    return separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
}

std::string defaultModulePath() {
    return executableFolder() + moduleFileName;
}
