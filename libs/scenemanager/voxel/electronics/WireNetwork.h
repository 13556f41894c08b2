// The wire network's elements: wire blocks (boxes of wire voxels), wire
// nodes (electronic parts at a voxel position with their logic element),
// islands (connected groups of blocks that share one wire of the world
// circuit) and node connectors (which island meets which slot of the part at
// a position). The network (VoxelElectronics.h) files the blocks, rebuilds
// the islands and owns the circuit.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"

class CGlobalNodeConnector;
class CGlobalVoxelElectronic;
class CLocalVoxelElectronic;
class CWireIsland;
class QelLogicConnection;
class QelLogicObject;

// Edge of a big segment in voxels; the big segment of a voxel is the floor
// division of its x and z by it.
constexpr int kWireSegmentEdge = 1024;
CIVector2 wireSegmentOf(const CIVector3& voxel);

// Node types of the parts.
enum : int {
    kWireNodeInverter = 1,
    kWireNodeAnd = 2,
    kWireNodeOr = 3,
    kWireNodeNand = 4,
    kWireNodeSwitch = 5,
    kWireNodeLamp = 6,
    kWireNodeClock = 7,
    kWireNodeFlipFlop = 8,
};
inline bool isWireNodeType(int type) { return type >= kWireNodeInverter && type <= kWireNodeFlipFlop; }

// Lexicographic order of positions (x, then y, then z).
struct WirePositionLess {
    bool operator()(const CIVector3& a, const CIVector3& b) const
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};

class CWireBlock : public ReferenceQelOB {
public:
    // Node position, slot and kind of the template.
    CWireBlock(const CWireBlock* attachmentOf, const CIntBox& box);
    CWireBlock(const CIntBox& box, const CIVector3& nodePosition, int slot, int kind);
    ~CWireBlock() override;

    CWireBlock(const CWireBlock&) = delete;
    CWireBlock& operator=(const CWireBlock&) = delete;

    // A plain wire is attached to no node (node y -1).
    bool isPlain() const { return m_nodeY == -1; }
    CIVector3 getNodePosition() const { return CIVector3(m_nodeX, m_nodeY, m_nodeZ); }
    bool sameAttachment(const CWireBlock& o) const
    {
        return m_nodeX == o.m_nodeX && m_nodeY == o.m_nodeY && m_nodeZ == o.m_nodeZ && m_slot == o.m_slot &&
               m_kind == o.m_kind;
    }

    // Links with every filed block whose box overlaps or touches this one
    // (edges and corners too) in the network's box hash.
    void linkNeighbours(CGlobalVoxelElectronic* network);
    void unlinkNeighbours();
    void relinkNeighbours(CGlobalVoxelElectronic* network);
    // Adds the block and every block reachable over neighbour links; walks
    // with its own stack, so a long wire costs no call depth.
    void collectConnected(std::set<CWireBlock*>& set);
    // The first neighbour (set order) with the same attachment and kind whose
    // box shares a full face with this one in the same big segment.
    CWireBlock* findMergePartner(CIntBox& merged) const;

    CIntBox m_box;
    int32_t m_nodeX = 0;
    int32_t m_nodeZ = 0;
    int16_t m_nodeY = -1;
    int16_t m_slot = 0;
    bool m_inNetwork = false;
    bool m_queued = false;
    int32_t m_kind = 0;
    // Block list of the segment electronics.
    CWireBlock* m_segmentNext = nullptr;
    CWireBlock* m_segmentPrev = nullptr;
    bool m_inSegmentList = false;
    // The network's queue of changed blocks.
    CWireBlock* m_queueNext = nullptr;
    CWireBlock* m_queuePrev = nullptr;
    bool m_inQueue = false;
    std::set<CWireBlock*> m_neighbours;
    qel_refptr<CWireIsland> m_island;
    // Held while the island is connected and the block has a node.
    qel_refptr<CGlobalNodeConnector> m_connector;
    CLocalVoxelElectronic* m_segment = nullptr;
};

// Joins two boxes that share a full face, with both lower corners in one big
// segment; false (merged untouched) otherwise. Overlapping boxes never join.
bool mergeWireBoxes(const CIntBox& a, const CIntBox& b, CIntBox& merged);
// The parts of a outside b (at most six, disjoint); a and b overlap.
void subtractBox(const CIntBox& a, const CIntBox& b, std::vector<CIntBox>& pieces);
// The box holds at least one voxel.
bool hasVolume(const CIntBox& box);

class CWireIsland : public ReferenceQelOB {
public:
    explicit CWireIsland(CGlobalVoxelElectronic* network);
    ~CWireIsland() override;

    CWireIsland(const CWireIsland&) = delete;
    CWireIsland& operator=(const CWireIsland&) = delete;

    // Points every block at this island and registers it at the connectors
    // of the blocks' nodes.
    void connectNodes();
    void disconnectNodes();
    void removeBlock(CWireBlock* block);

    QelLogicConnection* getConnection() const { return m_connection; }

    CGlobalVoxelElectronic* m_network;
    QelLogicConnection* m_connection = nullptr;
    std::set<CWireBlock*> m_blocks;
    bool m_connected = false;
};

class CWireNode : public ReferenceQelOB {
public:
    // The position must hold no node yet (the network refuses a second one).
    CWireNode(CLocalVoxelElectronic* segment, const CIVector3& position, int type);
    ~CWireNode() override;

    CWireNode(const CWireNode&) = delete;
    CWireNode& operator=(const CWireNode&) = delete;

    CQelString getClassName() override;
    // The element of the type; none for a type outside 1..8.
    void createLogicObject();
    QelLogicObject* getLogicObject() const { return m_logicObject.get(); }
    // The element changed state: the entity control hears of the position.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;
    // Unwires the element from the islands of its connector and leaves the
    // network (the segment electronics that drop the node call it).
    void unwire();

    CIVector3 m_position;
    int32_t m_type;
    CLocalVoxelElectronic* m_segment;
    qel_refptr<QelLogicObject> m_logicObject;
    qel_refptr<CGlobalNodeConnector> m_connector;
    CWireNode* m_segmentNext = nullptr;
    CWireNode* m_segmentPrev = nullptr;
    bool m_inSegmentList = false;
};

class CGlobalNodeConnector : public ReferenceQelOB {
public:
    // Registers itself in the network's map unless the position is taken.
    CGlobalNodeConnector(CGlobalVoxelElectronic* network, const CIVector3& position);
    ~CGlobalNodeConnector() override;

    CGlobalNodeConnector(const CGlobalNodeConnector&) = delete;
    CGlobalNodeConnector& operator=(const CGlobalNodeConnector&) = delete;

    // Every island of a slot is kept in arrival order; the first is the
    // slot's recorded island and the only one wired to the node's element (a
    // slot reads or drives one wire). When it goes, the next one is wired.
    void addIsland(int slot, CWireIsland* island);
    void removeIsland(int slot, CWireIsland* island);
    // The recorded island of a slot, or null.
    CWireIsland* getIsland(int slot) const;
    bool canWire(int slot) const;
    int getIslandCount() const { return int(m_islands.size()); }

    CWireNode* m_node = nullptr;
    CIVector3 m_position;
    CGlobalVoxelElectronic* m_network;
    std::multimap<int, CWireIsland*> m_islands;
};
