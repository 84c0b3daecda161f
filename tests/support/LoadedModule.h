// The built module, loaded once per test program by path as a host loads it.
#pragma once

#include "TestHost.h"

inline EntryPointProc loadedEntryPoint() {
    static ModuleLibrary module(defaultModulePath());
    return module.entryPoint();
}
