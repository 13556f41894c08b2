/*
 * Keeps a bitmap's pixels in one zero-filled vector and lends software canvases that draw into it.
 * setSize fixes the geometry that everything else reads, and lock turns the current layer into a
 * pointer into the vector. Drawing goes through a canvas of the calling thread's pool, either for
 * one resampling (CPooledTarget) or for a caller (openAccess until unlockCanvas). While such an
 * access is open, m_openAccesses keeps setSize from replacing the vector the canvas points into.
 */
#include "software/BinBitmap.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/Report.h"
#include "software/BinCanvas.h"

CBinBitmap::~CBinBitmap() = default;

// The copy gets its geometry through setSize, which also derives its row and slice sizes. Pixels
// are taken over only when both blocks have the same length. The current layer is not copied, so
// the clone starts at layer 0.
CQelOB* CBinBitmap::clone() const
{
    CBinBitmap* copy = new CBinBitmap();
    copy->setSize(m_width, m_height, m_depth, m_format, m_bitmapMode == ModeCube);
    if (copy->m_pixels.size() == m_pixels.size())
        copy->m_pixels = m_pixels;
    return copy;
}

void CBinBitmap::setSize(int width, int height, int depth, int format, bool cube)
{
    if (hasFormat(width, height, depth, format, cube))
        return;
    // This test comes after the geometry test, so asking for the current geometry succeeds even
    // while a canvas draws. A real change would free the memory that canvas writes to.
    if (!QEL_ASSERT(m_openAccesses.load() == 0, u"a bitmap resized while a canvas draws into it"))
        return;
    const int bits = getFormatBitsPerPixel(format);
    // The sizes are worked out in 64 bits because they can exceed an int before the limits are
    // applied: 32768 x 32768 at 4 bytes is 4294967296 bytes, which passes the side limit but not
    // kMaxBytes.
    const int64_t pitch = int64_t(bits / 8) * width;
    const int64_t slice = pitch * height;
    const int64_t total = slice * depth;
    if (width < 0 || height < 0 || depth < 0 || width > kMaxSide || height > kMaxSide || depth > kMaxSide ||
        total > kMaxBytes) {
        qelLogLine("CBinBitmap::setSize: refused an impossible size");
        width = height = depth = 0;
    }
    CQelBitmap::setSize(width, height, depth, format, cube);
    m_bitsPerPixel = bits;
    m_currentLayer = 0;
    m_bytesPerPixel = bits / 8;
    m_rowSize = m_bytesPerPixel * width;
    m_sliceSize = m_rowSize * height;
    // The swap frees the old block before the new one is allocated, so the two never take up
    // memory together.
    std::vector<uint8_t>().swap(m_pixels);
    m_pixels.assign(static_cast<size_t>(int64_t(m_sliceSize) * depth), 0);
}

// The layer number picks the slice: with slices of 4096 bytes, layer 2 starts at byte 8192. A
// layer outside the depth, or one whose end lies beyond the vector, leaves data null, so callers
// must test data and not just the size.
void CBinBitmap::lock(CBitmapLock& record)
{
    record.width = m_width;
    record.height = m_height;
    record.rowSize = m_rowSize;
    record.format = m_format;
    record.data = nullptr;
    if (!m_pixels.empty() && m_currentLayer >= 0 && m_currentLayer < m_depth &&
        (int64_t(m_currentLayer) + 1) * m_sliceSize <= static_cast<int64_t>(m_pixels.size()))
        record.data = m_pixels.data() + int64_t(m_currentLayer) * m_sliceSize;
}

void CBinBitmap::unlock(CBitmapLock& record)
{
    record.width = 0;
    record.height = 0;
    record.rowSize = 0;
    record.format = 0;
    record.data = nullptr;
}

