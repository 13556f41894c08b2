/*
 * Moves whole images between a bitmap's locked layer and float arrays, streams or a solid colour,
 * and keeps the size, mode and reload bookkeeping around those transfers. The transfers share one
 * shape: set the size if the content is being replaced, call lock to fill a CBitmapLock, work row
 * by row, then unlock. Float transfers go through readPixelSpan and writePixelSpan, while the raw
 * stream forms copy the stored bytes directly. Since the base lock maps nothing, the direct copies
 * test the data pointer first. A transfer covers the current layer, except the raw form, which
 * steps through the layers with setCurrentLayer.
 */
#include "bitmap/QelBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/BitmapPeakStore.h"
#include "core/Log.h"
#include "io/Stream.h"

namespace {

// Limits of the raw form: a stored bitmap beyond them is refused.
constexpr int32_t kMaxRawSide = 32768;
constexpr int32_t kMaxRawDepth = 4096;
// One GiB, compared with row size x height x depth, so row padding counts towards it.
constexpr int64_t kMaxRawBytes = int64_t(1) << 30;
constexpr int kReadChunk = 1 << 20;

// Tests at rows 0, 8, 16 and so on; a stop set while row 9 is copied takes effect at row 16. A
// null cancel object never stops the loop.
inline bool stopRequested(CBitmapCancel* cancel, int row)
{
    return cancel && (row & 7) == 0 && cancel->isStopRequested();
}

// Positive remainder for any sign of a; m > 0.
inline int wrapIndex(int64_t a, int m)
{
    // C++ remainders take the sign of a: -3 % 8 is -3, which becomes 5, while -8 % 8 is 0 and
    // stays 0.
    int64_t r = a % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

} // namespace

// The canvas access ends while both extra references are still held; they are dropped only
// afterwards.
CBitmapCanvasAccess::~CBitmapCanvasAccess()
{
    // unlockCanvas clears the owner, so an ended access is not ended again.
    if (active && owner)
        owner->unlockCanvas(*this);
    second = nullptr;
    first = nullptr;
}

// For a cube the depth argument is ignored: 256 x 256 in format 4 gives 256 * 256 * 6 * 4 =
// 1572864 bytes. The first factor is widened, so the whole product is computed in 64 bits. A
// format outside the table gives 0.
int64_t getBitmapSize(int width, int height, int depth, int format, bool cube)
{
    return int64_t(width) * height * (cube ? 6 : depth) * (getFormatBitsPerPixel(format) / 8);
}

// The pixel writers in this file do not call this themselves.
void CQelBitmap::notifyChanged()
{
    if (m_updateInterface)
        m_updateInterface->bitmapChanged(this);
}

bool CQelBitmap::hasFormat(int width, int height, int depth, int format, bool cube)
{
    return width == m_width && height == m_height && depth == m_depth && format == m_format &&
           (m_bitmapMode == ModeCube) == cube;
}

void CQelBitmap::setSize(int width, int height, int format) { setSize(width, height, 1, format, false); }

// Only the description changes here; the row size and the current layer keep their values. Depth 1
// wins over the cube flag, so a one-layer bitmap is always Mode2D and hasFormat then answers false
// when asked for a cube.
void CQelBitmap::setSize(int width, int height, int depth, int format, bool cube)
{
    m_width = width;
    m_height = height;
    m_depth = depth;
    m_format = format;
    m_bitmapMode = depth == 1 ? Mode2D : (cube ? ModeCube : ModeVolume);
}

// The load command must already be filled in, because its file name decides whether the size is
// recorded: an empty name or one starting with '?' is not.
void CQelBitmap::setSizeAndRecord(int width, int height, int format, int64_t fileSize)
{
    setSize2D(width, height, format);
    const CQelString& name = m_loadCommand.fileName;
    if (name.length() > 0 && name.c_str()[0] != u'?')
        CQelBitmapPeakStoreContainer::getInstance()->record(m_loadCommand, width, height, format, fileSize);
}

void CQelBitmap::getAsArrayVec(Array2D<CVector4>& array, CBitmapCancel* cancel)
{
    CBitmapLock lk;
    // The slot takes a counted reference, so the cancel object lives at least as long as this lock
    // record.
    lk.slot = cancel;
    lock(lk);
    array.setSize(m_width, m_height);
    for (int y = 0; y < m_height; ++y) {
        // Breaking out, rather than returning, still reaches unlock. The rows not reached are not
        // cleared here.
        if (stopRequested(cancel, y))
            break;
        CVector4* row = &array.get(0, y);
        // readPixelSpan leaves entries untouched when it has no pixel for them, so the row is
        // zeroed first.
        std::fill(row, row + m_width, CVector4());
        readPixelSpan(lk, row, y, 0, m_width);
    }
    unlock(lk);
}

void CQelBitmap::getAsArrayVecRect(Array2D<CVector4>& array, CBitmapCancel* cancel, const CIntRect& rect, bool)
{
    const int w = std::max(0, rect.m_max.x - rect.m_min.x);
    const int h = std::max(0, rect.m_max.y - rect.m_min.y);
    CBitmapLock lk;
    lk.slot = cancel;
    lock(lk);
    array.setSize(w, h);
    // All rows are cleared before any is read, so a stopped transfer or an empty bitmap leaves
    // zeros in the rest.
    for (int y = 0; y < h; ++y) {
        CVector4* row = &array.get(0, y);
        std::fill(row, row + w, CVector4());
    }
    // An empty bitmap has nothing to tile; no coordinate is taken modulo 0.
    if (m_width > 0 && m_height > 0) {
        const int startColumn = wrapIndex(rect.m_min.x, m_width);
        const int startRow = wrapIndex(rect.m_min.y, m_height);
        for (int y = 0; y < h; ++y) {
            if (stopRequested(cancel, y))
                break;
            const int srcRow = (startRow + y) % m_height;
            CVector4* row = &array.get(0, y);
            int x = 0;
            int column = startColumn;
            // Each run ends at the right edge and the next starts at column 0. With width 8, a
            // left edge of -3 and w = 10, the start column is 5: the first run copies 3 pixels,
            // the second 7 from column 0.
            while (x < w) {
                const int run = std::min(w - x, m_width - column);
                readPixelSpan(lk, row + x, srcRow, column, run);
                x += run;
                column = 0;
            }
        }
    }
    unlock(lk);
}

void CQelBitmap::setAsArrayVec(const Array2D<CVector4>& array, int format, CBitmapCancel* cancel)
{
    // The size comes before the lock, so that the lock describes the new dimensions.
    setSize(array.width(), array.height(), format);
    CBitmapLock lk;
    lk.slot = cancel;
    lock(lk);
    for (int y = 0; y < array.height(); ++y) {
        if (stopRequested(cancel, y))
            break;
        writePixelSpan(lk, &array.get(0, y), y, 0, array.width(), 0);
    }
    unlock(lk);
}

void CQelBitmap::setAsArrayVecRect(const Array2D<CVector4>& array, int format, CBitmapCancel* cancel,
                                   const CIntRect& rect)
{
    const int w = std::max(0, rect.m_max.x - rect.m_min.x);
    const int h = std::max(0, rect.m_max.y - rect.m_min.y);
    setSize(w, h, format);
    CBitmapLock lk;
    lk.slot = cancel;
    lock(lk);
    // Only the part of the rectangle that lies inside the array is read.
    const int x0 = std::max(0, rect.m_min.x);
    const int x1 = std::min(array.width(), rect.m_max.x);
    for (int y = 0; y < h; ++y) {
        if (stopRequested(cancel, y))
            break;
        const int srcRow = rect.m_min.y + y;
        if (srcRow < 0 || srcRow >= array.height() || x1 <= x0)
            continue;
        writePixelSpan(lk, &array.get(x0, srcRow), y, x0 - rect.m_min.x, x1 - x0, 0);
    }
    unlock(lk);
}

void CQelBitmap::getAsArray(Array2D<float>& array, CBitmapCancel* cancel)
{
    CBitmapLock lk;
    lk.slot = cancel;
    lock(lk);
    // The array is four times as wide as the bitmap: pixel x occupies entries 4x to 4x + 3 of its
    // row.
    array.setSize(4 * m_width, m_height);
    std::vector<CVector4> row(static_cast<size_t>(std::max(0, m_width)));
    for (int y = 0; y < m_height; ++y) {
        if (stopRequested(cancel, y))
            break;
        std::fill(row.begin(), row.end(), CVector4());
        readPixelSpan(lk, row.data(), y, 0, m_width);
        float* out = &array.get(0, y);
        for (int x = 0; x < m_width; ++x) {
            out[4 * x] = row[x].x;
            out[4 * x + 1] = row[x].y;
            out[4 * x + 2] = row[x].z;
            out[4 * x + 3] = row[x].w;
        }
    }
    unlock(lk);
}

void CQelBitmap::setAsArray(const Array2D<float>& array, int format, CBitmapCancel* cancel)
{
    // A width that is not a multiple of four loses its last one to three floats.
    const int w = array.width() / 4;
    setSize(w, array.height(), format);
    CBitmapLock lk;
    lk.slot = cancel;
    lock(lk);
    std::vector<CVector4> row(static_cast<size_t>(std::max(0, w)));
    for (int y = 0; y < array.height(); ++y) {
        if (stopRequested(cancel, y))
            break;
        const float* in = &array.get(0, y);
        for (int x = 0; x < w; ++x)
            row[x] = CVector4(in[4 * x], in[4 * x + 1], in[4 * x + 2], in[4 * x + 3]);
        writePixelSpan(lk, row.data(), y, 0, w, 0);
    }
    unlock(lk);
}

void CQelBitmap::fill(const CVector4& colour)
{
    CBitmapLock lk;
    lock(lk);
    // One row of the colour is built once and encoded for each row of the current layer.
    std::vector<CVector4> row(static_cast<size_t>(std::max(0, m_width)), colour);
    for (int y = 0; y < m_height; ++y)
        writePixelSpan(lk, row.data(), y, 0, m_width, 0);
    unlock(lk);
}

int64_t CQelBitmap::getDataSize() { return int64_t(m_width) * m_height * m_depth * (getFormatBitsPerPixel(m_format) / 8); }

// The header's row size is m_rowSize, and each row is written with exactly that length even if the
// lock's rows are longer, so the byte count matches what readRawData computes.
void CQelBitmap::writeRawData(CStream& stream)
{
    stream.writeInt(m_width);
    stream.writeInt(m_height);
    stream.writeInt(m_depth);
    stream.writeInt(m_format);
    stream.writeInt(m_rowSize);
    for (int layer = 0; layer < m_depth; ++layer) {
        setCurrentLayer(layer);
        CBitmapLock lk;
        lock(lk);
        std::vector<uint8_t> zeros;
        for (int y = 0; y < m_height; ++y) {
            if (lk.data && lk.rowSize >= m_rowSize) {
                stream.write(lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize, m_rowSize);
            } else {
                // A back end without storage still writes the announced bytes.
                zeros.assign(static_cast<size_t>(std::max(0, m_rowSize)), 0);
                stream.write(zeros.data(), m_rowSize);
            }
        }
        unlock(lk);
    }
}

// Nothing in the bitmap changes until the header is checked and all pixel bytes are in memory, so
// each false return leaves it as it was.
bool CQelBitmap::readRawData(CStream& stream)
{
    int32_t header[5];
    for (int32_t& field : header) {
        uint8_t b[4];
        if (stream.read(b, 4) != 4)
            return false;
        // Assembled byte by byte as little-endian, independent of the host's byte order.
        field = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    const int32_t width = header[0], height = header[1], depth = header[2], format = header[3], rowSize = header[4];
    const int bytesPerPixel = getFormatBitsPerPixel(format) / 8;
    // These bounds also keep the later 64-bit products from overflowing; an unknown format shows
    // up as zero bytes per pixel.
    if (bytesPerPixel == 0 || width < 0 || height < 0 || depth < 0 || width > kMaxRawSide || height > kMaxRawSide ||
        depth > kMaxRawDepth) {
        qelLogLine("readRawData: refused a stored bitmap with an impossible header");
        return false;
    }
    const int64_t packedRow = int64_t(width) * bytesPerPixel;
    // The stored rows may carry padding of the writer's back end, never less
    // than the pixels themselves.
    if (rowSize < packedRow || rowSize > packedRow + 4096) {
        qelLogLine("readRawData: refused a stored bitmap with an impossible row size");
        return false;
    }
    const int64_t total = int64_t(rowSize) * height * depth;
    if (total > kMaxRawBytes) {
        qelLogLine("readRawData: refused a stored bitmap larger than the cap");
        return false;
    }
    const int known = stream.getSize();
    // A reported size of zero or less skips this test; a short stream is then caught by the
    // chunked read.
    if (known > 0 && total > int64_t(known) - stream.tell()) {
        qelLogLine("readRawData: the stream holds fewer bytes than the stored bitmap needs");
        return false;
    }
    // Read in bounded steps, so a damaged size never allocates its claim.
    std::vector<uint8_t> bytes;
    // A total of 2.5 MiB is read as 1, 1 and 0.5 MiB. A total of zero skips the loop, and the
    // bitmap becomes an empty one.
    while (static_cast<int64_t>(bytes.size()) < total) {
        const int step = static_cast<int>(std::min<int64_t>(kReadChunk, total - static_cast<int64_t>(bytes.size())));
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(step));
        if (stream.read(bytes.data() + at, step) != step) {
            qelLogLine("readRawData: the stream ended inside the stored pixels");
            return false;
        }
    }
    setSize(width, height, depth, format, false);
    for (int layer = 0; layer < depth; ++layer) {
        setCurrentLayer(layer);
        CBitmapLock lk;
        lock(lk);
        if (lk.data) {
            // The stored row size and the back end's may differ, so only pixel bytes are copied
            // and the stored padding is dropped. Source rows are found with the stored row size,
            // destination rows with the lock's.
            const int64_t copy = std::min<int64_t>(packedRow, lk.rowSize);
            for (int y = 0; y < std::min(height, lk.height); ++y)
                std::memcpy(lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize,
                            bytes.data() + (int64_t(layer) * height + y) * rowSize, static_cast<size_t>(copy));
        }
        unlock(lk);
    }
    // The loop leaves the last layer selected; later locks should start from the first.
    setCurrentLayer(0);
    return true;
}

// The size and format must already be set, since the stream holds no header. A 10 pixel row in a
// 24-bit format takes 30 bytes, whatever the lock's row size. A short read ends the loop, and
// without mapped memory the stream is not advanced.
void CQelBitmap::readPixels(CStream& stream)
{
    CBitmapLock lk;
    lock(lk);
    const int packed = m_width * (getFormatBitsPerPixel(m_format) / 8);
    if (lk.data && packed <= lk.rowSize) {
        for (int y = 0; y < std::min(m_height, lk.height); ++y)
            if (stream.read(lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize, packed) != packed)
                break;
    }
    unlock(lk);
}

// Without mapped memory nothing is written, whereas writeRawData fills in zeros.
void CQelBitmap::writePixels(CStream& stream)
{
    CBitmapLock lk;
    lock(lk);
    const int packed = m_width * (getFormatBitsPerPixel(m_format) / 8);
    if (lk.data && packed <= lk.rowSize) {
        for (int y = 0; y < std::min(m_height, lk.height); ++y)
            stream.write(lk.data + static_cast<ptrdiff_t>(y) * lk.rowSize, packed);
    }
    unlock(lk);
}

void CQelBitmap::loadChecker()
{
    CBitmapLock lk;
    lock(lk);
    const int bytes = getFormatBitsPerPixel(m_format) / 8;
    // Pixels back to back, row after row; the lock must hold them all.
    if (lk.data && bytes > 0 && int64_t(m_width) * bytes <= lk.rowSize && m_height <= lk.height) {
        uint8_t* p = lk.data;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x, p += bytes)
                std::memset(p, ((y ^ x) & 16) ? 255 : 0, static_cast<size_t>(bytes));
    }
    unlock(lk);
}

void CQelBitmap::reload() { reloadInto(*this); }

void CQelBitmap::reloadInto(CQelBitmap& target)
{
    // A copy, because the target may be this same bitmap and the load takes the file name by
    // reference while it may replace m_loadCommand.
    const SBitmapLoadCommand cmd = m_loadCommand;
    // Only the file types 1 and 2 can be repeated; for any other type the target is left alone.
    if (cmd.type == 1)
        target.loadFromFile(cmd.fileName, cmd.setSize, cmd.clearOtherChannel, cmd.loadMode);
    else if (cmd.type == 2)
        target.loadAlphaFromFile(cmd.fileName, cmd.setSize, cmd.clearOtherChannel);
}

// A load that kept the other channel qualifies only with load mode 1 or 2. For example, type 1
// with clearOtherChannel false and mode 0 gives false even when deferred, while mode 2 gives the
// deferred flag.
bool CQelBitmap::canReload()
{
    if (!m_loadCommand.clearOtherChannel && m_loadCommand.loadMode != 1 && m_loadCommand.loadMode != 2)
        return false;
    if (m_loadCommand.type != 1 && m_loadCommand.type != 2)
        return false;
    return m_deferred;
}
