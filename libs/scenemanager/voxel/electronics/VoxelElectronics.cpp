/*
 * Keeps the wires and parts of a voxel world filed per big segment and groups connected wire
 * blocks into islands. Edits and stream reads file blocks, unfile them, and queue the new blocks
 * along with the remaining neighbours of removed ones. updateNetwork then relinks the queued
 * blocks, merges them if asked, and replaces the islands whose membership changed. A filed block
 * sits both in its segment's linked list, which holds a reference, and in a box hash that answers
 * overlap queries. Islands stay stale after a wire change until updateNetwork runs.
 */
#include "voxel/electronics/VoxelElectronics.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "containers/Array3DYContainer.h"
#include "containers/MultiLevelHashTable.h"
#include "containers/OstrelData.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "io/ValueText.h"
#include "logic/QelLogic.h"
#include "voxel/world/EntityControl.h"

namespace {

std::string text(const CIVector3& v)
{
    return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
}

int32_t getI32(const uint8_t* p) { return qel_le::get<int32_t>(p); }
uint16_t getU16(const uint8_t* p) { return qel_le::get<uint16_t>(p); }

// Box, node x, node y (int16), node z, slot, kind.
constexpr int kBlockRecordBytes = 24 + 4 + 2 + 4 + 2 + 2;
// Type and position, before the element's record.
constexpr int kNodeHeadBytes = 16;

// Bytes of an element's own record by node type.
int elementRecordBytes(int type)
{
    // These sizes must match what the elements write, because a node record carries no length of
    // its own. A wrong size would shift each record after it. A type without a case gives 0, so
    // read takes just the 16 head bytes and moves on to the next record.
    switch (type) {
    case kWireNodeSwitch:
    case kWireNodeLamp:
    case kWireNodeFlipFlop: return 8;
    case kWireNodeClock: return 20;
    default: return 0;
    }
}

void logElectronics(const std::string& line) { qelLogLine("Wire network: " + line); }

} // namespace

// ---------------------------------------------------------------------------
// CLocalVoxelElectronic

CLocalVoxelElectronic::CLocalVoxelElectronic(CGlobalVoxelElectronic* network, const CIVector2& segment)
    : m_network(network), m_segment(segment)
{
    // The network stores a plain pointer without a reference, so this object has to unregister
    // through detach before it is destroyed.
    if (m_network)
        m_network->registerLocal(this);
}

CLocalVoxelElectronic::~CLocalVoxelElectronic() { detach(); }

CQelString CLocalVoxelElectronic::getClassName() { return CQelString(u"CLocalVoxelElectronic"); }

std::vector<CWireBlock*> CLocalVoxelElectronic::getBlocks() const
{
    // The result is a snapshot, so a caller can unlink blocks while walking it; following
    // m_segmentNext directly would break, as unlinkBlock clears that link.
    std::vector<CWireBlock*> blocks;
    for (CWireBlock* b = m_firstBlock; b; b = b->m_segmentNext)
        blocks.push_back(b);
    return blocks;
}

void CLocalVoxelElectronic::appendBlock(CWireBlock* block)
{
    // The flag makes a second append a no-op. Without it the block would be linked twice and its
    // reference counted twice.
    if (block->m_inSegmentList)
        return;
    // The list owns one reference to each block it holds, given back in unlinkBlock.
    block->incRef();
    block->m_segmentPrev = m_lastBlock;
    block->m_segmentNext = nullptr;
    if (m_lastBlock)
        m_lastBlock->m_segmentNext = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    block->m_inSegmentList = true;
    ++m_blockCount;
}

void CLocalVoxelElectronic::unlinkBlock(CWireBlock* block)
{
    if (!block->m_inSegmentList)
        return;
    if (block->m_segmentPrev)
        block->m_segmentPrev->m_segmentNext = block->m_segmentNext;
    else
        m_firstBlock = block->m_segmentNext;
    if (block->m_segmentNext)
        block->m_segmentNext->m_segmentPrev = block->m_segmentPrev;
    else
        m_lastBlock = block->m_segmentPrev;
    block->m_segmentNext = block->m_segmentPrev = nullptr;
    block->m_inSegmentList = false;
    --m_blockCount;
    // Comes last because it may destroy the block. A caller that still needs the block afterwards
    // must hold its own reference, as removeBlock does.
    block->decRef();
}