void CBinBitmap::flipVertical()
{
    if (m_pixels.empty() || m_rowSize <= 0)
        return;
    // One spare row is enough for swapping in place. With a height of 5, rows 0 and 4 and rows 1
    // and 3 change places while row 2 stays.
    std::vector<uint8_t> row(static_cast<size_t>(m_rowSize));
    for (int i = 0; i < m_height / 2; ++i) {
        uint8_t* a = m_pixels.data() + static_cast<size_t>(i) * m_rowSize;
        uint8_t* b = m_pixels.data() + static_cast<size_t>(m_height - 1 - i) * m_rowSize;
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

namespace {

// Lends a canvas of the calling thread's pool pointed at the target bitmap
// for the length of one resampling.
class CPooledTarget {
public:
    // If the pool has no canvas to give, canvas() stays null, the caller skips its drawing and the
    // new bitmap keeps its zero pixels. The target must outlive this object, since the destructor
    // unlocks it.
    explicit CPooledTarget(CBinBitmap& target) : m_pool(getThreadCanvasPool())
    {
        m_canvas = static_cast<CBinCanvas*>(m_pool->acquire());
        if (!m_canvas)
            return;
        target.lock(m_lock);
        m_canvas->setSurfaceFromLock(m_lock, false);
        m_target = &target;
    }
    ~CPooledTarget()
    {
        if (!m_canvas)
            return;
        m_target->unlock(m_lock);
        m_pool->release(m_canvas);
    }
    CPooledTarget(const CPooledTarget&) = delete;
    CPooledTarget& operator=(const CPooledTarget&) = delete;
    CBinCanvas* canvas() { return m_canvas; }

private:
    CObjectContainer* m_pool;
    CBinCanvas* m_canvas = nullptr;
    CBinBitmap* m_target = nullptr;
    CBitmapLock m_lock;
};

} // namespace

CQelBitmap* CBinBitmap::createNewFormat(int width, int height, int format)
{
    if (width == m_width && height == m_height && format == m_format) {
        incRef();
        return this;
    }
    CBinBitmap* copy = new CBinBitmap();
    copy->incRef();
    copy->setSize(width, height, format);
    CPooledTarget target(*copy);
    if (CBinCanvas* canvas = target.canvas()) {
        if (width == m_width && height == m_height)
            canvas->Draw(0.0f, 0.0f, this, di_normal()); // one to one: an exact conversion
        else
            canvas->stretchFrom(this);
    }
    return copy;
}

CBinBitmap* CBinBitmap::createHalfSize()
{
    const int w2 = std::max(1, m_width / 2);
    const int h2 = std::max(1, m_height / 2);
    CBinBitmap* half = new CBinBitmap();
    half->setSize(w2, h2, m_format);
    CPooledTarget target(*half);
    if (CBinCanvas* canvas = target.canvas()) {
        // The exact average needs both sides even. A 5 x 4 bitmap gives 2 x 2, and 2 * 2 is not 5,
        // so it is stretched; a side of 1 stays 1 and is stretched as well.
        if (2 * w2 == m_width && 2 * h2 == m_height)
            canvas->copyHalfSize(this);
        else
            canvas->stretchFrom(this);
    }
    return half;
}

void CBinBitmap::openAccess(CBitmapCanvasAccess& access, ReferenceQelOB* target, bool withTarget)
{
    access.canvas = nullptr;
    CObjectContainer* pool = getThreadCanvasPool();
    CBinCanvas* canvas = static_cast<CBinCanvas*>(pool->acquire());
    if (!canvas)
        return;
    CSectionGuard guard(canvas->getLock());
    if (withTarget)
        canvas->setTarget(target);
    CBitmapLock lk;
    lock(lk);
    if (!lk.data) // no pixels: an empty surface, so drawing does nothing
        lk = CBitmapLock();
    canvas->setSurfaceFromLock(lk, false);
    // The canvas keeps a counted bitmap alive while it draws into it; a
    // bitmap nobody counts (one on the stack) is the caller's to keep.
    if (getRefCount() > 0)
        canvas->setSurfaceOwner(this);
    canvas->incRef();
    access.canvas = canvas;
    access.owner = this;
    access.pixels = lk;
    // Counted only once the access is complete; the early return above leaves both the count and
    // access.canvas untouched by a canvas, and unlockCanvas then does nothing.
    ++m_openAccesses;
}

void CBinBitmap::lockCanvas(CBitmapCanvasAccess& access) { openAccess(access, nullptr, false); }

void CBinBitmap::lockCanvasWithTarget(CBitmapCanvasAccess& access, ReferenceQelOB* target)
{
    openAccess(access, target, true);
}

void CBinBitmap::unlockCanvas(CBitmapCanvasAccess& access)
{
    if (!access.canvas)
        return;
    auto* canvas = dynamic_cast<CBinCanvas*>(access.canvas);
    CObjectContainer* pool = getThreadCanvasPool();
    // A refused close changes nothing: the access keeps its canvas and the bitmap still counts as
    // drawn into, so the opening thread can close it later.
    if (!QEL_ASSERT(canvas && pool->isMember(canvas) && !pool->isFree(canvas),
                    u"a bitmap's canvas access closed on another thread than the one that opened it"))
        return;
    // Dropping the canvas's reference may release this bitmap: keep it to the end.
    qel_refptr<ReferenceQelOB> keep(canvas->getSurfaceOwner());
    {
        CSectionGuard guard(canvas->getLock());
        CBitmapLock lk;
        unlock(lk);
        canvas->setSurface(nullptr, 0, 0, 0, 0, 1);
        canvas->setSurfaceOwner(nullptr);
        canvas->setTarget(nullptr);
    }
    access.canvas = nullptr;
    access.owner = nullptr;
    access.pixels = CBitmapLock();
    --m_openAccesses;
    pool->release(canvas);
    canvas->decRef();
}
