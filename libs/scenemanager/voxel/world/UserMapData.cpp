#include "voxel/world/UserMapData.h"

#include "bitmap/BitmapFile.h"
#include "core/Log.h"
#include "io/FileSystem.h"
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

namespace {

// Content names were written on a system that ignores case: when the exact
// name is missing, the folder's entry whose name differs only in the case
// of ASCII letters stands in.
CQelString matchingCase(const CQelString& folder, const CQelString& name)
{
    if (sysFileExists(folder + name))
        return name;
    SysFindData find;
    if (!sysFindFirst(folder, find))
        return name;
    CQelString found = name;
    do {
        if (!find.isFolder && find.name.length() == name.length() &&
            equalsIgnoreCaseN(find.name.c_str(), name.c_str(), name.length())) {
            found = find.name;
            break;
        }
    } while (sysFindNext(find));
    sysFindClose(find);
    return found;
}

} // namespace

bool CUserMapData::loadFromTerrainFolder(const CQelString& terrainFolder, const CQelString& mapFile)
{
    CQelString path;
    if (!resolveUserMapFile(terrainFolder, mapFile, path)) {
        qelLogLine(u"Height map '" + mapFile + u"' refused: not a plain file name inside the terrain folder");
        setDefault();
        return false;
    }
    load(terrainFolder + matchingCase(terrainFolder, CQelString(path, terrainFolder.length(), path.length())));
    return true;
}
