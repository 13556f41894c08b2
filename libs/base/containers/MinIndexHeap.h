// CMinIndexHeap: a binary min-heap of unsigned 32-bit values that hands out
// the smallest free slot index of a pool. storage[i] <= storage[2i+1] and
// storage[i] <= storage[2i+2] for every i below count.
#pragma once

#include <cstdint>
#include <utility>

#include "containers/Array.h"

class CMinIndexHeap {
public:
    explicit CMinIndexHeap(int capacity = 16) : m_storage(capacity < 1 ? 1 : capacity) {}

    int getCount() const { return m_count; }
    int getCapacity() const { return m_storage.size(); }
    bool isEmpty() const { return m_count == 0; }
    // The smallest value; the heap must not be empty.
    uint32_t top() const { return m_storage[0]; }
    uint32_t get(int i) const { return m_storage[i]; }

    // Adds a value (sift up); the storage doubles when it is full.
    void push(uint32_t v)
    {
        if (m_count == m_storage.size())
            m_storage.setSizeCopyHighSpeed(m_storage.size() * 2);
        int e = m_count++;
        while (e > 0) {
            const int parent = (e - 1) / 2;
            if (m_storage[parent] <= v)
                break;
            m_storage[e] = m_storage[parent];
            e = parent;
        }
        m_storage[e] = v;
    }

    // Removes the smallest value; the heap must not be empty.
    void pop()
    {
        if (m_count == 1) {
            m_count = 0;
            return;
        }
        const uint32_t v = m_storage[m_count - 1];
        m_storage[0] = v;
        --m_count;
        int e = 0;
        while (2 * e + 1 < m_count) {
            const int l = 2 * e + 1;
            const int r = 2 * e + 2;
            if (r >= m_count) {
                if (m_storage[l] < v)
                    std::swap(m_storage[e], m_storage[l]);
                break;
            }
            if (m_storage[l] >= v && m_storage[r] >= v)
                break;
            const int c = m_storage[l] < m_storage[r] ? l : r; // a tie goes right
            std::swap(m_storage[e], m_storage[c]);
            e = c;
        }
        const int capacity = m_storage.size();
        if (m_count < capacity / 4 && capacity >= 64)
            m_storage.setSizeCopyHighSpeed(capacity / 2);
    }

private:
    Array<uint32_t> m_storage;
    int32_t m_count = 0;
};
