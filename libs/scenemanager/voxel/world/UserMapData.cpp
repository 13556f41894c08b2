#include "voxel/world/UserMapData.h"

#include "bitmap/BitmapFile.h"
#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "software/BinCanvas.h"
#include "system/SystemServices.h"

namespace {

uint16_t scaleHeight(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 65535;
    return static_cast<uint16_t>(v * 65535.0f);
}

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
    path = CQelString();
    CQelString name;
    if (!normaliseContentName(mapFile, name) || name.indexOf(u"/") >= 0)
        return false;
    path = terrainFolder + name;
    return true;
}

void CUserMapData::setDefault()
{
    m_cells.setSize(1, 1);
    m_cells.get(0, 0) = SUserMapData{32767, 51, 127};
}

void CUserMapData::setFromPixels(const Array2D<CVector4>& pixels)
{
    const int w = pixels.width(), h = pixels.height();
    if (w <= 0 || h <= 0 || !pixels.getData()) {
        setDefault();
        return;
    }
    m_cells.setSize(w, h);
    for (int y = 0; y < h; ++y) {
        const int up = y > 0 ? y - 1 : h - 1;
        const int down = y + 1 < h ? y + 1 : 0;
        for (int x = 0; x < w; ++x) {
            const int left = x > 0 ? x - 1 : w - 1;
            const int right = x + 1 < w ? x + 1 : 0;
            const CVector4& c = pixels.get(x, y);
            const float v = (4.0f * c.x + pixels.get(left, y).x + pixels.get(right, y).x + pixels.get(x, up).x +
                             pixels.get(x, down).x) /
                            8.0f;
            m_cells.get(x, y) = SUserMapData{scaleHeight(v), scaleLevel(c.z), scaleLevel(c.y)};
        }
    }
}

void CUserMapData::load(const CQelString& path)
{
    const CQelString diskName = kDiskPathMark + path;
    // A folder or an empty file is no image either.
    if (sysGetFileSize64(path) <= 0) {
        setDefault();
        return;
    }
    Array2D<CVector4> pixels;
    loadArrayVecFromFile(diskName, pixels);
    setFromPixels(pixels);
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
    CFileSystem folder;
    qel_refptr<CStream> stream;
    if (folder.addArchive(terrainFolder, u"filesystem") && folder.fileExists(name))
        stream = folder.openFile(name, otRead);
    if (!stream) {
        setDefault();
        return true;
    }
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    bitmap->loadFromStream(name, *stream, true, true, 0);
    Array2D<CVector4> pixels;
    bitmap->getAsArrayVec(pixels, nullptr);
    setFromPixels(pixels);
    return true;
}
