/*
 * Turns one tile of height samples into indexed triangle lists for terrain and water at several
 * cell sizes. The constructor copies the samples, takes the free locks and records which blocks
 * the far surface draws. executeJob then averages the heights, finds the lowest sample and a layer
 * mask per segment column, and calls buildLevel for one level after another, finest first. The
 * vertex helpers work on the level m_current points at, together with m_step and m_level, so they
 * may run only inside buildLevel. finishJob turns the lists into scene meshes and relies on the
 * order in which the levels were added.
 */
#include "voxel/far/FarMeshJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap/QelBitmap.h"
#include "builder/VertexGrow.h"
#include "engine/RenderMode.h"
#include "engine/VertexCollection.h"
#include "port/SystemPort.h"
#include "resource/BitmapReference.h"
#include "scene/Mesh.h"
#include "voxel/far/FarData.h"
#include "voxel/storage/RootNode.h"

using namespace scenemanager;

namespace {

constexpr int kSize = COzeFarData::kSamples;
constexpr int kLayers = 16;

// A stored normal (three bytes, 0 ... 255 for -1 ... 1).
inline CVector3 sampleNormal(const unsigned char* n)
{
    // The factor is 2 / 255, so byte 0 gives -1 and 255 gives 1. No byte gives exactly 0: 127
    // gives about -0.004.
    return CVector3(n[0] * 0.007843138f - 1.0f, n[1] * 0.007843138f - 1.0f, n[2] * 0.007843138f - 1.0f);
}

} // namespace

// A level of n cells per side has n + 1 corners per side, hence the sizes of the index grids.
// m_drawn has one more cell on every side instead.
CHeightMapCreator::CHeightMapCreator(int cells, int columns, int rows, int step)
    : m_terrainIndex(cells + 1, cells + 1), m_waterIndex(columns + 1, rows + 1), m_skirtIndex(cells + 1, cells + 1),
      m_drawn(cells + 2, cells + 2), m_cells(cells), m_columns(columns), m_rows(rows), m_step(step)
{
    // -1 marks a corner without a vertex. The vertex helpers test for slot >= 0, so a grid left
    // unfilled would yield indices of vertices that were never made.
    std::fill_n(m_terrainIndex.getData(), size_t(cells + 1) * size_t(cells + 1), -1);
    std::fill_n(m_skirtIndex.getData(), size_t(cells + 1) * size_t(cells + 1), -1);
    std::fill_n(m_waterIndex.getData(), size_t(columns + 1) * size_t(rows + 1), -1);
    // The outer ring stays false for good. The skirt loops can therefore read the cell beyond the
    // tile's edge without a bounds test.
    std::fill_n(m_drawn.getData(), size_t(cells + 2) * size_t(cells + 2), false);
}

float COzeCreateMeshJob::toVoxels(unsigned short v)
{
    return farHeightToVoxels(v);
}

// ---------------------------------------------------------------------------
// Samples copied from a far data

float COzeCreateMeshJob::SSamples::height(int a, int b) const
{
    // Clamping repeats the border sample for coordinates outside the tile, so callers need no
    // range test of their own.
    a = std::clamp(a, 0, kSize - 1);
    b = std::clamp(b, 0, kSize - 1);
    return toVoxels(heights[size_t(b) * kSize + size_t(a)]);
}

// Used for the corners on the far border, which belong to a neighbour. It averages the same e x e
// block the neighbour averages for its own first cells, so two tiles drawn at the same level meet
// at the same height up to float rounding. With e = 4 it sums 16 samples.
float COzeCreateMeshJob::SSamples::mean(int a, int b, int e) const
{
    float sum = 0.0f;
    for (int j = 0; j < e; ++j)
        for (int i = 0; i < e; ++i)
            sum += height(a + i, b + j);
    return sum / float(e * e);
}

CVector3 COzeCreateMeshJob::SSamples::normal(int a, int b) const
{
    a = std::clamp(a, 0, kSize - 1);
    b = std::clamp(b, 0, kSize - 1);
    // Three bytes per sample, x fastest: sample (2, 1) starts at byte (256 + 2) * 3 = 774.
    return sampleNormal(&normals[(size_t(b) * kSize + size_t(a)) * 3]);
}

