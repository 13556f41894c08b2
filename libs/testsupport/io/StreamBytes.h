// What is left in a stream, read to its end.
#pragma once

#include <cstddef>
#include <string>

#include "io/Stream.h"

namespace testsupport {

inline std::string readAll(CStream* stream)
{
    std::string out;
    char buffer[4096];
    int n;
    while ((n = stream->read(buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

} // namespace testsupport
