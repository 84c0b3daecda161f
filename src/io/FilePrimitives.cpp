#include "io/FilePrimitives.h"

#include "entry/ResultCodes.h"
#include "platform/Win32.h"

namespace {

uint32_t readLittleEndian(ModuleGlobals* globals, UINT count) {
    uint8_t cell[4] = {0, 0, 0, 0};
    readBlock(globals, cell, static_cast<int32_t>(count));
    uint32_t value = 0;
    for (UINT i = count; i > 0; --i) {
        value = (value << 8) | cell[i - 1];
    }
    return value;
}

void writeLittleEndian(ModuleGlobals* globals, uint32_t value, UINT count) {
    uint8_t cell[4];
    for (UINT i = 0; i < count; ++i) {
        cell[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    writeBlock(globals, cell, static_cast<int32_t>(count));
}

}  // namespace

int16_t seekFile(int32_t file, int16_t origin, int32_t offset) {
    return _llseek(static_cast<HFILE>(file), offset, origin) == -1 ? errSeek : errNone;
}

int32_t rewindFile(int32_t file) {
    return _llseek(static_cast<HFILE>(file), 0, seekFromStart) == -1 ? 0 : file;
}

int32_t tellFile(int32_t file) {
    return _llseek(static_cast<HFILE>(file), 0, seekFromCurrent);
}

uint8_t readByte(ModuleGlobals* globals) {
    return static_cast<uint8_t>(readLittleEndian(globals, 1));
}

uint16_t readWord(ModuleGlobals* globals) {
    return static_cast<uint16_t>(readLittleEndian(globals, 2));
}

uint32_t readDword(ModuleGlobals* globals) {
    return readLittleEndian(globals, 4);
}

void readBlock(ModuleGlobals* globals, void* buffer, int32_t count) {
    const UINT wanted = static_cast<UINT>(count);
    const UINT got = _lread(static_cast<HFILE>(globals->params->dataFile), buffer, wanted);
    if (got != wanted) {  // HFILE_ERROR never equals a count the module asks for
        globals->result = errRead;
    }
}

void writeByte(ModuleGlobals* globals, uint32_t value) {
    writeLittleEndian(globals, value, 1);
}

void writeWord(ModuleGlobals* globals, uint32_t value) {
    writeLittleEndian(globals, value, 2);
}

void writeDword(ModuleGlobals* globals, uint32_t value) {
    writeLittleEndian(globals, value, 4);
}

void writeBlock(ModuleGlobals* globals, const void* buffer, int32_t count) {
    const UINT given = static_cast<UINT>(count);
    const UINT put = _lwrite(static_cast<HFILE>(globals->params->dataFile), static_cast<const char*>(buffer), given);
    if (put != given) {
        globals->result = errWrite;
    }
}