// ---------------------------------------------------------------------------
// COzeCreateMeshJob

COzeCreateMeshJob::COzeCreateMeshJob(COzeFarData* far, COzeFarData* right, COzeFarData* front, COzeFarData* corner,
                                     COzeBigSegment* segment, CVoxelWorldController* controller, SystemPort* port)
    : m_controller(controller), m_port(port)
{
    static const char16_t* const kNames[4] = {u"COzeCreateMeshJob00", u"COzeCreateMeshJob10", u"COzeCreateMeshJob01",
                                              u"COzeCreateMeshJob11"};
    COzeFarData* all[4] = {far, right, front, corner};
    // The index i ties this table to the names, the far data and m_far, so all four must keep the
    // same order.
    SSamples* samples[4] = {&m_own, &m_right, &m_front, &m_corner};
    for (int i = 0; i < 4; ++i) {
        COzeFarData* f = all[i];
        if (!f)
            continue;
        // A lock another job holds is left alone and m_far[i] stays null, so the destructor passes
        // that far data by. Its samples are copied all the same.
        if (!f->m_lock.owner) {
            f->m_lock.owner = this;
            f->m_lock.ownerName = CQelString(kNames[i]);
            f->m_jobState = COzeFarData::JobMesh;
            m_far[i] = f;
        }
        // The copies: load, unload and rebuilds of the far data may run
        // while executeJob does.
        SSamples& s = *samples[i];
        // Set even when the samples below are not copied, because finishJob finds its target
        // through m_own.far.
        s.far = f;
        // Unless the far data is full size and both arrays have the full extent, nothing is copied
        // and present() stays false. corner() then uses the tile's own last block in place of that
        // neighbour.
        if (f->isFullSize() && f->m_heights.width() == kSize && f->m_heights.height() == kSize &&
            f->m_normals.size() == kSize * kSize * 3) {
            s.heights.resize(size_t(kSize) * kSize);
            for (int b = 0; b < kSize; ++b)
                for (int a = 0; a < kSize; ++a)
                    s.heights[size_t(b) * kSize + size_t(a)] = f->m_heights.get(a, b);
            s.normals.assign(f->m_normals.getData(), f->m_normals.getData() + f->m_normals.size());
        }
    }
    if (!m_own.present()) {
        // A far data without samples gives a flat tile at height 0.
        m_own.heights.assign(size_t(kSize) * kSize, 0);
        m_own.normals.assign(size_t(kSize) * kSize * 3, 0);
        for (size_t i = 0; i < m_own.normals.size(); i += 3) {
            // The bytes 127, 255, 127 decode to a normal that points up, apart from -0.004 in x
            // and z.
            m_own.normals[i] = 127;
            m_own.normals[i + 1] = 255;
            m_own.normals[i + 2] = 127;
        }
    }

    const int worldHeight = controller ? controller->getWorldVoxelHeight() : 1024;
    const int meter = controller ? std::max(1, controller->getMeter()) : 4;
    const int edge = far && far->m_root ? far->m_root->getSegmentEdgeY() : worldHeight;
    const CIVector2 index = far ? far->m_index : CIVector2(0, 0);
    // The tile's edge in world units times its index. With an edge of 1024 voxels and 4 voxels per
    // metre a tile is 256 units wide, so index (2, -1) starts at x = 512, z = -256.
    m_originX = float((edge / meter) * index.x);
    m_originZ = float((edge / meter) * index.y);
    m_originY = 0.0f;

    // Materials: a voxel material over the mesh texture from the render
    // mode; the water material of the controller.
    ::RenderMode* mode = port ? port->getRenderModeObject() : nullptr;
    // Without a render mode or a mesh texture bitmap the terrain material stays null unless
    // setMaterials gives one before finishJob.
    if (mode && far && far->m_meshTexture && far->m_meshTexture->getBitmap()) {
        SVoxelMaterialDesc desc;
        desc.diffuse = far->m_meshTexture->getBitmap();
        m_terrainMaterial = mode->createVoxelMaterial(desc);
    }
    if (controller)
        m_waterMaterial = dynamic_cast<PixelMaterial*>(controller->getFarWaterMaterial());

    // Occupancy: the far mesh draws a block where no near mesh of it is
    // drawn (its height segment missing or not active); without a big
    // segment everywhere. Blocks whose near mesh shows are left out, or the
    // coarser far surface would cover what the player dug there; blocks
    // that lost their mesh (deactivated, or not meshed yet) are drawn, or
    // the loaded area would show holes.
    if (segment) {
        m_columns = segment->getColumnWidth();
        m_rows = segment->getColumnDepth();
    } else {
        m_columns = m_rows = std::max(1, worldHeight / 128);
    }
    // With a big segment the flags start as false and the loop below sets each of them. Without
    // one they start as true and stay so.
    m_occupancy.assign(size_t(m_columns) * kLayers * size_t(m_rows), segment == nullptr);
    if (segment)
        for (int row = 0; row < m_rows; ++row)
            for (int column = 0; column < m_columns; ++column) {
                CVoxelColumnRecord* record = segment->getColumn(column, row);
                for (int k = kLayers - 1; k >= 0; --k) {
                    CVoxelHeightSegment* block = record ? record->getHeightSegment(k) : nullptr;
                    // A column without a record counts as drawn in all 16 layers. The index runs
                    // over columns, then layers, then rows: with 8 columns, column 3, layer 2, row
                    // 1 is 3 + 16 + 128 = 147, and isOccupied must use the same formula.
                    m_occupancy[size_t(column + k * m_columns + row * m_columns * kLayers)] =
                        !block || !block->isReady();
                }
            }

    // Stays false until finishJob has handed over the new mesh.
    if (far)
        far->m_farMeshPresent = false;
    m_step = 1;
    m_waterHeight = controller ? controller->getSeaLevel() : 96.0f;
    // m_waterHeight is in world units and places the vertices; m_waterLevel is the same height in
    // voxels and is compared with samples. The default 96 units at 4 voxels each give 384.
    m_waterLevel = int(m_waterHeight * float(meter));
    // Width of one water quad in world units: an edge of 1024 voxels has 8 columns of 128, which
    // gives 256 / 8 = 32.
    m_waterColumnWidth = 256.0f / float(std::max(1, edge / 128));
    // The detail is one more than the finest level drawn: 1 draws levels 0 to 3, 4 only level 3,
    // and 5 none at all.
    m_detail = std::clamp(controller ? controller->getFarMeshDetail() : 1, 1, 5);
    m_layerHeight = float(worldHeight / kLayers);
}

