/*
 * Fixes the glibc malloc limits, which also disables their dynamic adjustment.
 */
#include "system/HeapSettings.h"

#include <malloc.h>

void keepFrameMemory()
{
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_ARENA_MAX, 1);
}
