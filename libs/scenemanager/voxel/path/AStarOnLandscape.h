// Route search over the terrain of the voxel world (CAStarOnLandscape): a
// coarse A* pass over whole columns (128 x 128 voxels), priced with each
// column's highest and lowest surface, marks a corridor of columns along its
// route (BlockSaver); a fine A* pass in steps of one metre (4 voxels), priced
// with the surface height of every metre cell, then runs inside that
// corridor; the fine route is thinned into a short polyline.
//
// Positions are (x, z) pairs in a CIVector2 (z in its y): voxels for the fine
// pass, columns (floorDiv(v, 128)) for the coarse one. Both passes search
// from the task's goal towards its start, so the route reads from the start.
//
// The terrain comes through CRouteTerrain; CStorageRouteTerrain reads it from
// the voxel storage's column records (main thread). Columns whose record is
// not loaded are impassable: they are never offered as neighbours. A pass
// that would create more nodes than its cap stops without a route.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/AStar.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CVoxelStorage;
class CVoxelColumnRecord;
class CAStarOnLandscape;

// What the route search reads of the terrain. Heights are in voxels.
class CRouteTerrain : public ReferenceQelOB {
public:
    // The highest and lowest surface of the column; false when its record is
    // not loaded.
    virtual bool getColumnHeights(const CIVector2& column, int32_t* heightMin, int32_t* heightMax) = 0;
    // The surface height of the voxel column (x, z); false when its column's
    // record is not loaded.
    virtual bool getSurfaceHeight(int32_t x, int32_t z, int32_t* height) = 0;
    // The water level in voxels.
    virtual int32_t getWaterLevel() = 0;
    // The world's columns: x in m_min.x .. m_max.x and z in m_min.z ..
    // m_max.z, upper bounds exclusive.
    virtual CIntBox getWorldColumnBox() = 0;
    // Gives back what the reader holds open (called after every search).
    virtual void release() {}
};

// The route terrain of a voxel storage: column heights of the records, the
// surface height from the low 12 bits of the first word of each voxel
// column's generation record. A column's heights are copied out of its
// packed grid on first use (the grid is packed again at once) and kept until
// release. Main thread only, as the column records are.
class CStorageRouteTerrain : public CRouteTerrain {
public:
    CStorageRouteTerrain(CVoxelStorage* storage, int32_t waterLevel);
    ~CStorageRouteTerrain() override;
    CQelString getClassName() override { return CQelString(u"CStorageRouteTerrain"); }

    bool getColumnHeights(const CIVector2& column, int32_t* heightMin, int32_t* heightMax) override;
    bool getSurfaceHeight(int32_t x, int32_t z, int32_t* height) override;
    int32_t getWaterLevel() override { return m_waterLevel; }
    CIntBox getWorldColumnBox() override;
    void release() override;

private:
    // The surface heights of a column (empty when its record is not loaded),
    // taken from its grid on first use.
    const std::vector<uint16_t>& heightsOf(const CIVector2& column);

    qel_refptr<CVoxelStorage> m_storage;
    int32_t m_waterLevel;
    std::map<CIVector2, std::vector<uint16_t>, CAStarPositionOrder> m_heights;
    // The column asked last and its heights (an entry of m_heights).
    CIVector2 m_lastColumn;
    const std::vector<uint16_t>* m_lastHeights = nullptr;
};

// The columns the fine pass may enter: a rectangle (upper bounds exclusive)
// and a grid of 16-bit stamps over it; a column is inside while its entry
// equals the current stamp, so a new corridor costs one increment.
class BlockSaver : public ReferenceQelOB {
public:
    static constexpr uint16_t kStampLimit = 65000;

    BlockSaver();
    CQelString getClassName() override { return CQelString(u"BlockSaver"); }

    // Marks the route (a chain of columns): raises the stamp (after 65000 the
    // grid is cleared and the stamp starts again at 1), takes the bounding
    // rectangle, grows the grid by doubling when the rectangle does not fit
    // (a grown grid is cleared, stamp 1), and stamps the rectangle spanned by
    // each pair of consecutive columns (the first paired with itself).
    void markRoute(const std::vector<CIVector2>& columns);
    bool contains(const CIVector2& column) const;

