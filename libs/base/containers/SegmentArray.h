// Defrag_SegmentArray<T, 13, n>: a growable array whose elements never move.
// Elements live in pages of 2^n elements; pages are reached through level-1
// blocks of 8192 page pointers, and those through a small block table.
// Growing allocates pages, shrinking frees pages from the end; the address of
// an element stays the same as long as the array is not shrunk below it.
//
// Element i lies in block i >> (n + 13), page (i >> n) & 8191 of that block,
// slot i & (2^n - 1) of that page. One page beyond the last full page is always
// allocated: page count = (size >> n) + 1, block count = (size >> (n + 13)) + 1.
// Every block but the last holds its 8192 page pointers; the last one holds
// room for the pages it has, doubled as it grows (from 16), so that the many
// small arrays of the mesh pools take a few hundred bytes of pointers each
// instead of 64 KB.
//
// Indexes are not checked; callers keep them below getSize().
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "containers/Array.h"
#include "core/QelOB.h"

// One page: storage for N elements, allocated as one raw block.
template <class T, int N>
struct BaseArray_Level {
    T data[N];
};

template <class T, int L1Bits, int n>
class Defrag_SegmentArray : public CQelOB {
    static_assert(L1Bits == 13, "level-1 blocks hold 8192 page pointers");
    static_assert(n > 0 && n < 18, "page size out of range");
    static_assert(std::is_trivially_destructible_v<T>, "pages are freed as raw memory");

public:
    static constexpr int kPageShift = n;
    static constexpr int kPageSize = 1 << n;
    static constexpr int kPageMask = kPageSize - 1;
    static constexpr int kBlockShift = n + L1Bits;
    static constexpr int kPagesPerBlock = 1 << L1Bits;
    static constexpr int kPagesPerBlockMask = kPagesPerBlock - 1;

    using Page = BaseArray_Level<T, kPageSize>;
    // The page pointers of the last block start with room for this many.
    static constexpr int kFirstBlockRoom = kPagesPerBlock < 16 ? kPagesPerBlock : 16;

    Defrag_SegmentArray() : m_blocks(1)
    {
        m_blocks[0] = nullptr;
        Page** block = newBlock(kFirstBlockRoom);
        m_blocks[0] = block;
        m_blockCount = 1;
        m_lastBlockRoom = kFirstBlockRoom;
        try {
            block[0] = newPage();
        } catch (...) {
            delete[] block;
            throw;
        }
        m_pageCount = 1;
    }

    Defrag_SegmentArray(const Defrag_SegmentArray&) = delete;
    Defrag_SegmentArray& operator=(const Defrag_SegmentArray&) = delete;

    ~Defrag_SegmentArray() override
    {
        for (int p = 0; p < m_pageCount; ++p) {
            Page*& page = m_blocks[p >> L1Bits][p & kPagesPerBlockMask];
            ::operator delete(static_cast<void*>(page));
            page = nullptr;
        }
        for (int b = 0; b < m_blockCount; ++b) {
            delete[] m_blocks[b];
            m_blocks[b] = nullptr;
        }
    }

    int getSize() const { return m_size; }
    int getBlockCount() const { return m_blockCount; }
    int getPageCount() const { return m_pageCount; }
    // Capacity of the block table (entries, not elements).
    int getBlockTableCapacity() const { return m_blocks.size(); }
    // Room for page pointers in the last block (8192 once it is full).
    int getLastBlockRoom() const { return m_lastBlockRoom; }
    // Bytes of the pages and page pointers (not of the block table).
    int64_t getAllocatedBytes() const
    {
        return int64_t(m_pageCount) * int64_t(sizeof(Page)) +
               (int64_t(m_blockCount - 1) * kPagesPerBlock + m_lastBlockRoom) * int64_t(sizeof(Page*));
    }

    T& operator[](int i) const
    {
        return m_blocks[i >> kBlockShift][(i >> n) & kPagesPerBlockMask]->data[i & kPageMask];
    }
    T& get(int i) const { return (*this)[i]; }