COzeCreateMeshJob::~COzeCreateMeshJob()
{
    // Only locks that still name this job are cleared, so one that has passed to another owner is
    // not released under it. m_far counts the far data, which keeps the pointers valid however
    // long the job lives.
    for (const qel_refptr<COzeFarData>& f : m_far)
        if (f && f->m_lock.owner == this) {
            f->m_lock.owner = nullptr;
            f->m_lock.ownerName = CQelString();
            f->m_jobState = COzeFarData::JobIdle;
        }
}

void COzeCreateMeshJob::setMaterials(PixelMaterial* terrain, PixelMaterial* water)
{
    m_terrainMaterial = terrain;
    m_waterMaterial = water;
}

bool COzeCreateMeshJob::isOccupied(int column, int layer, int row) const
{
    // Columns, layers and rows outside the grid read as not drawn.
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows || layer < 0 || layer >= kLayers)
        return false;
    return m_occupancy[size_t(column + layer * m_columns + row * m_columns * kLayers)];
}

LODMesh* COzeCreateMeshJob::getMesh() const
{
    return m_mesh.get();
}

bool COzeCreateMeshJob::isCovered(int column, int row, float height) const
{
    const int layer = std::clamp(int(std::floor(height / m_layerHeight)), 0, kLayers - 1);
    return isOccupied(column, layer, row);
}