void CLocalVoxelElectronic::appendNode(CWireNode* node)
{
    if (node->m_inSegmentList)
        return;
    // Same ownership as for blocks: the list's reference is what keeps a node alive after addNode
    // or read lets go of its local one.
    node->incRef();
    node->m_segmentPrev = m_lastNode;
    node->m_segmentNext = nullptr;
    if (m_lastNode)
        m_lastNode->m_segmentNext = node;
    else
        m_firstNode = node;
    m_lastNode = node;
    node->m_inSegmentList = true;
    ++m_nodeCount;
}

void CLocalVoxelElectronic::unlinkNode(CWireNode* node)
{
    if (!node->m_inSegmentList)
        return;
    if (node->m_segmentPrev)
        node->m_segmentPrev->m_segmentNext = node->m_segmentNext;
    else
        m_firstNode = node->m_segmentNext;
    if (node->m_segmentNext)
        node->m_segmentNext->m_segmentPrev = node->m_segmentPrev;
    else
        m_lastNode = node->m_segmentPrev;
    node->m_segmentNext = node->m_segmentPrev = nullptr;
    node->m_inSegmentList = false;
    --m_nodeCount;
    node->decRef();
}

void CLocalVoxelElectronic::clearBlocks()
{
    // Removal through the network also unlinks each block from this list, so the loop below finds
    // work only when there is no network. The neighbours in other segments are merely queued here;
    // their islands change at the next updateNetwork.
    if (m_network)
        m_network->removeBlocksAndQueueNeighbours(getBlocks());
    while (m_firstBlock)
        unlinkBlock(m_firstBlock);
}

void CLocalVoxelElectronic::dropNodes()
{
    while (CWireNode* node = m_firstNode) {
        // unlinkNode gives up the list's reference, which may be the last one, and unwire still
        // has to run on the node.
        qel_refptr<CWireNode> hold(node);
        unlinkNode(node);
        node->unwire();
    }
}

void CLocalVoxelElectronic::detach()
{
    // Also the path of a repeated call: the first one has set m_network to null and emptied both
    // lists.
    if (!m_network) {
        while (m_firstBlock)
            unlinkBlock(m_firstBlock);
        dropNodes();
        return;
    }
    qel_refptr<CLocalVoxelElectronic> hold(this);
    // Copied because m_network is cleared before the final updateNetwork call, which still needs
    // the pointer.
    CGlobalVoxelElectronic* network = m_network;
    clearBlocks();
    dropNodes();
    network->unregisterLocal(this);
    m_network = nullptr;
    // The islands the blocks held together split where they must.
    network->updateNetwork(false);
}

int CLocalVoxelElectronic::write(CStream* stream, int) const
{
    // Eight zero bytes precede the block count, which is why read takes a 12 byte head and finds
    // the count at offset 8.
    stream->writeUInt(0);
    stream->writeUInt(0);
    stream->writeUInt(uint32_t(m_blockCount));
    for (CWireBlock* b = m_firstBlock; b; b = b->m_segmentNext) {
        b->m_box.writeToStream(stream);
        stream->writeInt(b->m_nodeX);
        stream->writeShort(b->m_nodeY);
        stream->writeInt(b->m_nodeZ);
        stream->writeUShort(uint16_t(b->m_slot));
        // The record has 16 bits for the kind, so higher bits are dropped: 0x10005 would be read
        // back as 5.
        stream->writeUShort(uint16_t(b->m_kind & 0xFFFF));
    }
    stream->writeUInt(uint32_t(m_nodeCount));
    for (CWireNode* n = m_firstNode; n; n = n->m_segmentNext) {
        stream->writeUInt(uint32_t(n->m_type));
        n->m_position.writeToStream(stream);
        // The size test keeps this in step with read, which expects element bytes only for types
        // with a nonzero elementRecordBytes.
        if (QelLogicObject* element = n->getLogicObject())
            if (elementRecordBytes(n->m_type) > 0)
                element->write(stream, 0, 0);
    }
    return 0;
}

