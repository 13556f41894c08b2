/*
 * Works as a resumable state machine: the constructor fixes the tile grid, and each step call
 * generates one slab into a scratch container, walks its tiles, then drops the slab and advances
 * the index. The same loop serves both passes; m_checking decides whether a tile is tested or
 * written, and the slab index is rewound between them. Slabs are generated afresh for the writing
 * pass, so the check only holds if the source yields the same voxels both times.
 */
#include "voxel/world/BuildJob.h"

#include <algorithm>
#include <string>

#include "containers/Array3DYContainer.h"
#include "containers/ImagePyramid.h"
#include "core/Log.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/PostElements.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"

namespace {

// The origin is the box minimum, so callers index the container with world coordinates rather than
// offsets.
qel_refptr<Array3DYContainer<TOstrelData>> containerOver(const CIntBox& box, const TOstrelData& fill)
{
    qel_refptr<Array3DYContainer<TOstrelData>> c(new Array3DYContainer<TOstrelData>);
    c->m_origin = box.m_min;
    c->m_array.setSize(box.size());
    c->m_array.fill(fill);
    return c;
}

// Division rounded up, for positive extents: 9 voxels in tiles of 4 give (9 + 3) / 4 = 3, while 8
// give 2.
int32_t steps(int32_t extent, int32_t size) { return (extent + size - 1) / size; }

// The default generator slice record of a column the structure source reads.
TGeneratorSliceOutput defaultSlice()
{
    TGeneratorSliceOutput s{};
    s.height = 0.0f;
    s.heightTop = 256.0f;
    s.relief = 192.0f;
    s.reliefFactor = 64.0f;
    s.baseLevel = 96.0f;
    s.soilFactor = 0.5f;
    s.climate = 0.5f;
    s.moisture = 0.5f;
    return s;
}

} // namespace

// ---------------------------------------------------------------- helper

void COzeBuildHelper::setData(const CIVector3& position, const TOstrelData& data)
{
    const CIntBox box(position, position.add(CIVector3(1, 1, 1)));
    qel_refptr<Array3DYContainer<TOstrelData>> one = containerOver(box, data);
    writeVoxelArray(one.get(), box);
}

// The answer covers the whole box: when any part of it is blocked, nothing is written.
bool COzeBuildHelper::writeIfBuildable(Array3DYContainer<TOstrelData>* container, const CIntBox& box)
{
    if (!canBuild(box))
        return false;
    writeVoxelArray(container, box);
    return true;
}

TOstrelData COzeBuildHelper::getData(const CIVector3& position)
{
    const CIntBox box(position, position.add(CIVector3(1, 1, 1)));
    qel_refptr<Array3DYContainer<TOstrelData>> one = containerOver(box, TOstrelData());
    readVoxelArray(one.get(), box);
    return one->getData(position);
}

// ---------------------------------------------------------------- job

COzeGenerateBuildJob::COzeGenerateBuildJob(CGeneratePostElement* source, const CIVector3& anchor,
                                           const TOstrelData& anchorData, int32_t floorY)
    : m_source(source), m_floorY(floorY), m_anchor(anchor), m_anchorData(anchorData)
{
    m_box = source ? source->getBox() : CIntBox();
    // Taken in 64 bits because the difference of two int32_t coordinates can overflow: -2000000000
    // to 2000000000 is 4000000000 wide.
    const int64_t w = int64_t(m_box.m_max.x) - m_box.m_min.x, h = int64_t(m_box.m_max.y) - m_box.m_min.y,
                  d = int64_t(m_box.m_max.z) - m_box.m_min.z;
    if (w <= 0 || h <= 0 || d <= 0 || w > kMaxBoxEdge || h > kMaxBoxEdge || d > kMaxBoxEdge) {
        qelLogLine("Warning: building job refused: structure box " + std::to_string(w) + " x " + std::to_string(h) +
                   " x " + std::to_string(d) + " (at most " + std::to_string(kMaxBoxEdge) + " per side)");
        m_refused = true;
        return;
    }
    // The extents are known to be 1 to 256 here, so the narrowing loses nothing. A box of 9 x 6 x
    // 5 gives 3 tiles in x, 2 slabs and 2 tiles in z, hence 6 tiles per slab.
    m_tilesX = steps(int32_t(w), kTileSize);
    m_slabCount = steps(int32_t(h), kTileSize);
    m_tilesZ = steps(int32_t(d), kTileSize);
    m_tilesPerSlab = m_tilesX * m_tilesZ;
}

COzeGenerateBuildJob::~COzeGenerateBuildJob() = default;

CIntBox COzeGenerateBuildJob::getTileBox(int32_t t) const
{
    // Tiles are numbered along x first: with 3 tiles in x, tile 4 is column 1, row 1. The maximum
    // with 1 avoids a division by zero in a refused job, whose counts stay 0. Tiles at the far
    // edges are clipped to the box, so a width of 9 leaves the last column 1 voxel wide.
    const int32_t x0 = m_box.m_min.x + kTileSize * (t % std::max(m_tilesX, 1));
    const int32_t z0 = m_box.m_min.z + kTileSize * (t / std::max(m_tilesX, 1));
    return CIntBox(x0, m_slabY0, z0, std::min(x0 + kTileSize, m_box.m_max.x), m_slabY1,
                   std::min(z0 + kTileSize, m_box.m_max.z));
}