// a and b are sample coordinates, and a value of 256 lies on the border shared with the next tile.
// Such corners take the neighbour's first block and normal. Without a neighbour the tile's last
// block is repeated: at e = 4 the height comes from own(252, b), which is mean 63 of level 2, and
// the normal from sample 255.
COzeCreateMeshJob::SCorner COzeCreateMeshJob::corner(int a, int b, int e, int k) const
{
    // Level 0 is read from m_heights, which buildHeightLevels fills only when that level is drawn.
    const Array2D<float>& level = k == 0 ? m_heights : m_meanLevels[k];
    auto own = [&](int x, int z, int nx, int nz) {
        return SCorner{level.get(std::min(x >> k, level.width() - 1), std::min(z >> k, level.height() - 1)),
                       m_own.normal(nx, nz)};
    };
    if (a < kSize && b < kSize)
        return own(a, b, a, b);
    if (a >= kSize && b < kSize)
        return m_right.present() ? SCorner{m_right.mean(0, b, e), m_right.normal(0, b)} : own(kSize - e, b, 255, b);
    if (b >= kSize && a < kSize)
        return m_front.present() ? SCorner{m_front.mean(a, 0, e), m_front.normal(a, 0)} : own(a, kSize - e, a, 255);
    return m_corner.present() ? SCorner{m_corner.mean(0, 0, e), m_corner.normal(0, 0)}
                              : own(kSize - e, kSize - e, 255, 255);
}

int COzeCreateMeshJob::terrainVertex(int m, int l)
{
    // Cells that share a corner share its vertex. The skirt loops come here after the cells are
    // built, when the corners of each drawn cell already have their slots.
    const int slot = m_current->m_terrainIndex.get(m, l);
    if (slot >= 0)
        return slot;
    const int e = m_current->m_step;
    return makeTerrainVertex(m, l, corner(m * e, l * e, e, m_level));
}

// The given height is used only when the vertex is made here. It is ignored when the corner
// already has a vertex, and on the far border, where corner() supplies both height and normal.
inline int COzeCreateMeshJob::terrainVertex(int m, int l, float height)
{
    // The reference stays valid while vertices are added, because only the vertex list grows and
    // not the index grid.
    int& slot = m_current->m_terrainIndex.get(m, l);
    if (slot >= 0)
        return slot;
    const int e = m_current->m_step;
    const int a = m * e, b = l * e;
    if (a >= kSize || b >= kSize)
        return makeTerrainVertex(m, l, corner(a, b, e, m_level));
    const unsigned char* n = &m_own.normals[(size_t(b) * kSize + size_t(a)) * 3];
    SFarMeshVertex v;
    // Samples sit an eighth of a unit inside their cell, one unit apart. Heights go from voxels to
    // units by a quarter: 400 voxels lie at 100.25 above the origin. makeTerrainVertex uses the
    // same formula, and the two must stay alike or the border corners would step.
    v.position = CVector3(m_originX + 0.125f + float(a), m_originY + 0.25f + height * 0.25f,
                          m_originZ + 0.125f + float(b));
    v.normal = sampleNormal(n);
    v.uv = CVector2(float(a) / 256.0f, float(b) / 256.0f);
    slot = int(m_current->m_terrainVertices.size());
    m_current->m_terrainVertices.push_back(v);
    return slot;
}

int COzeCreateMeshJob::makeTerrainVertex(int m, int l, const SCorner& c)
{
    const int e = m_current->m_step;
    const int a = m * e, b = l * e;
    SFarMeshVertex v;
    v.position = CVector3(m_originX + 0.125f + float(a), m_originY + 0.25f + c.height * 0.25f,
                          m_originZ + 0.125f + float(b));
    v.normal = c.normal;
    // On the far border a is 256, which gives the texture coordinate 1.
    v.uv = CVector2(float(a) / 256.0f, float(b) / 256.0f);
    const int slot = int(m_current->m_terrainVertices.size());
    m_current->m_terrainIndex.get(m, l) = slot;
    m_current->m_terrainVertices.push_back(v);
    return slot;
}

int COzeCreateMeshJob::skirtVertex(int m, int l)
{
    int& slot = m_current->m_skirtIndex.get(m, l);
    if (slot >= 0)
        return slot;
    // Taken as a copy, because the push_back below may move the list. Normal and texture
    // coordinate stay those of the surface vertex, so the skirt is shaded like the edge it hangs
    // from.
    SFarMeshVertex v = m_current->m_terrainVertices[size_t(terrainVertex(m, l))];
    v.position.y -= 4.0f;
    slot = int(m_current->m_terrainVertices.size());
    m_current->m_terrainVertices.push_back(v);
    return slot;
}

