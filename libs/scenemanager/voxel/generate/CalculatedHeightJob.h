// Computes the surface records of column records for the landscape creation:
// per voxel column the surface height, soil depth, surface class, top type
// and far-view material, water, climate, moisture and the height with the
// snow cover; per column record the lowest and highest surface.
//
// Threads: made on the main thread, which copies what the job reads (the
// generator reference, the world's settings, the block types' far-view
// codes) and marks each column record busy. executeJob runs on a worker and
// writes only the job's own grids; finishJob (main thread) hands them to the
// records, packed, with their heights, and clears the busy flags. A job
// released without the hand-over (it never ran, or it failed) clears them
// as well. executeJob tells the creation that it is done on every path.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "system/JobQueue.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/SurfaceRule.h"
#include "voxel/storage/VoxelWorldSeams.h"

class CBaseGenerator;
class COstrelController;
class COstrelSegmentData128;
class COzeCreateLandscape;
struct CGeneratorCache;

// The y of the column's top solid voxel, and its type in *type: a descent in
// steps of 4 from 5 to 8 voxels above the voxel at the slice's heightTop (the
// first non-empty answer), then at most four single steps up while the
// answer is solid. The input's voxel y and position y are moved; its x and z
// are the column's. 1 in *type when nothing solid was found.
int findSurface(const CBaseGenerator& generator, TGeneratorInput& input, const TGeneratorSliceOutput& slice,
                int* type, float voxelSize, CGeneratorCache& cache);

class CCalculatedHeightJob : public CBaseJob {
public:
    static constexpr int kEdge = CVoxelColumnRecord::kCellEdge;

    // area: column records x0, z0 to x1, z1 (maxima exclusive). Records that
    // do not exist are left out (finishJob logs them).
    CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller, const CIntRect& area);
    // One column record.
    CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller, const CIVector2& column);
    ~CCalculatedHeightJob() override;
    CQelString getClassName() override { return CQelString(u"CCalculatedHeightJob"); }

    void executeJob(int, int) override;
    void finishJob() override;

    const CIntRect& getArea() const { return m_area; }
    bool hasGenerator() const { return m_generator.get() != nullptr; }

    // The records of one column record, x-major as its grid (cell (x, z) at
    // x * 128 + z), with its lowest and highest surface (with the cover).
    struct SRecord {
        CIVector2 column;
        std::vector<TGenerationInfo> cells;
        // The cells as the column record keeps them, packed by the worker
        // (empty when packing failed: the hand-over packs the cells then).
        std::vector<unsigned char> packed;
        int32_t lowest = 0;
        int32_t highest = 0;
        bool done = false;
    };
    // Computes the record's columns (z outer, x inner) into its cells;
    // nothing without a generator (done stays false).
    void computeRecord(SRecord& record) const;

private:
    // Packs a computed record's cells (worker thread).
    static void pack(SRecord& record);
    // Hands the record over (main thread); false when it was not computed.
    bool store(const SRecord& record, COstrelSegmentData128* target) const;
    void releaseRecords();

    COzeCreateLandscape* m_landscape;
    COstrelController* m_controller;
    CIntRect m_area;
    qel_refptr<CBaseGenerator> m_generator;
    SGeneratorWorld m_world;
    CFarMaterialCodes m_codes;
    std::vector<SRecord> m_records;
    // Parallel to m_records: held and busy from creation to the hand-over;
    // only the main thread touches them.
    std::vector<qel_refptr<COstrelSegmentData128>> m_targets;
    std::vector<CIVector2> m_missing;
};
