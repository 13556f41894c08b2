#include "voxel/jobs/RecalcVoxelArray.h"

#include <algorithm>
#include <array>

#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/VoxelDerivation.h"
#include "voxel/storage/RootNode.h"

namespace {

CIntBox intersection(const CIntBox& a, const CIntBox& b)
{
    return CIntBox(std::max(a.m_min.x, b.m_min.x), std::max(a.m_min.y, b.m_min.y), std::max(a.m_min.z, b.m_min.z),
                   std::min(a.m_max.x, b.m_max.x), std::min(a.m_max.y, b.m_max.y), std::min(a.m_max.z, b.m_max.z));
}

bool isEmpty(const CIntBox& b)
{
    return b.m_min.x >= b.m_max.x || b.m_min.y >= b.m_max.y || b.m_min.z >= b.m_max.z;
}

CIntBox grown(CIntBox b, int n)
{
    b.expandSize(n, n, n);
    return b;
}

bool strictlyInside(const CIntBox& inner, const CIntBox& outer)
{
    return inner.m_min.x > outer.m_min.x && inner.m_min.y > outer.m_min.y && inner.m_min.z > outer.m_min.z &&
           inner.m_max.x < outer.m_max.x && inner.m_max.y < outer.m_max.y && inner.m_max.z < outer.m_max.z;
}

// The largest recalculation box whose cells are read from the runs.
constexpr int64_t kFewCells = 4 * 4 * 4;

constexpr CIVector3 neighbourOffset(int i) { return CIVector3(i % 3 - 1, (i / 3) % 3 - 1, i / 9 - 1); }

// The 27 cells around the voxel v from the cell below its lowest corner
// (x - 1, y - 1, z - 1; a step of x is a line, of z a slice) in
// neighbourOffset's order, x fastest, then y, then z; a cell of type 7 and
// the middle one read as v.
void gatherNeighbourhood(const TOstrelData* corner, ptrdiff_t line, ptrdiff_t slice, const TOstrelData& v,
                         TOstrelData out[27])
{
    int i = 0;
    for (int dz = 0; dz < 3; ++dz)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx, ++i) {
                const TOstrelData& n = corner[dz * slice + dx * line + dy];
                out[i] = n.getType() != 7 ? n : v;
            }
    out[13] = v;
}

