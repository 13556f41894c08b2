/*
 * Turns a height image into a grid of quantised cells, and falls back to a one-cell grid whenever
 * there is no usable image. Both folder and path loads end in loadFromStream, which checks the
 * image's size before decoding, then passes the bitmap to setFromBitmap. Bitmaps and ready pixel
 * arrays share fillCells, differing just in how a row is fetched. Failures replace the cells with
 * the default, so an earlier map doesn't survive a failed load.
 */
#include "voxel/world/UserMapData.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap/BitmapFile.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "software/BinCanvas.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Clamps to 0..1 and truncates rather than rounds: 0.5 gives 32767.5, stored as 32767, the default
// cell's height.
uint16_t scaleHeight(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 65535;
    return static_cast<uint16_t>(v * 65535.0f);
}

// Truncates like scaleHeight: 0.5 gives 127.5, stored as 127.
uint8_t scaleLevel(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f);
}

} // namespace

bool resolveUserMapFile(const CQelString& terrainFolder, const CQelString& mapFile, CQelString& path)
{
    // Cleared before mapFile is read, so the two arguments must not be the same string.
    path = CQelString();
    CQelString name;
    if (!normaliseContentName(mapFile, name) || name.indexOf(u"/") >= 0)
        return false;
    // No separator is inserted, so terrainFolder has to end with its own.
    path = terrainFolder + name;
    return true;
}

void CUserMapData::setDefault()
{
    m_cells.setSize(1, 1);
    m_cells.get(0, 0) = SUserMapData{32767, 51, 127};
}

namespace {

// Fills w x h cells from the rows that readRow gives (float colours, x, y, z
// the first three channels). Three rows are held at a time, and the first
// again for the wrap-around of the last.
template <class ReadRow>
void fillCells(Array2D<SUserMapData>& cells, int w, int h, ReadRow readRow)
{
    const size_t n = size_t(w);
    // Callers must pass w and h of at least 1, since row h - 1 is read at once.
    std::vector<CVector4> above(n), here(n), below(n), first;
    // Row 0's upper neighbour is the last row. With h = 1, all three rows hold the same pixels.
    readRow(h - 1, above.data());
    readRow(0, here.data());
    first = here;
    cells.setSize(w, h);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h)
            readRow(y + 1, below.data());
        else
            below = first;
        for (int x = 0; x < w; ++x) {
            const int left = x > 0 ? x - 1 : w - 1;
            const int right = x + 1 < w ? x + 1 : 0;
            const CVector4& c = here[size_t(x)];
            // The weights 4 + 1 + 1 + 1 + 1 add up to 8, so a flat area keeps its height; a lone
            // 1.0 among zeros becomes 0.5. The other two channels are not smoothed.
            const float v = (4.0f * c.x + here[size_t(left)].x + here[size_t(right)].x + above[size_t(x)].x +
                             below[size_t(x)].x) /
                            8.0f;
            cells.get(x, y) = SUserMapData{scaleHeight(v), scaleLevel(c.z), scaleLevel(c.y)};
        }
        // The two swaps move the window down without copying pixels: here becomes above, below
        // becomes here, and the oldest buffer is left in below to be overwritten. Their order
        // matters.
        std::swap(above, here);
        std::swap(here, below);
    }
}

} // namespace

int64_t CUserMapData::memoryNeeded(int64_t width, int64_t height, int64_t decodedBytes)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Sides beyond the loader's limits are refused before this; the sums
    // stay far from the range's end.
    constexpr int64_t kSide = int64_t(1) << 20;
    // INT64_MAX exceeds any limit, so the caller's comparison refuses the map without the product
    // being computed.
    if (width > kSide || height > kSide || decodedBytes < 0 || decodedBytes > (int64_t(1) << 50))
        return INT64_MAX;
    // The bitmap (at most 4 bytes a pixel), a 24-bit copy where the depth is
    // converted, and the cells.
    return decodedBytes + width * height * (4 + 3 + int64_t(sizeof(SUserMapData)));
}

