// Array<T>: a one-dimensional array of exactly size() elements. It either owns
// its block (dynamic) or is a view of storage that someone else owns. Every
// change of size reallocates to the exact new size; there is no capacity.
#pragma once

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/QelOB.h"

template <class T>
class Array : public CQelOB {
public:
    // Tag of the owning byte-copy constructor.
    struct ByteCopy {};

    // Dynamic and empty: no block.
    Array() = default;

    // Dynamic with a new block of size default-constructed elements; a block
    // is allocated also for size 0.
    explicit Array(int size) : m_dynamic(true), m_data(allocate(size)), m_size(size) {}

    // A view over storage the array does not own. copyFlag true marks a
    // caller's temporary buffer that assignment must copy; false marks storage
    // that outlives its users and may be shared.
    Array(T* data, int size, bool copyFlag) : m_dynamic(false), m_copy(copyFlag), m_data(data), m_size(size) {}

    // Copy construction: a dynamic source is deep-copied, a view is shared.
    Array(const Array& other) : m_size(other.m_size)
    {
        if (other.m_dynamic) {
            m_data = deepCopy(other);
            m_dynamic = true;
        } else {
            m_data = other.m_data;
            m_dynamic = false;
        }
    }

    // Owning byte copy: always dynamic, a new block of the source's size (none
    // for size 0) holding the source's bytes.
    Array(const Array& other, ByteCopy) : m_dynamic(true), m_size(other.m_size)
    {
        static_assert(std::is_trivially_copyable_v<T>, "byte copies need plain elements");
        if (m_size > 0) {
            m_data = new T[static_cast<size_t>(m_size)];
            std::memcpy(static_cast<void*>(m_data), other.m_data, sizeof(T) * static_cast<size_t>(m_size));
        }
    }

    ~Array() override { releaseBlock(); }

    // Assignment: a dynamic source or a view with the copy flag is deep-copied,
    // a shareable view is shared. The new block exists before the old one is
    // released, so self-assignment is safe. The copy flag keeps its value.
    Array& operator=(const Array& other)
    {
        T* newData;
        bool newDynamic;
        if (other.m_dynamic || other.m_copy) {
            newData = deepCopy(other);
            newDynamic = true;
        } else {
            newData = other.m_data;
            newDynamic = false;
        }
        int newSize = other.m_size;
        releaseBlock();
        m_data = newData;
        m_size = newSize;
        m_dynamic = newDynamic;
        return *this;
    }

    // Copies the source's bytes into the present block when the sizes match;
    // otherwise gives the array a new owned block of the source's size.
    Array& assignBytes(const Array& other)
    {
        static_assert(std::is_trivially_copyable_v<T>, "byte copies need plain elements");
        if (other.m_size == m_size) {
            if (m_size > 0)
                std::memmove(static_cast<void*>(m_data), other.m_data, sizeof(T) * static_cast<size_t>(m_size));
            return *this;
        }
        T* block = nullptr;
        if (other.m_size > 0) {
            block = new T[static_cast<size_t>(other.m_size)];
            std::memcpy(static_cast<void*>(block), other.m_data, sizeof(T) * static_cast<size_t>(other.m_size));
        }
        releaseBlock();
        m_dynamic = true;
        m_data = block;
        m_size = other.m_size;
        return *this;
    }

    // Sets the three fields directly without releasing or copying anything;
    // for owners (the string container) that manage the block themselves.
    void setRaw(T* data, int size, bool dynamic)
    {
        m_data = data;
        m_size = size;
        m_dynamic = dynamic;
    }

    int size() const { return m_size; }
    T& get(unsigned int index) const { return m_data[index]; }
    void set(unsigned int index, const T& value) { m_data[index] = value; }
    T& operator[](int index) const { return m_data[index]; }
    T* getData() const { return m_data; }
    bool isDynamic() const { return m_dynamic; }
    bool getCopyFlag() const { return m_copy; }

    T* begin() const { return m_data; }
    T* end() const { return m_data + m_size; }

    void fill(const T& value)
    {
        for (int i = 0; i < m_size; ++i)
            m_data[i] = value;
    }

    // Copies count elements forward, in increasing index order; the target is
    // not resized.
    void copyToArray(int from, int count, Array& target, int targetFrom) const
    {
        for (int i = 0; i < count; ++i)
            target.m_data[targetFrom + i] = m_data[from + i];
    }

    // New size, contents not kept. The same size changes nothing.
    void setSize(int size)
    {
        if (size == m_size)
            return;
        releaseBlock();
        m_dynamic = true;
        m_data = nullptr;
        m_size = size;
        if (size != 0) {
            try {
                m_data = allocate(size);
            } catch (...) {
                m_size = 0;
                throw;
            }
        }
    }

    // New size; the first min(old, new) elements are kept by assignment.
    void setSizeCopy(int size)
    {
        if (size == m_size)
            return;
        T* block = allocate(size);
        if (m_data) {
            int keep = std::min(m_size, size);
            try {
                for (int i = 0; i < keep; ++i)
                    block[i] = m_data[i];
            } catch (...) {
                delete[] block;
                throw;
            }
        }
        releaseBlock();
        m_dynamic = true;
        m_size = size;
        m_data = block;
    }

    // As setSizeCopy, moving the kept elements as bytes. Plain elements only.
    void setSizeCopyHighSpeed(int size)
    {
        static_assert(std::is_trivially_copyable_v<T>, "byte copies need plain elements");
        if (size == m_size)
            return;
        T* block = allocate(size);
        if (m_data) {
            int keep = std::min(m_size, size);
            if (keep > 0)
                std::memcpy(static_cast<void*>(block), m_data, sizeof(T) * static_cast<size_t>(keep));
        }
        releaseBlock();
        m_dynamic = true;
        m_size = size;
        m_data = block;
    }

private:
    // A block of size default-constructed elements; a negative size is refused
    // before it can reach the allocator as a huge unsigned count.
    static std::remove_const_t<T>* allocate(int size)
    {
        if (size < 0)
            throw std::bad_array_new_length();
        return new std::remove_const_t<T>[static_cast<size_t>(size)];
    }

    static T* deepCopy(const Array& src)
    {
        std::remove_const_t<T>* block = allocate(src.m_size);
        try {
            for (int i = 0; i < src.m_size; ++i)
                block[i] = src.m_data[i];
        } catch (...) {
            delete[] block;
            throw;
        }
        return block;
    }

    // Releases an owned block (elements destroyed last to first); views are
    // left alone.
    void releaseBlock()
    {
        if (m_dynamic && m_data)
            delete[] m_data;
    }

    bool m_dynamic = true;
    bool m_copy = false;
    T* m_data = nullptr;
    int m_size = 0;
};