// The 8-aligned cube that holds p.
CIntBox cubeOf8(const CIVector3& p)
{
    const CIVector3 m(p.x & ~7, p.y & ~7, p.z & ~7);
    return CIntBox(m, CIVector3(m.x + 8, m.y + 8, m.z + 8));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

namespace voxeljobs {


bool outsideUpdateList(const CVoxelUpdateList* list, STraverseNodeInfo* info)
{
    if (!list || list->wants(*info->box, info->level))
        return false;
    info->mask = 0;
    return true;
}

void clearOwnFlags(CSysIProperty* node)
{
    // A node without children keeps its one word: it is its voxels' flags.
    if (node && node->isSplit())
        node->m_record.m_updateFlags1 &= kRecalcKeptFlags;
}

void clearOwnFlags(COzeInnerNode* node)
{
    if (node)
        node->m_summary.m_updateFlags1 &= kRecalcKeptFlags;
}

namespace {

void childrenOf(CSysIProperty* node, float density[8], uint16_t material[8])
{
    if (node->getKind() == 2) {
        auto* f = static_cast<CSysIFinalNode*>(node);
        for (int i = 0; i < 8; ++i) {
            density[i] = float(f->m_voxels[i].density) / 127.0f;
            material[i] = f->m_voxels[i].material;
        }
        return;
    }
    auto* n = static_cast<CSysINode*>(node);
    for (int i = 0; i < 8; ++i) {
        const CSysIProperty* c = n->m_children[i].get();
        density[i] = c ? c->m_record.m_density : kNoDensity;
        material[i] = c ? c->m_record.m_shapeClass : 0;
    }
}

void childrenOf(COzeInnerNode* node, float density[8], uint16_t material[8])
{
    for (int i = 0; i < 8; ++i) {
        const SPropertyRecord* s = node->m_children[i] ? summaryOfNode(node->m_children[i].get()) : nullptr;
        density[i] = s ? s->m_density : kNoDensity;
        material[i] = s ? s->m_shapeClass : 0;
    }
}

} // namespace

void combineOctreeChildren(const CVoxelBlockTypeTable* table, COzeInnerNode* node, bool classOnly)
{
    float density[8], unused;
    uint16_t material[8];
    childrenOf(node, density, material);
    combineChildren(table, density, material, classOnly ? &unused : &node->m_summary.m_density,
                    &node->m_summary.m_shapeClass);
}

void combinePropertyChildren(const CVoxelBlockTypeTable* table, CSysIProperty* node, bool classOnly)
{
    if (!node || !node->isSplit())
        return;
    float density[8], unused;
    uint16_t material[8];
    childrenOf(node, density, material);
    combineChildren(table, density, material, classOnly ? &unused : &node->m_record.m_density,
                    &node->m_record.m_shapeClass);
}

} // namespace voxeljobs

using namespace voxeljobs;

// ---------------------------------------------------------------------------
// CRecalcSpeedUp

CRecalcSpeedUp::CRecalcSpeedUp(COzeRootNode* root, const CIntBox& recalcBox, Array3DYContainer<TOstrelData>* source,
                               const CIntBox& sourceBox)
    : m_recalcBox(recalcBox), m_root(root)
{
    // Only cells the source really holds are read from it: a source smaller
    // than the written box grown by 2 (one cell of setData) is not read
    // beyond its end.
    if (source && !source->isCompressed()) {
        m_source = source;
        m_sourceBox = intersection(sourceBox, source->getBox());
        m_inside = strictlyInside(recalcBox, m_sourceBox);
    }
}

void CRecalcSpeedUp::prepare(const CIntBox& nodeBox)
{
    m_activeBox = intersection(nodeBox, m_recalcBox);
    m_currentClasses = nullptr;
    if (isEmpty(m_activeBox)) {
        m_current = nullptr;
        m_neighbourBox = CIntBox();
        return;
    }
    m_neighbourBox = grown(m_activeBox, 1);
    if (m_source && !isEmpty(m_sourceBox) && m_sourceBox.contains(m_neighbourBox)) {
        m_current = m_source;
        ++m_sourceUses;
        return;
    }
    if (m_wholeOnce) {
        const CIntBox whole = grown(m_recalcBox, 1);
        const int64_t cells = int64_t(whole.width()) * whole.height() * whole.depth();
        if (cells > 0 && cells <= kWholeBoxCells) {
            if (!m_whole) {
                m_whole = new Array3DYContainer<TOstrelData>;
                m_whole->m_array.setSize(whole.size());
                copyOut(m_whole.get(), whole, &m_wholeClasses);
            }
            m_neighbourBox = whole;
            m_current = m_whole;
            m_currentClasses = m_classTable ? m_wholeClasses.data() : nullptr;
            return;
        }
    }
    if (!m_scratch) {
        m_scratch = new Array3DYContainer<TOstrelData>;
        m_scratch->m_array.setSize(10, 10, 10);
    }
    copyOut(m_scratch.get(), m_neighbourBox, &m_scratchClasses);
    m_current = m_scratch;
    m_currentClasses = m_classTable ? m_scratchClasses.data() : nullptr;
}

void CRecalcSpeedUp::copyOut(Array3DYContainer<TOstrelData>* into, const CIntBox& box,
                             std::vector<uint8_t>* classes)
{
    // Cells no loaded big segment holds stay type 7 (not known).
    into->m_origin = box.m_min;
    const TOstrelData unknown(7, 0, 0);
    for (int z = 0; z < box.depth(); ++z)
        for (int x = 0; x < box.width(); ++x) {
            TOstrelData* column = into->m_array.column(x, z);
            std::fill(column, column + box.height(), unknown);
        }
    // A small recalculation (a single voxel's) reads the cells of its
    // neighbourhood from the runs, as its walk reads its own; a larger one
    // decodes the leaves that its walk will read again.
    if (m_root)
        m_root->getVoxelArray(box, CIVector3(0, 0, 0), into, true, nullptr, m_fewCells);
    ++m_copies;
    if (!m_classTable)
        return;
    // Only the copied columns are read (the scratch array is larger than
    // most boxes copied into it).
    const Array3DY<TOstrelData>& cells = into->m_array;
    classes->resize(cells.getCellCount());
    for (int z = 0; z < box.depth(); ++z)
        for (int x = 0; x < box.width(); ++x) {
            const TOstrelData* column = into->m_array.column(x, z);
            m_classTable->fillClassesOf(column, size_t(box.height()), kUnknownCell,
                                        classes->data() + (column - cells.getData()));
        }
}

// ---------------------------------------------------------------------------
// SRecalcRecordCover

bool SRecalcRecordCover::ownsNode(int level, const CIntBox& box) const
{
    return engine && level >= 0 && level < engine->m_levelCount &&
           boxInside(box, engine->m_passBoxes[size_t(level)]);
}

bool SRecalcRecordCover::ownsChildren(int level, const CIntBox& box) const
{
    return engine && level >= 1 && level <= engine->m_levelCount &&
           boxInside(box, engine->m_passBoxes[size_t(level - 1)]);
}

bool SRecalcRecordCover::ownsVoxel(const CIVector3& p) const
{
    return engine && !engine->m_passBoxes.empty() && engine->m_passBoxes[0].contains(p);
}

// ---------------------------------------------------------------------------
// COzeRecalcVoxelArray

namespace {

// The fill classes of a column of three cells (bit 3 * dy + b holds bit b
// of the class of the cell at dy; classes use bits 0 to 2) with each bit b
// moved to 3 * dy + 9 * b: the column's terrain, plain and unknown bits
// each in a nine-bit group of their own.
constexpr std::array<uint32_t, 512> kColumnSpread = [] {
    std::array<uint32_t, 512> spread{};
    for (uint32_t c = 0; c < 512; ++c)
        for (uint32_t dy = 0; dy < 3; ++dy)
            for (uint32_t b = 0; b < 3; ++b)
                if (c & (1u << (3 * dy + b)))
                    spread[c] |= 1u << (3 * dy + 9 * b);
    return spread;
}();

constexpr char16_t kRecalcName[] = u"COzeRecalcVoxelArray";

} // namespace

COzeRecalcVoxelArray::COzeRecalcVoxelArray(CVoxelWorldController* controller, COzeRootNode* root,
                                           const CIntBox& box, const CIntBox& writtenBox,
                                           Array3DYContainer<TOstrelData>* source, CVoxelRecalcEngine* engine,
                                           int lowestLevel, bool mark)
    : COzeOctreeTraverse(sharedOperationName<kRecalcName>()), m_box(box), m_lowestLevel(lowestLevel), m_engine(engine),
      m_controller(controller), m_root(root), m_mark(mark ? 1 : 0)
{
    m_modifies = true;
    // Only the derived records change: a small box (a single voxel's
    // neighbourhood) reads its few cells of each leaf from the runs rather
    // than decoding the leaf; larger ones read most of a leaf and decode it.
    m_readsCellsFromRuns =
        root && root->smallWritesReadRuns() && int64_t(box.width()) * box.height() * box.depth() <= kFewCells;
    m_cover.engine = dynamic_cast<const COzeSuperSpeedRecalc*>(engine);
    m_table = controller ? controller->getBlockTypeTable() : nullptr;
    m_speedUp = new CRecalcSpeedUp(root, box, source, grown(writtenBox, 2));
    m_speedUp->m_fewCells = m_readsCellsFromRuns;
    if (!root || root->recalcReadsFillClasses())
        m_speedUp->m_classTable = m_table;
}

bool COzeRecalcVoxelArray::leftAlone(int level, const CIntBox& box) const
{
    if (m_cover.engine)
        return m_cover.ownsChildren(level, box);
    return level <= m_lowestLevel;
}

void COzeRecalcVoxelArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    if (m_cover.ownsNode(info->level, *info->box))
        return;
    clearOwnFlags(node);
    info->mask = childMaskOf(m_box, *info->box);
    info->simplify = true;
}

