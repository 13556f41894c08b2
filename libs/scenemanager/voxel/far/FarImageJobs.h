// The two image jobs of a far data: the map image (COzeCreateMapJob) and the
// mesh texture with the far heights and normals (COzeCreateMeshTextureJob).
//
// Both take a copy of the packed surface cells of the big segment's 8 x 8
// column records when they are made (main thread) and unpack that copy in
// executeJob, which may run on a worker: the main thread may refresh and
// repack the records meanwhile. executeJob writes only the job's bitmap and
// the job's own arrays; finishJob (main thread) hands the heights, normals and
// column height ranges to the far data and its records. The destructor clears
// the far data's lock and job state and marks the image present when the
// work was done. The far material colours are read from an unchanging copy
// (CFarMaterialPalette) that the job takes from the controller when it is
// made, never from the controller itself.
//
// A column record that is busy (being generated) when the job is made is
// left out: its pixels, heights and height range keep what they were, and
// finishJob marks the image as no longer current, so that it is made again.
// The job holds its far data counted; owners release jobs on the main
// thread, where the count lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/Array2D.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "system/JobQueue.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/VoxelWorldSeams.h"

class CBitmapReference;
class CQelBitmap;
class COzeBigSegment;
class COzeFarData;
class CFarMaterialPalette;

class COzeFarImageJob : public CBaseJob {
public:
    ~COzeFarImageJob() override;
    bool isDone() const { return m_done; }
    COzeFarData* getFarData() const { return m_far.get(); }
    // Columns left out because their records were busy.
    int getBusyColumnCount() const { return m_busyColumns; }
    // The bytes the job's column copies still hold: made with the job, each
    // freed once the job has read its column.
    int64_t copiedBytes() const;

protected:
    COzeFarImageJob(COzeBigSegment* segment, COzeFarData* far, CVoxelWorldController* controller,
                    CBitmapReference* image);
    // Unpacks the column's surface records and frees its copy: a job reads
    // each column once. (The cache of unpacked records keeps them for the
    // next job: a refresh after a few columns changed finds the others.)
    static void unpackColumn(std::vector<TGenerationInfo>& cells, SFarColumnCopy& column);
    // The mean top/water height per pixel (256 x 256, voxels) of the
    // column's unpacked records.
    void columnHeights(const std::vector<TGenerationInfo>& cells, const SFarColumnCopy& column, float* heightMap,
                       bool withWater) const;
    CVector4 materialColour(const TGenerationInfo& cell, int px, int pz) const;

    qel_refptr<COzeFarData> m_far;
    std::vector<SFarColumnCopy> m_columns;
    int m_busyColumns = 0;
    // Null without a controller (grey 0.66 everywhere).
    std::shared_ptr<const CFarMaterialPalette> m_palette;
    int m_materialCount = 1;
    qel_refptr<CBitmapReference> m_image;
    CQelBitmap* m_bitmap = nullptr;
    bool m_done = false;
};

class COzeCreateMapJob : public COzeFarImageJob {
public:
    COzeCreateMapJob(COzeBigSegment* segment, COzeFarData* far, CVoxelWorldController* controller,
                     CBitmapReference* image);
    ~COzeCreateMapJob() override;
    void executeJob(int, int) override;
    void finishJob() override;
};

class COzeCreateMeshTextureJob : public COzeFarImageJob {
public:
    COzeCreateMeshTextureJob(COzeBigSegment* segment, COzeFarData* far, CVoxelWorldController* controller,
                             CBitmapReference* image);
    ~COzeCreateMeshTextureJob() override;
    void executeJob(int, int) override;
    void finishJob() override;

    // Results of executeJob.
    std::vector<unsigned short> m_heights;
    std::vector<unsigned char> m_normals;
    // Per column (z * 8 + x): lowest and highest top height.
    std::vector<CIVector2> m_columnRanges;
};
