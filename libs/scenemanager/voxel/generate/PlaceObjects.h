// Places the objects of one distribution level over a rectangle of column
// records for the landscape creation (CPlaceObjects), with the receiver the
// placed objects hand their instances to (CPlaceGenerator).
//
// Threads: the job is made on the main thread, which copies the packed
// surface grids of the area's records; executeJob runs on a worker, unpacks
// the copies, writes only the job's own lists and frees the unpacked grids
// when it has placed; finishJob appends the lists to the column records on
// the main thread. executeJob tells the creation it is done on every path
// (also when it throws).
//
// Candidates: per class of the level, a jittered grid of the class's
// Poisson-disk distribution that reaches one cell below and two cells above
// the area, so neighbouring jobs see the same points near their borders. A
// point whose column lies outside the area (or whose grid is missing) is not
// placed by this job; what a placed object registers outside the area is
// dropped. Everything comes from lattice noise of the position and the
// job's own copies, so the objects do not depend on the number of workers
// or the order of the jobs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "system/JobQueue.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/SegmentData.h"

class COstrelController;
class COzeCreateLandscape;
class CDistributionClass;
class CDistributionLevel;

// The controller's large-scale landscape value at a position (metres): eight
// octaves of trilinear lattice noise, the first at (x / 128, 5, z / 128) with
// weight 0.5, each further one at half the coordinates and half the weight.
float landscapeValueAt(const CVector3& position);

// What a placing job reads and collects for the column records of its area:
// the surface grids (128 x 128, x-major as a column record's grid; empty
// when the record had none or its bytes were damaged) and the placed-object
// and spawn records per record. Record (x, z) is entry (z - min z) * width +
// (x - min x).
struct SPlacingColumns {
    CIntRect area;            // column records, maxima exclusive
    int32_t meter = 4;        // voxels per metre
    int32_t voxelHeight = 1024; // the world's height in voxels
    std::vector<std::vector<TGenerationInfo>> grids;
    std::vector<std::vector<TObjectGenInfo>> objects;
    std::vector<std::vector<TCreateGameEntity>> entities;

    // Sizes the lists for the area (grids empty, lists empty).
    void reset(const CIntRect& columns, int32_t voxelsPerMetre, int32_t worldVoxelHeight);
    int width() const { return area.m_max.x > area.m_min.x ? area.m_max.x - area.m_min.x : 0; }
    int depth() const { return area.m_max.y > area.m_min.y ? area.m_max.y - area.m_min.y : 0; }
    // The entry of the record holding voxel column (vx, vz); -1 outside the
    // area. offsetX and offsetZ get the column's place in the record.
    int entryOf(int vx, int vz, int* offsetX = nullptr, int* offsetZ = nullptr) const;
    // The surface record of voxel column (vx, vz); null outside the area or
    // when the record's grid is missing.
    const TGenerationInfo* columnAt(int vx, int vz) const;
    // The voxel column of a position in metres: floor(meter * coordinate).
    int toVoxel(float metres) const;
};

// The receiver of a placing job: files placed objects and spawn records by
// the column record that holds their position and answers heights from the
// job's unpacked grids. Refers to the job's lists; owns nothing.
class CPlaceGenerator : public COzeCreatorInterface {
public:
    explicit CPlaceGenerator(SPlacingColumns* columns) : m_columns(columns) {}
    CQelString getClassName() override { return CQelString(u"CPlaceGenerator"); }

    // A copy of the record goes to the list of the record holding its
    // position (x and z); outside the area nothing is stored.
    void addEntity(const TCreateGameEntity& record) override;
    // 1024 metres outside the area (or without the grid), else the column's
    // surfaceHeight / meter.
    float getHeight(const CVector3& position) override;
    // 4096 outside the area (or without the grid), else surfaceHeight.
    int getVoxelHeight(int x, int y, int z) override;

protected:
    // word = variant | id << 16; x and z the offsets in the record, y the
    // voxel of the height (held within 16 bits).
    void storeObject(COstrelEntity* object, int variant, const CVector3& position) override;

private:
    SPlacingColumns* m_columns;
};

class CPlaceObjects : public CBaseJob {
public:
    // area: column records (min x, min z, max x, max z; maxima exclusive).
    // Copies the packed surface grids of the area's records and the
    // controller's settings (main thread). The level is held.
    CPlaceObjects(COzeCreateLandscape* landscape, COstrelController* controller, const CIntRect& area,
                  CDistributionLevel* level);
    ~CPlaceObjects() override;
    CQelString getClassName() override { return CQelString(u"CPlaceObjects"); }

    void executeJob(int, int) override;
    // Main thread: appends the collected records to the column records.
    void finishJob() override;

    const CIntRect& getArea() const { return m_columns.area; }
    CDistributionLevel* getLevel() const { return m_level.get(); }
    // After executeJob: what the job collected (the surface grids are
    // released by then).
    const SPlacingColumns& getColumns() const { return m_columns; }
    bool isDone() const { return m_done; }

private:
    void unpackGrids();
    // Frees the unpacked surface grids (the lists stay sized).
    void releaseGrids();
    void placeClass(int classIndex, CDistributionClass* group, CPlaceGenerator* receiver);
    // The placement info of a candidate at (x, z) in metres, on its
    // column's surface; false when the point is not placed by this job.
    bool describe(float x, float z, SPlacementInfo* info) const;
    // The surface in metres of the column at (x, z); false when unknown.
    bool surfaceAt(float x, float z, float* height) const;
    // The slope in degrees at (x, z) on the surface at the height.
    float slopeAt(float x, float z, float height) const;

    COzeCreateLandscape* m_landscape;
    COstrelController* m_controller;
    qel_refptr<CDistributionLevel> m_level;
    SPlacingColumns m_columns;
    // The records' surface grids as they were when the job was made.
    std::vector<SFarColumnCopy> m_copies;
    bool m_done = false;
};
