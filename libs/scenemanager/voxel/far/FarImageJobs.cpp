/*
 * Renders the two top-down pictures of a big segment: a lit map image that shows water, and an
 * unlit mesh texture together with the height and normal samples for the far mesh. Construction
 * copies the column cells, executeJob works from those copies into the job's own buffers and the
 * bitmap, and finishJob passes the results to the far data and column records. Destruction comes
 * last: the derived destructor sets the present flag while the job still owns the far data's lock,
 * then the base destructor gives the lock up. An image counts as present only if its executeJob
 * ran to the end.
 */
#include "voxel/far/FarImageJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "resource/BitmapReference.h"
#include "voxel/far/FarData.h"
#include "voxel/storage/FarMaterialPalette.h"
#include "voxel/storage/RootNode.h"

namespace {

// The sampling loops address cells 0 to 127 on both axes (32 pixels of 4 cells), so they rely on
// an edge of 128. Eight records of 32 pixels fill the 256 pixels of a side.
constexpr int kEdge = CVoxelColumnRecord::kCellEdge; // voxel columns per record side
constexpr int kColumns = 8;                          // records per big segment side
constexpr int kPixelsPerColumn = 32;
constexpr int kSize = COzeFarData::kSamples;

// Coordinates beyond the grid are clamped, so x = 256 reads sample 255. A border pixel thus sees
// its own height as the outer neighbour and gets no slope in that direction.
float heightOf(const std::vector<unsigned short>& map, int x, int z)
{
    x = std::clamp(x, 0, kSize - 1);
    z = std::clamp(z, 0, kSize - 1);
    return farHeightToVoxels(map[size_t(z) * kSize + size_t(x)]);
}

// A vector shorter than 0.00001 comes back unchanged instead of being divided by almost zero, so
// the result is not always of unit length.
CVector3 normalised(const CVector3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l >= 0.00001f ? CVector3(v.x / l, v.y / l, v.z / l) : v;
}

CVector3 cross(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The normal of a pixel from its four neighbours' heights (a missing
// neighbour repeats the pixel's own height).
CVector3 pixelNormal(float h, float right, float left, float front, float back, bool* degenerate)
{
    // Vectors to the four neighbours, with the step between pixels counted as 1. The operand order
    // of the cross products below matters: each one has y = 1 before normalising, so all four
    // faces point up and cannot cancel each other.
    const CVector3 r(1, right - h, 0), l(-1, left - h, 0), f(0, front - h, 1), b(0, back - h, -1);
    const CVector3 n1 = normalised(cross(l, f)), n2 = normalised(cross(b, l)), n3 = normalised(cross(r, b)),
                   n4 = normalised(cross(f, r));
    const CVector3 sum(n1.x + n2.x + n3.x + n4.x, n1.y + n2.y + n3.y + n4.y, n1.z + n2.z + n3.z + n4.z);
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (degenerate)
        *degenerate = length < 0.00001f;
    return normalised(sum);
}

} // namespace

// ---------------------------------------------------------------------------
// COzeFarImageJob

COzeFarImageJob::COzeFarImageJob(COzeBigSegment* segment, COzeFarData* far, CVoxelWorldController* controller,
                                 CBitmapReference* image)
    : m_far(far), m_image(image)
{
    if (controller)
        m_palette = controller->getFarMaterialPalette();
    if (m_palette)
        m_materialCount = m_palette->getCount();
    m_bitmap = image ? image->getBitmap() : nullptr;
    // Entries are stored as z * 8 + x, with place.x holding x and place.y holding z. finishJob of
    // the mesh texture job relies on this order when it looks up a column's height range.
    m_columns.resize(size_t(kColumns) * kColumns);
    for (int z = 0; z < kColumns; ++z)
        for (int x = 0; x < kColumns; ++x) {
            SFarColumnCopy& copy = m_columns[size_t(z) * kColumns + size_t(x)];
            copy.place = CIVector2(x, z);
            CVoxelColumnRecord* record = segment ? segment->getColumn(x, z) : nullptr;
            if (!record || record->m_cells.width() != kEdge || record->m_cells.height() != kEdge)
                continue;
            // The cells of a busy record are not read. The column is only flagged and counted,
            // which later keeps its old samples and marks the finished image as not current.
            if (record->isBusy()) {
                copy.busy = true;
                ++m_busyColumns;
                continue;
            }
            copy.copyCells(record->m_cells);
        }
}

COzeFarImageJob::~COzeFarImageJob()
{
    // Only the job that still owns the lock may clear it; otherwise the lock and state of another
    // job would be wiped.
    if (!m_far || m_far->m_lock.owner != this)
        return;
    m_far->m_lock.owner = nullptr;
    m_far->m_lock.ownerName = CQelString();
    m_far->m_jobState = COzeFarData::JobIdle;
}

int64_t COzeFarImageJob::copiedBytes() const
{
    int64_t bytes = 0;
    // Capacity is counted rather than size, because it is the memory actually held.
    for (const SFarColumnCopy& column : m_columns)
        bytes += int64_t(column.bytes.capacity() + column.objectBytes.capacity());
    return bytes;
}

// The packed copy is released straight after unpacking, so a column must go through here only
// once. Its cells then live in the caller's buffer until the next column overwrites them.
void COzeFarImageJob::unpackColumn(std::vector<TGenerationInfo>& cells, SFarColumnCopy& column)
{
    column.unpack(cells);
    column.releaseBytes();
}

void COzeFarImageJob::columnHeights(const std::vector<TGenerationInfo>& cells, const SFarColumnCopy& column,
                                    float* heightMap, bool withWater) const
{
    for (int j = 0; j < kPixelsPerColumn; ++j)
        for (int i = 0; i < kPixelsPerColumn; ++i) {
            float sum = 0.0f;
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) {
                    // Cells are indexed x first (x * kEdge + z), while the height map is indexed z
                    // first (z * 256 + x). For column (1, 2) with i = 3 and j = 5, cells x 12 to
                    // 15 and z 20 to 23 are averaged into pixel (35, 69), index 17699.
                    const TGenerationInfo& c = cells[size_t(i * 4 + a) * kEdge + size_t(j * 4 + b)];
                    sum += float(withWater ? std::max(c.topHeight(), c.waterHeight()) : c.topHeight());
                }
            const int px = column.place.x * kPixelsPerColumn + i, pz = column.place.y * kPixelsPerColumn + j;
            heightMap[size_t(pz) * kSize + size_t(px)] = sum * 0.0625f;
        }
}