    // Makes the array hold newSize elements. Elements below min(size, newSize)
    // keep their values and addresses; elements added by growth are zero
    // (default-constructed). If an allocation fails the exception propagates;
    // the size is then unchanged and every page allocated so far is kept in
    // the counts, so the array stays consistent and is freed completely.
    void setSize(int newSize)
    {
        const int pagesNeeded = (newSize >> n) + 1;
        const int blocksNeeded = (newSize >> kBlockShift) + 1;
        if (pagesNeeded == m_pageCount && blocksNeeded == m_blockCount) {
            m_size = newSize;
            return;
        }
        // Free pages and blocks beyond the need (shrinking, or pages left over
        // by an interrupted growth).
        for (int p = pagesNeeded; p < m_pageCount; ++p) {
            Page*& page = m_blocks[p >> L1Bits][p & kPagesPerBlockMask];
            ::operator delete(static_cast<void*>(page));
            page = nullptr;
        }
        if (pagesNeeded < m_pageCount)
            m_pageCount = pagesNeeded;
        for (int b = blocksNeeded; b < m_blockCount; ++b) {
            delete[] m_blocks[b];
            m_blocks[b] = nullptr;
        }
        if (blocksNeeded < m_blockCount) {
            m_blockCount = blocksNeeded;
            // The new last block was full.
            m_lastBlockRoom = kPagesPerBlock;
        }

        fitBlockTable(blocksNeeded);
        while (m_blockCount < blocksNeeded) {
            // The last block fills up before the next one begins.
            fitLastBlock(kPagesPerBlock);
            m_blocks[m_blockCount] = newBlock(kFirstBlockRoom);
            ++m_blockCount;
            m_lastBlockRoom = kFirstBlockRoom;
        }
        if (m_pageCount < pagesNeeded)
            fitLastBlock(((pagesNeeded - 1) & kPagesPerBlockMask) + 1);
        while (m_pageCount < pagesNeeded) {
            const int p = m_pageCount;
            m_blocks[p >> L1Bits][p & kPagesPerBlockMask] = newPage();
            ++m_pageCount;
        }
        m_size = newSize;
    }

private:
    // Room for `room` page pointers, all null.
    static Page** newBlock(int room)
    {
        Page** block = new Page*[size_t(room)];
        std::memset(block, 0, sizeof(Page*) * size_t(room));
        return block;
    }

    // Gives the last block room for at least `pages` page pointers (doubling;
    // the pages themselves stay where they are).
    void fitLastBlock(int pages)
    {
        if (pages <= m_lastBlockRoom)
            return;
        int room = m_lastBlockRoom;
        while (room < pages)
            room *= 2;
        if (room > kPagesPerBlock)
            room = kPagesPerBlock;
        Page** grown = newBlock(room);
        Page**& last = m_blocks[m_blockCount - 1];
        std::memcpy(grown, last, sizeof(Page*) * size_t(m_lastBlockRoom));
        delete[] last;
        last = grown;
        m_lastBlockRoom = room;
    }

    // A zero-filled page whose elements are then default-constructed.
    static Page* newPage()
    {
        void* raw = ::operator new(sizeof(Page));
        std::memset(raw, 0, sizeof(Page));
        Page* page = static_cast<Page*>(raw);
        if constexpr (!std::is_trivially_default_constructible_v<T>) {
            for (int i = 0; i < kPageSize; ++i)
                ::new (static_cast<void*>(page->data + i)) T();
        }
        return page;
    }

    // Doubles the table until it holds k entries, then halves it while it is
    // at least four times too large (never below 2 entries).
    void fitBlockTable(int k)
    {
        int cap = m_blocks.size();
        while (cap < k)
            cap *= 2;
        while (cap >= 4 * k && cap > 3)
            cap /= 2;
        if (cap != m_blocks.size()) {
            const int old = m_blocks.size();
            m_blocks.setSizeCopyHighSpeed(cap);
            for (int b = old; b < cap; ++b)
                m_blocks[b] = nullptr;
        }
    }

    int m_size = 0;
    Array<Page**> m_blocks;
    int m_blockCount = 0;
    int m_lastBlockRoom = 0;
    int m_pageCount = 0;
};
