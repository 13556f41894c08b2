/*
 * Refreshes the surface cells of one column record from the voxel octree, and decides what has to
 * be refreshed when a big segment is written. updateFarData opens the record's cell grid and walks
 * the octree with a COzeUpdateFarData visitor, which writes tops and water straight into that
 * grid. The visitor's scanner remembers what each voxel column has found: the two leaf visits add
 * to it and selectChildren reads it to skip finished parts. This relies on upper children coming
 * before lower ones, so that the first hit in a column is the highest. The remaining functions
 * look at changed flags and stored forms and run the far data's jobs.
 */
#include "voxel/far/FarUpdate.h"

#include <algorithm>
#include <vector>

#include "voxel/OctreeNode.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"

namespace {

constexpr int kEdge = CVoxelColumnRecord::kCellEdge;

// Boxes are half open, so two that only share a face do not intersect.
bool intersects(const CIntBox& a, const CIntBox& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y && b.m_min.y < a.m_max.y &&
           a.m_min.z < b.m_max.z && b.m_min.z < a.m_max.z;
}

// Bit 0 of the index picks the upper half in x, bit 1 in y and bit 2 in z. Child 6 of a box from 0
// to 128 therefore starts at (0, 64, 64) and is 64 wide.
CIntBox childBoxOf(const CIntBox& box, int i)
{
    const int h = box.width() / 2;
    const CIVector3 o(box.m_min.x + ((i & 1) ? h : 0), box.m_min.y + ((i & 2) ? h : 0),
                      box.m_min.z + ((i & 4) ? h : 0));
    return CIntBox(o.x, o.y, o.z, o.x + h, o.y + h, o.z + h);
}

} // namespace

COzeUpdateFarData::COzeUpdateFarData(const CIntBox& box, CVoxelColumnRecord* record, TGenerationInfo* cells,
                                     CVoxelWorldController* controller)
    : m_box(box), m_record(record), m_cells(cells), m_controller(controller), m_touched(size_t(kEdge) * kEdge, false)
{
    m_name = CQelString(u"COzeUpdateFarData");
    m_modifies = false;
    // Bit 1 of a child index is the upper half in y, so going from 7 down to 0 visits 7 before 5
    // and 2 before 0: for the same x and z the upper child comes first. In the other order a lower
    // voxel would be taken as the top.
    m_reverseChildOrder = true;
    m_scanner = new COzeFarDataScanner(CIVector2(box.m_min.x, box.m_min.z), CIVector2(kEdge, kEdge));
}

void COzeUpdateFarData::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    info->mask = 0;
    for (int i = 0; i < 8; ++i) {
        const CIntBox child = childBoxOf(*info->box, i);
        if (!intersects(child, m_box))
            continue;
        // A child whose columns are all done is left out.
        const int edge = child.width();
        // The level is the power of two of the child's width, and the shifts turn its offset into
        // a scanner cell: a child 64 wide at offset 64 has level 6 and cell 1. Offsets below zero
        // belong to a child that starts outside the box; it has no such cell and is always
        // descended into.
        int level = 0;
        while ((1 << level) < edge)
            ++level;
        const int x = child.m_min.x - m_box.m_min.x, z = child.m_min.z - m_box.m_min.z;
        if (level < m_scanner->getLevelCount() && x >= 0 && z >= 0 &&
            m_scanner->isDone(level, x >> level, z >> level))
            continue;
        info->mask |= 1 << i;
    }
}

// Clears the upper 12 bits of word[3] the first time a column is written in this walk, so that a
// water level from an earlier fill does not survive. Later calls do nothing; otherwise a top found
// below water would wipe the water height just recorded.
void COzeUpdateFarData::touch(int x, int z)
{
    if (m_touched[size_t(x) * kEdge + size_t(z)])
        return;
    m_touched[size_t(x) * kEdge + size_t(z)] = true;
    cell(x, z).word[3] &= 0xFFFFFu;
}

void COzeUpdateFarData::recordTop(int x, int z, int y, const TOstrelData& value)
{
    touch(x, z);
    TGenerationInfo& c = cell(x, z);
    c.setTopHeight(uint32_t(y));
    // Without a controller the far material is 0.
    c.setSurface(value.getType(), m_controller ? m_controller->getFarMaterialOf(value) : 0);
    m_minimum = std::min(m_minimum, y);
    m_maximum = std::max(m_maximum, y);
}

