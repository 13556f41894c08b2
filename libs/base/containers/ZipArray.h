// ZipArray2D<T> and ZipArray<T>: arrays of plain records kept zlib-compressed
// while nobody works on them, expanded into an ordinary element block for the
// time of an access.
//
// States: 0 new; 1 expanded for writing (block valid, compressed bytes
// empty); 2 expanded for reading (block valid, compressed bytes still valid);
// 3 compressed (no block). beginWrite / beginRead expand, end() finishes the
// access (a write access is compressed again, a read access only frees the
// block). The compressed bytes are one zlib stream of exactly the block's
// bytes, with no header.
//
// A second begin while expanded keeps the block and its edits. A read access
// of a new array leaves it new (its block is the only copy), so end() packs it. Compressed
// bytes that do not inflate to exactly the block's size give a zeroed block
// and set the error flag; a failed compression keeps the expanded block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "containers/Array.h"
#include "core/QelOB.h"

// The untyped part: compressed bytes, state and the raw element block.
class ZipArrayStore : public CQelOB {
public:
    enum State : int { StateNew = 0, StateWrite = 1, StateRead = 2, StateCompressed = 3 };

    ZipArrayStore() = default;
    ZipArrayStore(const ZipArrayStore&) = delete;
    ZipArrayStore& operator=(const ZipArrayStore&) = delete;
    ~ZipArrayStore() override;

    int getState() const { return m_state; }
    // The last expansion found damaged compressed bytes (the block was zeroed).
    bool hasError() const { return m_error; }
    void resetError() { m_error = false; }
    Array<unsigned char>& getCompressedBytes() { return m_compressed; }
    const Array<unsigned char>& getCompressedBytes() const { return m_compressed; }

protected:
    // Takes n compressed bytes as they came (a stored form): the block is
    // freed, the state becomes 3 and the error flag is cleared; the bytes
    // are only inflated, and checked, by the next access.
    void adoptCompressedBytes(const unsigned char* bytes, size_t n);
    // Makes this a copy of other's state, compressed bytes and block.
    void copyStoreFrom(const ZipArrayStore& other, size_t blockBytes, size_t allocBytes);

    // Expands for modification; false when the compressed bytes were damaged.
    bool beginWriteBytes(size_t bytes, size_t minBytes);
    // Expands for reading.
    bool beginReadBytes(size_t bytes, size_t minBytes);
    // Packs the block's first `bytes` bytes and frees the block; state 3. A
    // failed compression keeps the block and returns false.
    bool compressBytes(size_t bytes);
    // Ends an access.
    bool endBytes(size_t bytes);
    // Replaces the block by a new one of `allocBytes` zero bytes.
    void newBlock(size_t allocBytes);
    void freeBlock();

    unsigned char* m_block = nullptr;

private:
    bool expand(size_t bytes, size_t minBytes);

    Array<unsigned char> m_compressed;
    int m_state = StateNew;
    bool m_error = false;
};

template <class T>
class ZipArray2D : public ZipArrayStore {
    static_assert(std::is_trivially_copyable_v<T>, "compressed arrays hold plain records");

public:
    ZipArray2D() = default;
    ~ZipArray2D() override = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int getLineLength() const { return m_lineLength; }
    T* getData() const { return reinterpret_cast<T*>(m_block); }
    // Elements are addressed as lines of height elements.
    T& get(int x, int y) const { return getData()[static_cast<size_t>(x) * m_lineLength + y]; }

    bool beginWrite() { return beginWriteBytes(blockBytes(), sizeof(T)); }
    bool beginRead() { return beginReadBytes(blockBytes(), sizeof(T)); }
    bool end() { return endBytes(blockBytes()); }
    bool compress() { return compressBytes(blockBytes()); }

    // A new size with a fresh, zeroed block (expanded for writing); the owner
    // then calls compress().
    void setSize(int w, int h)
    {
        beginWrite();
        freeBlock();
        m_lineLength = std::max(h, 0);
        m_width = std::max(w, 0);
        m_height = std::max(h, 0);
        newBlock(std::max(blockBytes(), sizeof(T)));
    }
    // A w x h array whose elements are the n compressed bytes (state 3).
    void takeCompressed(int w, int h, const unsigned char* bytes, size_t n)
    {
        m_lineLength = std::max(h, 0);
        m_width = std::max(w, 0);
        m_height = std::max(h, 0);
        adoptCompressedBytes(bytes, n);
    }
    // A copy of other: its size, state, compressed bytes and block.
    void copyFrom(const ZipArray2D& other)
    {
        if (&other == this)
            return;
        m_lineLength = other.m_lineLength;
        m_width = other.m_width;
        m_height = other.m_height;
        copyStoreFrom(other, blockBytes(), std::max(blockBytes(), sizeof(T)));
    }

private:
    size_t blockBytes() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * sizeof(T); }

    int m_lineLength = 0;
    int m_width = 0;
    int m_height = 0;
};

template <class T>
class ZipArray : public ZipArrayStore {
    static_assert(std::is_trivially_copyable_v<T>, "compressed arrays hold plain records");

public:
    ZipArray() = default;
    ~ZipArray() override = default;

    int getCount() const { return m_count; }
    T* getData() const { return reinterpret_cast<T*>(m_block); }
    T& get(int i) const { return getData()[i]; }

    bool beginWrite() { return beginWriteBytes(blockBytes(), sizeof(T)); }
    bool beginRead() { return beginReadBytes(blockBytes(), sizeof(T)); }
    bool end() { return endBytes(blockBytes()); }
    bool compress() { return compressBytes(blockBytes()); }

    // Empties the array (a block of one element, expanded for writing); the
    // owner then calls compress().
    void clear()
    {
        beginWrite();
        freeBlock();
        m_count = 0;
        newBlock(sizeof(T));
    }

    // count elements given as n compressed bytes (state 3).
    void takeCompressed(int count, const unsigned char* bytes, size_t n)
    {
        m_count = std::max(count, 0);
        adoptCompressedBytes(bytes, n);
    }
    // A copy of other: its count, state, compressed bytes and block.
    void copyFrom(const ZipArray& other)
    {
        if (&other == this)
            return;
        m_count = other.m_count;
        copyStoreFrom(other, blockBytes(), std::max(blockBytes(), sizeof(T)));
    }

    // Appends k records after the present ones and compresses the array.
    bool append(const T* items, int k)
    {
        if (k < 0)
            k = 0;
        beginWrite();
        const size_t oldBytes = blockBytes();
        const size_t newBytes = std::max(oldBytes + static_cast<size_t>(k) * sizeof(T), sizeof(T));
        unsigned char* old = m_block;
        m_block = nullptr;
        try {
            newBlock(newBytes);
        } catch (...) {
            m_block = old;
            throw;
        }
        if (old && oldBytes)
            std::memcpy(m_block, old, oldBytes);
        ::operator delete(old);
        if (k)
            std::memcpy(m_block + oldBytes, items, static_cast<size_t>(k) * sizeof(T));
        m_count += k;
        return compress();
    }

private:
    size_t blockBytes() const { return static_cast<size_t>(m_count) * sizeof(T); }

    int m_count = 0;
};
