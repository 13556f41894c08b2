/*
 * Keeps the graph of wire blocks and ties connected groups of them to the logic elements of
 * electronic parts. Blocks find their neighbours through the network's box hash, and
 * collectConnected walks those links to gather one group. An island gives such a group one circuit
 * connection and, in connectNodes, enters itself at the connector of each attached node position.
 * Islands and nodes meet in the connector, and whichever arrives second does the wiring. Links
 * between blocks, and from connectors to islands and nodes, are raw pointers, so unlinkNeighbours,
 * disconnectNodes and unwire must run before their object goes.
 */
#include "voxel/electronics/WireNetwork.h"

#include "logic/QelLogic.h"
#include "voxel/electronics/VoxelElectronics.h"

// Floor division keeps segments equally wide below zero: x = -1 gives segment -1, 1023 gives 0 and
// 1024 gives 1. Height plays no part.
CIVector2 wireSegmentOf(const CIVector3& voxel)
{
    return CIVector2(floorDiv(voxel.x, kWireSegmentEdge), floorDiv(voxel.z, kWireSegmentEdge));
}

// ---------------------------------------------------------------------------
// CWireBlock

CWireBlock::CWireBlock(const CWireBlock* attachmentOf, const CIntBox& box)
    : m_box(box), m_nodeX(attachmentOf->m_nodeX), m_nodeZ(attachmentOf->m_nodeZ), m_nodeY(attachmentOf->m_nodeY),
      m_slot(attachmentOf->m_slot), m_kind(attachmentOf->m_kind)
{
}

CWireBlock::CWireBlock(const CIntBox& box, const CIVector3& nodePosition, int slot, int kind)
    : m_box(box), m_nodeX(nodePosition.x), m_nodeZ(nodePosition.z), m_nodeY(int16_t(nodePosition.y)),
      m_slot(int16_t(slot)), m_kind(kind)
{
}

CWireBlock::~CWireBlock()
{
    unlinkNeighbours();
    m_connector = nullptr;
    m_island = nullptr;
}

void CWireBlock::linkNeighbours(CGlobalVoxelElectronic* network)
{
    if (!network)
        return;
    // Boxes are half open, so a box from x = 0 to 4 and one starting at 4 touch without sharing a
    // voxel. Grown by one, the first reaches from -1 to 5 and overlaps the second.
    CIntBox grown = m_box;
    grown.m_min = CIVector3(grown.m_min.x - 1, grown.m_min.y - 1, grown.m_min.z - 1);
    grown.m_max = CIVector3(grown.m_max.x + 1, grown.m_max.y + 1, grown.m_max.z + 1);
    std::vector<CWireBlock*> found;
    network->collectBlocks(grown, found);
    for (CWireBlock* other : found) {
        if (other == this)
            continue;
        // Links are entered on both sides. unlinkNeighbours relies on this, since it visits only
        // its own set to find the blocks that point back.
        m_neighbours.insert(other);
        other->m_neighbours.insert(this);
    }
}

void CWireBlock::unlinkNeighbours()
{
    for (CWireBlock* other : m_neighbours)
        if (other != this)
            other->m_neighbours.erase(this);
    m_neighbours.clear();
}

void CWireBlock::relinkNeighbours(CGlobalVoxelElectronic* network)
{
    unlinkNeighbours();
    linkNeighbours(network);
}

void CWireBlock::collectConnected(std::set<CWireBlock*>& set)
{
    std::vector<CWireBlock*> stack{this};
    while (!stack.empty()) {
        CWireBlock* b = stack.back();
        stack.pop_back();
        // A block can be on the stack several times before its first visit. Blocks the caller
        // already put in the set act as visited and stop the walk there.
        if (!set.insert(b).second)
            continue;
        for (CWireBlock* n : b->m_neighbours)
            if (!set.count(n))
                stack.push_back(n);
    }
}