// The whole node holds one value, so a column needs no scan in y: the node's top, cut to the
// walked box, serves for both solid and water.
void COzeUpdateFarData::visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info)
{
    const TOstrelData v = leaf->m_value;
    const bool water = v.getWaterAmount() != 0;
    if (v.getType() == 0 && !water)
        return;
    const CIntBox& b = *info->box;
    const int top = std::min(b.m_max.y, m_box.m_max.y);
    for (int x = std::max(b.m_min.x, m_box.m_min.x); x < std::min(b.m_max.x, m_box.m_max.x); ++x)
        for (int z = std::max(b.m_min.z, m_box.m_min.z); z < std::min(b.m_max.z, m_box.m_max.z); ++z) {
            const int lx = x - m_box.m_min.x, lz = z - m_box.m_min.z;
            uint8_t flags = m_scanner->get(0, lx, lz);
            const uint8_t before = flags;
            if (v.getType() != 0 && !(flags & COzeFarDataScanner::TopFound)) {
                if (v.getType() == 7) {
                    // Type 7 ends the search for the top but records none: the cell keeps its
                    // previous surface and the height range is not widened. Setting the flag
                    // directly, without touch, also keeps the old word[3].
                    m_touched[size_t(lx) * kEdge + size_t(lz)] = true;
                } else {
                    recordTop(lx, lz, top, v);
                }
                flags |= COzeFarDataScanner::TopFound;
            }
            if (water && !(flags & COzeFarDataScanner::WaterFound)) {
                touch(lx, lz);
                cell(lx, lz).setWaterHeight(uint32_t(top));
                flags |= COzeFarDataScanner::WaterFound;
            }
            if (flags != before)
                m_scanner->mark(lx, lz, flags);
        }
}

// Scans each column of the leaf downwards and stops once both top and water are known. Flags start
// from what higher leaves found, so a column with its top already known only looks for water here.
int COzeUpdateFarData::visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info)
{
    const CIntBox& b = *info->box;
    // The upper bound is exclusive, so the highest voxel of the leaf lies one below it.
    const int yTop = std::min(b.m_max.y, m_box.m_max.y) - 1;
    const int yBottom = std::max(b.m_min.y, m_box.m_min.y);
    for (int x = std::max(b.m_min.x, m_box.m_min.x); x < std::min(b.m_max.x, m_box.m_max.x); ++x)
        for (int z = std::max(b.m_min.z, m_box.m_min.z); z < std::min(b.m_max.z, m_box.m_max.z); ++z) {
            const int lx = x - m_box.m_min.x, lz = z - m_box.m_min.z;
            uint8_t flags = m_scanner->get(0, lx, lz);
            const uint8_t before = flags;
            for (int y = yTop; y >= yBottom && (flags & COzeFarDataScanner::Done) != COzeFarDataScanner::Done; --y) {
                const TOstrelData v = leaf->getVoxelAt(CIVector3(x - b.m_min.x, y - b.m_min.y, z - b.m_min.z));
                if (!(flags & COzeFarDataScanner::TopFound) && v.getType() != 0) {
                    if (v.getType() == 7)
                        m_touched[size_t(lx) * kEdge + size_t(lz)] = true;
                    else
                        recordTop(lx, lz, y, v);
                    flags |= COzeFarDataScanner::TopFound;
                }
                if (!(flags & COzeFarDataScanner::WaterFound) && v.getWaterAmount() != 0) {
                    touch(lx, lz);
                    cell(lx, lz).setWaterHeight(uint32_t(y));
                    flags |= COzeFarDataScanner::WaterFound;
                }
            }
            if (flags != before)
                m_scanner->mark(lx, lz, flags);
        }
    return 64;
}

