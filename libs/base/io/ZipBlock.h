// Whole-block compression in the zlib format (RFC 1950), at zlib's default
// level unless another is given (1 fastest .. 9 smallest), over zlib's
// compressBound / compress2 / uncompress. The results are
// zlib's codes: 0 (Z_OK) on success, -5 (Z_BUF_ERROR) when the destination
// is too small, -4 (Z_MEM_ERROR) when memory runs out, -3 (Z_DATA_ERROR) for
// damaged data.
#pragma once

#include <cstdint>

// The largest compressed size of length input bytes.
uint32_t zipCompressBound(uint32_t length);
// destinationLength: the destination's capacity in, the compressed size out.
int zipCompress(void* destination, uint64_t* destinationLength, const void* source, uint32_t sourceLength,
                int level = -1);
// destinationLength: the destination's capacity in, the expanded size out.
int zipUncompress(void* destination, uint64_t* destinationLength, const void* source, uint32_t sourceLength);
