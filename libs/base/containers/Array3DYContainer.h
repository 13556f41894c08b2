// Array3DYContainer<T>: a reference-counted box of cells placed in the world:
// an origin in world voxel coordinates plus an Array3DY<T>. The box covers the
// cells from m_origin (inclusive) to m_origin + (width, height, depth)
// (exclusive). It can be packed into one zlib stream in memory (six 32-bit
// little-endian integers: origin x, y, z, width, height, depth; then the raw
// cells in storage order) and unpacked again.
//
// Packing frees the cells only after the compressed form is complete. A
// damaged, truncated or implausible compressed form leaves the container as
// it was (still compressed) and reports false; nothing large is allocated
// before the header has been checked against the compressed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "containers/Array3DY.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "math/Box.h"
#include "math/Vector.h"

class CZipMemoryStream;

// Byte-level packing shared by every cell type.
namespace qel_voxelbox {

// Cap on the cells of one box and on its bytes (2^31 - 1 each).
constexpr uint64_t kMaxCells = 0x7FFFFFFFull;
constexpr uint64_t kMaxBytes = 0x7FFFFFFFull;
// deflate expands at most about 1032:1; a header that claims more cells than
// that for the compressed size is damaged.
constexpr uint64_t kMaxInflateRatio = 1032;

// Packs header and cells into a new memory stream (flag set, capacity 16).
// Returns null (and logs) when zlib or the stream reported a failure.
qel_refptr<CMemoryStream> pack(const CIVector3& origin, const CIVector3& size, const void* cells, uint64_t bytes);

// Reads a packed box in three steps: open (header checked), readCells, finish.
class Reader {
public:
    explicit Reader(CMemoryStream* packed);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads and checks the header for cells of cellSize bytes.
    bool open(size_t cellSize);
    const CIVector3& origin() const { return m_origin; }
    const CIVector3& size() const { return m_size; }
    uint64_t cellBytes() const { return m_bytes; }
    // Reads exactly cellBytes() bytes.
    bool readCells(void* destination);
    // The zlib data must end right after the cells (its checksum is verified).
    bool finish();

private:
    bool fail(const char* why);

    CMemoryStream* m_packed;
    qel_refptr<CZipMemoryStream> m_zip;
    CIVector3 m_origin;
    CIVector3 m_size;
    uint64_t m_bytes = 0;
};

} // namespace qel_voxelbox

template <class T>
class Array3DYContainer : public ReferenceQelOB {
public:
    CIVector3 m_origin;
    Array3DY<T> m_array;

    Array3DYContainer() = default;

    CIntBox getBox() const
    {
        return CIntBox(m_origin, CIVector3(m_origin.x + m_array.width(), m_origin.y + m_array.height(),
                                           m_origin.z + m_array.depth()));
    }

    T& getData(const CIVector3& p) const { return m_array.get(p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z); }
    void setData(const CIVector3& p, const T& value)
    {
        m_array.set(p.x - m_origin.x, p.y - m_origin.y, p.z - m_origin.z, value);
    }

    // Fills every cell of this box with the source's cell at the same world
    // position; the source's box must contain this box.
    void copyFrom(const Array3DYContainer& source)
    {
        const int h = m_array.height();
        const int dx = m_origin.x - source.m_origin.x;
        const int dy = m_origin.y - source.m_origin.y;
        const int dz = m_origin.z - source.m_origin.z;
        for (int z = 0; z < m_array.depth(); ++z)
            for (int x = 0; x < m_array.width(); ++x) {
                const T* src = source.m_array.column(x + dx, z + dz) + dy;
                T* dst = m_array.column(x, z);
                if constexpr (std::is_trivially_copyable_v<T>) {
                    if (h > 0)
                        std::memcpy(static_cast<void*>(dst), src, sizeof(T) * static_cast<size_t>(h));
                } else {
                    for (int y = 0; y < h; ++y)
                        dst[y] = src[y];
                }
            }
    }

    bool isCompressed() const { return m_compressed.get() != nullptr; }
    CMemoryStream* getCompressed() const { return m_compressed.get(); }

    // Packs the box into one zlib stream and frees the cells. The cells are
    // freed only when the compressed form is complete; on failure the box
    // stays expanded and false is returned. A box that is compressed already
    // is left as it is.
    bool compress()
    {
        static_assert(std::is_trivially_copyable_v<T>, "packed cells are plain data");
        if (m_compressed)
            return true;
        qel_refptr<CMemoryStream> packed = qel_voxelbox::pack(m_origin, m_array.size(), m_array.getData(), m_array.getDataSize());
        if (!packed)
            return false;
        m_compressed = packed;
        m_array.setSize(0, 0, 0);
        return true;
    }

    // Unpacks the box. A damaged, truncated or implausible compressed form
    // leaves the container unchanged (still compressed) and returns false. A
    // box that is expanded already is left as it is.
    bool uncompress()
    {
        if (!m_compressed)
            return true;
        qel_refptr<CMemoryStream> packed = m_compressed;
        packed->seek(0, CStream::SeekSet);
        packed->setUserFlag(false);
        qel_voxelbox::Reader reader(packed);
        if (!reader.open(sizeof(T)))
            return false;
        const CIVector3 s = reader.size();
        Array3DY<T> cells(s.x, s.y, s.z);
        if (!reader.readCells(cells.getData()) || !reader.finish())
            return false;
        m_origin = reader.origin();
        m_array.swap(cells);
        m_compressed.release();
        return true;
    }

    // Sets a compressed form made elsewhere (for example loaded from a file);
    // the cells are dropped. uncompress checks it.
    void setCompressed(CMemoryStream* packed)
    {
        m_compressed = packed;
        m_array.setSize(0, 0, 0);
    }

private:
    qel_refptr<CMemoryStream> m_compressed;
};
