// The object octree of a main group: groups register themselves in the leaves
// their boxes meet, so that box queries over many groups visit only the leaves
// the query box meets. The octree mirrors a tree of source nodes (plain boxes
// with eight children) made by createOctreeNode and splitOctreeNode.
#pragma once

#include <vector>

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "math/Box.h"

class CGroup;

struct SOctreeSourceNode {
    int32_t words[2] = {0, 0};
    CBox box;
    SOctreeSourceNode* children[8] = {};

    SOctreeSourceNode() = default;
    ~SOctreeSourceNode();
    SOctreeSourceNode(const SOctreeSourceNode&) = delete;
    SOctreeSourceNode& operator=(const SOctreeSourceNode&) = delete;
};

// A node with a copy of the box and no children (owned by the caller).
SOctreeSourceNode* createOctreeNode(const CBox& box);
// Gives the node eight children: the octants of its box, cut at the centre.
void splitOctreeNode(SOctreeSourceNode* node);
// The deepest node containing the point, descending into the first child that
// contains it; null when the node is null or does not contain the point.
SOctreeSourceNode* findOctreeLeaf(const CVector3& point, SOctreeSourceNode* node);
// Every leaf below the node whose box meets the query box, added while count
// is below capacity.
void collectSourceLeaves(const CBox& box, SOctreeSourceNode* node, SOctreeSourceNode** array, int& count,
                         int capacity);

class CObjectOctree : public CQelOB {
public:
    explicit CObjectOctree(const CBox& box) : m_box(box) {}
    // Deletes the children; the registered groups are not owned.
    ~CObjectOctree() override;
    CObjectOctree(const CObjectOctree&) = delete;
    CObjectOctree& operator=(const CObjectOctree&) = delete;

    // Keeps the source node and builds one child per child of it, recursively.
    void mirror(SOctreeSourceNode* source);
    // Leaves meeting the box (a leaf answers itself).
    void collectLeaves(std::vector<CObjectOctree*>& out, const CBox& box);

    bool isLeaf() const { return m_children[0] == nullptr; }
    const CBox& getBox() const { return m_box; }
    CObjectOctree* getChild(int i) const { return m_children[i]; }
    SOctreeSourceNode* getSource() const { return m_source; }
    // The groups registered in this leaf (not owned).
    std::vector<CGroup*>& objects() { return m_objects; }

private:
    std::vector<CGroup*> m_objects;
    CBox m_box;
    SOctreeSourceNode* m_source = nullptr;
    CObjectOctree* m_children[8] = {};
};