int CLocalVoxelElectronic::read(CStream* stream, int version)
{
    if (!stream)
        return kVoxelStreamMalformed;
    // The old blocks go before the stream is looked at, so a refused or truncated stream leaves
    // the segment without wires. Nodes already present stay, and a record at the position of one
    // is skipped below.
    clearBlocks();

    // Everything is read and checked before anything is filed.
    uint8_t head[12];
    if (!readExactly(stream, head, 12))
        return kVoxelStreamTruncated;
    // A count with the top bit set reads as negative and is taken as 0, so it passes the cap check
    // and yields no records.
    const int32_t blockCount = std::max(getI32(head + 8), 0);
    if (blockCount > kWireRecordCap) {
        logElectronics("a segment stream announces " + std::to_string(blockCount) + " wire blocks; refused");
        return kVoxelStreamMalformed;
    }
    std::vector<uint8_t> blockBytes;
    // With the count capped at 1048576 and 38 bytes a record, the product is at most 39845888 and
    // cannot overflow 32 bits.
    if (!readBounded(stream, uint32_t(blockCount) * kBlockRecordBytes, blockBytes))
        return kVoxelStreamTruncated;
    uint8_t countBytes[4];
    if (!readExactly(stream, countBytes, 4))
        return kVoxelStreamTruncated;
    const int32_t nodeCount = std::max(getI32(countBytes), 0);
    if (nodeCount > kWireRecordCap) {
        logElectronics("a segment stream announces " + std::to_string(nodeCount) + " parts; refused");
        return kVoxelStreamMalformed;
    }
    struct NodeRecord {
        int type;
        CIVector3 position;
        std::vector<uint8_t> element;
    };
    std::vector<NodeRecord> nodes;
    for (int32_t i = 0; i < nodeCount; ++i) {
        uint8_t h[kNodeHeadBytes];
        if (!readExactly(stream, h, kNodeHeadBytes))
            return kVoxelStreamTruncated;
        NodeRecord r{getI32(h), CIVector3(getI32(h + 4), getI32(h + 8), getI32(h + 12)), {}};
        // For a type without a record this stays empty, and nothing more is read for the node.
        r.element.resize(size_t(elementRecordBytes(r.type)));
        if (!r.element.empty() && !readExactly(stream, r.element.data(), int(r.element.size())))
            return kVoxelStreamTruncated;
        nodes.push_back(std::move(r));
    }
    // A detached segment still consumes its whole stream, so a caller reading on from the same
    // stream finds the right position, but there is nowhere to file the records.
    if (!m_network)
        return kVoxelStreamOk;

    const int height = m_network->getWorldHeight();
    const auto inSegment = [&](const CIVector3& v) { return wireSegmentOf(v) == m_segment; };
    for (int32_t i = 0; i < blockCount; ++i) {
        const uint8_t* p = blockBytes.data() + size_t(i) * kBlockRecordBytes;
        const CIntBox box(getI32(p), getI32(p + 4), getI32(p + 8), getI32(p + 12), getI32(p + 16), getI32(p + 20));
        // Node y takes only the two bytes at 28, so node z starts at 30, not 32. The int16_t cast
        // restores the sign: stored 0xFFFF becomes -1 and not 65535.
        const CIVector3 node(getI32(p + 24), int16_t(getU16(p + 28)), getI32(p + 30));
        const int slot = getU16(p + 34);
        const int kind = getU16(p + 36);
        // Extents are taken in 64 bits because the corners come straight from the stream; a
        // minimum near -2147483648 with a positive maximum would overflow an int.
        const int64_t ex = int64_t(box.m_max.x) - box.m_min.x;
        const int64_t ey = int64_t(box.m_max.y) - box.m_min.y;
        const int64_t ez = int64_t(box.m_max.z) - box.m_min.z;
        const char* fault = nullptr;
        if (ex <= 0 || ey <= 0 || ez <= 0)
            fault = "is empty";
        else if (ex > kWireSegmentEdge || ey > kWireSegmentEdge || ez > kWireSegmentEdge)
            fault = "is longer than a big segment";
        else if (box.m_min.y < 0 || box.m_max.y > height)
            fault = "lies outside the world";
        else if (!inSegment(box.m_min))
            fault = "does not start in its big segment";
        else {
            // Each accepted block is filed at once, so this query also sees earlier records of the
            // same stream. Of two identical records the first is filed and the second skipped.
            std::vector<CWireBlock*> over;
            m_network->collectBlocks(box, over);
            if (!over.empty())
                fault = "overlaps a wire already there";
        }
        if (fault) {
            logElectronics("wire block " + intBoxText(box) + " " + fault + "; skipped");
            continue;
        }
        qel_refptr<CWireBlock> block(new CWireBlock(box, node, slot, kind));
        m_network->addBlock(block.get(), this);
        // Queued only; one updateNetwork at the end relinks all the new blocks together instead of
        // rebuilding islands after each.
        m_network->queueBlock(block.get());
    }
    for (NodeRecord& r : nodes) {
        const char* fault = nullptr;
        if (!isWireNodeType(r.type))
            fault = "has an unknown type";
        else if (!inSegment(r.position) || r.position.y < 0 || r.position.y >= height)
            fault = "lies outside its big segment";
        else if (m_network->getNode(r.position))
            fault = "stands where a part is already";
        if (fault) {
            logElectronics("part of type " + std::to_string(r.type) + " at (" + text(r.position) + ") " + fault +
                           "; skipped");
            continue;
        }
        qel_refptr<CWireNode> node(new CWireNode(this, r.position, r.type));
        appendNode(node.get());
        if (!r.element.empty() && node->getLogicObject()) {
            // The element gets a stream over just its own bytes, so its read cannot run into the
            // next node's record.
            qel_refptr<CMemoryStream> bytes(new CMemoryStream(r.element.data(), int(r.element.size()), false));
            node->getLogicObject()->read(bytes.get(), 0, version);
        }
    }
    m_network->updateNetwork(false);
    return kVoxelStreamOk;
}