void COzeRecalcVoxelArray::visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeRecalcVoxelArray::visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

void COzeRecalcVoxelArray::selectVoxels(CSysIProperty* /*node*/, STraverseNodeInfo* info)
{
    info->mask = childMaskOf(m_box, *info->box) | kTraverseSplitRequest;
    info->propertyOps |= kPropertySimplify;
    if ((info->mask & 0xFF) && info->box->width() == 8)
        m_speedUp->prepare(*info->box);
}

void COzeRecalcVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    if (m_cover.ownsNode(info->level, *info->box))
        return;
    if (leftAlone(info->level, *info->box)) {
        clearOwnFlags(node);
        info->propertyOps |= kPropertySimplify;
        return;
    }
    clearOwnFlags(node);
    selectVoxels(node, info);
}

bool COzeRecalcVoxelArray::surroundingsAgree(const CIntBox& cube, const TOstrelData& value, COzeLeafNode* leaf,
                                             const CIntBox& leafBox) const
{
    if (!m_root)
        return false;
    const int edge = cube.width();
    const int top = m_root->getSegmentEdgeY();
    for (int i = 0; i < 27; ++i) {
        const CIVector3 o = neighbourOffset(i);
        const CIVector3 centre(cube.m_min.x + o.x * edge + edge / 2, cube.m_min.y + o.y * edge + edge / 2,
                               cube.m_min.z + o.z * edge + edge / 2);
        if (centre.y < 0 || centre.y >= top)
            continue;
        // A neighbour in the single leaf itself: the look-up would end at
        // this leaf, which holds the value.
        if (leafBox.contains(centre))
            continue;
        if (!m_root->isUniformRegionNear(leaf, leafBox, centre, edge, value))
            return false;
    }
    return true;
}

