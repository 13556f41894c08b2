// The fuzz targets of the replay program: each target's LLVMFuzzerTestOneInput
// and optional LLVMFuzzerInitialize, renamed after the target when it is
// compiled into the program (fuzz/CMakeLists.txt writes the table).
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget
{
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null when the target has none
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