// ---------------------------------------------------------------------------
// CGlobalVoxelElectronic

CGlobalVoxelElectronic::CGlobalVoxelElectronic(CQelEntityControl* entityControl, int worldHeight)
    : m_entityControl(entityControl), m_boxHash(new BoxHash(BoxHash::kOwnerBucketCounts)), m_circuit(new QelLogic),
      m_worldHeight(worldHeight)
{
}

CGlobalVoxelElectronic::~CGlobalVoxelElectronic()
{
    // Segment electronics held elsewhere outlive the network without it.
    while (!m_locals.empty())
        m_locals.back()->detach();
    while (m_queueHead)
        unqueue(m_queueHead);
    // The map holds plain pointers, so a connector may outlive the network. Clearing its back
    // pointer first keeps it from referring to a destroyed object.
    for (auto& [position, connector] : m_connectors)
        connector->m_network = nullptr;
    m_connectors.clear();
    m_boxHash = nullptr;
    m_circuit = nullptr;
}

CQelString CGlobalVoxelElectronic::getClassName() { return CQelString(u"CGlobalVoxelElectronic"); }

void CGlobalVoxelElectronic::advance(double dt) { m_circuit->update(dt); }

void CGlobalVoxelElectronic::tick() { m_circuit->step(); }

void CGlobalVoxelElectronic::notifyChanged(const CIVector3& position)
{
    if (m_entityControl)
        m_entityControl->electronicChanged(position);
}

qel_refptr<CVoxelLocalElectronics> CGlobalVoxelElectronic::createLocal(const CIVector2& bigSegment)
{
    return qel_refptr<CVoxelLocalElectronics>(new CLocalVoxelElectronic(this, bigSegment));
}

void CGlobalVoxelElectronic::registerLocal(CLocalVoxelElectronic* local) { m_locals.push_back(local); }

void CGlobalVoxelElectronic::unregisterLocal(CLocalVoxelElectronic* local)
{
    auto it = std::find(m_locals.begin(), m_locals.end(), local);
    if (it != m_locals.end())
        m_locals.erase(it);
}

CLocalVoxelElectronic* CGlobalVoxelElectronic::findLocal(const CIVector2& segment) const
{
    // Walks backwards so that the newest registration wins while an older one for the same big
    // segment has not been detached yet.
    for (auto it = m_locals.rbegin(); it != m_locals.rend(); ++it)
        if ((*it)->getSegment() == segment)
            return *it;
    return nullptr;
}

int CGlobalVoxelElectronic::getBlockCount() const { return m_boxHash->getElementCount(); }

void CGlobalVoxelElectronic::collectBlocks(const CIntBox& box, std::vector<CWireBlock*>& out) const
{
    m_boxHash->collectInBox(box, out);
}

bool CGlobalVoxelElectronic::addBlock(CWireBlock* block, CLocalVoxelElectronic* into)
{
    // Without an explicit target only the lower corner decides, so a block reaching over a border
    // is filed in one segment and not split.
    CLocalVoxelElectronic* local = into ? into : findLocal(wireSegmentOf(block->m_box.m_min));
    if (!local) {
        logElectronics("wire block " + intBoxText(block->m_box) + " lies in a big segment without electronics; refused");
        return false;
    }
    block->m_segment = local;
    // The list, the box hash and m_inNetwork must agree. removeBlock undoes all three, and
    // queueBlock ignores a block whose flag is not set.
    local->appendBlock(block);
    m_boxHash->add(block, block->m_box);
    block->m_inNetwork = true;
    return true;
}

