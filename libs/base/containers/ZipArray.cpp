/*
 * Moves an array's bytes between a raw block and a zlib stream, with m_state telling which of the
 * two is valid. A begin call inflates the stream through expand, and endBytes either packs the
 * block again or just frees it. The store does not know its element count, so the typed arrays
 * pass the byte size, which has to match the one the stream was packed with.
 */
#include "containers/ZipArray.h"

#include <zlib.h>

#include <string>

#include "core/Log.h"

ZipArrayStore::~ZipArrayStore()
{
    freeBlock();
}

void ZipArrayStore::freeBlock()
{
    ::operator delete(m_block);
    m_block = nullptr;
}

void ZipArrayStore::newBlock(size_t allocBytes)
{
    // Allocating before freeing means that a throwing allocation leaves the old block in place.
    unsigned char* block = static_cast<unsigned char*>(::operator new(allocBytes));
    std::memset(block, 0, allocBytes);
    freeBlock();
    m_block = block;
}

bool ZipArrayStore::expand(size_t bytes, size_t minBytes)
{
    newBlock(std::max(bytes, minBytes));
    if (bytes == 0 && m_compressed.size() == 0)
        return true;
    uLongf produced = static_cast<uLongf>(bytes);
    const int ret = uncompress(m_block, &produced, m_compressed.getData(), static_cast<uLong>(m_compressed.size()));
    // Z_OK alone is not enough: a stream of 36 bytes for a 40-byte block inflates without error
    // but leaves produced at 36.
    if (ret == Z_OK && produced == bytes)
        return true;
    // uncompress may have written part of the data before failing, so the whole block is wiped
    // again.
    std::memset(m_block, 0, std::max(bytes, minBytes));
    m_error = true;
    qelLogLine(std::string("Error:compressed array is damaged (zlib ") + std::to_string(ret) + ", " +
               std::to_string(produced) + " of " + std::to_string(bytes) + " bytes); its elements are zeroed");
    return false;
}

// Edits would make the compressed bytes stale, so they are dropped here. This also turns an open
// read access into a write access, and endBytes then packs the block instead of discarding it.
bool ZipArrayStore::beginWriteBytes(size_t bytes, size_t minBytes)
{
    bool ok = true;
    if (m_state == StateCompressed)
        ok = expand(bytes, minBytes);
    // States 0, 1 and 2 keep the block they have (and a write access its edits).
    if (m_compressed.size() != 0)
        m_compressed.setSize(0);
    m_state = StateWrite;
    return ok;
}

bool ZipArrayStore::beginReadBytes(size_t bytes, size_t minBytes)
{
    if (m_state == StateWrite || m_state == StateRead)
        return true; // expanded already; a write access stays one
    // A new array's block is its only copy (nothing is compressed yet): the
    // access keeps state 0, so that end() packs the block instead of freeing
    // it.
    if (m_state == StateNew)
        return true;
    bool ok = true;
    if (m_state == StateCompressed)
        ok = expand(bytes, minBytes);
    m_state = StateRead;
    return ok;
}

void ZipArrayStore::adoptCompressedBytes(const unsigned char* bytes, size_t n)
{
    freeBlock();
    m_compressed.setSize(static_cast<int>(n));
    if (n)
        std::memcpy(m_compressed.getData(), bytes, n);
    m_state = StateCompressed;
    m_error = false;
}

void ZipArrayStore::copyStoreFrom(const ZipArrayStore& other, size_t blockBytes, size_t allocBytes)
{
    // other must be a different store, since its block would be freed here before being copied;
    // both copyFrom methods check this.
    freeBlock();
    m_compressed.setSize(other.m_compressed.size());
    if (other.m_compressed.size())
        std::memcpy(m_compressed.getData(), other.m_compressed.getData(), size_t(other.m_compressed.size()));
    if (other.m_block) {
        newBlock(allocBytes);
        std::memcpy(m_block, other.m_block, blockBytes);
    }
    m_state = other.m_state;
    m_error = other.m_error;
}

bool ZipArrayStore::compressBytes(size_t bytes)
{
    if (m_state == StateCompressed)
        return true; // nothing expanded to pack
    static const unsigned char empty = 0;
    // An array without a block is packed as zero bytes, which still yields a valid, non-empty zlib
    // stream.
    const unsigned char* src = m_block ? m_block : &empty;
    if (!m_block)
        bytes = 0;
    const uLong bound = compressBound(static_cast<uLong>(bytes));
    if (m_compressed.size() != static_cast<int>(bound))
        m_compressed.setSize(static_cast<int>(bound));
    uLongf produced = bound;
    const int ret = ::compress(m_compressed.getData(), &produced, src, static_cast<uLong>(bytes));
    if (ret != Z_OK) {
        m_compressed.setSize(0);
        qelLogLine(std::string("Error:compressed array could not be packed (zlib ") + std::to_string(ret) +
                   "); it stays expanded");
        // The compressed bytes are gone, so the block is now the only copy; the write state makes
        // the next endBytes try to pack it again.
        m_state = StateWrite;
        return false;
    }
    // The stream is already in the array, so this resize from the upper bound must keep its first
    // produced bytes.
    if (static_cast<int>(produced) != m_compressed.size())
        m_compressed.setSizeCopyHighSpeed(static_cast<int>(produced));
    freeBlock();
    m_state = StateCompressed;
    return true;
}

bool ZipArrayStore::endBytes(size_t bytes)
{
    // Begins are not counted: one end closes the access however many begins came before it, and a
    // further end does nothing.
    switch (m_state) {
    case StateNew:
    case StateWrite:
        return compressBytes(bytes);
    case StateRead:
        freeBlock();
        m_state = StateCompressed;
        return true;
    default:
        return true;
    }
}
