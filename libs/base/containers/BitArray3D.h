// Array3DYBin: a box of width x height x depth cells with one bit per cell,
// laid out like Array3DY (y innermost): cell (x, y, z) is bit
// i = z * sliceLength + x * lineLength + y, that is bit i & 7 of byte i >> 3.
// The storage holds (cells >> 3) + 1 bytes. No coordinate is checked.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/QelOB.h"

class Array3DYBin : public CQelOB {
public:
    Array3DYBin() = default;
    Array3DYBin(const Array3DYBin& o) : CQelOB() { copyFrom(o); }
    Array3DYBin& operator=(const Array3DYBin& o)
    {
        if (this != &o) {
            delete[] m_bits;
            m_bits = nullptr;
            copyFrom(o);
        }
        return *this;
    }
    ~Array3DYBin() override { delete[] m_bits; }

    // New sizes give a new storage whose bits are undefined until clear; the
    // current sizes keep every bit.
    void setSize(int width, int height, int depth)
    {
        if (width == m_width && height == m_height && depth == m_depth)
            return;
        const int byteCount = static_cast<int>((static_cast<int64_t>(width) * height * depth >> 3) + 1);
        unsigned char* bits = new unsigned char[static_cast<size_t>(byteCount)];
        delete[] m_bits;
        m_bits = bits;
        m_byteCount = byteCount;
        m_width = width;
        m_height = height;
        m_depth = depth;
        m_sliceLength = width * height;
        m_lineLength = height;
    }

    void clear()
    {
        if (m_bits)
            std::memset(m_bits, 0, static_cast<size_t>(m_byteCount));
    }

    bool get(int x, int y, int z) const
    {
        const uint32_t i = bitIndex(x, y, z);
        return (m_bits[i >> 3] >> (i & 7)) & 1;
    }
    void set(int x, int y, int z)
    {
        const uint32_t i = bitIndex(x, y, z);
        m_bits[i >> 3] |= static_cast<unsigned char>(1u << (i & 7));
    }
    // Sets the bit and returns its previous value (visit each cell once).
    bool testAndSet(int x, int y, int z)
    {
        const uint32_t i = bitIndex(x, y, z);
        const unsigned char mask = static_cast<unsigned char>(1u << (i & 7));
        const bool old = (m_bits[i >> 3] & mask) != 0;
        m_bits[i >> 3] |= mask;
        return old;
    }
    void unset(int x, int y, int z)
    {
        const uint32_t i = bitIndex(x, y, z);
        m_bits[i >> 3] &= static_cast<unsigned char>(~(1u << (i & 7)));
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }
    int getByteCount() const { return m_byteCount; }
    const unsigned char* getBits() const { return m_bits; }

private:
    uint32_t bitIndex(int x, int y, int z) const
    {
        return static_cast<uint32_t>(z) * static_cast<uint32_t>(m_sliceLength) +
               static_cast<uint32_t>(x) * static_cast<uint32_t>(m_lineLength) + static_cast<uint32_t>(y);
    }

    void copyFrom(const Array3DYBin& o)
    {
        m_byteCount = o.m_byteCount;
        m_width = o.m_width;
        m_height = o.m_height;
        m_depth = o.m_depth;
        m_sliceLength = o.m_sliceLength;
        m_lineLength = o.m_lineLength;
        if (o.m_bits) {
            m_bits = new unsigned char[static_cast<size_t>(m_byteCount)];
            std::memcpy(m_bits, o.m_bits, static_cast<size_t>(m_byteCount));
        }
    }

    unsigned char* m_bits = nullptr;
    int m_byteCount = 0;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    int m_sliceLength = 0;
    int m_lineLength = 0;
};