void CGlobalVoxelElectronic::unqueue(CWireBlock* block)
{
    if (!block->m_inQueue)
        return;
    if (block->m_queuePrev)
        block->m_queuePrev->m_queueNext = block->m_queueNext;
    else
        m_queueHead = block->m_queueNext;
    if (block->m_queueNext)
        block->m_queueNext->m_queuePrev = block->m_queuePrev;
    else
        m_queueTail = block->m_queuePrev;
    block->m_queueNext = block->m_queuePrev = nullptr;
    block->m_inQueue = false;
    block->m_queued = false;
    --m_queueCount;
}

void CGlobalVoxelElectronic::queueBlock(CWireBlock* block)
{
    if (block->m_queued || !block->m_inNetwork)
        return;
    // The queue takes no reference. That works because removeBlock takes a block out of the queue
    // before the segment list releases it.
    block->m_queuePrev = m_queueTail;
    block->m_queueNext = nullptr;
    if (m_queueTail)
        m_queueTail->m_queueNext = block;
    else
        m_queueHead = block;
    m_queueTail = block;
    block->m_inQueue = true;
    block->m_queued = true;
    ++m_queueCount;
}

void CGlobalVoxelElectronic::removeBlock(CWireBlock* block)
{
    // Unlinking from the segment list below may drop the last other reference, while the hash, the
    // neighbours and the flag still need the block.
    qel_refptr<CWireBlock> hold(block);
    unqueue(block);
    CLocalVoxelElectronic* local = block->m_segment;
    block->m_segment = nullptr;
    if (CWireIsland* island = block->m_island.get())
        island->removeBlock(block);
    if (local)
        local->unlinkBlock(block);
    m_boxHash->remove(block);
    block->unlinkNeighbours();
    block->m_inNetwork = false;
}

void CGlobalVoxelElectronic::removeBlocksAndQueueNeighbours(const std::vector<CWireBlock*>& blocks)
{
    // Callers may pass blocks held only by their segment lists, so these references keep the
    // pointers valid until all of them are unfiled.
    std::vector<qel_refptr<CWireBlock>> held(blocks.begin(), blocks.end());
    const std::set<CWireBlock*> leaving(blocks.begin(), blocks.end());
    // Neighbours have to be gathered before any removal, since removeBlock clears the neighbour
    // links. A block next to two leaving ones appears twice here, and queueBlock ignores the
    // repeat.
    std::vector<qel_refptr<CWireBlock>> staying;
    for (CWireBlock* b : blocks)
        for (CWireBlock* n : b->m_neighbours)
            if (!leaving.count(n))
                staying.emplace_back(n);
    for (CWireBlock* b : blocks)
        removeBlock(b);
    for (auto& n : staying)
        queueBlock(n.get());
}

void CGlobalVoxelElectronic::updateNetwork(bool merge)
{
    // Works in three stages: relink the queued blocks, merge if asked, then rebuild islands. The
    // relinking must finish for the whole queue first, because findMergePartner and
    // collectConnected run on its result. The set is a copy of the queue, so blocks can be
    // unqueued during merging without disturbing the walk.
    std::set<CWireBlock*> work;
    for (CWireBlock* b = m_queueHead; b; b = b->m_queueNext) {
        b->relinkNeighbours(this);
        work.insert(b);
    }
    // Blocks in work are held by their segment lists; the merge below
    // removes only the partners, which leave work first.
    if (merge) {
        bool merged = true;
        // A merged block has a larger box and may now fit a block already passed, so passes repeat
        // until one changes nothing. Each merge removes one block, which guarantees an end.
        while (merged) {
            merged = false;
            for (auto it = work.begin(); it != work.end(); ++it) {
                CWireBlock* b = *it;
                CIntBox box;
                CWireBlock* partner = b->findMergePartner(box);
                if (!partner)
                    continue;
                // Saved because removeBlock clears m_segment; the grown block goes back into the
                // segment it came from.
                CLocalVoxelElectronic* into = b->m_segment;
                // Erasing from a std::set invalidates only the erased element's iterator, so the
                // iterator at b stays usable.
                work.erase(partner);
                removeBlock(partner);
                qel_refptr<CWireBlock> hold(b);
                // The box must not change while the block is filed, since the hash filed it under
                // the old one. It is taken out, resized and filed again.
                removeBlock(b);
                b->m_box = box;
                addBlock(b, into);
                b->relinkNeighbours(this);
                merged = true;
            }
        }
    }

    std::set<CWireIsland*> done;
    std::vector<qel_refptr<CWireIsland>> kept;
    while (!work.empty()) {
        std::set<CWireBlock*> next;
        for (CWireBlock* b : work) {
            if (!b->m_inNetwork)
                continue;
            CWireIsland* old = b->m_island.get();
            // Several queued blocks often share an island; once it is settled the others need no
            // second traversal.
            if (old && done.count(old))
                continue;
            std::set<CWireBlock*> component;
            b->collectConnected(component);
            // Same members as before, so the island is kept with its node connections. Otherwise a
            // new one is built. Example: B is cut from a chain A-B-C, and A and C are queued. A
            // alone is fewer than the island's remaining members, so A gets a new island.
            if (old && component == old->m_blocks) {
                done.insert(old);
                continue;
            }
            qel_refptr<CWireIsland> island(new CWireIsland(this));
            island->m_blocks = component;
            for (CWireBlock* d : component) {
                // A counted reference, because taking the old island apart may release the last
                // one held by its blocks.
                qel_refptr<CWireIsland> e = d->m_island;
                if (!e || e == island)
                    continue;
                // Members of the dissolved island that are neither in this round nor in the new
                // component have lost their island too, so they go into the next round.
                for (CWireBlock* f : e->m_blocks)
                    if (!work.count(f) && !component.count(f))
                        next.insert(f);
                e->disconnectNodes();
            }
            // Runs after the old islands have let go of their nodes, so a node is not claimed by
            // the old and the new island at once.
            island->connectNodes();
            done.insert(island.get());
            kept.push_back(island);
        }
        work.swap(next);
    }
    // The queue stays filled until the islands are done, then is emptied without further work; its
    // blocks were copied into work at the start.
    while (m_queueHead)
        unqueue(m_queueHead);
}

