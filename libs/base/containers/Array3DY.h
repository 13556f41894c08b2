// Array3DY<T>: the 3D array whose vertical columns are contiguous (y is the
// innermost axis); the block format of voxel cells. Cell (x, y, z) lies at
// index z * sliceLength + x * lineLength + y with sliceLength = width * height
// and lineLength = height. The array only ever holds a block it allocated
// itself; cells are value-initialised (plain cells are zero). No coordinate
// is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "containers/Array2D.h"

namespace qel_array_detail {

// Zeroed bytes for a block of plain cells; freed by freeZeroedBytes with the
// same size. A large block is pages of its own from the system (huge pages
// where the system gives them): making it costs next to nothing, and each
// page is zeroed where it is first written, by the thread that fills it
// rather than the one that sized the array. Throws std::bad_alloc.
void* allocateZeroedBytes(size_t bytes);
void freeZeroedBytes(void* block, size_t bytes) noexcept;

// Cells that allocateZeroedBytes may hold: their bytes may be made and
// dropped without constructors and destructors.
template <class T>
inline constexpr bool kZeroedBytesCells = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                          alignof(T) <= alignof(std::max_align_t);

// Whether a value-initialised T is all zero bytes (then a zeroed block holds
// value-initialised cells as it is).
template <class T>
bool valueIsZeroBytes()
{
    if constexpr (std::is_trivially_default_constructible_v<T>) {
        return true;
    } else {
        static const bool zero = [] {
            const T value{};
            unsigned char bytes[sizeof(T)];
            std::memcpy(bytes, static_cast<const void*>(&value), sizeof(T));
            for (unsigned char b : bytes)
                if (b != 0)
                    return false;
            return true;
        }();
        return zero;
    }
}

// A block of count value-initialised elements (plain data is zeroed); freed
// by freeZeroBlock.
template <class T>
T* allocateZeroBlock(size_t count)
{
    if constexpr (kZeroedBytesCells<T>) {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        T* block = static_cast<T*>(allocateZeroedBytes(count * sizeof(T)));
        if (!valueIsZeroBytes<T>())
            for (size_t i = 0; i < count; ++i)
                ::new (static_cast<void*>(block + i)) T();
        return block;
    } else {
        // allocateBlock default-constructs them.
        return allocateBlock<T>(count);
    }
}

template <class T>
void freeZeroBlock(T* block, size_t count)
{
    if constexpr (kZeroedBytesCells<T>)
        freeZeroedBytes(static_cast<void*>(block), count * sizeof(T));
    else
        freeBlock(block, count);
}

} // namespace qel_array_detail

template <class T>
class Array3DY : public CQelOB {
public:
    Array3DY() = default;

    Array3DY(int x, int y, int z) { setSize(x, y, z); }

    // A new block with the sizes of other; every column is copied.
    Array3DY(const Array3DY& other) : CQelOB()
    {
        setSize(other.m_width, other.m_height, other.m_depth);
        copyCellsFrom(other);
    }

    Array3DY& operator=(const Array3DY& other)
    {
        if (this != &other) {
            Array3DY copy(other);
            swap(copy);
        }
        return *this;
    }

    ~Array3DY() override { release(); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }
    int getSliceLength() const { return m_sliceLength; }
    int getLineLength() const { return m_lineLength; }
    bool isDynamic() const { return m_dynamic; }
    T* getData() const { return m_data; }
    CIVector3 size() const { return CIVector3(m_width, m_height, m_depth); }
    size_t getCellCount() const { return qel_array_detail::cellCount(m_width, m_height, m_depth); }
    // Bytes of the block: width * height * depth * sizeof(T).
    size_t getDataSize() const { return getCellCount() * sizeof(T); }

    void setSize(const CIVector3& s) { setSize(s.x, s.y, s.z); }