int COzeCreateMeshJob::waterVertex(int c, int r)
{
    int& slot = m_current->m_waterIndex.get(c, r);
    if (slot >= 0)
        return slot;
    SFarMeshVertex v;
    // m_waterHeight is already in world units, so it is not scaled by a quarter as terrain heights
    // are.
    v.position = CVector3(m_originX + float(c) * m_waterColumnWidth, m_originY + 0.25f + m_waterHeight,
                          m_originZ + float(r) * m_waterColumnWidth);
    v.normal = CVector3(0.0f, 1.0f, 0.0f);
    // Taken from the world position and not from the place in the tile, so the coordinates run on
    // across tile borders.
    v.uv = CVector2(v.position.x * 0.5f, v.position.z * 0.5f);
    slot = int(m_current->m_waterVertices.size());
    m_current->m_waterVertices.push_back(v);
    return slot;
}

void COzeCreateMeshJob::buildHeightLevels(int lowest)
{
    // Level 0 only when it is drawn; a level above is the mean of 2 x 2 of
    // the one below, summed in the same order as ever ((a + b) + c) + d), so
    // level 1 may take its four samples straight from the stored values.
    const unsigned short* raw = m_own.heights.data();
    // Levels below the lowest drawn one are still needed as input: with lowest = 3, levels 1 and 2
    // are filled only to obtain level 3.
    if (lowest == 0) {
        if (m_heights.width() != kSize || m_heights.height() != kSize)
            m_heights = Array2D<float>(kSize, kSize);
        for (int b = 0; b < kSize; ++b)
            for (int a = 0; a < kSize; ++a)
                m_heights.get(a, b) = toVoxels(raw[size_t(b) * kSize + size_t(a)]);
    }
    for (int j = 1; j <= 3; ++j) {
        const int w = kSize >> j;
        Array2D<float>& d = m_meanLevels[j];
        if (d.width() != w || d.height() != w)
            d = Array2D<float>(w, w);
        // m_heights was not filled in this case, so level 1 must read the stored values itself.
        if (j == 1 && lowest != 0) {
            for (int y = 0; y < w; ++y) {
                const unsigned short* r0 = raw + size_t(2 * y) * kSize;
                const unsigned short* r1 = r0 + kSize;
                for (int x = 0; x < w; ++x)
                    d.get(x, y) = (toVoxels(r0[2 * x]) + toVoxels(r0[2 * x + 1]) + toVoxels(r1[2 * x]) +
                                   toVoxels(r1[2 * x + 1])) *
                                  0.25f;
            }
            continue;
        }
        const Array2D<float>& s = j == 1 ? m_heights : m_meanLevels[j - 1];
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x)
                d.get(x, y) = (s.get(2 * x, 2 * y) + s.get(2 * x + 1, 2 * y) + s.get(2 * x, 2 * y + 1) +
                               s.get(2 * x + 1, 2 * y + 1)) *
                              0.25f;
    }
}

void COzeCreateMeshJob::executeJob(int, int)
{
    // Makes a second run start afresh instead of adding its levels to the old ones.
    m_levels.clear();
    const int first = m_detail - 1;
    if (first > 3)
        return;
    buildHeightLevels(first);
    // The lowest sample under each segment column (1024 for an empty block);
    // the conversion keeps the order of the stored values, so the lowest
    // stored value gives the lowest height.
    const int block = std::max(1, kSize / m_columns);
    // 0x10000 lies one above the largest 16-bit sample, so a column no sample falls into can be
    // told from one whose samples are all 65535.
    std::vector<int> lowestRaw(size_t(m_columns) * size_t(m_rows), 0x10000);
    for (int b = 0; b < kSize; ++b) {
        const int r = b / block;
        // Samples left over by the integer division belong to no column. With 6 columns a block is
        // 42 samples wide, so rows 252 to 255 would give r = 6 and are skipped.
        if (r >= m_rows)
            continue;
        const unsigned short* row = m_own.heights.data() + size_t(b) * kSize;
        for (int c = 0; c < m_columns && c * block < kSize; ++c) {
            int low = lowestRaw[size_t(r) * size_t(m_columns) + size_t(c)];
            const int end = std::min(kSize, (c + 1) * block);
            for (int a = c * block; a < end; ++a)
                low = std::min(low, int(row[a]));
            lowestRaw[size_t(r) * size_t(m_columns) + size_t(c)] = low;
        }
    }
    m_columnLowest.resize(lowestRaw.size());
    for (size_t i = 0; i < lowestRaw.size(); ++i)
        m_columnLowest[i] = lowestRaw[i] > 0xFFFF ? 1024.0f : toVoxels(static_cast<unsigned short>(lowestRaw[i]));
    // One bit per layer lets buildLevel test the four corners of a cell with a single AND instead
    // of four lookups in m_occupancy.
    m_layerMasks.assign(size_t(m_columns) * size_t(m_rows), 0);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            for (int k = 0; k < kLayers; ++k)
                if (isOccupied(c, k, r))
                    m_layerMasks[size_t(r) * size_t(m_columns) + size_t(c)] |= uint16_t(1u << k);
    // Ascending order matters: finishJob takes the first entry of m_levels for the finest level
    // drawn.
    for (int k = first; k <= 3; ++k)
        buildLevel(k);
    m_current = nullptr;
}