CGlobalNodeConnector* CGlobalVoxelElectronic::findConnector(const CIVector3& position) const
{
    auto it = m_connectors.find(position);
    return it == m_connectors.end() ? nullptr : it->second;
}

CGlobalNodeConnector* CGlobalVoxelElectronic::getConnector(const CIVector3& position)
{
    if (CGlobalNodeConnector* c = findConnector(position))
        return c;
    // Reached only on a miss. Lookups that must not create anything, such as getNode, go through
    // findConnector instead.
    return new CGlobalNodeConnector(this, position);
}

bool CGlobalVoxelElectronic::canFile(const CIntBox& box) const
{
    std::vector<CIntBox> parts;
    std::vector<CIVector2> positions;
    splitBySegments(box, parts, &positions);
    for (const CIVector2& p : positions)
        if (!findLocal(p))
            return false;
    // A box without volume gives no positions and counts as not fileable, although no segment was
    // found lacking.
    return !positions.empty();
}

bool CGlobalVoxelElectronic::isAvailable(const CIntBox& box) { return canFile(box); }

void CGlobalVoxelElectronic::cutOut(const CIntBox& box, bool plainOnly)
{
    std::vector<CWireBlock*> found;
    collectBlocks(box, found);
    if (plainOnly)
        found.erase(std::remove_if(found.begin(), found.end(), [](CWireBlock* b) { return !b->isPlain(); }),
                    found.end());
    // The old boxes are read again below, after removal has dropped the segment lists' references.
    std::vector<qel_refptr<CWireBlock>> held(found.begin(), found.end());
    removeBlocksAndQueueNeighbours(found);
    for (CWireBlock* f : found) {
        // A block wholly inside the cut leaves nothing. One spanning x 0 to 10, cut at x 4 to 6
        // over its full y and z, leaves 0 to 4 and 6 to 10.
        if (box.contains(f->m_box))
            continue;
        std::vector<CIntBox> pieces;
        subtractBox(f->m_box, box, pieces);
        for (const CIntBox& piece : pieces) {
            qel_refptr<CWireBlock> block(new CWireBlock(f, piece));
            // Each piece is filed by its own lower corner, so it may land in another segment than
            // the block it came from. The caller has to run updateNetwork afterwards.
            if (addBlock(block.get()))
                queueBlock(block.get());
        }
    }
}

void CGlobalVoxelElectronic::addWire(const CIntBox& box, const CIVector3& nodePosition, int slot, int kind, bool)
{
    if (!hasVolume(box))
        return;
    // Checked before anything is cut, so a refused wire leaves the existing ones untouched.
    if (!canFile(box)) {
        logElectronics("wire " + intBoxText(box) + " reaches a big segment without electronics; refused");
        return;
    }
    cutOut(box, false);
    qel_refptr<CWireBlock> block(new CWireBlock(box, nodePosition, slot, kind));
    if (addBlock(block.get()))
        queueBlock(block.get());
    updateNetwork(true);
}

