// Bytes packed by zlib itself (compress2 at the given level), for tests that
// hand readers of packed records what a real writer of the format gives.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <vector>

namespace scenetest {

inline std::vector<unsigned char> zlibBytes(const void* data, size_t size, int level)
{
    uLongf length = compressBound(uLong(size));
    std::vector<unsigned char> out(length);
    EXPECT_EQ(compress2(out.data(), &length, static_cast<const Bytef*>(data), uLong(size), level), Z_OK);
    out.resize(length);
    return out;
}

} // namespace scenetest
