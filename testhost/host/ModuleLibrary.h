// A module loaded by path, as a host loads it.
#pragma once

#include <string>

#include "base/HostInterface.h"

// The module's exported entry point, ENTRYPOINT1.
typedef void(HOSTCALL* EntryPointProc)(int16_t selector, FormatParamBlock* block, Handle* globalsSlot,
                                       int16_t* result);

// Loads a module by path, as a host does, and finds its two exports by name.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const std::string& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    bool loaded() const { return entry_ != nullptr; }
    EntryPointProc entryPoint() const { return entry_; }
    DLGPROC dialogProc() const { return dialogProc_; }
    void* systemHandle() const { return library_; }
    const std::string& error() const { return error_; }

private:
    void* library_ = nullptr;
    EntryPointProc entry_ = nullptr;
    DLGPROC dialogProc_ = nullptr;
    std::string error_;
};

// The built module beside the running executable: VORI7.dll on Windows, VORI7.so natively.
std::string defaultModulePath();
// The folder of the running executable, ending in a separator.
std::string executableFolder();