void COzeRecalcVoxelArray::recalcUniform(CSysIProperty* node, STraverseNodeInfo* info, const TOstrelData& value)
{
    if (node->isSplit())
        node = node->collapse(info->slot);
    // Every neighbour of every voxel inside holds the value (type 7 reads as
    // the voxel too), so each voxel would derive the same; the node's
    // density is what combining eight such voxels level by level gives.
    TOstrelData block[27];
    std::fill(std::begin(block), std::end(block), value);
    const SVoxelDerivation d = deriveVoxel(m_table, block, m_mark);
    float density = float(d.density) / 127.0f;
    const uint16_t classes[8] = {d.material, d.material, d.material, d.material,
                                 d.material, d.material, d.material, d.material};
    for (int level = 1; level <= info->level; ++level) {
        const float densities[8] = {density, density, density, density, density, density, density, density};
        uint16_t unused;
        combineChildren(m_table, densities, classes, &density, &unused);
    }
    SPropertyRecord& r = node->m_record;
    r.m_updateFlags0 = uint16_t((r.m_updateFlags0 & kRecalcKeptFlags) | d.flags);
    r.m_updateFlags1 &= kRecalcKeptFlags;
    r.m_density = density;
    r.m_shapeClass = d.material;
    info->mask = childMaskOf(m_box, *info->box);
    info->propertyOps |= kPropertySimplify;
    ++m_uniformNodes;
}

