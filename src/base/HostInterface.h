// Records shared byte for byte with the host: the parameter block, its callback tables and the
// support library's routines. Named fields sit at fixed offsets on the 32-bit target; stretches
// the module never touches are opaque fillers, and table slots it never calls are opaque words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Win32.h"

#if defined(_WIN32)
#define HOSTCALL __cdecl
#else
#define HOSTCALL
#endif

// A handle is the address of a cell that holds the address of the storage.
typedef void** Handle;

// A slot of a callback table that belongs to the host alone.
typedef void* HostSlot;

typedef uint8_t(HOSTCALL* TestAbortProc)();
typedef void(HOSTCALL* UpdateProgressProc)(int32_t done, int32_t total);
typedef Handle(HOSTCALL* NewHandleProc)(int32_t size);

struct BufferServices {
    HostSlot opaque0;
    int16_t(HOSTCALL* allocate)(int32_t size, int32_t* id);
    void*(HOSTCALL* lock)(int32_t id, int32_t flag);
    void(HOSTCALL* unlock)(int32_t id);
    void(HOSTCALL* release)(int32_t id);
};

struct HandleServices {
    HostSlot opaque0;
    HostSlot opaque4;
    void(HOSTCALL* dispose)(Handle handle);
};

// Reading and writing tokens are 32-bit values chosen by the host; 0 means failure.
typedef int32_t DescriptorToken;

struct DescriptorReader {
    HostSlot opaque0;
    DescriptorToken(HOSTCALL* openRead)(Handle descriptor, void* reserved);
    void(HOSTCALL* closeRead)(DescriptorToken token);
    uint8_t(HOSTCALL* nextKey)(DescriptorToken token, uint32_t* key, void* reserved1, void* reserved2);
    HostSlot opaque16;
    HostSlot opaque20;
    HostSlot opaque24;
    int16_t(HOSTCALL* readBool)(DescriptorToken token, uint8_t* value);
    HostSlot opaque32;
    HostSlot opaque36;
    int16_t(HOSTCALL* readEnum)(DescriptorToken token, uint32_t* value);
};

struct DescriptorWriter {
    HostSlot opaque0;
    DescriptorToken(HOSTCALL* openWrite)();
    int16_t(HOSTCALL* closeWrite)(DescriptorToken token, Handle* descriptor);
    HostSlot opaque12;
    HostSlot opaque16;
    HostSlot opaque20;
    // The host takes the flag from the low byte of the 32-bit argument alone.
    int16_t(HOSTCALL* writeBool)(DescriptorToken token, uint32_t key, int32_t flag);
    HostSlot opaque28;
    HostSlot opaque32;
    int16_t(HOSTCALL* writeEnum)(DescriptorToken token, uint32_t key, uint32_t type, uint32_t value);
};

struct ScriptParams {
    uint8_t opaque0[2];
    int16_t dialogMode;
    int16_t recordMode;
    uint8_t opaque6[2];
    Handle descriptor;
    DescriptorWriter* writer;
    DescriptorReader* reader;
};