bool CGlobalVoxelElectronic::hasWire(const CIVector3& voxel, bool plainOnly) const
{
    std::vector<CWireBlock*> found;
    // The upper corner is exclusive, so adding 1 on each axis covers exactly this voxel.
    collectBlocks(CIntBox(voxel, CIVector3(voxel.x + 1, voxel.y + 1, voxel.z + 1)), found);
    if (found.empty())
        return false;
    // addWire cuts a box free before filing into it and read refuses overlaps, so the first block
    // found is taken as the one covering the voxel.
    return !plainOnly || found.front()->isPlain();
}

void CGlobalVoxelElectronic::removeWire(const CIntBox& box, bool plainOnly)
{
    if (!hasVolume(box))
        return;
    cutOut(box, plainOnly);
    updateNetwork(true);
}

void CGlobalVoxelElectronic::removeWire(const CIntBox& box, int mode) { removeWire(box, mode != 0); }

void CGlobalVoxelElectronic::removeWireWithCheck(const CIntBox& box) { removeWire(box, false); }

CWireNode* CGlobalVoxelElectronic::addNode(const CIVector3& position, int type)
{
    CLocalVoxelElectronic* local = findLocal(wireSegmentOf(position));
    // One part per position: an occupied position gives null and not the existing node, which
    // getNode returns.
    if (!local || !isWireNodeType(type) || getNode(position))
        return nullptr;
    qel_refptr<CWireNode> node(new CWireNode(local, position, type));
    local->appendNode(node.get());
    return node.get();
}

void CGlobalVoxelElectronic::removeNode(const CIVector3& position)
{
    CWireNode* node = getNode(position);
    if (!node)
        return;
    // Unlinking drops the list's reference, and unwire still has to detach the node from the
    // network afterwards.
    qel_refptr<CWireNode> hold(node);
    if (CLocalVoxelElectronic* local = node->m_segment)
        local->unlinkNode(node);
    node->unwire();
}

CWireNode* CGlobalVoxelElectronic::getNode(const CIVector3& position) const
{
    CGlobalNodeConnector* c = findConnector(position);
    return c ? c->m_node : nullptr;
}

void CGlobalVoxelElectronic::addWiresFromBox(const CIntBox& box, const CIVector3& sourceOffset,
                                             Array3DYContainer<TOstrelData>* data, int)
{
    writeWire(box, sourceOffset, data, false);
}

void CGlobalVoxelElectronic::writeWire(const CIntBox& box, const CIVector3& sourceOffset,
                                       Array3DYContainer<TOstrelData>* data, bool remove)
{
    if (!data || !hasVolume(box))
        return;
    const CIVector3 size = data->m_array.size();
    const CIVector3 n(box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y, box.m_max.z - box.m_min.z);
    // The sums are made in 64 bits so that a large offset cannot wrap round and pass the test.
    // Offset 2 with length 3 needs an array size of at least 5 on that axis.
    if (sourceOffset.x < 0 || sourceOffset.y < 0 || sourceOffset.z < 0 || int64_t(sourceOffset.x) + n.x > size.x ||
        int64_t(sourceOffset.y) + n.y > size.y || int64_t(sourceOffset.z) + n.z > size.z) {
        logElectronics("wire voxels " + intBoxText(box) + " do not fit their voxel array; ignored");
        return;
    }
    const auto isWire = [&](int x, int y, int z) {
        return data->m_array.get(x + sourceOffset.x, y + sourceOffset.y, z + sourceOffset.z).getType() ==
               kWireVoxelType;
    };
    std::vector<uint8_t> visited(size_t(n.x) * size_t(n.y) * size_t(n.z), 0);
    const auto at = [&](int x, int y, int z) -> uint8_t& {
        // y varies fastest, then x, then z, matching the nesting of the scan below.
        return visited[(size_t(z) * size_t(n.x) + size_t(x)) * size_t(n.y) + size_t(y)];
    };
    std::vector<CIntBox> runs;
    for (int z = 0; z < n.z; ++z)
        for (int x = 0; x < n.x; ++x)
            for (int y = 0; y < n.y; ++y) {
                if (at(x, y, z))
                    continue;
                at(x, y, z) = 1;
                if (!isWire(x, y, z))
                    continue;
                // The run grows along x first, then by whole x rows in y, then by whole x-y layers
                // in z. With wire at x 2 to 4 and y 0 to 1 in one layer, x1 ends at 5 and y1 at 2,
                // both exclusive. Growth tests only the voxel type, not visited, so a run may
                // overlap an earlier one; addWire cuts the earlier block back before filing the
                // later.
                int x1 = x + 1;
                while (x1 < n.x && isWire(x1, y, z))
                    ++x1;
                int y1 = y + 1;
                // y1 advances only after a complete row of wire, so when a row fails it still
                // marks the exclusive end of the last good one.
                for (bool grow = true; grow && y1 < n.y; grow ? ++y1 : 0)
                    for (int i = x; i < x1 && grow; ++i)
                        grow = isWire(i, y1, z);
                int z1 = z + 1;
                for (bool grow = true; grow && z1 < n.z; grow ? ++z1 : 0)
                    for (int i = x; i < x1 && grow; ++i)
                        for (int j = y; j < y1 && grow; ++j)
                            grow = isWire(i, j, z1);
                for (int k = z; k < z1; ++k)
                    for (int i = x; i < x1; ++i)
                        for (int j = y; j < y1; ++j)
                            at(i, j, k) = 1;
                runs.emplace_back(box.m_min.x + x, box.m_min.y + y, box.m_min.z + z, box.m_min.x + x1,
                                  box.m_min.y + y1, box.m_min.z + z1);
            }
    // addWire updates the network for each run, while cutOut only queues, which is why removal
    // needs the single update after the loop.
    for (const CIntBox& run : runs) {
        if (remove)
            cutOut(run, true);
        else
            addWire(run, CIVector3(0, -1, 0), 0, 0, true);
    }
    if (remove)
        updateNetwork(true);
}