void COzeRecalcVoxelArray::processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* leaf,
                                         const CIntBox& leafBox, const TOstrelData& leafValue)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    const CIntBox& cube = *info->box;
    if (m_cover.ownsNode(info->level, cube))
        return;
    clearOwnFlags(node);
    if (leftAlone(info->level, cube)) {
        info->propertyOps |= kPropertySimplify;
        return;
    }
    bool uniform;
    if (strictlyInside(cube, leafBox))
        uniform = true;
    else if (cube.width() < 4)
        uniform = false;
    else if (leafValue.getType() == 7)
        uniform = true;
    else
        uniform = surroundingsAgree(cube, leafValue, leaf, leafBox);
    // A split node is made uniform through the slot that holds it.
    if (uniform && (info->slot || !node->isSplit()))
        recalcUniform(node, info, leafValue);
    else
        selectVoxels(node, info);
}

int COzeRecalcVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                                       STraverseLeafInfo* /*leafInfo*/)
{
    if (m_cover.ownsVoxel(position))
        return 100;
    if (!m_speedUp->cell(position))
        m_speedUp->prepare(cubeOf8(position));
    const TOstrelData& v = *cell;
    const CIntBox& near = m_speedUp->m_neighbourBox;
    const Array3DYContainer<TOstrelData>* source = m_speedUp->m_current.get();
    const bool inside = source && position.x > near.m_min.x && position.x + 1 < near.m_max.x &&
                        position.y > near.m_min.y && position.y + 1 < near.m_max.y && position.z > near.m_min.z &&
                        position.z + 1 < near.m_max.z;
    SVoxelDerivation d;
    if (inside) {
        // The whole neighbourhood lies in the source: read it column by
        // column (neighbourOffset's order: x fastest, then y, then z). The
        // voxel's lowest neighbour (x - 1, y - 1, z - 1) is the
        // neighbourhood's corner; a step of x is a line, of z a slice.
        const CIVector3& o = source->m_origin;
        const Array3DY<TOstrelData>& cells = source->m_array;
        const TOstrelData* corner =
            cells.column(position.x - 1 - o.x, position.z - 1 - o.z) + (position.y - 1 - o.y);
        const ptrdiff_t line = cells.getLineLength(), slice = cells.getSliceLength();
        if (m_speedUp->m_currentClasses) {
            // The fill classes of the neighbourhood from those of the copy, a
            // column of three at a time (bit 3 * dy + b of a column holds bit
            // b of the cell at dy); a cell of type 7 reads as the voxel, and
            // so does the middle one.
            const uint8_t* classes = m_speedUp->m_currentClasses + (corner - cells.getData());
            uint32_t terrain = 0, plain = 0, unknown = 1u << 13;
            for (int dz = 0; dz < 3; ++dz) {
                // The layer's nine cells, each class in nine bits of its
                // own (bit dx + 3 * dy + 9 * b), then its three masks.
                uint32_t layer = 0;
                for (int dx = 0; dx < 3; ++dx) {
                    const uint8_t* c = classes + dz * slice + dx * line;
                    layer |= kColumnSpread[uint32_t(c[0]) | uint32_t(c[1]) << 3 | uint32_t(c[2]) << 6] << dx;
                }
                const int at = 9 * dz;
                terrain |= (layer & 0x1FFu) << at;
                plain |= ((layer >> 9) & 0x1FFu) << at;
                unknown |= ((layer >> 18) & 0x1FFu) << at;
            }
            static_assert(CVoxelBlockTypeTable::kFillTerrain == 1 && CVoxelBlockTypeTable::kFillPlain == 2 &&
                          CRecalcSpeedUp::kUnknownCell == 4);
            const uint32_t own = m_table->fillClass(v.getType());
            terrain = (terrain & ~unknown) | (unknown & (0u - (own & 1u)));
            plain = (plain & ~unknown) | (unknown & (0u - ((own >> 1) & 1u)));
            uint16_t faces = 0;
            if (faceConditionsReadNeighbours(*m_table, v)) {
                gatherNeighbourhood(corner, line, slice, v, m_localBlock);
                faces = voxelFaceConditions(*m_table, m_localBlock);
            }
            d = deriveVoxelFrom(m_table, v, terrain, plain, faces, m_mark);
        } else {
            gatherNeighbourhood(corner, line, slice, v, m_localBlock);
            d = deriveVoxel(m_table, m_localBlock, m_mark);
        }
    } else {
        for (int i = 0; i < 27; ++i) {
            const TOstrelData* n = m_speedUp->cell(position.add(neighbourOffset(i)));
            m_localBlock[i] = n && n->getType() != 7 ? *n : v;
        }
        m_localBlock[13] = v;
        d = deriveVoxel(m_table, m_localBlock, m_mark);
    }
    entry->flags = uint16_t((entry->flags & kRecalcKeptFlags) | d.flags);
    entry->material = d.material;
    entry->density = d.density;
    return 320;
}

