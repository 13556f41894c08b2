/*
 * Backs the stream interface with one flat byte buffer and one position that reads and writes
 * share. The size marks the bytes that hold content and the capacity the bytes allocated; the
 * position is kept within 0 to size. Writing past the size extends an owned buffer through grow,
 * while a wrapped one only takes overwrites. Code that swaps the buffer goes through freeBuffer,
 * which respects ownership but leaves size and position alone, so its callers set those
 * themselves.
 */
#include "io/MemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/FileStream.h"
#include "text/QelString.h"

CMemoryStream::CMemoryStream() = default;

CMemoryStream::CMemoryStream(bool userFlag, int capacity) : m_userFlag(userFlag)
{
    if (capacity > 0) {
        m_data = new uint8_t[static_cast<size_t>(capacity)];
        m_capacity = capacity;
    }
}

CMemoryStream::CMemoryStream(void* data, int size, bool userFlag)
    : m_data(static_cast<uint8_t*>(data)), m_capacity(data && size > 0 ? size : 0), m_owned(false),
      m_size(data && size > 0 ? size : 0), m_userFlag(userFlag)
{
}

CMemoryStream::~CMemoryStream() { freeBuffer(); }

void CMemoryStream::freeBuffer()
{
    if (m_owned)
        delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
    // The empty state counts as owned, so a stream that has let go of a wrapped buffer can grow
    // again.
    m_owned = true;
}