bool COzeGenerateBuildJob::isTileEmpty(int32_t t) const
{
    if (!m_slab)
        return true;
    const CIntBox tile = getTileBox(t);
    for (int32_t z = tile.m_min.z; z < tile.m_max.z; ++z)
        for (int32_t x = tile.m_min.x; x < tile.m_max.x; ++x)
            for (int32_t y = tile.m_min.y; y < tile.m_max.y; ++y)
                if (m_slab->getData(CIVector3(x, y, z)).getType() != kKeepType)
                    return false;
    return true;
}

bool COzeGenerateBuildJob::boxLoaded(COstrelController* controller) const
{
    // A missing controller or storage counts as not loaded, which ends the job before prepareSlab
    // uses the controller.
    CVoxelStorage* storage = controller ? controller->getStorage() : nullptr;
    if (!storage)
        return false;
    const SBigSegmentRange range = storage->boxToBigSegmentRange(m_box);
    for (int32_t z = range.z0; z < range.z1; ++z)
        for (int32_t x = range.x0; x < range.x1; ++x)
            if (!storage->hasBigSegment(CIVector2(x, z)))
                return false;
    return true;
}

void COzeGenerateBuildJob::prepareSlab(COstrelController* controller)
{
    m_slabY0 = m_box.m_min.y + kTileSize * m_slabIndex;
    // The top slab may be lower than the others: for y from 10 to 20, slab 2 spans 18 to 20.
    m_slabY1 = std::min(m_box.m_max.y, m_slabY0 + kTileSize);
    m_passBox = CIntBox(m_box.m_min.x, m_slabY0, m_box.m_min.z, m_box.m_max.x, m_slabY1, m_box.m_max.z);
    // Cells the source leaves alone must read as kKeepType. With a fill of type 0 they would count
    // as generated voxels and clear the world around the structure.
    m_slab = containerOver(m_passBox, TOstrelData(kKeepType, 0, 0));
    if (!m_slices) {
        // One record more than the box on each axis; the extra row and column keep the default
        // climate, since the loops below stop at the box.
        const int32_t w = m_box.width() + 1, d = m_box.depth() + 1;
        m_slices = std::make_unique<Array2D<TGeneratorSliceOutput>>(w, d);
        m_slices->fill(defaultSlice());
        const float voxelSize = controller->getVoxelSize();
        for (int32_t z = m_box.m_min.z; z < m_box.m_max.z; ++z)
            for (int32_t x = m_box.m_min.x; x < m_box.m_max.x; ++x)
                m_slices->get(x - m_box.m_min.x, z - m_box.m_min.z).climate =
                    controller->getSunPosition(CVector3(float(x) * voxelSize, 0.0f, float(z) * voxelSize));
    }
    qel_refptr<CArraySliceContainer> slices(new CArraySliceContainer(m_slices.get(), m_box.m_min.x, m_box.m_min.z));
    m_source->apply(m_slab.get(), slices.get());
    m_tileIndex = 0;
}

bool COzeGenerateBuildJob::tileFits(COzeBuildHelper* helper, const CIntBox& tile)
{
    if (!helper->canBuild(tile))
        return false;
    qel_refptr<Array3DYContainer<TOstrelData>> world = containerOver(tile, TOstrelData());
    helper->readVoxelArray(world.get(), tile);
    // Starting at the higher of tile bottom and floor skips the layers below it: a tile from 8 to
    // 12 with floor 10 tests only 10 and 11. A tile wholly below the floor needs only canBuild.
    for (int32_t z = tile.m_min.z; z < tile.m_max.z; ++z)
        for (int32_t x = tile.m_min.x; x < tile.m_max.x; ++x)
            for (int32_t y = std::max(tile.m_min.y, m_floorY); y < tile.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                // Generated type 0 counts as a voxel too, so a cell the structure wants empty must
                // already be empty.
                if (m_slab->getData(p).getType() != kKeepType && world->getData(p).getType() != 0)
                    return false;
            }
    return true;
}

bool COzeGenerateBuildJob::step(COzeBuildHelper* helper)
{
    if (m_refused || !helper || !m_source)
        return false;
    COstrelController* controller = helper->getController();
    // A null slab marks the start of a new one.
    if (!m_slab) {
        // Repeated for each slab because segments may come and go between steps. Ending here in
        // the writing phase leaves the slabs written so far in place.
        if (!boxLoaded(controller)) {
            qelLogLine("Warning: building job ended: its box reaches a big segment that is not loaded");
            return false;
        }
        // True once per job, at the first slab of the writing phase. The check ran with the anchor
        // still standing, so a structure voxel on top of a non-empty anchor passes only below
        // m_floorY.
        if (!m_checking && m_slabIndex == 0) {
            if (helper->getData(m_anchor).getType() != m_anchorData.getType())
                return false;
            // Must precede the tile writes, or it would erase the structure's own voxel at this
            // position.
            helper->setData(m_anchor, TOstrelData(0, 0, 0));
        }
        prepareSlab(controller);
    }
    for (; m_tileIndex < m_tilesPerSlab; ++m_tileIndex) {
        if (isTileEmpty(m_tileIndex))
            continue;
        const CIntBox tile = getTileBox(m_tileIndex);
        // The result is ignored: a tile that became blocked since the check is left out and the
        // others still go in.
        if (!m_checking)
            helper->writeIfBuildable(m_slab.get(), tile);
        else if (!tileFits(helper, tile))
            return false;
    }
    m_slab = nullptr;
    ++m_slabIndex;
    if (m_slabIndex < m_slabCount)
        return true;
    // Reached after the last slab of a phase. With 3 slabs, the third call switches to writing and
    // returns true; the sixth finds m_checking false and ends the job.
    if (m_checking) {
        m_checking = false;
        m_slabIndex = 0;
        return true;
    }
    return false;
}
