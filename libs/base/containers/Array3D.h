// Array3D<T>: a dense 3D array in one heap block. Element (x, y, z) lies at
// index z * sliceLength + y * lineLength + x: x varies fastest, then y, then
// z. Ownership follows Array2D<T>: only a dynamic array frees its block, and
// elements with a destructor are destroyed last to first. No coordinate is
// checked.
#pragma once

#include <cstddef>
#include <utility>

#include "containers/Array2D.h"

template <class T>
class Array3D : public CQelOB {
public:
    Array3D() = default;

    Array3D(int w, int h, int d) { setSize(w, h, d); }

    Array3D(const Array3D& other) : CQelOB()
    {
        const size_t n = qel_array_detail::cellCount(other.m_width, other.m_height, other.m_depth);
        T* block = qel_array_detail::allocateBlock<T>(n);
        try {
            for (int z = 0; z < other.m_depth; ++z)
                for (int y = 0; y < other.m_height; ++y)
                    for (int x = 0; x < other.m_width; ++x)
                        block[(static_cast<size_t>(z) * other.m_height + y) * other.m_width + x] = other.get(x, y, z);
        } catch (...) {
            qel_array_detail::freeBlock(block, n);
            throw;
        }
        adopt(block, other.m_width, other.m_height, other.m_depth);
    }

    Array3D& operator=(const Array3D& other)
    {
        if (this != &other) {
            Array3D copy(other);
            swap(copy);
        }
        return *this;
    }

    ~Array3D() override { release(); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }
    int getSliceLength() const { return m_sliceLength; }
    int getLineLength() const { return m_lineLength; }
    bool isDynamic() const { return m_dynamic; }
    T* getData() const { return m_data; }
    CIVector3 size() const { return CIVector3(m_width, m_height, m_depth); }

    // A view over w * h * d elements that the array does not own.
    void setView(T* data, int w, int h, int d)
    {
        release();
        m_data = data;
        m_dynamic = false;
        m_width = w;
        m_height = h;
        m_depth = d;
        m_sliceLength = w * h;
        m_lineLength = w;
    }

    void setSize(const CIVector3& s) { setSize(s.x, s.y, s.z); }

    // As Array2D::setSize: the same size with a block keeps it; otherwise an
    // owned block is released and a new default-initialised one allocated.
    void setSize(int w, int h, int d)
    {
        if (m_data && w == m_width && h == m_height && d == m_depth)
            return;
        T* block = qel_array_detail::allocateBlock<T>(qel_array_detail::cellCount(w, h, d));
        release();
        adopt(block, w, h, d);
    }

    T& get(int x, int y, int z) const
    {
        return m_data[static_cast<ptrdiff_t>(z) * m_sliceLength + static_cast<ptrdiff_t>(y) * m_lineLength + x];
    }
    T& get(const CIVector3& p) const { return get(p.x, p.y, p.z); }
    void set(int x, int y, int z, const T& value) { get(x, y, z) = value; }
    void set(const CIVector3& p, const T& value) { get(p.x, p.y, p.z) = value; }

    void fill(const T& value)
    {
        const size_t n = qel_array_detail::cellCount(m_sliceLength, m_depth);
        for (size_t i = 0; i < n; ++i)
            m_data[i] = value;
    }

    void swap(Array3D& o) noexcept
    {
        std::swap(m_dynamic, o.m_dynamic);
        std::swap(m_data, o.m_data);
        std::swap(m_width, o.m_width);
        std::swap(m_height, o.m_height);
        std::swap(m_depth, o.m_depth);
        std::swap(m_sliceLength, o.m_sliceLength);
        std::swap(m_lineLength, o.m_lineLength);
    }

private:
    void adopt(T* block, int w, int h, int d)
    {
        m_data = block;
        m_dynamic = true;
        m_width = w;
        m_height = h;
        m_depth = d;
        m_sliceLength = w * h;
        m_lineLength = w;
    }

    void release()
    {
        if (m_dynamic && m_data)
            qel_array_detail::freeBlock(m_data, qel_array_detail::cellCount(m_width, m_height, m_depth));
        m_data = nullptr;
        m_dynamic = false;
    }

    bool m_dynamic = false;
    T* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    int m_sliceLength = 0;
    int m_lineLength = 0;
};
