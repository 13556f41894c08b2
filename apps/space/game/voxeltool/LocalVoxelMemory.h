// A copy of a box of the voxel world and of the voxel mesh objects that
// stood in it, kept column by column as runs along y, and its structure
// file. The server's save and load structure commands fill it from the
// world in sub-boxes (storeBox), write it, read it back and paste it
// (loadBox); the memory itself never touches the world.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/Array2D.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CStream;

namespace QelGame {

// One run: from its start height (relative to the memory's position) up to
// the next run's start, the last one up to the memory's height.
struct CLocalVoxelElement {
    int16_t start = 0;
    TOstrelData value;
};

// One column: runs sorted by start. A column without runs reads as air.
class CLocalVoxelSlice {
public:
    // The column reads v from `from` to `to` - 1 afterwards (0 <= from <
    // to <= height) and is unchanged elsewhere; other ranges are ignored.
    void setRun(int from, int to, const TOstrelData& v, int height);
    // Cells from .. to - 1 into target[0 .. to - from - 1] (heights outside
    // 0 .. height read as air).
    void readRange(int from, int to, TOstrelData* target, int height) const;
    std::vector<CLocalVoxelElement> runs;
};

class CLocalVoxelMesh : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CLocalVoxelMesh"); }
    CIVector3 getPosition() const { return m_position; }
    void setPosition(const CIVector3& position) { m_position = position; }
    int32_t getOrientation() const { return m_orientation; }
    void setOrientation(int32_t orientation) { m_orientation = orientation; }
    CQelString getEntityClassName() const { return m_entityClassName; }
    void setEntityClassName(const CQelString& name) { m_entityClassName = name; }

private:
    CIVector3 m_position;
    int32_t m_orientation = 0;
    CQelString m_entityClassName;
};

class CLocalVoxelMemory : public ReferenceQelOB {
public:
    static constexpr int32_t kMagic = 2048;
    static constexpr int32_t kVersion = 20;
    // Run starts are 16-bit: no column may be higher.
    static constexpr int32_t kMaxHeight = 32767;
    // Caps of a file read (columns of the grid, object records, name units).
    static constexpr int64_t kMaxColumns = int64_t(1) << 22;
    static constexpr int32_t kMaxMeshes = 1 << 20;

    CLocalVoxelMemory();
    CQelString getClassName() override { return CQelString(u"CLocalVoxelMemory"); }

    CIVector3 getSize() const { return m_size; }
    // Keeps the columns when the x and z counts stay, else makes new empty
    // ones. A negative size or a height above kMaxHeight is refused (false,
    // logged).
    bool setSize(const CIVector3& size);
    CIVector3 getPosition() const { return m_position; }
    void setPosition(const CIntBox& box) { m_position = box.m_min; }

    // The world box's voxels from the array (which covers it) into the
    // columns; the part of the box outside the grid is left out.
    void storeBox(const CIntBox& box, const Array3DYContainer<TOstrelData>& array);
    // The stored voxels of the world box into the array; cells of the box
    // outside the grid or the array are not written (they stay as they
    // are, air in a fresh array).
    void loadBox(const CIntBox& box, Array3DYContainer<TOstrelData>& array) const;

    // The column of world (x, z); null outside the grid.
    const CLocalVoxelSlice* getColumn(int x, int z) const;

    // ---- object records
    CLocalVoxelMesh* addMesh(const CQelString& entityClassName, const CIVector3& position, int32_t orientation);
    int getMeshCount() const { return int(m_meshes.size()); }
    // Null outside 0 .. count - 1.
    CLocalVoxelMesh* getMesh(int index) const;
    void addMeshRecord(CLocalVoxelMesh* mesh);
    void insertMesh(int index, CLocalVoxelMesh* mesh);
    void clearMeshes() { m_meshes.clear(); }
    void deleteMesh(int index);
    void removeMesh(CLocalVoxelMesh* mesh);
    int indexOfMesh(CLocalVoxelMesh* mesh) const;

    // ---- the structure file (little-endian)
    void write(CStream* stream) const;
    // False (logged) for a stream without the magic, a damaged or truncated
    // one, or one whose sizes, counts or runs do not fit; the memory is then
    // left as it was.
    bool read(CStream* stream);
    // The safe save: the previous file stays when writing fails (false).
    bool writeToFile(const CQelString& path) const;
    // False when the file is missing or read refuses it.
    bool readFromFile(const CQelString& path);
    // A structure name from a command as a file of the folder: false for a
    // name that would leave it (absolute, "..", ...).
    static bool structurePath(const CQelString& folder, const CQelString& name, CQelString& path);

private:
    CLocalVoxelSlice* column(int x, int z);

    std::vector<qel_refptr<CLocalVoxelMesh>> m_meshes;
    CIVector3 m_position;
    CIVector3 m_size;
    Array2D<CLocalVoxelSlice> m_columns;
};

} // namespace QelGame
