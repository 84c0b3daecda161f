#include "host/HostCalls.h"

#include "io/FilePrimitives.h"

// Each wrapper that a phase calls first settles the phase's file buffer, since the host may
// look at the file in those callbacks; all but the cancel test and the progress report, which
// come once a row, receive no file, and leave the module's file alone, so a band's rows can
// share one platform call.

Handle newGlobalsHandle(FormatParamBlock* block) {
    return block->newHandle(sizeof(ModuleGlobals));
}

Handle hostNewHandle(ModuleGlobals* globals, int32_t size) {
    settleFile(globals);
    return globals->params->newHandle(size);
}

int16_t allocateBuffer(ModuleGlobals* globals, int32_t size, int32_t* id) {
    settleFile(globals);
    return globals->params->buffers->allocate(size, id);
}

uint8_t* lockBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile(globals);
    return static_cast<uint8_t*>(globals->params->buffers->lock(id, 1));
}

void unlockBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile(globals);
    globals->params->buffers->unlock(id);
}

void releaseBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile(globals);
    globals->params->buffers->release(id);
}

// A cancel settles the buffer before the caller stores errCancelled: a gathered write that
// fails then leaves its errWrite first, as it would have when it was made.
bool userCancelled(ModuleGlobals* globals) {
    if (globals->params->testAbort() == 0) {
        return false;
    }
    settleFile(globals);
    return true;
}

void reportProgress(ModuleGlobals* globals, int32_t done, int32_t total) {
    globals->params->updateProgress(done, total);
}

void disposeHandle(ModuleGlobals* globals, Handle handle) {
    settleFile(globals);
    globals->params->handles->dispose(handle);
}

DescriptorToken openDescriptorRead(ModuleGlobals* globals, DescriptorReader* reader, Handle descriptor) {
    settleFile(globals);
    return reader->openRead(descriptor, nullptr);
}

void closeDescriptorRead(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token) {
    settleFile(globals);
    reader->closeRead(token);
}

bool nextDescriptorKey(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint32_t* key) {
    settleFile(globals);
    return reader->nextKey(token, key, nullptr, nullptr) != 0;
}

int16_t readDescriptorBool(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint8_t* value) {
    settleFile(globals);
    return reader->readBool(token, value);
}

int16_t readDescriptorEnum(ModuleGlobals* globals, DescriptorReader* reader, DescriptorToken token, uint32_t* value) {
    settleFile(globals);
    return reader->readEnum(token, value);
}

DescriptorToken openDescriptorWrite(ModuleGlobals* globals, DescriptorWriter* writer) {
    settleFile(globals);
    return writer->openWrite();
}

int16_t closeDescriptorWrite(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token, Handle* descriptor) {
    settleFile(globals);
    return writer->closeWrite(token, descriptor);
}

int16_t writeDescriptorBool(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint8_t flag) {
    settleFile(globals);
    return writer->writeBool(token, key, flag);
}

int16_t writeDescriptorEnum(ModuleGlobals* globals, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint32_t type, uint32_t value) {
    settleFile(globals);
    return writer->writeEnum(token, key, type, value);
}

int16_t hostFileLength(ModuleGlobals* globals, int32_t* length) {
    settleFile(globals);
    return GetEOF(globals->params->dataFile, length);
}
