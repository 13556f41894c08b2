/*
 * Turns a box of raw cells into one compressed memory stream and reads such a stream back in
 * checked steps. Packing writes a 24-byte header and then the cells through a deflate stream.
 * Reading goes through open, readCells and finish in that order, all sharing the inflate stream
 * m_zip. A failed step logs its reason and drops that stream, so readCells and finish then return
 * false.
 */
#include "containers/Array3DYContainer.h"

#include <algorithm>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/ZipMemoryStream.h"

namespace qel_voxelbox {

namespace {

constexpr int kHeaderBytes = 24;
// Cells are written and read in pieces below the int range of the streams.
constexpr uint64_t kChunk = 1u << 30;

void logLine(const char* what)
{
    qelLogLine(std::string("Error:voxel box ") + what);
}

} // namespace

qel_refptr<CMemoryStream> pack(const CIVector3& origin, const CIVector3& size, const void* cells, uint64_t bytes)
{
    qel_refptr<CMemoryStream> target = new CMemoryStream(true, 16);
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target);
    uint8_t header[kHeaderBytes];
    const int32_t fields[6] = {origin.x, origin.y, origin.z, size.x, size.y, size.z};
    for (int i = 0; i < 6; ++i)
        qel_le::put<int32_t>(header + 4 * i, fields[i]);
    zip->write(header, kHeaderBytes);
    const uint8_t* src = static_cast<const uint8_t*>(cells);
    // Each piece fits the int length of write: 1.5 GiB goes out as 1 GiB and then 0.5 GiB. With no
    // bytes, only the header is written.
    for (uint64_t done = 0; done < bytes;) {
        const uint64_t n = std::min(kChunk, bytes - done);
        zip->write(src + done, static_cast<int>(n));
        done += n;
    }
    // endDeflate comes first, so that hasError also covers what finishing the stream writes.
    const bool ok = zip->endDeflate() && !target->hasError();
    if (!ok) {
        logLine("compression failed; the cells are kept");
        return nullptr;
    }
    return target;
}

// ---------------------------------------------------------------------------
Reader::Reader(CMemoryStream* packed) : m_packed(packed) {}

Reader::~Reader()
{
    if (m_zip)
        m_zip->endInflate();
}

bool Reader::fail(const char* why)
{
    logLine(why);
    if (m_zip) {
        m_zip->endInflate();
        m_zip.release();
    }
    return false;
}

// The packed stream must stand at its start, and must outlive the reader, which holds a plain
// pointer.
bool Reader::open(size_t cellSize)
{
    if (!m_packed)
        return fail("has no compressed form");
    m_zip = CZipMemoryStream::createInflateStream(m_packed);
    uint8_t header[kHeaderBytes];
    if (m_zip->read(header, kHeaderBytes) != kHeaderBytes)
        return fail("header is damaged or truncated");
    int32_t f[6];
    for (int i = 0; i < 6; ++i)
        f[i] = qel_le::get<int32_t>(header + 4 * i);
    if (f[3] < 0 || f[4] < 0 || f[5] < 0)
        return fail("has negative sizes");
    const uint64_t cells = static_cast<uint64_t>(f[3]) * static_cast<uint64_t>(f[4]) * static_cast<uint64_t>(f[5]);
    if (cells > kMaxCells || cells * cellSize > kMaxBytes)
        return fail("is too large");
    // An empty box is refused too when a face of it would not fit: the array
    // computes its slice lengths in int.
    const uint64_t w = static_cast<uint64_t>(f[3]), h = static_cast<uint64_t>(f[4]), d = static_cast<uint64_t>(f[5]);
    // The product of three sizes above can wrap in 64 bits. With every face below 2^31 the true
    // product stays below 2^47, so a box that passes both checks was counted exactly.
    if (w * h > kMaxCells || h * d > kMaxCells || w * d > kMaxCells)
        return fail("is too large");
    const uint64_t bytes = cells * cellSize;
    const uint64_t packedBytes = static_cast<uint64_t>(m_packed->getLength());
    // For example, 100 packed bytes allow at most 103200 bytes of cells.
    if (bytes > packedBytes * kMaxInflateRatio)
        return fail("claims more cells than its data can hold");
    m_origin = CIVector3(f[0], f[1], f[2]);
    m_size = CIVector3(f[3], f[4], f[5]);
    m_bytes = bytes;
    return true;
}

bool Reader::readCells(void* destination)
{
    if (!m_zip)
        return false;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    for (uint64_t done = 0; done < m_bytes;) {
        const uint64_t n = std::min(kChunk, m_bytes - done);
        // A short read may leave the destination partly filled.
        if (m_zip->read(dst + done, static_cast<int>(n)) != static_cast<int>(n))
            return fail("cells are damaged or truncated");
        done += n;
    }
    return true;
}

bool Reader::finish()
{
    if (!m_zip)
        return false;
    uint8_t probe;
    // Asking for one byte more must give nothing and reach the end; a full readCells alone does
    // not show that.
    if (m_zip->read(&probe, 1) != 0 || !m_zip->eof())
        return fail("data does not end after the cells or its checksum is wrong");
    m_zip->endInflate();
    m_zip.release();
    return true;
}

} // namespace qel_voxelbox