    // The most cells a checked size gives (0xAA00000).
    static constexpr int64_t kMaxCheckedCells = 178257920;
    // setSize for sizes that come from a caller: the cell count is taken in
    // 64 bits, and negative sizes, more than kMaxCheckedCells cells (or a
    // slice of more) or a failed allocation return false and keep the old
    // block.
    bool setSizeChecked(int x, int y, int z)
    {
        // The slice (x * y) is held in an int: it is capped as well.
        const int64_t slice = int64_t(x) * int64_t(y);
        if (x < 0 || y < 0 || z < 0 || slice > kMaxCheckedCells || slice * z > kMaxCheckedCells)
            return false;
        try {
            setSize(x, y, z);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    bool setSizeChecked(const CIVector3& s) { return setSizeChecked(s.x, s.y, s.z); }

    // The box of the given size placed with its minimum at `at` lies inside
    // the array (an empty size fits anywhere).
    bool holds(const CIVector3& at, const CIVector3& size) const
    {
        if (size.x <= 0 || size.y <= 0 || size.z <= 0)
            return true;
        return at.x >= 0 && at.y >= 0 && at.z >= 0 && int64_t(at.x) + size.x <= m_width &&
               int64_t(at.y) + size.y <= m_height && int64_t(at.z) + size.z <= m_depth;
    }

    // Always discards the contents (also for the current size) and allocates a
    // new block of zeroed cells. If the allocation fails the old block is kept.
    void setSize(int x, int y, int z)
    {
        T* block = qel_array_detail::allocateZeroBlock<T>(qel_array_detail::cellCount(x, y, z));
        release();
        m_data = block;
        m_dynamic = true;
        m_height = y;
        m_lineLength = y;
        m_depth = z;
        m_width = x;
        m_sliceLength = x * y;
    }

    T& get(unsigned x, unsigned y, unsigned z) const
    {
        return m_data[static_cast<size_t>(z) * static_cast<size_t>(m_sliceLength) +
                      static_cast<size_t>(x) * static_cast<size_t>(m_lineLength) + y];
    }
    T& get(const CIVector3& p) const { return get(p.x, p.y, p.z); }
    void set(unsigned x, unsigned y, unsigned z, const T& value) { get(x, y, z) = value; }
    void set(const CIVector3& p, const T& value) { get(p.x, p.y, p.z) = value; }
    // The column of height cells at (x, z).
    T* column(int x, int z) const
    {
        return m_data + static_cast<ptrdiff_t>(z) * m_sliceLength + static_cast<ptrdiff_t>(x) * m_lineLength;
    }

    void fill(const T& value)
    {
        const size_t n = qel_array_detail::cellCount(m_sliceLength, m_depth);
        for (size_t i = 0; i < n; ++i)
            m_data[i] = value;
    }

    // Zeroes every byte of the block; an array without a block is untouched.
    void clear()
    {
        static_assert(std::is_trivially_copyable_v<T>, "clearing zeroes the bytes of plain cells");
        if (m_data)
            std::memset(static_cast<void*>(m_data), 0, qel_array_detail::cellCount(m_sliceLength, m_depth) * sizeof(T));
    }

    void swap(Array3DY& o) noexcept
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
    void copyCellsFrom(const Array3DY& other)
    {
        for (int z = 0; z < m_depth; ++z)
            for (int x = 0; x < m_width; ++x) {
                const T* src = other.column(x, z);
                T* dst = column(x, z);
                if constexpr (std::is_trivially_copyable_v<T>) {
                    if (m_height > 0)
                        std::memcpy(static_cast<void*>(dst), src, sizeof(T) * static_cast<size_t>(m_height));
                } else {
                    for (int y = 0; y < m_height; ++y)
                        dst[y] = src[y];
                }
            }
    }

    void release()
    {
        if (m_dynamic && m_data)
            qel_array_detail::freeZeroBlock(m_data, getCellCount());
        m_data = nullptr;
    }

    bool m_dynamic = false;
    T* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    int m_sliceLength = 0;
    int m_lineLength = 0;
};
