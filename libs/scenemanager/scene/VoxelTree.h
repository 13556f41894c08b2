// The voxel world's structure: a horizontal grid of square cells, each the
// root of an octree whose leaves hold the cell lists. A walk (query or
// walkVisible) visits the nine cells around the position's cell and descends
// where the cell boxes meet the plane volume: straddling nodes test their
// octants, nodes inside every plane are walked whole without tests. With
// the create flag missing nodes are made on the way and emptied ones pruned
// afterwards. Each element counts the instance-list entries of its subtree.
//
// Elements at the leaf depth are leaves; cell roots are nodes, made on
// demand and never pruned. Octant i of a box: bit 0 upper x half, bit 1
// upper y half, bit 2 upper z half.
//
// Elements come from the structure's pool (VoxelElementPool): a released
// element goes back to it with the storage of its lists kept, so the steady
// adding, moving and removing of instances allocates nothing.
//
// At most kMaxPlanes planes are prepared for a walk; further planes are left
// out, so a walk with more reports a larger volume, never a smaller one.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "scene/OcclusionCube.h"
#include "scene/Structure.h"
#include "vertex/VertexDescription.h"

class CQelCanvas;

namespace scenemanager {

class VoxelElementPool;
class VoxelOcclusionNode;

class VoxelOcclusionElement : public ReferenceQelOB {
public:
    // A pooled element goes back to its pool; any other is deleted.
    void dispose() override;
    virtual bool isLeaf() const = 0;
    virtual bool isEmpty() const;
    virtual bool isHiddenInView(int n) const = 0;

    // Bit n (taken modulo 32) of the view bits.
    void setViewBit(int n, bool value);
    bool getViewBit(int n) const;

    ChildElement lists;
    uint32_t viewBits = 0;
    VoxelOcclusionNode* parent = nullptr;
    int32_t subtreeInstances = 0;

protected:
    friend class VoxelElementPool;
    // Back to the state of a fresh element, keeping the lists' storage.
    virtual void recycle();
    VoxelElementPool* m_pool = nullptr;
};

class VoxelOcclusionLeaf : public VoxelOcclusionElement {
public:
    bool isLeaf() const override { return true; }
    bool isHiddenInView(int n) const override { return !getViewBit(n); }
};

class VoxelOcclusionNode : public VoxelOcclusionElement {
public:
    ~VoxelOcclusionNode() override;

    bool isLeaf() const override { return false; }
    bool isEmpty() const override;
    // With instances of its own: bit n clear. Otherwise hidden only when
    // every existing child is hidden (a missing child counts as hidden).
    bool isHiddenInView(int n) const override;
    // Releases every child that reports itself empty.
    void prune();
    // The same for the children touched since the last pruning: reached by a
    // walk or a lookup (getCellAt, findLeaf), or made. The walks prune this
    // way, so a walk reads only the children it reaches; a child emptied
    // through its members alone is left to prune().
    void pruneTouched();
    void touch(int i) { m_touched = static_cast<uint8_t>(m_touched | (1u << i)); }

    qel_refptr<VoxelOcclusionElement> children[8];

protected:
    void recycle() override;

private:
    uint8_t m_touched = 0; // bit i: child i
};

// The elements of one structure, made in blocks and handed out again after
// their release. Each element handed out holds a count on the pool, so an
// element that outlives its structure still has somewhere to return to.
class VoxelElementPool : public ReferenceQelOB {
public:
    static constexpr int kBlock = 256;
    ~VoxelElementPool() override;

    VoxelOcclusionLeaf* takeLeaf();
    VoxelOcclusionNode* takeNode();
    // Called by a pooled element whose last reference went.
    void give(VoxelOcclusionElement* element);

    size_t freeLeaves() const { return m_freeLeaves.size(); }
    size_t freeNodes() const { return m_freeNodes.size(); }

private:
    template <class T>
    static T* take(VoxelElementPool* pool, std::vector<T*>& free, std::vector<T*>& blocks);

    std::vector<VoxelOcclusionLeaf*> m_freeLeaves;
    std::vector<VoxelOcclusionNode*> m_freeNodes;
    std::vector<VoxelOcclusionLeaf*> m_leafBlocks; // arrays of kBlock
    std::vector<VoxelOcclusionNode*> m_nodeBlocks;
};

// A pending occlusion query or box request.
struct OcclusionRecord {
    int32_t query = -1; // the query id, or the sample count once taken
    VoxelOcclusionElement* element = nullptr;
    CBox box;
};

class VoxelTreeStructure : public SceneManagerStructure {
public:
    static constexpr int kMaxPlanes = 16;
    static constexpr int kQueryPool = 1024;
    static constexpr int64_t kMaxGridCells = 1 << 22;

    // Null (with a log line) when a unit component is not finite or not
    // above 0, the cell size is not above 0, a half size is negative or the
    // grid would exceed kMaxGridCells cells.
    static qel_refptr<VoxelTreeStructure> create(CQelCanvas* canvas, int halfWidth, int cellSize, int halfDepth,
                                                 const CVector3& unit);
    ~VoxelTreeStructure() override;