void CGlobalVoxelElectronic::splitBySegments(const CIntBox& box, std::vector<CIntBox>& boxes,
                                             std::vector<CIVector2>* positions)
{
    if (!hasVolume(box))
        return;
    const CIVector2 first = wireSegmentOf(box.m_min);
    // The upper corner is exclusive, so the last voxel inside decides. A box ending exactly on a
    // segment border does not count as reaching the next segment.
    const CIVector2 last = wireSegmentOf(CIVector3(box.m_max.x - 1, box.m_max.y - 1, box.m_max.z - 1));
    for (int gz = first.y; gz <= last.y; ++gz)
        for (int gx = first.x; gx <= last.x; ++gx) {
            // The y of a grid position stands for z in the world. 64 bits keep the segment's far
            // edge from overflowing near the end of the int range before it is clamped to the box.
            const int64_t x0 = int64_t(gx) * kWireSegmentEdge;
            const int64_t z0 = int64_t(gz) * kWireSegmentEdge;
            CIntBox part(int32_t(std::max<int64_t>(x0, box.m_min.x)), box.m_min.y,
                         int32_t(std::max<int64_t>(z0, box.m_min.z)),
                         int32_t(std::min<int64_t>(x0 + kWireSegmentEdge, box.m_max.x)), box.m_max.y,
                         int32_t(std::min<int64_t>(z0 + kWireSegmentEdge, box.m_max.z)));
            if (!hasVolume(part))
                continue;
            boxes.push_back(part);
            if (positions)
                positions->emplace_back(gx, gz);
        }
}

void CGlobalVoxelElectronic::drawDebug(CWireDebugCanvas* canvas) const
{
    if (!canvas)
        return;
    constexpr float kUnit = 0.25f;
    const auto scaled = [&](const CIVector3& a, const CIVector3& b) {
        return CBox(CVector3(a.x * kUnit, a.y * kUnit, a.z * kUnit), CVector3(b.x * kUnit, b.y * kUnit, b.z * kUnit));
    };
    for (CLocalVoxelElectronic* local : m_locals)
        for (CWireBlock* b = local->getFirstBlock(); b; b = b->m_segmentNext) {
            // The shade comes from the island's address, so blocks of one island match and a block
            // without an island gets 0. Address 4000 gives 4000 % 1993 = 14, a shade of about
            // 0.007. Different islands can share a shade, and shades may change between runs.
            const uintptr_t identity = reinterpret_cast<uintptr_t>(b->m_island.get());
            canvas->debugBox(CVector3(0.5f, 0.0f, float(identity % 1993) / 1993.0f),
                             scaled(b->m_box.m_min, b->m_box.m_max));
        }
    for (CLocalVoxelElectronic* local : m_locals)
        for (CWireNode* n = local->getFirstNode(); n; n = n->m_segmentNext)
            canvas->debugBox(CVector3(0.0f, 0.5f, 0.0f),
                             scaled(n->m_position,
                                    CIVector3(n->m_position.x + 1, n->m_position.y + 1, n->m_position.z + 1)));
}
