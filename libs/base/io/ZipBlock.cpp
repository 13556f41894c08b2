/*
 * Passes each call straight to zlib's one-shot functions, converting between the callers'
 * fixed-width lengths and zlib's own length type.
 */
#include "io/ZipBlock.h"

#include <zlib.h>

uint32_t zipCompressBound(uint32_t length)
{
    return static_cast<uint32_t>(compressBound(length));
}

int zipCompress(void* destination, uint64_t* destinationLength, const void* source, uint32_t sourceLength, int level)
{
    // uLongf is narrower than uint64_t on some platforms, so zlib works on a local, which is
    // copied back on failure too.
    uLongf len = static_cast<uLongf>(*destinationLength);
    const int ret =
        compress2(static_cast<Bytef*>(destination), &len, static_cast<const Bytef*>(source), sourceLength, level);
    *destinationLength = len;
    return ret;
}

int zipUncompress(void* destination, uint64_t* destinationLength, const void* source, uint32_t sourceLength)
{
    uLongf len = static_cast<uLongf>(*destinationLength);
    const int ret = uncompress(static_cast<Bytef*>(destination), &len, static_cast<const Bytef*>(source), sourceLength);
    *destinationLength = len;
    return ret;
}