// Needs the mean heights, m_columnLowest and m_layerMasks that executeJob prepares first. Water
// comes first and fills its own lists; the cells come before the skirts, because the skirts read
// the finished m_drawn.
void COzeCreateMeshJob::buildLevel(int k)
{
    const int e = 1 << k;
    m_step = e;
    m_level = k;
    const int cells = kSize / e;
    // Cells per segment column at this level: with 8 columns 32 at level 0, and 4 at level 3.
    const int Y = std::max(1, cells / m_columns);
    qel_refptr<CHeightMapCreator> level(new CHeightMapCreator(cells, m_columns, m_rows, e));
    m_levels.push_back(level);
    m_current = level.get();

    // Water: one quad per segment column whose block at the water layer is
    // drawn and whose lowest sample lies below the water (the last column
    // always).
    const int waterLayer = std::clamp(int(std::floor(float(m_waterLevel + 1) / m_layerHeight)), 0, kLayers - 1);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const float lowest = m_columnLowest[size_t(r) * size_t(m_columns) + size_t(c)];
            // With the defaults the water layer is floor(385 / 64) = 6, so the quad depends on the
            // block in layer 6 of this column.
            if (!isOccupied(c, waterLayer, r))
                continue;
            // The comparison is strict: at water level 384 a column whose lowest sample is exactly
            // 384 gets no quad, unless it is the last.
            if (float(m_waterLevel) > lowest || c == m_columns - 1) {
                const uint32_t w0 = uint32_t(waterVertex(c, r)), w1 = uint32_t(waterVertex(c + 1, r)),
                               w2 = uint32_t(waterVertex(c + 1, r + 1)), w3 = uint32_t(waterVertex(c, r + 1));
                m_current->m_waterIndices.insert(m_current->m_waterIndices.end(), {w0, w1, w2, w2, w3, w0});
            }
        }

    // Terrain cells, row by row; the heights and layers of the two rows of
    // corners a row of cells uses are looked up once.
    const int side = cells + 1;
    const Array2D<float>& means = k == 0 ? m_heights : m_meanLevels[k];
    // The layer of a height: a power-of-two layer height divides exactly by
    // its reciprocal, and truncation equals the floor once clamped at 0.
    int exponent = 0;
    // frexp returns a mantissa of exactly 0.5 only for powers of two: 64 is 0.5 * 2^7.
    const bool exactScale = m_layerHeight > 0.0f && std::frexp(m_layerHeight, &exponent) == 0.5f;
    const float inverse = 1.0f / m_layerHeight;
    auto layerOf = [&](float h) {
        // 130 voxels at a layer height of 64 give 2.03 and so layer 2. Small negative heights
        // truncate to 0 and larger ones are clamped to 0, so both branches agree.
        return exactScale ? std::clamp(int(h * inverse), 0, kLayers - 1)
                          : std::clamp(int(std::floor(h / m_layerHeight)), 0, kLayers - 1);
    };
    std::vector<float> rowHeights(size_t(2 * side));
    std::vector<uint8_t> rowLayers(size_t(2 * side));
    auto cornerRow = [&](int l, float* heights, uint8_t* layers) {
        const int b = l * e;
        int m = 0;
        if (b < kSize) {
            // Reads a whole row through one pointer, which relies on Array2D keeping the values of
            // a row next to each other, x fastest.
            const float* row = &means.get(0, b >> k);
            for (; m < cells; ++m)
                heights[m] = row[m];
        }
        // Continues where the loop above stopped: only the last corner for an inner row, but the
        // whole row when b is 256, since those corners belong to the neighbours.
        for (; m <= cells; ++m)
            heights[m] = corner(m * e, b, e, k).height;
        for (m = 0; m <= cells; ++m)
            layers[m] = static_cast<uint8_t>(layerOf(heights[m]));
    };
    float* lowHeights = rowHeights.data();
    float* highHeights = lowHeights + side;
    uint8_t* lowLayers = rowLayers.data();
    uint8_t* highLayers = lowLayers + side;
    cornerRow(0, lowHeights, lowLayers);
    // Room for all corners plus some skirt vertices. It only saves reallocations; the lists may
    // grow beyond it.
    level->m_terrainVertices.reserve(size_t(side) * size_t(side) + size_t(4 * side));
    level->m_terrainIndices.reserve(size_t(cells) * size_t(cells) * 6 + size_t(24 * cells));
    std::vector<uint32_t>& indices = level->m_terrainIndices;
    for (int l = 0; l < cells; ++l) {
        cornerRow(l + 1, highHeights, highLayers);
        const int row = l / Y;
        // Points at cell (0, l) behind the ring, so drawnRow[m] is the flag the skirt loops read
        // as (m + 1, l + 1).
        bool* drawnRow = &m_current->m_drawn.get(1, l + 1);
        for (int m = 0; m < cells; ++m) {
            const int column = m / Y;
            // Cells beyond the last whole column get an empty mask and are never drawn.
            const unsigned mask = column < m_columns && row < m_rows
                                      ? m_layerMasks[size_t(row) * size_t(m_columns) + size_t(column)]
                                      : 0u;
            // The corner cell tests the far corner with the first sample of
            // the diagonal neighbour.
            const int far = m == cells - 1 && l == cells - 1 && m_corner.present()
                                ? layerOf(m_corner.height(0, 0))
                                : highLayers[m + 1];
            // Corners in layers 5, 5, 6 and 6 give the bits 0x60, so the cell is drawn when the
            // block of layer 5 or that of layer 6 is.
            const unsigned corners =
                (1u << lowLayers[m]) | (1u << lowLayers[m + 1]) | (1u << far) | (1u << highLayers[m]);
            if ((mask & corners) == 0)
                continue;
            drawnRow[m] = true;
            const uint32_t p0 = uint32_t(terrainVertex(m, l, lowHeights[m])),
                           p1 = uint32_t(terrainVertex(m + 1, l, lowHeights[m + 1])),
                           p2 = uint32_t(terrainVertex(m + 1, l + 1, highHeights[m + 1])),
                           p3 = uint32_t(terrainVertex(m, l + 1, highHeights[m]));
            const size_t n = indices.size();
            // The indices need 32 bits: level 0 has up to 257 * 257 = 66049 corners, more than 16
            // bits can number.
            indices.resize(n + 6);
            uint32_t* out = indices.data() + n;
            out[0] = p0;
            out[1] = p1;
            out[2] = p3;
            out[3] = p1;
            out[4] = p2;
            out[5] = p3;
            m_current->m_cellTriangles += 2;
        }
        // The upper row of corners becomes the lower row of the next cells, and the old lower row
        // is free to be overwritten.
        std::swap(lowHeights, highHeights);
        std::swap(lowLayers, highLayers);
    }

    // Skirts on every edge between a drawn and an undrawn cell (the ring
    // around the cells counts as undrawn).
    auto quad = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        m_current->m_terrainIndices.insert(m_current->m_terrainIndices.end(), {a, b, c, c, d, a});
        ++m_current->m_skirtQuads;
    };
    const Array2D<bool>& drawnGrid = m_current->m_drawn;
    for (int l = 0; l < cells; ++l)
        for (int m = 0; m <= cells; ++m) {
            // The edge x = m between cells (m - 1, l) and (m, l).
            const bool left = drawnGrid.get(m, l + 1), right = drawnGrid.get(m + 1, l + 1);
            // Two drawn cells already join here, and two undrawn ones have no surface to hang a
            // skirt from.
            if (left == right)
                continue;
            const uint32_t A = uint32_t(terrainVertex(m, l)), B = uint32_t(terrainVertex(m, l + 1));
            const uint32_t SA = uint32_t(skirtVertex(m, l)), SB = uint32_t(skirtVertex(m, l + 1));
            // The winding depends on which side is drawn, so that the wall faces away from the
            // drawn cell, by the same rule that makes the cells face up.
            if (left)
                quad(A, SA, SB, B);
            else
                quad(B, SB, SA, A);
        }
    // Same walls for the edges along x, with the ranges swapped: there are cells + 1 edge lines in
    // z and one edge per cell in x.
    for (int l = 0; l <= cells; ++l)
        for (int m = 0; m < cells; ++m) {
            // The edge z = l between cells (m, l - 1) and (m, l).
            const bool lower = drawnGrid.get(m + 1, l), upper = drawnGrid.get(m + 1, l + 1);
            if (lower == upper)
                continue;
            const uint32_t A = uint32_t(terrainVertex(m, l)), B = uint32_t(terrainVertex(m + 1, l));
            const uint32_t SA = uint32_t(skirtVertex(m, l)), SB = uint32_t(skirtVertex(m + 1, l));
            if (lower)
                quad(B, SB, SA, A);
            else
                quad(A, SA, SB, B);
        }
}