void CUserMapData::setFromPixels(const Array2D<CVector4>& pixels)
{
    const int w = pixels.width(), h = pixels.height();
    if (w <= 0 || h <= 0 || !pixels.getData()) {
        setDefault();
        return;
    }
    fillCells(m_cells, w, h,
              [&](int y, CVector4* row) { std::copy(&pixels.get(0, y), &pixels.get(0, y) + w, row); });
}

bool CUserMapData::setFromBitmap(CQelBitmap& bitmap)
{
    const int w = bitmap.getWidth(), h = bitmap.getHeight();
    if (w <= 0 || h <= 0) {
        setDefault();
        return false;
    }
    CBitmapLock lock;
    bitmap.lock(lock);
    // A lock that yields no data is still paired with an unlock.
    if (!lock.data) {
        bitmap.unlock(lock);
        setDefault();
        return false;
    }
    fillCells(m_cells, w, h, [&](int y, CVector4* row) {
        // Row buffers are reused, so clearing keeps an earlier row's values out of this one.
        std::fill(row, row + w, CVector4());
        readPixelSpan(lock, row, y, 0, w);
    });
    bitmap.unlock(lock);
    return true;
}

bool CUserMapData::loadFromStream(const CQelString& name, CStream& stream)
{
    SImageExtent extent;
    if (!probeImageExtent(stream, name, extent)) {
        qelLogLine(u"Height map '" + name + u"' could not be decoded; the default map is used");
        setDefault();
        return false;
    }
    // Cells and copy take 11 bytes a pixel: 8192 x 8192 needs 704 MB before the decoded picture is
    // added, and is refused.
    const int64_t needed = memoryNeeded(extent.width, extent.height, extent.bytes);
    if (needed > kMaxMemory) {
        qelLogLine("Height map '" + toUtf8(name) + "' refused: its " + std::to_string(extent.width) + " x " +
                   std::to_string(extent.height) + " pixels would take " + std::to_string(needed >> 20) +
                   " MB, more than the " + std::to_string(kMaxMemory >> 20) +
                   " MB a height map may; the default map is used");
        setDefault();
        return false;
    }
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    bitmap->loadFromStream(name, stream, true, true, 0);
    if (bitmap->getLoadFailed()) {
        qelLogLine(u"Height map '" + name + u"' could not be decoded; the default map is used");
        setDefault();
        return false;
    }
    // setFromBitmap has already set the default cell when it returns false.
    if (!setFromBitmap(*bitmap)) {
        qelLogLine(u"Height map '" + name + u"' holds no pixels; the default map is used");
        return false;
    }
    return true;
}

bool CUserMapData::load(const CQelString& path)
{
    // A folder or an empty file is no image either.
    CFileSystem* files = CFileSystem::getInstance();
    qel_refptr<CStream> stream;
    if (sysGetFileSize64(path) > 0)
        stream = files->openDiskFile(path, otRead);
    // A missing map counts as success, because the map is optional.
    if (!stream) {
        setDefault();
        return true;
    }
    return loadFromStream(path, *stream);
}

bool CUserMapData::loadFromTerrainFolder(const CQelString& terrainFolder, const CQelString& mapFile)
{
    CQelString path;
    if (!resolveUserMapFile(terrainFolder, mapFile, path)) {
        qelLogLine(u"Height map '" + mapFile + u"' refused: not a plain file name inside the terrain folder");
        setDefault();
        return false;
    }
    // Through the folder archive of the terrain folder: its lookup ignores
    // the case of content names and serves no link that leads out.
    const CQelString name(path, terrainFolder.length(), path.length() - terrainFolder.length());
    // Declared before the stream, so the archive outlives it on return.
    CFileSystem folder;
    qel_refptr<CStream> stream;
    if (folder.addArchive(terrainFolder, u"filesystem") && folder.fileExists(name))
        stream = folder.openFile(name, otRead);
    if (!stream) {
        setDefault();
        return true;
    }
    return loadFromStream(name, *stream);
}