struct ImageArea {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Host record behind `platform`: its first field owns the about box.
struct HostPlatform {
    HWND ownerWindow;
};

struct FormatParamBlock {
    HostPlatform* platform;
    TestAbortProc testAbort;
    UpdateProgressProc updateProgress;
    int32_t bufferBudget;
    int32_t minFileBytes;
    int32_t maxFileBytes;
    uint8_t opaque24[8];
    int32_t dataFile;
    uint8_t opaque36[8];
    int16_t mode;
    int16_t rows;
    int16_t cols;
    int16_t bitsPerSample;
    int16_t planeCount;
    uint8_t opaque54[2];
    int32_t resX;
    int32_t resY;
    uint8_t palette[3][256];  // red, green, blue
    uint8_t* pixels;
    ImageArea area;
    int16_t firstPlane;
    int16_t lastPlane;
    int16_t pixelStep;
    uint8_t opaque850[2];
    int32_t lineStep;
    int32_t planeStep;
    int16_t planeOrder[3];
    uint8_t opaque866[38];
    int16_t modeMask;
    uint8_t opaque906[2];
    Handle keptInfo;
    NewHandleProc newHandle;
    uint8_t opaque916[56];
    BufferServices* buffers;
    uint8_t opaque976[12];
    HandleServices* handles;
    uint8_t opaque992[28];
    ScriptParams* scriptParams;
};

// For About the host may pass only the first field.
struct AboutParamBlock {
    HostPlatform* platform;
};

enum PaletteTable { paletteRed = 0, paletteGreen = 1, paletteBlue = 2 };

// Routines of the host's support library, imported by name. Imported through the DLL's table,
// so that the address of AboutDlgProc handed to the system is the library's own.
#if defined(_WIN32) && !defined(HOSTLIB_BUILDING)
#define HOSTLIB_IMPORT __declspec(dllimport)
#else
#define HOSTLIB_IMPORT
#endif
extern "C" {
HOSTLIB_IMPORT void HOSTCALL HLock(Handle handle);
HOSTLIB_IMPORT void HOSTCALL HUnlock(Handle handle);
HOSTLIB_IMPORT int16_t HOSTCALL GetEOF(int32_t file, int32_t* length);
HOSTLIB_IMPORT void HOSTCALL CenterWindow(HWND window, int32_t how);
HOSTLIB_IMPORT INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

#if defined(_WIN32)
static_assert(sizeof(void*) == 4, "the host's records are laid out for 32-bit pointers");
static_assert(offsetof(FormatParamBlock, platform) == 0, "");
static_assert(offsetof(FormatParamBlock, testAbort) == 4, "");
static_assert(offsetof(FormatParamBlock, updateProgress) == 8, "");
static_assert(offsetof(FormatParamBlock, bufferBudget) == 12, "");
static_assert(offsetof(FormatParamBlock, minFileBytes) == 16, "");
static_assert(offsetof(FormatParamBlock, maxFileBytes) == 20, "");
static_assert(offsetof(FormatParamBlock, dataFile) == 32, "");
static_assert(offsetof(FormatParamBlock, mode) == 44, "");
static_assert(offsetof(FormatParamBlock, rows) == 46, "");
static_assert(offsetof(FormatParamBlock, cols) == 48, "");
static_assert(offsetof(FormatParamBlock, bitsPerSample) == 50, "");
static_assert(offsetof(FormatParamBlock, planeCount) == 52, "");
static_assert(offsetof(FormatParamBlock, resX) == 56, "");
static_assert(offsetof(FormatParamBlock, resY) == 60, "");
static_assert(offsetof(FormatParamBlock, palette) == 64, "");
static_assert(offsetof(FormatParamBlock, palette) + 256 * paletteGreen == 320, "");
static_assert(offsetof(FormatParamBlock, palette) + 256 * paletteBlue == 576, "");
static_assert(offsetof(FormatParamBlock, pixels) == 832, "");
static_assert(offsetof(FormatParamBlock, area) + offsetof(ImageArea, top) == 836, "");
static_assert(offsetof(FormatParamBlock, area) + offsetof(ImageArea, left) == 838, "");
static_assert(offsetof(FormatParamBlock, area) + offsetof(ImageArea, bottom) == 840, "");
static_assert(offsetof(FormatParamBlock, area) + offsetof(ImageArea, right) == 842, "");
static_assert(offsetof(FormatParamBlock, firstPlane) == 844, "");
static_assert(offsetof(FormatParamBlock, lastPlane) == 846, "");
static_assert(offsetof(FormatParamBlock, pixelStep) == 848, "");
static_assert(offsetof(FormatParamBlock, lineStep) == 852, "");
static_assert(offsetof(FormatParamBlock, planeStep) == 856, "");
static_assert(offsetof(FormatParamBlock, planeOrder) == 860, "");
static_assert(offsetof(FormatParamBlock, modeMask) == 904, "");
static_assert(offsetof(FormatParamBlock, keptInfo) == 908, "");
static_assert(offsetof(FormatParamBlock, newHandle) == 912, "");
static_assert(offsetof(FormatParamBlock, buffers) == 972, "");
static_assert(offsetof(FormatParamBlock, handles) == 988, "");
static_assert(offsetof(FormatParamBlock, scriptParams) == 1020, "");
static_assert(sizeof(FormatParamBlock) == 1024, "the module touches nothing past scriptParams");
static_assert(sizeof(AboutParamBlock) == 4, "");

static_assert(offsetof(BufferServices, allocate) == 4, "");
static_assert(offsetof(BufferServices, lock) == 8, "");
static_assert(offsetof(BufferServices, unlock) == 12, "");
static_assert(offsetof(BufferServices, release) == 16, "");
static_assert(offsetof(HandleServices, dispose) == 8, "");

static_assert(offsetof(ScriptParams, dialogMode) == 2, "");
static_assert(offsetof(ScriptParams, recordMode) == 4, "");
static_assert(offsetof(ScriptParams, descriptor) == 8, "");
static_assert(offsetof(ScriptParams, writer) == 12, "");
static_assert(offsetof(ScriptParams, reader) == 16, "");

static_assert(offsetof(DescriptorReader, openRead) == 4, "");
static_assert(offsetof(DescriptorReader, closeRead) == 8, "");
static_assert(offsetof(DescriptorReader, nextKey) == 12, "");
static_assert(offsetof(DescriptorReader, readBool) == 28, "");
static_assert(offsetof(DescriptorReader, readEnum) == 40, "");

static_assert(offsetof(DescriptorWriter, openWrite) == 4, "");
static_assert(offsetof(DescriptorWriter, closeWrite) == 8, "");
static_assert(offsetof(DescriptorWriter, writeBool) == 24, "");
static_assert(offsetof(DescriptorWriter, writeEnum) == 36, "");
#endif