int CMemoryStream::read(void* buffer, int count)
{
    if (count <= 0 || !buffer)
        return 0;
    // A request past the end is shortened: with size 10 and position 8, a read of 5 returns 2
    // bytes and sets no error. The error comes with the next read, which finds nothing left. The
    // sum is 64-bit so that a large count cannot overflow it.
    if (static_cast<int64_t>(m_position) + count > m_size) {
        if (m_position >= m_size) {
            m_error = true;
            return 0;
        }
        count = m_size - m_position;
    }
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

bool CMemoryStream::grow(int64_t needed)
{
    if (needed > INT_MAX)
        return false;
    // Doubles from at least 32, so many small writes cost few reallocations: capacity 0 and 100
    // needed bytes give 32, 64, 128. The doubling runs in 64 bits and is then capped at INT_MAX,
    // which still covers needed because larger requests were refused above.
    int64_t capacity = std::max<int64_t>(m_capacity, 32);
    while (capacity < needed)
        capacity *= 2;
    capacity = std::min<int64_t>(capacity, INT_MAX);
    auto* data = new uint8_t[static_cast<size_t>(capacity)];
    // Only m_size bytes are carried over, so the size must be current before growing. The copy has
    // to precede freeBuffer, which may delete the source.
    if (m_size > 0)
        std::memcpy(data, m_data, static_cast<size_t>(m_size));
    freeBuffer();
    m_data = data;
    m_capacity = static_cast<int>(capacity);
    m_owned = true;
    return true;
}

int CMemoryStream::write(const void* buffer, int count)
{
    // In counting mode the bytes are only added up and reported as written; buffer, size and
    // position stay untouched.
    if (m_countOnly) {
        if (count > 0)
            m_byteCount += count;
        return count;
    }
    if (count <= 0 || !buffer)
        return 0;
    int64_t end = static_cast<int64_t>(m_position) + count;
    if (end > m_size) {
        if (!m_owned) {
            // A wrapped buffer can only be overwritten, never grown.
            m_error = true;
            return 0;
        }
        if (end > m_capacity && !grow(end)) {
            m_error = true;
            return 0;
        }
        m_size = static_cast<int>(end);
    }
    std::memmove(m_data + m_position, buffer, static_cast<size_t>(count));
    m_position += count;
    return count;
}

void CMemoryStream::seek(int offset, int origin)
{
    int64_t p = m_position;
    switch (origin) {
    case 0: p = offset; break;
    case 1: p = static_cast<int64_t>(m_position) + offset; break;
    case 2: p = static_cast<int64_t>(m_size) - offset; break;
    default: break;
    }
    // The clamp keeps the position from passing the size, so a later write leaves no gap of unset
    // bytes. The target is computed in 64 bits and cannot wrap before it gets here. An unknown
    // origin keeps the position.
    m_position = static_cast<int>(std::clamp<int64_t>(p, 0, m_size));
}

uint8_t* CMemoryStream::shrinkToFit()
{
    if (m_capacity == m_size)
        return nullptr;
    uint8_t* data = m_size > 0 ? new uint8_t[static_cast<size_t>(m_size)] : nullptr;
    if (m_size > 0)
        std::memcpy(data, m_data, static_cast<size_t>(m_size));
    int size = m_size;
    freeBuffer();
    m_data = data;
    m_capacity = size;
    m_owned = true;
    return data;
}

void CMemoryStream::replaceBuffer(int n)
{
    // An owned buffer of the right length is reused with its old bytes still in it; the content
    // counts as gone because callers set the size to 0 first.
    if (n == m_capacity && m_owned)
        return;
    freeBuffer();
    if (n > 0) {
        m_data = new uint8_t[static_cast<size_t>(n)];
        m_capacity = n;
    }
}

bool CMemoryStream::readBlock(CStream* stream, int wanted)
{
    m_size = 0;
    if (wanted <= 0) {
        replaceBuffer(0);
        return wanted == 0;
    }
    // The claimed length is read in bounded steps, so a damaged record never
    // allocates more than the bytes that actually arrive (plus one step); the
    // size is what arrived.
    constexpr int kStep = 1 << 20;
    replaceBuffer(std::min(wanted, kStep));
    int have = 0;
    while (have < wanted) {
        int step = std::min(kStep, wanted - have);
        // For 3 MiB the buffer starts at 1 MiB and grows to 2 and then 4 MiB, each time only after
        // the earlier bytes have arrived. A source may deliver less than a step; the loop goes on
        // until it returns nothing.
        if (static_cast<int64_t>(have) + step > m_capacity)
            grow(static_cast<int64_t>(have) + step);
        int got = stream->read(m_data + have, step);
        if (got <= 0)
            break;
        have += got;
        m_size = have; // growth carries the bytes so far over
    }
    m_size = have;
    return have == wanted;
}

void CMemoryStream::readFromStream(CStream* stream)
{
    m_position = 0;
    m_userFlag = false;
    uint32_t n = stream->getUInt();
    // Sizes are int here, so a length such as 0x80000000 would turn negative in the cast below. It
    // is refused with an empty stream and the error flag.
    if (n > static_cast<uint32_t>(INT_MAX)) {
        m_size = 0;
        replaceBuffer(0);
        m_error = true;
        return;
    }
    if (!readBlock(stream, static_cast<int>(n)))
        m_error = true;
}

void CMemoryStream::writeToStream(CStream* stream)
{
    stream->writeUInt(static_cast<uint32_t>(m_size));
    if (m_size > 0)
        stream->write(m_data, m_size);
}

int CMemoryStream::loadFromFile(const CQelString& path)
{
    CFileStream file(path, false, false);
    if (file.hasError())
        return ResultLoadFailed;
    int64_t size = file.getFileSize();
    if (size < 0 || size > INT_MAX)
        return ResultLoadFailed; // a memory stream holds at most 2 GiB
    int n = static_cast<int>(size);
    // The file is read into a separate buffer, and the current one is released only after the read
    // succeeded, so a failure leaves the content intact.
    uint8_t* data = n > 0 ? new uint8_t[static_cast<size_t>(n)] : nullptr;
    int got = n > 0 ? file.read(data, n) : 0;
    if (file.hasError()) {
        delete[] data;
        return ResultLoadFailed;
    }
    freeBuffer();
    m_data = data;
    m_capacity = n;
    m_owned = true;
    m_size = std::max(got, 0); // a file that shrank meanwhile gives what it holds
    m_position = 0;
    m_userFlag = false;
    return ResultOk;
}

int CMemoryStream::saveToFile(const CQelString& path)
{
    return writeFileReplacing(path, m_data, m_size) ? ResultOk : ResultSaveFailed;
}

