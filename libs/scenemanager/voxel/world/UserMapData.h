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

    // Fills the cells from the image file at path (a disk path). A missing
    // file gives one cell {32767, 51, 127}.
    void load(const CQelString& path);
    // Resolves the document's map file name inside the terrain folder
    // (resolveUserMapFile) and loads it as a content name of that folder:
    // its case is ignored and a link that leads out of the folder is not
    // followed (the one-cell default map, as for a missing file). A refused
    // name gives the default map and a log line, and the result false.
    bool loadFromTerrainFolder(const CQelString& terrainFolder, const CQelString& mapFile);
    // The cells from an image's colours (x, y, z the first three channels);
    // an empty image gives the one-cell default map.
    void setFromPixels(const Array2D<CVector4>& pixels);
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
