#include "FileFaults.h"

#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

struct FileLimits {
    int64_t readLimit = -1;
    int64_t writeLimit = -1;
    bool seeksFail = false;
};

std::map<int32_t, FileLimits>& limitTable() {
    static std::map<int32_t, FileLimits> table;
    return table;
}

FileLimits limitsOf(HFILE file) {
    const auto found = limitTable().find(file);
    return found == limitTable().end() ? FileLimits() : found->second;
}

typedef UINT(WINAPI* ReadProc)(HFILE file, LPVOID buffer, UINT count);
typedef UINT(WINAPI* WriteProc)(HFILE file, LPCCH buffer, UINT count);
typedef LONG(WINAPI* SeekProc)(HFILE file, LONG offset, int origin);

// The system's own routine, found by name: a call through this library's imports could land
// in the wrapper itself when the module is the executable.
template <typename Proc>
Proc systemRoutine(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(found));
}

// Bytes that may move from the file's current position before the limit.
UINT allowedCount(HFILE file, int64_t limit, UINT count) {
    if (limit < 0) {
        return count;
    }
    LONG high = 0;
    const DWORD low = SetFilePointer(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), 0, &high, FILE_CURRENT);
    // INVALID_SET_FILE_POINTER is also a legal low half of a large position, so the last error
    // decides.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        return count;  // no such file: the system routine reports it
    }
    const int64_t position = (static_cast<int64_t>(high) << 32) | low;
    if (position >= limit) {
        return 0;
    }
    // At position 90 with a limit of 100, a request for 32 bytes is cut to 10; the next one finds
    // position 100 and gets 0.
    return static_cast<UINT>(std::min<int64_t>(count, limit - position));
}

UINT WINAPI faultingRead(HFILE file, LPVOID buffer, UINT count) {
    static const ReadProc systemRead = systemRoutine<ReadProc>("_lread");
    const UINT allowed = allowedCount(file, limitsOf(file).readLimit, count);
    // A request for 0 bytes still reaches the system routine; a non-zero one cut to 0 returns at
    // once, which the module sees as the end of the file.
    return allowed == 0 && count != 0 ? 0 : systemRead(file, buffer, allowed);
}

UINT WINAPI faultingWrite(HFILE file, LPCCH buffer, UINT count) {
    static const WriteProc systemWrite = systemRoutine<WriteProc>("_lwrite");
    const UINT allowed = allowedCount(file, limitsOf(file).writeLimit, count);
    // A write of no bytes would cut the file at the position: the full disk takes nothing.
    return allowed == 0 && count != 0 ? 0 : systemWrite(file, buffer, allowed);
}

LONG WINAPI faultingSeek(HFILE file, LONG offset, int origin) {
    static const SeekProc systemSeek = systemRoutine<SeekProc>("_llseek");
    return limitsOf(file).seeksFail ? HFILE_ERROR : systemSeek(file, offset, origin);
}

void replaceSlot(IMAGE_THUNK_DATA* slot, uintptr_t routine) {
    DWORD protection = 0;
    // Import slots may lie in read-only pages, so the page is made writable for the store and then
    // given back its former protection. If the first call fails, the slot keeps its old routine.
    if (VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) {
        slot->u1.Function = static_cast<decltype(slot->u1.Function)>(routine);
        VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    }
}

// Points the module's imports of _lread, _lwrite and _llseek from KERNEL32 at the wrappers.
void patchImports(HMODULE module) {
    uint8_t* base = reinterpret_cast<uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return;
    }
    for (const IMAGE_IMPORT_DESCRIPTOR* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // Without the lookup table the names are gone once the loader has filled the slots.
        if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "KERNEL32.dll") != 0 ||
            library->OriginalFirstThunk == 0) {
            continue;
        }
        const IMAGE_THUNK_DATA* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) {
                continue;
            }
            const char* routine =
                reinterpret_cast<const char*>(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name);
            if (std::strcmp(routine, "_lread") == 0) {
                replaceSlot(slot, reinterpret_cast<uintptr_t>(&faultingRead));
            } else if (std::strcmp(routine, "_lwrite") == 0) {
                replaceSlot(slot, reinterpret_cast<uintptr_t>(&faultingWrite));
            } else if (std::strcmp(routine, "_llseek") == 0) {
                replaceSlot(slot, reinterpret_cast<uintptr_t>(&faultingSeek));
            }
        }
    }
}

}  // namespace

void routeModuleFiles(const void* codeAddress) {
    static std::set<HMODULE> patched;
    HMODULE module = nullptr;
    // The module is entered in the set once it has been found, and a second insert reports false,
    // so its imports are not patched again. The lookup leaves the module's reference count alone,
    // so this does not keep it loaded.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(codeAddress), &module) ||
        !patched.insert(module).second) {
        return;
    }
    patchImports(module);
}

void setFileFaults(int32_t file, int64_t readLimit, int64_t writeLimit, bool seeksFail) {
    limitTable()[file] = FileLimits{readLimit, writeLimit, seeksFail};
}

void clearFileFaults(int32_t file) {
    limitTable().erase(file);
}

#else

#include "platform/NativePlatform.h"

void routeModuleFiles(const void*) {}

void setFileFaults(int32_t file, int64_t readLimit, int64_t writeLimit, bool seeksFail) {
    nativeSetFileLimits(file, readLimit, writeLimit, seeksFail);
}

void clearFileFaults(int32_t file) {
    nativeClearFileLimits(file);
}

#endif
