// The optional height map of a world: an image in the world's terrain folder
// whose first channel, smoothed with its four neighbours (wrapping around at
// the edges), gives the ground height and whose second and third channels
// give two levels the terrain generators read.
#pragma once

#include <cstdint>

#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class CStream;

struct SUserMapData {
    uint16_t height = 0;
    uint8_t level2 = 0; // third channel
    uint8_t level1 = 0; // second channel
};

// The map file name of a world document resolved inside the terrain folder:
// a plain relative file name ("\" read as "/"); a name with a folder part,
// "..", an absolute name or an empty one is refused (false, path empty).
bool resolveUserMapFile(const CQelString& terrainFolder, const CQelString& mapFile, CQelString& path);

class CUserMapData : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CUserMapData"); }

    // The most memory reading a height map may take (memoryNeeded): a map
    // larger than that is refused before its pixels are decoded.
    static constexpr int64_t kMaxMemory = int64_t(512) << 20;
    // What reading a map of width x height pixels takes, of which the image
    // file's decoded picture is decodedBytes (bitmap/ImageHeader.h).
    static int64_t memoryNeeded(int64_t width, int64_t height, int64_t decodedBytes);

    // Fills the cells from the image file at path (a disk path). A missing
    // or empty file gives one cell {32767, 51, 127} and true. An image that
    // cannot be decoded, or is larger than kMaxMemory allows, gives the same
    // cell, a log line and false.
    bool load(const CQelString& path);
    // Resolves the document's map file name inside the terrain folder
    // (resolveUserMapFile) and loads it as a content name of that folder:
    // its case is ignored and a link that leads out of the folder is not
    // followed (the one-cell default map, as for a missing file). A refused
    // name gives the default map and a log line, and the result false; so
    // do an image that cannot be decoded and one that is too large.
    bool loadFromTerrainFolder(const CQelString& terrainFolder, const CQelString& mapFile);
    // The image in the stream, named name in log lines, as load reads it.
    bool loadFromStream(const CQelString& name, CStream& stream);
    // The cells from an image's colours (x, y, z the first three channels);
    // an empty image gives the one-cell default map.
    void setFromPixels(const Array2D<CVector4>& pixels);
    // The same from a bitmap's pixels, read row by row; false (the default
    // map) for a bitmap without pixels.
    bool setFromBitmap(CQelBitmap& bitmap);
    // One cell {32767, 51, 127}.
    void setDefault();

    const Array2D<SUserMapData>& getCells() const { return m_cells; }
    float getLandscapeStart() const { return m_landscapeStart; }
    void setLandscapeStart(float v) { m_landscapeStart = v; }
    float getLandscapeHeight() const { return m_landscapeHeight; }
    void setLandscapeHeight(float v) { m_landscapeHeight = v; }
    float getGridSize() const { return m_gridSize; }
    void setGridSize(float v) { m_gridSize = v; }

private:
    Array2D<SUserMapData> m_cells;
    float m_landscapeStart = 96.0f;
    float m_landscapeHeight = 128.0f;
    float m_gridSize = 1.0f;
};