    uint16_t getStamp() const { return m_stamp; }
    int32_t getX0() const { return m_x0; }
    int32_t getZ0() const { return m_z0; }
    int32_t getX1() const { return m_x1; }
    int32_t getZ1() const { return m_z1; }
    int getGridWidth() const { return m_grid.width(); }
    int getGridHeight() const { return m_grid.height(); }

private:
    uint16_t m_stamp = 1;
    int32_t m_x0 = 0, m_z0 = 0, m_x1 = 0, m_z1 = 0;
    Array2D<unsigned short> m_grid;
};

// The pass controls: owner (not counted: the owner holds them), terrain
// (counted) and the world's column rectangle.
class CAStarLandscapeControl {
public:
    CAStarOnLandscape* m_owner = nullptr;
    qel_refptr<CRouteTerrain> m_terrain;
    int32_t m_x0 = 0, m_z0 = 0, m_x1 = 0, m_z1 = 0;

    bool inWorld(const CIVector2& column) const
    {
        return column.x >= m_x0 && column.x < m_x1 && column.y >= m_z0 && column.y < m_z1;
    }
    int costType() const;
};

// Columns: up to eight neighbours inside the world and loaded.
class CAStarHeightSegmentControl : public CAStarLandscapeControl {
public:
    void getNeighbours(const CIVector2& p, std::vector<CIVector2>& list, int& count);
    float getCost(const CIVector2& a, const CIVector2& b);
    // Column centres in metres (a column is 32 m wide).
    float getLength(const CIVector2& a, const CIVector2& b) const;
    // 64 x w of the type-2 price: 0 below water, 0.5 on the shore, 1 on
    // land, lowered above 500 voxels.
    float waterWeight(int32_t heightMin, int32_t heightMax) const;
};

// Metre cells: up to eight neighbours 4 voxels away inside the corridor and
// loaded, and the task's start when it lies within one step but off the
// metre grid of the cell (the grid starts at the goal).
class CAStar1mSegmentControl : public CAStarLandscapeControl {
public:
    void getNeighbours(const CIVector2& p, std::vector<CIVector2>& list, int& count);
    float getCost(const CIVector2& a, const CIVector2& b);
    // Cell centres in metres.
    float getLength(const CIVector2& a, const CIVector2& b) const;
};

class CAStarOnLandscape : public ReferenceQelOB {
public:
    using CoarsePass = CAStarAlgorithm<CIVector2, CAStarHeightSegmentControl>;
    using FinePass = CAStarAlgorithm<CIVector2, CAStar1mSegmentControl>;

    explicit CAStarOnLandscape(CRouteTerrain* terrain);
    ~CAStarOnLandscape() override;
    CQelString getClassName() override { return CQelString(u"CAStarOnLandscape"); }

    // Positions in voxels; costType 1 after construction.
    void setTask(const CIVector2& start, const CIVector2& goal, int32_t costType);
    // Coarse pass, corridor, fine pass; true when a route was found.
    bool search();
    // Appends the thinned route from the start to the goal (the start alone
    // without a route) and empties the fine pass.
    void getPath(std::vector<CIVector2>& list);
    // The column of the highest score in the square centre +- radius
    // (clipped to the world): costType 2 scores 64 x w of the type-2 price,
    // 3 the column's height span, others 0. The centre is taken first and a
    // column replaces the best only with a strictly higher score; unloaded
    // columns score below every loaded one.
    CIVector2 findBestColumn(const CIVector2& centre, int32_t radius, int32_t costType);

    // Node caps of the two passes.
    void setNodeCap(int cap);

    int32_t getCostType() const { return m_costType; }
    const CIVector2& getStart() const { return m_start; }
    const CIVector2& getGoal() const { return m_goal; }
    bool isFound() const { return m_fine.isFound(); }
    bool isCoarseFound() const { return m_coarseFound; }
    // The price of the fine route (its cost at the start); 0 without one.
    float getRouteCost() const;
    const BlockSaver& getCorridor() const { return m_corridor; }
    const FinePass& getFinePass() const { return m_fine; }
    CRouteTerrain* getTerrain() const { return m_terrain; }

    static CIVector2 columnOf(const CIVector2& voxel);

private:
    BlockSaver m_corridor;
    CIVector2 m_start;
    CIVector2 m_goal;
    CRouteTerrain* m_terrain;
    int32_t m_costType = 1;
    CoarsePass m_coarse;
    FinePass m_fine;
    bool m_coarseFound = false;
};