// Only searches: the caller has to apply the merged box. The set is ordered by pointer value, so
// with several fitting partners the choice can differ between runs.
CWireBlock* CWireBlock::findMergePartner(CIntBox& merged) const
{
    for (CWireBlock* other : m_neighbours) {
        if (other == this || !sameAttachment(*other))
            continue;
        if (mergeWireBoxes(m_box, other->m_box, merged))
            return other;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Boxes

bool mergeWireBoxes(const CIntBox& a, const CIntBox& b, CIntBox& merged)
{
    // Keeps merged wires from growing across big segments: boxes starting at x = 1020 and x = 1024
    // lie in segments 0 and 1 and stay apart.
    if (wireSegmentOf(a.m_min) != wireSegmentOf(b.m_min))
        return false;
    const bool sameX = a.m_min.x == b.m_min.x && a.m_max.x == b.m_max.x;
    const bool sameY = a.m_min.y == b.m_min.y && a.m_max.y == b.m_max.y;
    const bool sameZ = a.m_min.z == b.m_min.z && a.m_max.z == b.m_max.z;
    CIntBox r = a;
    // Two equal axes leave the third to join along: z ranges 0 to 4 and 4 to 9 become 0 to 9.
    if (sameX && sameY) {
        if (a.m_max.z == b.m_min.z) {
            r.m_max.z = b.m_max.z;
            merged = r;
            return true;
        }
        if (a.m_min.z == b.m_max.z) {
            r.m_min.z = b.m_min.z;
            merged = r;
            return true;
        }
    }
    if (sameX && sameZ) {
        if (b.m_min.y == a.m_max.y) {
            r.m_max.y = b.m_max.y;
            merged = r;
            return true;
        }
        if (a.m_min.y == b.m_max.y) {
            r.m_min.y = b.m_min.y;
            merged = r;
            return true;
        }
    }
    if (sameY && sameZ) {
        if (b.m_min.x == a.m_max.x) {
            r.m_max.x = b.m_max.x;
            merged = r;
            return true;
        }
        if (a.m_min.x == b.m_max.x) {
            r.m_min.x = b.m_min.x;
            merged = r;
            return true;
        }
    }
    return false;
}

namespace {

int32_t& axisMin(CIntBox& box, int axis) { return axis == 0 ? box.m_min.x : axis == 1 ? box.m_min.y : box.m_min.z; }
int32_t& axisMax(CIntBox& box, int axis) { return axis == 0 ? box.m_max.x : axis == 1 ? box.m_max.y : box.m_max.z; }

} // namespace

bool hasVolume(const CIntBox& box)
{
    return box.m_min.x < box.m_max.x && box.m_min.y < box.m_max.y && box.m_min.z < box.m_max.z;
}

// Peels slabs off a, axis by axis, until only the overlap with b is left in c. For a of 0 to 10 on
// every axis and b of 3 to 6 on x and 0 to 10 elsewhere, the pieces are x 0 to 3 and x 6 to 10.
// Shrinking c after each cut keeps the pieces disjoint. Without an overlap the rest in c would be
// lost, hence the precondition.
void subtractBox(const CIntBox& a, const CIntBox& b, std::vector<CIntBox>& pieces)
{
    if (b.contains(a))
        return;
    CIntBox c = a;
    CIntBox cut = b;
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t lo = axisMin(cut, axis);
        const int32_t hi = axisMax(cut, axis);
        if (lo > axisMin(c, axis) && lo < axisMax(c, axis)) {
            CIntBox piece = c;
            axisMax(piece, axis) = lo;
            if (hasVolume(piece))
                pieces.push_back(piece);
            axisMin(c, axis) = lo;
        }
        if (hi > axisMin(c, axis) && hi < axisMax(c, axis)) {
            CIntBox piece = c;
            axisMin(piece, axis) = hi;
            if (hasVolume(piece))
                pieces.push_back(piece);
            axisMax(c, axis) = hi;
        }
    }
}

// ---------------------------------------------------------------------------
// CWireIsland

CWireIsland::CWireIsland(CGlobalVoxelElectronic* network) : m_network(network)
{
    if (QelLogic* circuit = network ? network->getCircuit() : nullptr)
        m_connection = circuit->createConnection();
}

CWireIsland::~CWireIsland()
{
    if (m_connection && m_network && m_network->getCircuit())
        m_network->getCircuit()->destroyConnection(m_connection);
    m_connection = nullptr;
}

void CWireIsland::connectNodes()
{
    qel_refptr<CWireIsland> hold(this);
    for (CWireBlock* block : m_blocks) {
        // A former island must be disconnected before this. Overwriting m_island and m_connector
        // drops the block's references but leaves that island's raw entry in the connector.
        if (block->m_island.get() != this)
            block->m_island = this;
        if (!block->isPlain() && m_network) {
            CGlobalNodeConnector* connector = m_network->getConnector(block->getNodePosition());
            block->m_connector = connector;
            // Runs once per block, so an island with two blocks at one slot is entered twice;
            // disconnecting takes out one entry per block in turn.
            connector->addIsland(block->m_slot, this);
        }
    }
    m_connected = true;
}

void CWireIsland::disconnectNodes()
{
    // The blocks' m_island may be the last references to this island; without the hold it could be
    // destroyed in the middle of the loop.
    qel_refptr<CWireIsland> hold(this);
    for (CWireBlock* block : m_blocks) {
        if (block->m_island.get() == this)
            block->m_island = nullptr;
        if (!block->isPlain() && block->m_connector) {
            block->m_connector->removeIsland(block->m_slot, this);
            block->m_connector = nullptr;
        }
    }
    m_connected = false;
}

void CWireIsland::removeBlock(CWireBlock* block)
{
    qel_refptr<CWireIsland> hold(this);
    m_blocks.erase(block);
    if (!m_connected)
        return;
    if (!block->isPlain() && block->m_connector) {
        block->m_connector->removeIsland(block->m_slot, this);
        block->m_connector = nullptr;
    }
    if (block->m_island.get() == this)
        block->m_island = nullptr;
}

// ---------------------------------------------------------------------------
// CGlobalNodeConnector

CGlobalNodeConnector::CGlobalNodeConnector(CGlobalVoxelElectronic* network, const CIVector3& position)
    : m_position(position), m_network(network)
{
    if (m_network)
        m_network->m_connectors.emplace(position, this);
}

CGlobalNodeConnector::~CGlobalNodeConnector()
{
    if (!m_network)
        return;
    auto it = m_network->m_connectors.find(m_position);
    // The constructor's emplace leaves an existing entry in place, so a second connector for a
    // position is not in the map and must not erase the first one's entry.
    if (it != m_network->m_connectors.end() && it->second == this)
        m_network->m_connectors.erase(it);
}

bool CGlobalNodeConnector::canWire(int slot) const
{
    QelLogicObject* element = m_node ? m_node->getLogicObject() : nullptr;
    return element && slot >= 0 && slot < element->getSlotCount();
}

void CGlobalNodeConnector::addIsland(int slot, CWireIsland* island)
{
    // Asked before the emplace, which fills the slot. With no node yet the island is only
    // recorded, and the CWireNode constructor wires it later.
    const bool first = m_islands.find(slot) == m_islands.end();
    m_islands.emplace(slot, island);
    // A slot reads or drives one wire: the recorded island's.
    if (first && canWire(slot) && island->getConnection())
        connectLogicInput(island->getConnection(), m_node->getLogicObject(), slot);
}

void CGlobalNodeConnector::removeIsland(int slot, CWireIsland* island)
{
    auto range = m_islands.equal_range(slot);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != island)
            continue;
        // Noted before the erase, which invalidates the iterator. If the same island has a second
        // entry next in the slot, it is disconnected and then wired again.
        const bool wired = it == range.first;
        m_islands.erase(it);
        if (wired && canWire(slot)) {
            if (island->getConnection())
                disconnectLogicSlot(island->getConnection(), m_node->getLogicObject(), slot);
            if (CWireIsland* next = getIsland(slot))
                if (next->getConnection())
                    connectLogicInput(next->getConnection(), m_node->getLogicObject(), slot);
        }
        return;
    }
}