// Material numbers outside the palette are clamped to its first or last entry. Without a palette
// every cell is the same grey.
CVector4 COzeFarImageJob::materialColour(const TGenerationInfo& cell, int px, int pz) const
{
    const int m = std::clamp(int(cell.farMaterial()), 0, m_materialCount - 1);
    return m_palette ? m_palette->getColour(m, px, pz) : CVector4(0.66f, 0.66f, 0.66f, 1.0f);
}

// ---------------------------------------------------------------------------
// COzeCreateMapJob

COzeCreateMapJob::COzeCreateMapJob(COzeBigSegment* segment, COzeFarData* far, CVoxelWorldController* controller,
                                   CBitmapReference* image)
    : COzeFarImageJob(segment, far, controller, image)
{
}

// Runs before the base destructor, so the ownership test still sees this job. After an incomplete
// run the present flag stays as it was.
COzeCreateMapJob::~COzeCreateMapJob()
{
    if (m_done && m_far && m_far->m_lock.owner == this)
        m_far->m_mapPresent = true;
}

void COzeCreateMapJob::executeJob(int, int)
{
    if (!m_bitmap)
        return;
    // One pass over the columns (each unpacked once) gives the heights and
    // the unlit colours; the light needs the neighbours' heights, so it
    // follows in a second pass over the pixels.
    std::vector<float> heights(size_t(kSize) * kSize, 0.0f);
    // Holds sums over 16 cells, not averages; the light pass divides by 16.
    std::vector<CVector4> colours(size_t(kSize) * kSize);
    std::vector<TGenerationInfo> cells;
    // Entry 70 needs a palette of at least 71 colours, otherwise a fixed blue is used. It is read
    // at pixel (0, 0) only, so water has one colour over the whole map.
    const CVector4 water = m_palette && m_materialCount > 70 ? m_palette->getColour(70, 0, 0)
                                                                 : CVector4(0.1f, 0.2f, 0.5f, 1.0f);
    for (SFarColumnCopy& column : m_columns) {
        // The heights of a skipped column stay 0 and its pixels in the bitmap are not written.
        if (column.busy)
            continue;
        unpackColumn(cells, column);
        columnHeights(cells, column, heights.data(), true);
        for (int j = 0; j < kPixelsPerColumn; ++j) {
            const int pz = column.place.y * kPixelsPerColumn + j;
            for (int i = 0; i < kPixelsPerColumn; ++i) {
                const int px = column.place.x * kPixelsPerColumn + i;
                CVector4 colour(0, 0, 0, 0);
                for (int b = 0; b < 4; ++b)
                    for (int a = 0; a < 4; ++a) {
                        const TGenerationInfo& c = cells[size_t(i * 4 + a) * kEdge + size_t(j * 4 + b)];
                        CVector4 m = materialColour(c, px, pz);
                        if (c.topHeight() < c.waterHeight()) {
                            // The share of water colour grows with depth: a depth of 1 gives
                            // 0.0625 * 0.7 + 0.3 = 0.34375, and from 16 on the ground is fully
                            // hidden.
                            const float w = std::clamp(float(c.waterHeight() - c.topHeight()) * 0.0625f * 0.7f + 0.3f,
                                                       0.0f, 1.0f);
                            m.x += w * (water.x - m.x);
                            m.y += w * (water.y - m.y);
                            m.z += w * (water.z - m.z);
                        }
                        colour.x += m.x;
                        colour.y += m.y;
                        colour.z += m.z;
                    }
                colours[size_t(pz) * kSize + size_t(px)] = colour;
            }
        }
    }
    auto H = [&](int x, int z) {
        return heights[size_t(std::clamp(z, 0, kSize - 1)) * kSize + size_t(std::clamp(x, 0, kSize - 1))];
    };
    CBitmapLock lock;
    m_bitmap->lock(lock);
    CVector4 row[kPixelsPerColumn];
    for (const SFarColumnCopy& column : m_columns) {
        if (column.busy)
            continue;
        for (int j = 0; j < kPixelsPerColumn; ++j) {
            const int pz = column.place.y * kPixelsPerColumn + j;
            for (int i = 0; i < kPixelsPerColumn; ++i) {
                const int px = column.place.x * kPixelsPerColumn + i;
                const CVector4& colour = colours[size_t(pz) * kSize + size_t(px)];
                const float h = H(px, pz);
                const CVector3 n = pixelNormal(h, H(px + 1, pz), H(px - 1, pz), H(px, pz + 1), H(px, pz - 1), nullptr);
                // Dot product with the unit vector (-1, 2, -1) / sqrt(6), the direction towards
                // the light. Flat ground gives s = 0.816 and light 0.908; surfaces turned away
                // stay at 0.5, so nothing becomes black.
                const float s = n.x * -0.40824828f + n.y * 0.81649655f + n.z * -0.40824828f;
                const float light = s < 0.0f ? 0.5f : 0.5f * s + 0.5f;
                row[i] = CVector4(light * colour.x / 16.0f, light * colour.y / 16.0f, light * colour.z / 16.0f, 1.0f);
            }
            // Bitmap rows run against z: pz = 0 goes to row 255. The mesh texture is flipped in
            // the same way.
            writePixelSpan(lock, row, kSize - 1 - pz, column.place.x * kPixelsPerColumn, kPixelsPerColumn, 0);
        }
    }
    m_bitmap->unlock(lock);
    m_done = true;
}

