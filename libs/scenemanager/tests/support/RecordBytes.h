// Little-endian bytes of a stored record, built field by field. A test adds
// its own fields by deriving from RecordBytesOf<its type> (calls chain on
// the derived type); RecordBytes is the plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"

namespace scenetest {

template <class Self>
struct RecordBytesOf {
    std::vector<uint8_t> data;

    template <class T>
    Self& put(T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        data.insert(data.end(), p, p + sizeof v);
        return self();
    }
    Self& fill(size_t n, uint8_t value)
    {
        data.insert(data.end(), n, value);
        return self();
    }
    // A number stored in width bytes.
    Self& number(uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return self();
    }
    // The stream reads the bytes in place: keep these bytes alive.
    qel_refptr<CMemoryStream> stream() { return new CMemoryStream(data.data(), static_cast<int>(data.size()), false); }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

struct RecordBytes : RecordBytesOf<RecordBytes> {};

} // namespace scenetest