// Without a port or a far data no mesh is made and only the done flag is set.
void COzeCreateMeshJob::finishJob()
{
    COzeFarData* far = m_own.far;
    if (m_port && far) {
        m_mesh = m_port->createLODMesh(COzeFarData::makeMeshName(far->m_index));
        // Its box is drawn in by a quarter unit on every side (the LOD
        // mesh's shrink margin).
        m_mesh->setShrinkMargin(0.25f);
        // The near blocks it lies under are painted first.
        m_mesh->setBackdrop(true);
        size_t next = 0;
        for (int j = 0; j < 4; ++j) {
            // j is the level number while next counts the entries of m_levels. With detail 3,
            // levels 0 and 1 are skipped, level 2 takes entry 0 and level 3 entry 1.
            if (j < m_detail - 1 || next >= m_levels.size())
                continue;
            CHeightMapCreator* level = m_levels[next++].get();
            std::vector<MeshPart> parts;
            auto addPart = [&](PixelMaterial* material, const std::vector<SFarMeshVertex>& vertices,
                               const std::vector<uint32_t>& indices) {
                // A level without water quads simply has no water part.
                if (vertices.empty())
                    return;
                qel_refptr<CGeneralVertexGrow> grow(new CGeneralVertexGrow(m_port, material));
                if (!grow->isValid())
                    return;
                // The vertices go in by list order, because the triangles below refer to them by
                // their place in the list.
                for (const SFarMeshVertex& v : vertices) {
                    grow->setVertex(v.position, v.normal, v.uv, 0xFFFFFFFFu);
                    grow->nextVertex();
                }
                for (size_t i = 0; i + 2 < indices.size(); i += 3)
                    grow->addTriangle(indices[i], indices[i + 1], indices[i + 2]);
                qel_refptr<VertexCollection> collection(grow->createCollection());
                parts.push_back(MeshPart{collection, material, nullptr});
            };
            addPart(m_terrainMaterial.get(), level->m_terrainVertices, level->m_terrainIndices);
            addPart(m_waterMaterial.get(), level->m_waterVertices, level->m_waterIndices);
            qel_refptr<TriMesh> mesh(m_port->createTriMesh(CQelString(u"FARMESH"), std::move(parts)));
            // The distance follows the level number and not the entry, so with detail 3 the two
            // levels get 256 and 512.
            m_mesh->addLevel(mesh.get(), float(64 << j));
        }
        far->m_farMesh = m_mesh.get();
        far->m_farMeshPresent = true;
        // The old instance must go before m_meshInstance is overwritten, or the far data would
        // lose its pointer to it.
        far->removeMeshInstance();
        far->m_meshInstance = m_port->addInstance(m_mesh.get(), TMeshDescription{}, nullptr, nullptr);
        // The port is remembered as owner only when there is an instance to remove later.
        far->m_meshOwner = far->m_meshInstance ? m_port : nullptr;
    }
    m_done = true;
}