void COzeCreateMapJob::finishJob()
{
    if (m_bitmap && m_done)
        m_bitmap->notifyChanged();
    // A map with skipped columns is still shown as present, but it no longer counts as current.
    if (m_done && m_busyColumns > 0 && m_far)
        m_far->m_mapCurrent = false;
}

// ---------------------------------------------------------------------------
// COzeCreateMeshTextureJob

COzeCreateMeshTextureJob::COzeCreateMeshTextureJob(COzeBigSegment* segment, COzeFarData* far,
                                                   CVoxelWorldController* controller, CBitmapReference* image)
    : COzeFarImageJob(segment, far, controller, image)
{
}

COzeCreateMeshTextureJob::~COzeCreateMeshTextureJob()
{
    // The far mesh is built from the heights and normals this job replaced, so an existing mesh is
    // outdated as soon as the texture is present.
    if (m_done && m_far && m_far->m_lock.owner == this) {
        m_far->m_meshTexturePresent = true;
        m_far->m_farMeshCurrent = false;
    }
}

void COzeCreateMeshTextureJob::executeJob(int, int)
{
    m_heights.assign(size_t(kSize) * kSize, 0);
    m_normals.assign(size_t(kSize) * kSize * 3, 0);
    // The start range is inverted (low 16384, high 0), so the first real height replaces both
    // ends.
    m_columnRanges.assign(m_columns.size(), CIVector2(16384, 0));
    // One pass over the columns (each unpacked once) gives the heights, the
    // height ranges and the colours (written at once); the normals need the
    // neighbours' heights and follow in a pass over the pixels.
    CBitmapLock lock;
    if (m_bitmap)
        m_bitmap->lock(lock);
    std::vector<TGenerationInfo> cells;
    CVector4 row[kPixelsPerColumn];
    for (size_t k = 0; k < m_columns.size(); ++k) {
        SFarColumnCopy& column = m_columns[k];
        // Busy columns pass through this loop as well, but their pixels are not written below and
        // finishJob leaves out their samples.
        unpackColumn(cells, column);
        int low = 16384, high = 0;
        for (int j = 0; j < kPixelsPerColumn; ++j) {
            const int pz = column.place.y * kPixelsPerColumn + j;
            for (int i = 0; i < kPixelsPerColumn; ++i) {
                const int px = column.place.x * kPixelsPerColumn + i;
                int sum = 0;
                CVector4 colour(0, 0, 0, 0);
                for (int b = 0; b < 4; ++b)
                    for (int a = 0; a < 4; ++a) {
                        const TGenerationInfo& c = cells[size_t(i * 4 + a) * kEdge + size_t(j * 4 + b)];
                        const int h = int(c.topHeight());
                        sum += h;
                        low = std::min(low, h);
                        high = std::max(high, h);
                        const CVector4 m = materialColour(c, px, pz);
                        colour.x += m.x;
                        colour.y += m.y;
                        colour.z += m.z;
                    }
                // Scales the average so that 4096 becomes 65535, the inverse of farHeightToVoxels
                // up to truncation. A height of 100 gives 1599.98, is stored as 1599 and reads
                // back as about 99.94. Greater heights are clamped to 65535.
                const double value = double(sum) / 16.0 * 65535.0 / 4096.0;
                m_heights[size_t(pz) * kSize + size_t(px)] = uint16_t(std::clamp(int(value), 0, 65535));
                row[i] = CVector4(colour.x / 16.0f, colour.y / 16.0f, colour.z / 16.0f, 1.0f);
            }
            if (m_bitmap && !column.busy)
                writePixelSpan(lock, row, kSize - 1 - pz, column.place.x * kPixelsPerColumn, kPixelsPerColumn, 0);
        }
        // The range comes from the single cells, not from the averaged samples, so a lone peak
        // within a pixel still counts.
        m_columnRanges[k] = CIVector2(low, high);
    }
    // Without a bitmap m_done stays false, so finishJob hands over none of the heights and ranges
    // computed so far.
    if (!m_bitmap)
        return;
    for (int Z = 0; Z < kSize; ++Z)
        for (int X = 0; X < kSize; ++X) {
            // Normals are derived from the stored 16-bit heights, so they fit the rounded samples
            // that are handed over.
            const float h = heightOf(m_heights, X, Z);
            bool degenerate = false;
            const CVector3 n = pixelNormal(h, heightOf(m_heights, X + 1, Z), heightOf(m_heights, X - 1, Z),
                                           heightOf(m_heights, X, Z + 1), heightOf(m_heights, X, Z - 1), &degenerate);
            uint8_t* out = &m_normals[(size_t(Z) * kSize + size_t(X)) * 3];
            // These are the bytes an exactly upright normal gets below: 0 maps to 127 and 1 maps
            // to 255.
            if (degenerate) {
                out[0] = 127;
                out[1] = 255;
                out[2] = 127;
            } else {
                out[0] = uint8_t(std::clamp(int((n.x + 1.0f) * 127.5f), 0, 255));
                out[1] = uint8_t(std::clamp(int((n.y + 1.0f) * 127.5f), 0, 255));
                out[2] = uint8_t(std::clamp(int((n.z + 1.0f) * 127.5f), 0, 255));
            }
        }
    m_bitmap->unlock(lock);
    m_done = true;
}

