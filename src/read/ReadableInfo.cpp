/*
 * Folds the header tests into one result code, and splits the signed height into row order and row
 * count.
 */
#include "read/ReadableInfo.h"

#include "base/ResultCodes.h"
#include "read/ReadRefusals.h"

int16_t checkReadableInfo(const BmpInfo* info) {
    return readRefusal(info, true, firstInfoRefusal, lastReadRefusal) == readable ? errNone : errCannotRead;
}

bool isTopDown(const BmpInfo* info) {
    return info->biHeight < 0;
}

int32_t imageRows(const BmpInfo* info) {
    // Negating cannot overflow once checkReadableInfo has accepted the height, which is then at
    // least -32767.
    return isTopDown(info) ? -info->biHeight : info->biHeight;
}
