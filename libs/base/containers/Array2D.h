// Array2D<T>: a dense rectangular array in one heap block. Element (x, y) lies
// at index y * lineLength + x: rows are contiguous, x varies fastest. Only a
// dynamic array frees its block; elements with a destructor are destroyed
// last to first before the block is freed. No coordinate is checked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/QelOB.h"
#include "math/Vector.h"

namespace qel_array_detail {

// A block of count elements, default-initialised: plain data stays
// uninitialised, class types (references, strings, nested arrays) are
// constructed. Elements are constructed in index order; if a constructor
// throws, the ones already built are destroyed and the block freed.
template <class T>
T* allocateBlock(size_t count)
{
    void* raw = ::operator new(sizeof(T) * (count ? count : 1), std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
    T* block = static_cast<T*>(raw);
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        size_t built = 0;
        try {
            for (; built < count; ++built)
                ::new (static_cast<void*>(block + built)) T;
        } catch (...) {
            while (built > 0)
                block[--built].~T();
            ::operator delete(raw, std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
            throw;
        }
    }
    return block;
}

// Destroys count elements from the last to the first, then frees the block.
template <class T>
void freeBlock(T* block, size_t count)
{
    if (!block)
        return;
    if constexpr (!std::is_trivially_destructible_v<T>) {
        while (count > 0)
            block[--count].~T();
    }
    ::operator delete(static_cast<void*>(block), std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
}

inline size_t cellCount(int a, int b) { return static_cast<size_t>(a > 0 ? a : 0) * static_cast<size_t>(b > 0 ? b : 0); }
inline size_t cellCount(int a, int b, int c) { return cellCount(a, b) * static_cast<size_t>(c > 0 ? c : 0); }

} // namespace qel_array_detail

template <class T>
class Array2D : public CQelOB {
public:
    Array2D() = default;

    Array2D(int w, int h)
    {
        m_data = qel_array_detail::allocateBlock<T>(qel_array_detail::cellCount(w, h));
        m_dynamic = true;
        m_width = w;
        m_height = h;
        m_lineLength = w;
    }

    // A dynamic copy with the sizes of other; rows are copied one by one,
    // each array read with its own line length.
    Array2D(const Array2D& other) : CQelOB()
    {
        T* block = qel_array_detail::allocateBlock<T>(qel_array_detail::cellCount(other.m_width, other.m_height));
        try {
            for (int y = 0; y < other.m_height; ++y)
                for (int x = 0; x < other.m_width; ++x)
                    block[static_cast<size_t>(y) * other.m_width + x] = other.m_data[static_cast<size_t>(y) * other.m_lineLength + x];
        } catch (...) {
            qel_array_detail::freeBlock(block, qel_array_detail::cellCount(other.m_width, other.m_height));
            throw;
        }
        m_data = block;
        m_dynamic = true;
        m_width = other.m_width;
        m_height = other.m_height;
        m_lineLength = other.m_width;
    }

    // Assignment makes this array a copy of other as by the copy constructor.
    Array2D& operator=(const Array2D& other)
    {
        if (this != &other) {
            Array2D copy(other);
            swap(copy);
        }
        return *this;
    }

    ~Array2D() override { release(); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int getLineLength() const { return m_lineLength; }
    bool isDynamic() const { return m_dynamic; }
    T* getData() const { return m_data; }
    CIVector2 size() const { return CIVector2(m_width, m_height); }

    // A view over storage the array does not own (rows of lineLength elements).
    void setView(T* data, int w, int h, int lineLength)
    {
        release();
        m_data = data;
        m_dynamic = false;
        m_width = w;
        m_height = h;
        m_lineLength = lineLength;
    }

    void setSize(const CIVector2& size) { setSize(size.x, size.y); }

    // The same size with a block keeps block and contents. Otherwise an owned
    // block is released (a view's block is left to its owner) and a new block
    // of w * h default-initialised elements is allocated.
    void setSize(int w, int h)
    {
        if (m_data && w == m_width && h == m_height)
            return;
        T* block = qel_array_detail::allocateBlock<T>(qel_array_detail::cellCount(w, h));
        release();
        m_data = block;
        m_dynamic = true;
        m_width = w;
        m_height = h;
        m_lineLength = w;
    }

    // New size keeping the overlapping contents; the rest is uninitialised.
    void setSizeCopy(int w, int h)
    {
        if (w == m_width && h == m_height)
            return;
        T* block = qel_array_detail::allocateBlock<T>(qel_array_detail::cellCount(w, h));
        if (m_data) {
            const int rows = std::min(m_height, h);
            const int cols = std::min(m_width, w);
            try {
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < cols; ++x)
                        block[static_cast<size_t>(y) * w + x] = m_data[static_cast<size_t>(y) * m_lineLength + x];
            } catch (...) {
                qel_array_detail::freeBlock(block, qel_array_detail::cellCount(w, h));
                throw;
            }
        }
        release();
        m_data = block;
        m_dynamic = true;
        m_width = w;
        m_height = h;
        m_lineLength = w;
    }

    T& get(const CIVector2& p) const { return m_data[static_cast<ptrdiff_t>(p.y) * m_lineLength + p.x]; }
    T& get(int x, int y) const { return m_data[static_cast<ptrdiff_t>(y) * m_lineLength + x]; }
    void set(const CIVector2& p, const T& value) { m_data[static_cast<ptrdiff_t>(p.y) * m_lineLength + p.x] = value; }
    void set(int x, int y, const T& value) { m_data[static_cast<ptrdiff_t>(y) * m_lineLength + x] = value; }

    void fill(const T& value)
    {
        const size_t n = qel_array_detail::cellCount(m_lineLength, m_height);
        for (size_t i = 0; i < n; ++i)
            m_data[i] = value;
    }

    // target becomes a copy of this array (element assignment); a target of
    // the same size keeps its block.
    void copyToArray(Array2D& target) const
    {
        target.setSize(m_width, m_height);
        const size_t n = qel_array_detail::cellCount(m_width, m_height);
        for (size_t i = 0; i < n; ++i)
            target.m_data[i] = m_data[i];
    }

    // The same as one byte copy, for plain element types.
    void copyToFast(Array2D& target) const
    {
        static_assert(std::is_trivially_copyable_v<T>, "byte copies need plain elements");
        target.setSize(m_width, m_height);
        const size_t n = qel_array_detail::cellCount(m_width, m_height);
        if (n)
            std::memcpy(static_cast<void*>(target.m_data), m_data, n * sizeof(T));
    }

    void swap(Array2D& o) noexcept
    {
        std::swap(m_dynamic, o.m_dynamic);
        std::swap(m_data, o.m_data);
        std::swap(m_width, o.m_width);
        std::swap(m_height, o.m_height);
        std::swap(m_lineLength, o.m_lineLength);
    }

private:
    void release()
    {
        if (m_dynamic && m_data)
            qel_array_detail::freeBlock(m_data, qel_array_detail::cellCount(m_width, m_height));
        m_data = nullptr;
        m_dynamic = false;
    }

    bool m_dynamic = false;
    T* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_lineLength = 0;
};