bool updateFarData(COzeRootNode* root, const CIVector2& column)
{
    if (!root)
        return false;
    const int edge = root->getSegmentEdgeY();
    const int perSegment = std::max(1, edge / kEdge);
    // Rounding down keeps negative columns right: with 4 columns per segment, column -1 falls in
    // segment -1 at local index -1 + 4 = 3.
    const CIVector2 segmentIndex(floorDiv(column.x, perSegment), floorDiv(column.y, perSegment));
    COzeBigSegment* segment = root->getBigSegment(segmentIndex);
    CVoxelColumnRecord* record =
        segment ? segment->getColumn(column.x - segmentIndex.x * perSegment, column.y - segmentIndex.y * perSegment)
                : nullptr;
    // A busy record is being written: it is refreshed later (it stays
    // changed).
    if (!record || record->isBusy())
        return false;
    // Every block is checked before anything is opened, so a refusal leaves the cells and the
    // changed flag as they were. Absent blocks do not hold the refresh back.
    for (int k = 0; k < 16; ++k)
        if (CVoxelHeightSegment* block = record->getHeightSegment(k))
            if (!isHeightSegmentIdle(block->getState()))
                return false;
    // Keeps the record alive until the function returns, as the visitor holds only a raw pointer
    // to its cells.
    qel_refptr<CVoxelColumnRecord> hold(record);

    // Open the cells (a record never filled gets a zeroed grid).
    ZipArray2D<TGenerationInfo>& cells = record->m_cells;
    if (cells.width() != kEdge || cells.height() != kEdge)
        cells.setSize(kEdge, kEdge);
    else
        cells.beginWrite();

    CVoxelWorldController* controller = root->getController();
    const int height = controller ? controller->getWorldVoxelHeight() : edge;
    const CIntBox box(column.x * kEdge, 0, column.y * kEdge, column.x * kEdge + kEdge, height,
                      column.y * kEdge + kEdge);
    // The visitor writes through the pointer taken here, so the grid must be open before this line
    // and may be packed only after the walk.
    qel_refptr<COzeUpdateFarData> visitor(new COzeUpdateFarData(box, record, cells.getData(), controller));
    root->walkBox(visitor.get());

    // If no column recorded a top, these are the starting values: a minimum of 16384 above a
    // maximum of 0.
    record->m_heightMax = visitor->m_maximum;
    record->m_heightMin = visitor->m_minimum;
    record->m_heightMin2 = visitor->m_minimum;
    record->m_heightMax2 = visitor->m_maximum;
    cells.compress();
    record->clearChanged();
    return true;
}

void refreshChangedColumns(CVoxelStorage* storage, const CIVector2& bigSegment)
{
    std::vector<CIVector2> columns;
    storage->listColumns(bigSegment, columns);
    // Block 0 decides for the whole column. When it has a stored form only the flag is cleared and
    // the cells stay untouched.
    for (const CIVector2& c : columns)
        if (CVoxelColumnRecord* record = storage->getSegmentData(c); record && record->isChanged()) {
            // A column read from a file keeps the surface records it was
            // read with, edited or not: they are what its blocks stored "to
            // be generated" are generated from, and what changed is derived
            // from them (or an edit, stored in its cubes).
            if (!record->getHeightSegment(0) || !record->getHeightSegment(0)->hasStoredForm())
                storage->updateFarData(c);
            else
                record->clearChanged();
        }
}

// A missing record or block counts as a change, while a segment that lists no columns answers
// false.
bool storedFormChanges(CVoxelStorage* storage, const CIVector2& bigSegment)
{
    std::vector<CIVector2> columns;
    storage->listColumns(bigSegment, columns);
    for (const CIVector2& c : columns) {
        const CVoxelColumnRecord* record = storage->getSegmentData(c);
        if (!record)
            return true;
        for (int by = 0; by < 16; ++by)
            if (const CVoxelHeightSegment* block = record->getHeightSegment(by); !block || !block->keepsStoredForm())
                return true;
    }
    return false;
}

// Answers 0 when there is nothing to rebuild, the same value writeBigSegmentWithFarView takes as a
// successful write.
int rebuildAndSaveFarData(COzeFarData* far)
{
    if (!far || !far->m_infoLoaded)
        return 0;
    far->runMapJob();
    far->runMeshTextureJob();
    return far->save();
}

int rebuildAndSaveFarData(COzeRootNode* root, const CIVector2& bigSegment)
{
    return root ? rebuildAndSaveFarData(root->getFarDataEntry(bigSegment)) : 0;
}
