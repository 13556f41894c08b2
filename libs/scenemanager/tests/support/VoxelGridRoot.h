// A voxel world root over a small grid of big segments, lookups through it,
// and a visitor that writes one value into a box: the shared fixtures of the
// octree, walker and segment-stream suites.
#pragma once

#include <algorithm>
#include <vector>

#include "voxel/CompressedNode.h"
#include "voxel/OctreeTraverse.h"

namespace voxeltest {

inline const TOstrelData kBelow(7, 0, 0);
inline const TOstrelData kStone(3, 1, 2);

// The root seam over a grid of big segments of edge 1024 (or another power
// of two), as the world's root node gives it; top nodes hang below it by
// their linear grid index.
class GridRoot : public COzeRootNodeBase {
public:
    GridRoot(int width, int depth, CIVector2 origin = CIVector2(0, 0), int edge = 1024)
        : m_width(width), m_depth(depth), m_origin(origin), m_edge(edge), m_cells(size_t(width * depth))
    {
    }
    ~GridRoot() override
    {
        for (auto& cell : m_cells)
            if (cell) {
                cell->m_parent = nullptr;
                cell->m_indexInParent = -1;
            }
    }

    COzeOctreeNode* getSegmentOctree(const CIVector2& index) const override
    {
        const int i = index.x - m_origin.x, j = index.y - m_origin.y;
        if (i < 0 || j < 0 || i >= m_width || j >= m_depth)
            return nullptr;
        return m_cells[size_t(j * m_width + i)].get();
    }
    int getDepth() const override
    {
        int depth = 0;
        while ((1 << depth) < m_edge)
            ++depth;
        return depth;
    }
    CIVector3 getSegmentEdge() const override { return CIVector3(m_edge, m_edge, m_edge); }
    CIntBox getRootBox() const override
    {
        return CIntBox(m_origin.x * m_edge, 0, m_origin.y * m_edge, (m_origin.x + m_width) * m_edge, m_edge,
                       (m_origin.y + m_depth) * m_edge);
    }
    // The cube of big segment (sx, sz).
    CIntBox segmentBox(int sx, int sz) const
    {
        return CIntBox(sx * m_edge, 0, sz * m_edge, (sx + 1) * m_edge, m_edge, (sz + 1) * m_edge);
    }
    int edge() const { return m_edge; }
    void replaceChild(COzeOctreeNode* oldChild, COzeOctreeNode* newChild) override
    {
        qel_refptr<COzeOctreeNode> holdOld(oldChild), holdNew(newChild);
        const int a = oldChild->m_indexInParent;
        m_cells[size_t(a)] = newChild;
        oldChild->m_parent = nullptr;
        oldChild->m_indexInParent = -1;
        newChild->m_parent = this;
        newChild->m_indexInParent = a;
    }

    // A fresh big segment: one single leaf of the segment edge holding value.
    COzeSingleNode* addSegment(int sx, int sz, const TOstrelData& value = kBelow)
    {
        auto* leaf = new COzeSingleNode(m_edge, nullptr);
        leaf->m_value = value;
        leaf->m_originX = sx * m_edge;
        leaf->m_originY = 0;
        leaf->m_originZ = sz * m_edge;
        setSegment(sx, sz, leaf);
        return leaf;
    }
    // Puts node in the grid cell of big segment (sx, sz).
    void setSegment(int sx, int sz, COzeOctreeNode* node)
    {
        const int a = (sz - m_origin.y) * m_width + (sx - m_origin.x);
        if (m_cells[size_t(a)]) {
            m_cells[size_t(a)]->m_parent = nullptr;
            m_cells[size_t(a)]->m_indexInParent = -1;
        }
        m_cells[size_t(a)] = node;
        node->m_parent = this;
        node->m_indexInParent = a;
    }

private:
    int m_width, m_depth;
    CIVector2 m_origin;
    int m_edge;
    std::vector<qel_refptr<COzeOctreeNode>> m_cells;
};

// The leaf that holds a voxel, found from the top of its big segment;
// compressed sub-trees on the way are expanded.
inline COzeLeafNode* leafAt(GridRoot& root, const CIVector3& p)
{
    const int e = root.edge();
    const auto down = [e](int v) { return v >= 0 ? v / e : -((-v + e - 1) / e); };
    COzeOctreeNode* node = root.getSegmentOctree(CIVector2(down(p.x), down(p.z)));
    CIntBox box = root.segmentBox(down(p.x), down(p.z));
    while (node && (node->m_kind == COzeOctreeNode::KindInner || node->m_kind == COzeOctreeNode::KindCompressed)) {
        if (node->m_kind == COzeOctreeNode::KindCompressed) {
            node = static_cast<COzeOctreeCompressed*>(node)->expand();
            continue;
        }
        const CIVector3 c = box.center();
        const int i = childIndexOf(p, c);
        const int half = box.width() / 2;
        box.m_min = CIVector3(box.m_min.x + ((i & 1) ? half : 0), box.m_min.y + ((i & 2) ? half : 0),
                              box.m_min.z + ((i & 4) ? half : 0));
        box.m_max = CIVector3(box.m_min.x + half, box.m_min.y + half, box.m_min.z + half);
        node = static_cast<COzeInnerNode*>(node)->m_children[i].get();
    }
    return static_cast<COzeLeafNode*>(node);
}

inline TOstrelData valueAt(GridRoot& root, const CIVector3& p)
{
    COzeLeafNode* leaf = leafAt(root, p);
    if (leaf->m_kind == COzeOctreeNode::KindSingle)
        return static_cast<COzeSingleNode*>(leaf)->m_value;
    return static_cast<COzeFullNode*>(leaf)->getVoxelAtWorld(p);
}

inline bool boxContains(const CIntBox& outer, const CIntBox& inner)
{
    return inner.m_min.x >= outer.m_min.x && inner.m_min.y >= outer.m_min.y && inner.m_min.z >= outer.m_min.z &&
           inner.m_max.x <= outer.m_max.x && inner.m_max.y <= outer.m_max.y && inner.m_max.z <= outer.m_max.z;
}

inline int selectionIn(const CIntBox& box, const CIntBox& cube)
{
    return childSelectionTable[childSelectionIndex(box, cube.center())];
}

// Writes one value into a box, as the single-value writer of the voxel
// operations does: single leaves inside the box take the value, others are
// expanded; full leaves are written cell by cell; everything asks to be
// simplified on the way back up.
class BoxWriter : public COzeOctreeTraverse {
public:
    BoxWriter(const CIntBox& box, const TOstrelData& value) : m_box(box), m_value(value) {}
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }
    void selectChildren(COzeInnerNode* /*node*/, STraverseNodeInfo* info) override
    {
        info->mask = selectionIn(m_box, *info->box);
        info->simplify = true;
    }
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override
    {
        if (boxContains(m_box, *info->box))
            leaf->m_value = m_value;
        else if (!(leaf->m_value == m_value))
            info->expand = true;
    }
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override
    {
        const CIntBox& c = *info->box;
        for (int z = std::max(c.m_min.z, m_box.m_min.z); z < std::min(c.m_max.z, m_box.m_max.z); ++z)
            for (int x = std::max(c.m_min.x, m_box.m_min.x); x < std::min(c.m_max.x, m_box.m_max.x); ++x)
                for (int y = std::max(c.m_min.y, m_box.m_min.y); y < std::min(c.m_max.y, m_box.m_max.y); ++y)
                    leaf->setVoxel(CIVector3(x, y, z).sub(c.m_min), m_value);
        info->simplify = true;
        return 0;
    }
    CIntBox m_box;
    TOstrelData m_value;
};

} // namespace voxeltest