void COzeRecalcVoxelArray::endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    if (!node || !node->isSplit() || m_cover.ownsNode(info->level, *info->box))
        return;
    if (!m_cover.engine && info->level < m_lowestLevel)
        return;
    combinePropertyChildren(m_table, node);
}

void COzeRecalcVoxelArray::endNode(COzeInnerNode* node, STraverseNodeInfo* info)
{
    if (m_cover.ownsNode(info->level, *info->box))
        return;
    combineOctreeChildren(m_table, node);
}

// ---------------------------------------------------------------------------
// COzeFastRecalcVoxelArray

COzeFastRecalcVoxelArray::COzeFastRecalcVoxelArray(CVoxelWorldController* controller, COzeRootNode* root,
                                                   const CIntBox& box)
    : m_box(box), m_controller(controller), m_root(root)
{
    m_name = u"COzeFastRecalcVoxelArray";
    m_modifies = true;
    m_table = controller ? controller->getBlockTypeTable() : nullptr;
}

void COzeFastRecalcVoxelArray::selectChildren(COzeInnerNode* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    clearOwnFlags(node);
    info->mask = childMaskOf(m_box, *info->box);
}

void COzeFastRecalcVoxelArray::visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeFastRecalcVoxelArray::visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

void COzeFastRecalcVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    clearOwnFlags(node);
    info->mask = childMaskOf(m_box, *info->box);
    // The cells of a full leaf differ even where their derived data agreed:
    // a node without children is split so that each voxel gets its class,
    // and made one again where the classes agree.
    if (!node->isSplit()) {
        info->mask |= kTraverseSplitRequest;
        info->propertyOps |= kPropertySimplify;
    }
}

void COzeFastRecalcVoxelArray::processNodeEx(CSysIProperty* node, STraverseNodeInfo* info, COzeLeafNode* /*leaf*/,
                                             const CIntBox& /*leafBox*/, const TOstrelData& leafValue)
{
    if (voxeljobs::outsideUpdateList(m_updateList.get(), info))
        return;
    clearOwnFlags(node);
    info->mask = childMaskOf(m_box, *info->box);
    // Every voxel of a single leaf has the leaf's value.
    if (!node->isSplit())
        node->m_record.m_shapeClass = voxelClassRule(m_table, leafValue);
}

int COzeFastRecalcVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& /*position*/,
                                           const TOstrelData* cell, STraverseLeafInfo* /*leafInfo*/)
{
    entry->material = voxelClassRule(m_table, *cell);
    return 50;
}

void COzeFastRecalcVoxelArray::endPropertyNode(CSysIProperty* node, STraverseNodeInfo* /*info*/)
{
    combinePropertyChildren(m_table, node, true);
}

void COzeFastRecalcVoxelArray::endNode(COzeInnerNode* node, STraverseNodeInfo* /*info*/)
{
    combineOctreeChildren(m_table, node, true);
}