void COzeCreateMeshTextureJob::finishJob()
{
    if (!m_done || !m_far)
        return;
    // The far data may have been unloaded since the job was made, which shrinks its arrays to 1 x
    // 1. They must be full size before the copies below write into them.
    m_far->allocateArrays();
    for (const SFarColumnCopy& column : m_columns) {
        if (column.busy)
            continue;
        for (int j = column.place.y * kPixelsPerColumn; j < (column.place.y + 1) * kPixelsPerColumn; ++j) {
            const int i0 = column.place.x * kPixelsPerColumn;
            for (int i = i0; i < i0 + kPixelsPerColumn; ++i)
                m_far->m_heights.get(i, j) = m_heights[size_t(j) * kSize + size_t(i)];
            // Byte offset of the column's first sample in row j, three bytes per sample. For
            // column (1, 2) the first row starts at (64 * 256 + 32) * 3 = 49248.
            const size_t at = (size_t(j) * kSize + size_t(i0)) * 3;
            std::memcpy(m_far->m_normals.getData() + at, m_normals.data() + at, size_t(kPixelsPerColumn) * 3);
        }
    }
    if (m_busyColumns > 0)
        m_far->m_meshTextureCurrent = false;
    // The segment is looked up again instead of being remembered from construction, since it may
    // have gone while the job ran. In that case the height ranges are dropped, but the samples
    // above are kept.
    COzeBigSegment* segment = m_far->m_root ? m_far->m_root->getBigSegment(m_far->m_index) : nullptr;
    for (const SFarColumnCopy& column : m_columns) {
        CVoxelColumnRecord* record = segment ? segment->getColumn(column.place.x, column.place.y) : nullptr;
        // Columns whose copy is not marked present leave the record's range untouched.
        if (!record || !column.present)
            continue;
        const CIVector2 range = m_columnRanges[size_t(column.place.y) * kColumns + size_t(column.place.x)];
        record->m_heightMin2 = range.x;
        record->m_heightMax2 = range.y;
    }
    if (m_bitmap)
        m_bitmap->notifyChanged();
}
