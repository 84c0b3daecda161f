// libFuzzer's entry point for one target, named by FUZZ_TARGET_FUNCTION when it is built.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FUZZ_TARGET_FUNCTION(data, size);
}