CWireIsland* CGlobalNodeConnector::getIsland(int slot) const
{
    auto it = m_islands.find(slot);
    return it == m_islands.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// CWireNode

CWireNode::CWireNode(CLocalVoxelElectronic* segment, const CIVector3& position, int type)
    : m_position(position), m_type(type), m_segment(segment)
{
    createLogicObject();
    CGlobalVoxelElectronic* network = segment ? segment->getNetwork() : nullptr;
    if (!network)
        return;
    m_connector = network->getConnector(position);
    if (m_connector->m_node)
        return; // the network refuses a second part before it gets here
    m_connector->m_node = this;
    // upper_bound jumps to the next slot number, so only the first island of each slot is wired.
    // With islands A and B at slot 0 and C at slot 2, A and C are connected.
    if (QelLogicObject* element = m_logicObject.get())
        for (auto it = m_connector->m_islands.begin(); it != m_connector->m_islands.end();
             it = m_connector->m_islands.upper_bound(it->first))
            if (it->second->getConnection() && it->first >= 0 && it->first < element->getSlotCount())
                connectLogicInput(it->second->getConnection(), element, it->first);
}

CWireNode::~CWireNode() { unwire(); }

// Undoes the constructor's wiring with the same walk over the slots. The islands stay recorded in
// the connector, so a node placed here later finds them. A repeated call does nothing.
void CWireNode::unwire()
{
    if (m_connector && m_connector->m_node == this) {
        if (QelLogicObject* element = m_logicObject.get())
            for (auto it = m_connector->m_islands.begin(); it != m_connector->m_islands.end();
                 it = m_connector->m_islands.upper_bound(it->first))
                if (it->second->getConnection() && it->first >= 0 && it->first < element->getSlotCount())
                    disconnectLogicSlot(it->second->getConnection(), element, it->first);
        m_connector->m_node = nullptr;
    }
    m_connector = nullptr;
    m_segment = nullptr;
    if (m_logicObject)
        m_logicObject->setOwner(nullptr);
    m_logicObject = nullptr;
}

CQelString CWireNode::getClassName() { return CQelString(u"CWireNode"); }

void CWireNode::createLogicObject()
{
    if (m_logicObject)
        return;
    CGlobalVoxelElectronic* network = m_segment ? m_segment->getNetwork() : nullptr;
    QelLogic* circuit = network ? network->getCircuit() : nullptr;
    if (!circuit)
        return;
    QelLogicObject* element = nullptr;
    switch (m_type) {
    case kWireNodeInverter: element = new QelLogicNot(circuit); break;
    case kWireNodeAnd: element = new QelLogicGatter(circuit, 0); break;
    case kWireNodeOr: element = new QelLogicGatter(circuit, 1); break;
    case kWireNodeNand: element = new QelLogicGatter(circuit, 2); break;
    case kWireNodeSwitch: element = new QelSwitch(circuit); break;
    case kWireNodeLamp: element = new QelLED(circuit); break;
    case kWireNodeClock: element = new QelClock(circuit); break;
    case kWireNodeFlipFlop: element = new QelFlipFlop(circuit); break;
    default: return;
    }
    m_logicObject = element;
    element->setOwner(this);
}

// Every event counts as a change, whatever its type. After unwire m_segment is null and nothing is
// reported.
int CWireNode::receiveEvent(CQelOB*, int, int, CQelOB*, bool*)
{
    if (CGlobalVoxelElectronic* network = m_segment ? m_segment->getNetwork() : nullptr)
        network->notifyChanged(m_position);
    return 0;
}
