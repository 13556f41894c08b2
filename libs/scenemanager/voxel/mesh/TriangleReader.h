// The readers of painted voxel meshes for the physics layer: they walk the
// octree over a voxel box and hand on the triangles that the mesher recorded
// in the nodes' temporary meshes (COzeTriangleVoxelArray<false>: the smooth
// and block meshes; <true>: the water meshes), read from the pools of the
// render block's painter, each with the physics material of its class and
// the code of its render block. Built on the caller's stack and run at once
// on the main thread (CQelOzeTriCallback through the root's triangle query).
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/OctreeTraverse.h"

class COstrelController;
class COzeRootNode;
class CStdOstrelPainter;
class CTemporaryMeshData;
class CTriSender;
class CVoxelRenderBlock;
class CVoxelRenderBlocks;

template <bool Water>
class COzeTriangleVoxelArray : public COzeOctreeTraverse {
public:
    // The render block edge along x and z, and the node edge at which the
    // render block is looked up (a sixteenth of the octree cubes' edge).
    static constexpr int kBlockEdge = 64;

    // box: the voxel box; queryBox: the query in the space of the painted
    // vertices; blockOffset: added to every vertex handed on.
    COzeTriangleVoxelArray(COzeRootNode* root, COstrelController* controller, CVoxelRenderBlocks* terrain,
                           const CIntBox& box, const CBox& queryBox, const CVector3& blockOffset,
                           CTriSender* receiver);

    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void endNode(COzeInnerNode* node, STraverseNodeInfo* info) override;
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }

    // Hands on the triangles of one node's ranges.
    void emitNodeTriangles(const CTemporaryMeshData& mesh);
    // At a node of the render block edge with no block current: its render
    // block and that block's painter become current.
    void enterBlock(const CIntBox& node);

    // Triangles handed on.
    int m_sent = 0;

private:
    void leaveBlock(const CIntBox& node);
    void chooseChildren(STraverseNodeInfo* info);

    CIntBox m_box;
    COzeRootNode* m_root;
    COstrelController* m_controller;
    CVector3 m_blockOffset;
    CBox m_queryBox;
    CVoxelRenderBlocks* m_terrain;
    CVoxelRenderBlock* m_block = nullptr;
    CStdOstrelPainter* m_painter = nullptr;
    int32_t m_blockCode = 0;
    CTriSender* m_receiver;
};

extern template class COzeTriangleVoxelArray<false>;
extern template class COzeTriangleVoxelArray<true>;