    void walkVisible(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user,
                     int flags) override;
    void query(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user,
               int flags) override;
    // The ground-plane extent: (-halfWidth * unit.x, 0, -halfDepth * unit.z)
    // to (halfWidth * unit.x, 0, halfDepth * unit.z).
    CBox getExtent() const override;
    // The lists of every element on the path from the cell root to the leaf
    // that contains the position (bounds inclusive), at most capacity.
    int getCellAt(const CVector3& position, ChildElement** out, int capacity) override;

    // Cell coordinates of a position; the cell's box.
    void getCellCoords(const CVector3& position, int& cx, int& cz) const;
    CBox getCellBox(int cx, int cz) const;
    // The cell root, made when missing; null outside the grid.
    VoxelOcclusionNode* getCellNode(int cx, int cz);
    VoxelOcclusionNode* getCellNode(const CVector3& position);
    // The root without making one (null when missing or outside).
    VoxelOcclusionNode* peekCellNode(int cx, int cz) const;

    int getLeafDepth() const { return m_leafDepth; }
    // The leaf depth of a cell size: 2 -> 1, 4 -> 2, 8 -> 3, 16 -> 4,
    // 64 -> 6, any other -> 5.
    static int leafDepthForCellSize(int cellSize);
    const CVector3& getCellExtent() const { return m_cellExtent; }
    int getGridWidth() const { return m_gridWidth; }
    int getGridHeight() const { return m_gridHeight; }

    // The view-filtered walks and the leaf lookup.
    void setViewBitIndex(int n) { m_viewBit = n; }
    void walkVisiblePartial(VoxelOcclusionElement* element, const CBox& box, const CCullPlane* planes, int count,
                            int depth, StructureCallback callback, void* user);
    void walkVisibleFull(VoxelOcclusionElement* element, const CBox& box, int depth, StructureCallback callback,
                         void* user);
    VoxelOcclusionLeaf* findLeaf(const CVector3& point);

    // The occlusion-query facility.
    void queueOcclusionBox(const CBox& box, VoxelOcclusionElement* element);
    int flushOcclusionBoxes();
    void drawOcclusionBox(const CBox& box, VoxelOcclusionElement* element);
    int beginOcclusionQuery(const CBox& box, VoxelOcclusionElement* element);
    void endOcclusionQuery();
    bool isOcclusionResultReady();
    // The oldest pending record with the sample count in place of the id;
    // false when nothing is pending.
    bool takeOcclusionResult(OcclusionRecord& record);
    void setDepthWrite(bool on);
    void deletePooledQueries();
    int getFreeQueryCount() const { return m_freeQueries; }
    CQelVertexBuffer* getOcclusionVertexBuffer() const { return m_cube.vertices.get(); }
    CQelIndexBuffer* getOcclusionIndexBuffer() const { return m_cube.indices.get(); }
    CQelVertexDescription* getOcclusionDescription() const { return m_cube.description.get(); }

    // Splits a box into its eight octants (order as above).
    static void splitIntoOctants(const CBox& box, CBox out[8]);

private:
    VoxelTreeStructure(CQelCanvas* canvas, int halfWidth, int cellSize, int halfDepth, const CVector3& unit);
    void createOcclusionGeometry();
    void walk(const CVector3& position, const PlaneList& planes, StructureCallback callback, void* user, int flags);
    void walkPartial(VoxelOcclusionElement* element, const CBox& box, const CCullPlane* planes, int count,
                     bool create, int depth, StructureCallback callback, void* user);
    void walkFull(VoxelOcclusionElement* element, const CBox& box, bool create, int depth,
                  StructureCallback callback, void* user);
    void visitLeaf(VoxelOcclusionElement* leaf, const CBox& box, const CCullPlane* planes, int count,
                   StructureCallback callback, void* user);
    qel_refptr<VoxelOcclusionElement> makeChild(VoxelOcclusionNode* parent, int depth);

    CQelCanvas* m_canvas;
    qel_refptr<VoxelElementPool> m_pool; // before the grid: outlives the elements it holds
    int m_halfWidth;
    int m_cellSize;
    int m_halfDepth;
    CVector3 m_unit;
    CVector3 m_cellExtent;
    int m_leafDepth;
    int m_offsetX;
    int m_offsetZ;
    int m_gridWidth;
    int m_gridHeight;
    std::vector<qel_refptr<VoxelOcclusionNode>> m_grid; // row z, column x
    int m_viewBit = 0;

    OcclusionCube m_cube;
    int32_t m_queryPool[kQueryPool];
    int m_freeQueries = 0;
    int32_t m_currentQuery = -1;
    std::deque<OcclusionRecord> m_pending;
    std::vector<OcclusionRecord> m_boxRequests;
    bool m_depthWrite = true;
};

} // namespace scenemanager
