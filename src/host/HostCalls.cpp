#include "host/HostCalls.h"

#include "io/FileBuffer.h"

// Each wrapper first settles the file buffer, since the host may look at the file in those
// callbacks; all but the cancel test and the progress report, which come once a row, receive
// no file, and leave the module's file alone, so a band's rows can share one platform call.

Handle hostNewHandle(FormatParamBlock* block, int32_t size) {
    settleFile();
    return block->newHandle(size);
}

int16_t allocateBuffer(ModuleGlobals* globals, int32_t size, int32_t* id) {
    settleFile();
    return globals->params->buffers->allocate(size, id);
}

uint8_t* lockBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile();
    return static_cast<uint8_t*>(globals->params->buffers->lock(id, 1));
}

void unlockBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile();
    globals->params->buffers->unlock(id);
}

void releaseBuffer(ModuleGlobals* globals, int32_t id) {
    settleFile();
    globals->params->buffers->release(id);
}

// A cancel settles the buffer before the caller stores errCancelled: a gathered write that
// fails then leaves its errWrite first, as it would have when it was made.
bool userCancelled(ModuleGlobals* globals) {
    if (globals->params->testAbort() == 0) {
        return false;
    }
    settleFile();
    return true;
}

void reportProgress(ModuleGlobals* globals, int32_t done, int32_t total) {
    globals->params->updateProgress(done, total);
}

void disposeHandle(ModuleGlobals* globals, Handle handle) {
    settleFile();
    globals->params->handles->dispose(handle);
}

DescriptorToken openDescriptorRead(ModuleGlobals*, DescriptorReader* reader, Handle descriptor) {
    settleFile();
    return reader->openRead(descriptor, nullptr);
}

void closeDescriptorRead(ModuleGlobals*, DescriptorReader* reader, DescriptorToken token) {
    settleFile();
    reader->closeRead(token);
}

bool nextDescriptorKey(ModuleGlobals*, DescriptorReader* reader, DescriptorToken token, uint32_t* key) {
    settleFile();
    return reader->nextKey(token, key, nullptr, nullptr) != 0;
}

int16_t readDescriptorBool(ModuleGlobals*, DescriptorReader* reader, DescriptorToken token, uint8_t* value) {
    settleFile();
    return reader->readBool(token, value);
}

int16_t readDescriptorEnum(ModuleGlobals*, DescriptorReader* reader, DescriptorToken token, uint32_t* value) {
    settleFile();
    return reader->readEnum(token, value);
}

DescriptorToken openDescriptorWrite(ModuleGlobals*, DescriptorWriter* writer) {
    settleFile();
    return writer->openWrite();
}

int16_t closeDescriptorWrite(ModuleGlobals*, DescriptorWriter* writer, DescriptorToken token, Handle* descriptor) {
    settleFile();
    return writer->closeWrite(token, descriptor);
}

int16_t writeDescriptorBool(ModuleGlobals*, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint8_t flag) {
    settleFile();
    return writer->writeBool(token, key, flag);
}

int16_t writeDescriptorEnum(ModuleGlobals*, DescriptorWriter* writer, DescriptorToken token, uint32_t key,
                            uint32_t type, uint32_t value) {
    settleFile();
    return writer->writeEnum(token, key, type, value);
}

int16_t hostFileLength(ModuleGlobals* globals, int32_t* length) {
    settleFile();
    return GetEOF(globals->params->dataFile, length);
}
