/*
 * Writes a voxel octree to a stream and reads it back, breadth first: the top record goes first,
 * then the eight child records of each queued inner node, in queue order. Inner nodes put
 * themselves on the context's queue as their record is written or read, and step() takes them off,
 * so a caller begins with beginWrite or beginRead and then steps until step() returns false. While
 * reading, a second queue of boxes runs in parallel and tells which cube a queued node fills.
 * writeMerged produces the same record order in one call, choosing for each cube between a live
 * and a stored tree, down to single cells where both contribute. The first failure empties the
 * queues and ends the run.
 */
#include "voxel/OctreeStream.h"

#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "voxel/PropertyTree.h"

namespace {

// A short read counts as a failure, so a truncated stream is caught at the record that lacks
// bytes.
bool readExact(CStream* stream, void* target, int n)
{
    return stream->read(target, n) == n;
}

// Measures x alone, so the box has to be a cube; beginRead checks that for the top box, and
// childBox keeps it true further down.
int edgeOf(const CIntBox& box)
{
    return box.m_max.x - box.m_min.x;
}

// Bit 0 of index picks the upper half in x, bit 1 in y, bit 2 in z. For the cube from 0 to 32,
// index 5 gives the corner (16, 0, 16) with edge 16. Records carry no child index, so reader and
// writer must share this order.
CIntBox childBox(const CIntBox& box, int index)
{
    const int half = edgeOf(box) / 2;
    const int x = box.m_min.x + ((index & 1) ? half : 0);
    const int y = box.m_min.y + ((index & 2) ? half : 0);
    const int z = box.m_min.z + ((index & 4) ? half : 0);
    return CIntBox(x, y, z, x + half, y + half, z + half);
}

// The field order is part of the stream format. These fields follow the kind byte of inner and
// compressed records that are written here without going through writeNode.
void writeSummary(CStream* stream, const SPropertyRecord& s)
{
    stream->writeUShort(s.m_updateFlags0);
    stream->writeUShort(s.m_updateFlags1);
    stream->writeUShort(s.m_shapeClass);
    stream->writeFloat(s.m_density);
}

} // namespace

// ---------------------------------------------------------------------------
// Writing

void COzeOctreeStream::beginWrite(CStream* stream, COzeOctreeNode* node, int version, int mode)
{
    // A fresh context also drops nodes still queued from an earlier run.
    m_context = SOctreeStreamContext();
    m_context.stream = stream;
    m_context.version = version;
    m_context.mode = mode;
    m_boxes.clear();
    m_writing = true;
    m_failed = false;
    m_failure = "";
    m_root = nullptr;
    // The top record is written at once. If it is an inner node, it is now queued and step()
    // writes its children; if it is a leaf, nothing is left but the stream check in step().
    if (!node)
        fail("no node to write");
    else
        writeRecord(node, true);
}

// Writes the kind byte and whatever belongs to that kind, but not the children of an inner node.
// With top set, the companion lookup is skipped, so an expanded node is written by its own kind.
// Returns false through fail().
bool COzeOctreeStream::writeRecord(COzeOctreeNode* node, bool top)
{
    CStream* s = m_context.stream;
    // Keeps the node alive until the record is done, since compress() below may change the tree
    // that holds it.
    qel_refptr<COzeOctreeNode> hold(node);
    // An expanded sub-tree below the top is written as its compressed record.
    if (!top) {
        if (COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(node)) {
            qel_refptr<COzeOctreeCompressed> holdCompanion(companion);
            // A save that deflates beside the frames leaves the tree as it is.
            if (companion->m_pinCount == 0 && !CDeferredPacks::openFor(s))
                companion->compress();
            // Still expanded here means that the companion was pinned, that deferred packs are
            // open for this stream, or that compress() did not collapse it.
            if (companion->isExpanded()) {
                // A walk stands inside it: its record comes from a fresh
                // serialisation and the tree stays as it is.
                auto* inner = static_cast<COzeInnerNode*>(node);
                // Has to run before either branch below writes m_summary, or the record could
                // carry stale flags.
                inner->recomputeFlags();
                // Here the companion writes the bytes after the summary itself; the path below is
                // for packed mode with the mesh present.
                if (m_context.mode != kPropertyWritePacked || companion->m_meshLeftOut) {
                    s->writeUChar(kRecordCompressed);
                    writeSummary(s, inner->m_summary);
                    return companion->writeFileBytes(s) ? true : fail("a sub-tree could not be packed");
                }
                // Bytes the companion already has are preferred, and packing the sub-tree is the
                // fallback. Both come before the kind byte, so a failed pack leaves no
                // half-written record in the stream.
                qel_refptr<CMemoryStream> bytes = companion->packedNow();
                if (!bytes)
                    bytes = COzeOctreeCompressed::pack(inner);
                if (!bytes)
                    return fail("a sub-tree could not be packed");
                s->writeUChar(kRecordCompressed);
                writeSummary(s, inner->m_summary);
                // The length goes ahead of the bytes, which have no end mark of their own.
                s->writeInt(bytes->getLength());
                s->write(bytes->getData(), bytes->getLength());
                return true;
            }
            // The sub-tree is collapsed now, so the companion stands in for it and the switch
            // below writes a compressed record.
            node = companion;
        }
    }
    switch (node->m_kind) {
    case COzeOctreeNode::KindFull:
    case COzeOctreeNode::KindSingle:
        s->writeUChar(node->m_kind == COzeOctreeNode::KindFull ? kRecordFull : kRecordSingle);
        // The edge is stored in 16 bits, and readRecord compares it with the edge of the leaf's
        // place before it builds the leaf.
        s->writeUShort(static_cast<uint16_t>(static_cast<COzeLeafNode*>(node)->getEdge()));
        break;
    case COzeOctreeNode::KindInner:
        s->writeUChar(kRecordInner);
        break;
    case COzeOctreeNode::KindCompressed:
        s->writeUChar(kRecordCompressed);
        break;
    default:
        return fail("a node of unknown kind");
    }
    // Zero means success. For an inner node this call also appends it to m_context.queue, which is
    // how its children get written later.
    if (node->writeNode(m_context) != 0)
        return fail("a node could not be written");
    return true;
}

namespace {

// A copy of the part of a single leaf that fills box (a cube inside the
// leaf's, of a power-of-two edge): the leaf's record read back into a new
// leaf, split down to the edge of box. Null when the copy fails.
qel_refptr<COzeOctreeNode> partOfSingle(COzeSingleNode* leaf, const CIntBox& box)
{
    // The copy goes through memory because split() below takes the leaf apart, and the leaf passed
    // in belongs to a tree that must stay whole.
    qel_refptr<CMemoryStream> bytes(new CMemoryStream());
    SOctreeStreamContext write;
    write.stream = bytes.get();
    write.version = kOctreeStreamVersion;
    if (leaf->writeNode(write) != 0)
        return nullptr;
    // Writing left the position at the end, so reading has to start again from the front.
    bytes->seek(0, CStream::SeekSet);
    qel_refptr<COzeSingleNode> part(new COzeSingleNode(leaf->getEdge(), nullptr));
    SOctreeStreamContext read;
    read.stream = bytes.get();
    read.version = kOctreeStreamVersion;
    if (part->readNode(read) != 0)
        return nullptr;
    const int edge = edgeOf(box);
    qel_refptr<COzeInnerNode> holder;
    // Each pass splits the leaf and keeps the child that contains box, halving the edge. From a
    // leaf of edge 64 at the origin to a box of edge 16 at (16, 0, 32): the first pass picks child
    // 4, at (0, 0, 32), and the second picks child 1, at (16, 0, 32).
    while (part->getEdge() > edge) {
        // holder owns the new children until part has taken its own reference to the chosen one.
        holder = part->split();
        const int half = part->getEdge() / 2;
        const int i = (box.m_min.x >= part->m_originX + half ? 1 : 0) | (box.m_min.y >= part->m_originY + half ? 2 : 0) |
                      (box.m_min.z >= part->m_originZ + half ? 4 : 0);
        COzeOctreeNode* child = holder ? holder->m_children[i].get() : nullptr;
        if (!child || child->m_kind != COzeOctreeNode::KindSingle)
            return nullptr;
        part = static_cast<COzeSingleNode*>(child);
    }
    return qel_refptr<COzeOctreeNode>(part.get());
}

// The node of a tree that stands for child i of a cube whose node is node:
// the inner node's child, or the leaf itself when it is larger.
COzeOctreeNode* childFor(COzeOctreeNode* node, int i)
{
    if (!node)
        return nullptr;
    if (node->m_kind == COzeOctreeNode::KindInner)
        return static_cast<COzeInnerNode*>(node)->m_children[i].get();
    // A single leaf stands for its whole cube, so it serves for a child as well and is cut to size
    // later by partOfSingle. A full or compressed node gives null, which writeMerged reports as a
    // failure once that child needs the node.
    return node->m_kind == COzeOctreeNode::KindSingle ? node : nullptr;
}

// ---- Cell by cell merging of a cube of a compressed sub-tree's edge.

using TLeafCells = COzeOctreeStream::TLeafCells;

// A plain property holding the record the leaf gives for the cube box.
CSysIProperty* plainPropertyOf(const COzeLeafNode* leaf, const CIntBox& box)
{
    CSysIProperty* property = CTraverseHelper::instance()->takeProperty();
    leaf->getProperty(box.m_min, edgeOf(box), &property->m_record);
    return property;
}

// A tree of the cube's own (unpacked from its packed bytes, or serialised
// afresh), so that it can be taken apart; a single leaf stays as it is (it is
// only read). Null when the bytes do not read.
qel_refptr<COzeOctreeNode> ownCopyOf(COzeOctreeNode* node, const CIntBox& box)
{
    if (!node || node->m_kind == COzeOctreeNode::KindSingle)
        return qel_refptr<COzeOctreeNode>(node);
    // The bytes come from the compressed node itself, from the companion of an expanded sub-tree,
    // or from packing a plain inner node. A full leaf without a companion matches none of these
    // and ends in null.
    qel_refptr<CMemoryStream> bytes;
    if (node->m_kind == COzeOctreeNode::KindCompressed)
        bytes = static_cast<COzeOctreeCompressed*>(node)->packedForFile();
    else if (COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(node))
        bytes = companion->packedForFile();
    else if (node->m_kind == COzeOctreeNode::KindInner)
        bytes = COzeOctreeCompressed::pack(static_cast<COzeInnerNode*>(node), 0);
    if (!bytes)
        return nullptr;
    return qel_refptr<COzeOctreeNode>(COzeOctreeCompressed::unpack(bytes.get(), box.m_min, 1, nullptr).get());
}

// The cell at pos (world voxels) of the tree whose node stands for box (a
// leaf may stand for a larger cube).
TOstrelData cellOf(COzeOctreeNode* node, CIntBox box, const CIVector3& pos)
{
    // box is a copy that shrinks along with the descent, so that its centre stays the split point
    // of the current node.
    while (node && node->m_kind == COzeOctreeNode::KindInner) {
        const int half = edgeOf(box) / 2;
        const int i = childIndexOf(pos, CIVector3(box.m_min.x + half, box.m_min.y + half, box.m_min.z + half));
        node = static_cast<COzeInnerNode*>(node)->m_children[i].get();
        box = childBox(box, i);
    }
    if (node && node->m_kind == COzeOctreeNode::KindSingle)
        return static_cast<COzeSingleNode*>(node)->m_value;
    if (node && node->m_kind == COzeOctreeNode::KindFull) {
        auto* full = static_cast<COzeFullNode*>(node);
        // The offset is taken from the leaf's own origin and not from box, which keeps it right
        // when the leaf is larger than box.
        return full->readCell(pos.sub(full->origin()));
    }
    // A missing child or a compressed node ends here with a default cell.
    return TOstrelData();
}

// How many of the cube's cells liveCells takes live: 0 none, 2 all, 1 some.
int liveShare(const CIntBox& box, const COzeOctreeStream::FLiveCells& liveCells)
{
    // The mask comes in blocks of 8 cells a side. A box with an edge below 8 still gets one pass
    // of the outer loops, over the part of the block it covers.
    const int l = 8;
    bool some = false, all = true;
    for (int y = box.m_min.y; y < box.m_max.y; y += l)
        for (int z = box.m_min.z; z < box.m_max.z; z += l)
            for (int x = box.m_min.x; x < box.m_max.x; x += l) {
                // Rounds down to the corner of the block: 13 becomes 8, and -3 becomes -8, so
                // negative coordinates work too.
                const CIVector3 leaf(x & ~(l - 1), y & ~(l - 1), z & ~(l - 1));
                const TLeafCells cells = liveCells(leaf);
                if (edgeOf(box) >= l) {
                    some = some || cells.any();
                    all = all && cells.all();
                    continue;
                }
                for (int cz = z; cz < z + edgeOf(box); ++cz)
                    for (int cy = y; cy < y + edgeOf(box); ++cy)
                        for (int cx = x; cx < x + edgeOf(box); ++cx) {
                            // The bit index runs x fastest, then y, then z. The cell at offset (1,
                            // 2, 3) has bit (3 * 8 + 2) * 8 + 1 = 209. mergeCells reads the mask
                            // in the same order.
                            const bool live =
                                cells.test(size_t(((cz - leaf.z) * l + (cy - leaf.y)) * l + (cx - leaf.x)));
                            some = some || live;
                            all = all && live;
                        }
            }
    return all ? 2 : some ? 1 : 0;
}

// The node for exactly box taken from a tree of ours: a single leaf of a
// larger cube becomes a single of the box.
qel_refptr<COzeOctreeNode> nodeForBox(COzeOctreeNode* node, const CIntBox& box)
{
    // A node that already fits box is returned as it is, not copied, so the result may share nodes
    // with the tree passed in.
    if (!node)
        return nullptr;
    if (node->m_kind == COzeOctreeNode::KindSingle) {
        auto* single = static_cast<COzeSingleNode*>(node);
        auto* part = new COzeSingleNode(edgeOf(box), plainPropertyOf(single, box));
        part->m_value = single->m_value;
        part->m_originX = box.m_min.x;
        part->m_originY = box.m_min.y;
        part->m_originZ = box.m_min.z;
        return qel_refptr<COzeOctreeNode>(part);
    }
    if (node->m_kind == COzeOctreeNode::KindFull && static_cast<COzeFullNode*>(node)->getEdge() != edgeOf(box)) {
        // A part of a larger full leaf (leaves of edge 4 beside one of 8).
        auto* full = static_cast<COzeFullNode*>(node);
        qel_refptr<COzeFullNode> part(new COzeFullNode(edgeOf(box)));
        part->m_originX = box.m_min.x;
        part->m_originY = box.m_min.y;
        part->m_originZ = box.m_min.z;
        part->m_property = plainPropertyOf(full, box);
        // The cells are copied one at a time. The box handed to cellOf plays no part here, because
        // a full leaf is read by its own origin.
        for (int z = 0; z < edgeOf(box); ++z)
            for (int y = 0; y < edgeOf(box); ++y)
                for (int x = 0; x < edgeOf(box); ++x)
                    part->setVoxel(CIVector3(x, y, z), cellOf(full, box, box.m_min.add(CIVector3(x, y, z))));
        return qel_refptr<COzeOctreeNode>(part.get());
    }
    return qel_refptr<COzeOctreeNode>(node);
}

// The child of a tree of ours that stands for child i of node's cube.
COzeOctreeNode* ownChild(COzeOctreeNode* node, int i)
{
    // Unlike childFor, this hands down full leaves too: a full leaf of edge 8 can face an inner
    // node whose children have edge 4, and cellOf reads it correctly for each of them.
    if (node && node->m_kind == COzeOctreeNode::KindInner)
        return static_cast<COzeInnerNode*>(node)->m_children[i].get();
    return node;
}

// The record of the live tree for box (a cube inside node's).
SPropertyRecord liveRecordOf(COzeOctreeNode* node, const CIntBox& box)
{
    // mergeCells uses this for the stored tree as well. An inner node gives its whole summary, a
    // leaf gives its record for box, and anything else leaves the default record.
    SPropertyRecord record;
    if (node && node->m_kind == COzeOctreeNode::KindInner)
        record = static_cast<COzeInnerNode*>(node)->m_summary;
    else if (node && (node->m_kind == COzeOctreeNode::KindSingle || node->m_kind == COzeOctreeNode::KindFull))
        static_cast<COzeLeafNode*>(node)->getProperty(box.m_min, edgeOf(box), &record);
    return record;
}

// The merged tree of box from the live and the stored trees (both ours);
// null when a part is missing.
qel_refptr<COzeOctreeNode> mergeCells(COzeOctreeNode* live, COzeOctreeNode* stored, const CIntBox& box,
                                      const COzeOctreeStream::FLiveCells& liveCells,
                                      const COzeOctreeStream::FDerivedAgain& derivedAgain)
{
    // Cubes that lie wholly on one side are settled here without touching cells, so the recursion
    // follows just the cubes where live and stored cells meet.
    const int share = liveShare(box, liveCells);
    if (share != 1)
        return nodeForBox(share == 2 ? live : stored, box);
    if (!live || !stored)
        return nullptr;
    const int edge = edgeOf(box);
    const bool inner = live->m_kind == COzeOctreeNode::KindInner || stored->m_kind == COzeOctreeNode::KindInner;
    // Goes down until both sides can be merged as one leaf. From edge 32 that is through 16 to 8,
    // and on to 4 if either side still has an inner node at 8.
    if (edge > 8 || (inner && edge > 4)) {
        qel_refptr<COzeInnerNode> node(new COzeInnerNode());
        node->m_summary = liveRecordOf(live, box);
        // The record is the live one, but update flags set on either side survive.
        node->m_summary.m_updateFlags0 |= liveRecordOf(stored, box).m_updateFlags0;
        for (int i = 0; i < 8; ++i) {
            qel_refptr<COzeOctreeNode> child =
                mergeCells(ownChild(live, i), ownChild(stored, i), childBox(box, i), liveCells, derivedAgain);
            if (!child)
                return nullptr;
            node->setChild(i, child.get());
        }
        // Has to follow the setChild calls, since the flags depend on the finished children.
        node->recomputeFlags();
        return qel_refptr<COzeOctreeNode>(node.get());
    }
    // A leaf: the live one (its property tree too) with the stored cells put
    // back where no edit reached.
    if (live->m_kind != COzeOctreeNode::KindSingle && live->m_kind != COzeOctreeNode::KindFull)
        return nullptr;
    // Corner of the 8-cell block that holds box, the key for both liveCells and derivedAgain. A
    // box at x = 12 with edge 4 has its corner at x = 8.
    const CIVector3 corner(box.m_min.x & ~7, box.m_min.y & ~7, box.m_min.z & ~7);
    qel_refptr<COzeFullNode> leaf;
    if (live->m_kind == COzeOctreeNode::KindFull && static_cast<COzeFullNode*>(live)->getEdge() == edge) {
        // The live leaf is reused and changed in place, which is why writeMerged passes trees from
        // ownCopyOf and not the scene's own.
        leaf = static_cast<COzeFullNode*>(live);
        if (derivedAgain && derivedAgain(corner))
            leaf->m_property = plainPropertyOf(leaf.get(), box);
    } else {
        auto* from = static_cast<COzeLeafNode*>(live);
        // A single leaf, or a full leaf of another edge, is first spelled out cell by cell, so
        // that stored cells can be set one by one.
        leaf = new COzeFullNode(edge);
        leaf->m_originX = box.m_min.x;
        leaf->m_originY = box.m_min.y;
        leaf->m_originZ = box.m_min.z;
        leaf->m_property = plainPropertyOf(from, box);
        for (int z = 0; z < edge; ++z)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                    leaf->setVoxel(CIVector3(x, y, z), cellOf(live, box, box.m_min.add(CIVector3(x, y, z))));
    }
    // One fetch is enough, since box has an edge of at most 8 here and lies inside one block.
    const TLeafCells cells = liveCells(corner);
    for (int z = 0; z < edge; ++z)
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x) {
                const CIVector3 pos(box.m_min.x + x, box.m_min.y + y, box.m_min.z + z);
                if (!cells.test(size_t(((pos.z - corner.z) * 8 + (pos.y - corner.y)) * 8 + (pos.x - corner.x))))
                    leaf->setVoxel(CIVector3(x, y, z), cellOf(stored, box, pos));
            }
    return qel_refptr<COzeOctreeNode>(leaf.get());
}

} // namespace

// source decides for a cube whether it comes from the live tree, the stored tree, a mix of both by
// children (Mixed), or a mix by cells (Cells). It is asked for the top box and for the children of
// Mixed cubes; below a Live or Stored cube the choice is inherited. Everything is written before
// this returns, so step() is not needed.
bool COzeOctreeStream::writeMerged(CStream* stream, COzeOctreeNode* live, COzeOctreeNode* stored, const CIntBox& box,
                                   const std::function<EMerged(const CIntBox&)>& source,
                                   const FLiveCells& liveCells, const FDerivedAgain& derivedAgain, int version)
{
    struct SCube {
        CIntBox box;
        qel_refptr<COzeOctreeNode> live, stored;
        EMerged from;
        bool top = false;
    };
    m_context = SOctreeStreamContext();
    m_context.stream = stream;
    m_context.version = version;
    m_writing = true;
    m_failed = false;
    m_failure = "";
    // Breadth first as beginWrite and step write: a cube's record, then
    // (in the order the records were written) the eight records of every
    // cube that has children.
    std::deque<SCube> cubes;
    cubes.push_back({box, live, stored, source(box), true});
    while (!cubes.empty() && !m_failed) {
        SCube cube = std::move(cubes.front());
        cubes.pop_front();
        // A Mixed cube has no single node to write, so its inner record is put together by hand.
        // The edge must be at least 16, as readRecord refuses inner nodes below that.
        if (cube.from == EMerged::Mixed) {
            if (!cube.live || !cube.stored || edgeOf(cube.box) < 16)
                return fail("a mixed cube without both trees");
            const SPropertyRecord* liveSummary = summaryOfNode(cube.live.get());
            const SPropertyRecord* storedSummary = summaryOfNode(cube.stored.get());
            SPropertyRecord summary = liveSummary ? *liveSummary : SPropertyRecord();
            if (storedSummary)
                summary.m_updateFlags0 |= storedSummary->m_updateFlags0;
            stream->writeUChar(kRecordInner);
            writeSummary(stream, summary);
            // The children go to the back of the queue, keeping the breadth-first order the reader
            // depends on.
            for (int i = 0; i < 8; ++i) {
                const CIntBox part = childBox(cube.box, i);
                cubes.push_back({part, childFor(cube.live.get(), i), childFor(cube.stored.get(), i), source(part)});
            }
            continue;
        }
        if (cube.from == EMerged::Cells) {
            // The merged result is packed as a compressed record, and the reader accepts those at
            // this one edge.
            if (!liveCells || edgeOf(cube.box) != kCompressedEdge)
                return fail("cells to merge outside a compressed sub-tree");
            const qel_refptr<COzeOctreeNode> live = ownCopyOf(cube.live.get(), cube.box);
            const qel_refptr<COzeOctreeNode> stored = ownCopyOf(cube.stored.get(), cube.box);
            const qel_refptr<COzeOctreeNode> merged =
                mergeCells(live.get(), stored.get(), cube.box, liveCells, derivedAgain);
            if (!merged)
                return fail("an edited cube could not be merged");
            if (merged->m_kind != COzeOctreeNode::KindInner) {
                // All of one side: that side's leaf.
                if (!writeRecord(merged.get(), false))
                    return false;
                continue;
            }
            auto* inner = static_cast<COzeInnerNode*>(merged.get());
            // Packed before the kind byte is written, so a failure adds no part of a record.
            const qel_refptr<CMemoryStream> bytes = COzeOctreeCompressed::pack(inner, 0);
            if (!bytes)
                return fail("an edited cube could not be packed");
            stream->writeUChar(kRecordCompressed);
            writeSummary(stream, inner->m_summary);
            stream->writeInt(bytes->getLength());
            stream->write(bytes->getData(), bytes->getLength());
            continue;
        }
        qel_refptr<COzeOctreeNode> node = cube.from == EMerged::Live ? cube.live : cube.stored;
        if (!node)
            return fail("a cube without a node");
        // The reader demands that a leaf's edge and origin match its place. A single leaf of edge
        // 64 reached through a cube of edge 32 is therefore cut down first.
        if (node->m_kind == COzeOctreeNode::KindSingle &&
            static_cast<COzeSingleNode*>(node.get())->getEdge() > edgeOf(cube.box))
            node = partOfSingle(static_cast<COzeSingleNode*>(node.get()), cube.box);
        if (!node)
            return fail("a leaf could not be split");
        if (!writeRecord(node.get(), cube.top))
            return false;
        // An inner node written queued itself: its children follow from
        // the same tree.
        while (!m_context.queue.empty()) {
            qel_refptr<COzeInnerNode> inner(m_context.queue.front());
            m_context.queue.pop_front();
            for (int i = 0; i < 8; ++i) {
                COzeOctreeNode* child = inner->m_children[i].get();
                if (!child)
                    return fail("an inner node lacks a child");
                const bool fromLive = cube.from == EMerged::Live;
                cubes.push_back({childBox(cube.box, i), fromLive ? child : nullptr, fromLive ? nullptr : child,
                                 cube.from});
            }
        }
    }
    // Write errors are looked up once, after the last record, instead of after each call.
    if (!m_failed && stream->hasError())
        fail("the stream did not take the bytes");
    return !m_failed;
}

// ---------------------------------------------------------------------------
// Reading

void COzeOctreeStream::beginRead(CStream* stream, int mode, int version, const CIntBox& box,
                                 CCompressedManager* manager)
{
    m_context = SOctreeStreamContext();
    m_context.stream = stream;
    m_context.mode = mode;
    m_context.version = version;
    m_boxes.clear();
    m_writing = false;
    m_failed = false;
    m_failure = "";
    m_manager = manager;
    m_root = nullptr;
    if (version > kOctreeStreamVersion) {
        fail("the version is newer than this program reads");
        return;
    }
    const CIVector3 size = box.m_max.sub(box.m_min);
    // A power of two shares no bits with the number below it: 64 & 63 is 0, while 48 & 47 is 32
    // and is refused. Halving in childBox then stays exact down to the smallest leaf.
    if (size.x <= 0 || size.x != size.y || size.x != size.z || (size.x & (size.x - 1)) != 0) {
        fail("the cube of the top record is not a power-of-two cube");
        return;
    }
    // Reads the top record alone; its children, if it has any, are read by step(). On failure this
    // is null and the reason is already set.
    m_root = readRecord(box);
}

// Reads one record for the cube box, without children. The place dictates what is allowed, and a
// record that disagrees with it fails the whole read, so a null result always comes with fail()
// already called.
qel_refptr<COzeOctreeNode> COzeOctreeStream::readRecord(const CIntBox& box)
{
    CStream* s = m_context.stream;
    const int edge = edgeOf(box);
    uint8_t kind = 0;
    if (!readExact(s, &kind, 1)) {
        fail("the stream ends inside the octree section");
        return nullptr;
    }
    qel_refptr<COzeOctreeNode> node;
    if (kind == kRecordFull || kind == kRecordSingle) {
        uint8_t e[2];
        if (!readExact(s, e, 2)) {
            fail("the stream ends inside the octree section");
            return nullptr;
        }
        // Low byte first: the bytes 0 and 1 mean an edge of 256.
        const int recordEdge = e[0] | (e[1] << 8);
        if (recordEdge != edge) {
            fail("a leaf's edge differs from the edge of its place");
            return nullptr;
        }
        if (kind == kRecordFull && edge != 8) {
            fail("a full leaf has an edge other than 8");
            return nullptr;
        }
        if (kind == kRecordSingle && edge < 8) {
            fail("a single leaf has an edge below 8");
            return nullptr;
        }
        if (kind == kRecordFull)
            node = new COzeFullNode(edge);
        else
            node = new COzeSingleNode(edge, nullptr);
        if (node->readNode(m_context) != 0) {
            fail("a leaf record is malformed");
            return nullptr;
        }
        const auto* leaf = static_cast<const COzeLeafNode*>(node.get());
        // Checked after readNode, once the leaf has its final origin. A leaf that claims another
        // corner would answer for the wrong voxels.
        if (leaf->m_originX != box.m_min.x || leaf->m_originY != box.m_min.y || leaf->m_originZ != box.m_min.z) {
            fail("a leaf's origin differs from the corner of its place");
            return nullptr;
        }
        return node;
    }
    if (kind == kRecordInner) {
        if (edge < 16) {
            fail("an inner node stands where its children would be below edge 8");
            return nullptr;
        }
        node = new COzeInnerNode();
        const size_t queued = m_context.queue.size();
        // The node must have queued itself exactly once. Otherwise m_boxes, which gets one entry
        // below, would fall out of step with the queue and later children would land in the wrong
        // cubes.
        if (node->readNode(m_context) != 0 || m_context.queue.size() != queued + 1) {
            fail("an inner node record is malformed");
            return nullptr;
        }
        m_boxes.push_back(box);
        return node;
    }
    if (kind == kRecordCompressed) {
        if (edge != kCompressedEdge) {
            fail("a compressed record stands at an edge other than 32");
            return nullptr;
        }
        qel_refptr<COzeOctreeCompressed> compressed(new COzeOctreeCompressed(m_manager));
        if (compressed->readNode(m_context) != 0) {
            fail("a compressed record is malformed");
            return nullptr;
        }
        // The origin comes from the node's place in the tree.
        compressed->m_origin = box.m_min;
        compressed->m_fromFile = true;
        // A trial unpack whose tree is thrown away; just its success matters. It costs a full
        // unpack per compressed record, so it depends on m_checkPacked.
        if (m_checkPacked &&
            !COzeOctreeCompressed::unpack(compressed->m_packed.get(), box.m_min, 1, m_manager)) {
            fail("a packed sub-tree is damaged");
            return nullptr;
        }
        return compressed;
    }
    fail("a record has an unknown kind code");
    return nullptr;
}

// ---------------------------------------------------------------------------

bool COzeOctreeStream::step(int maxNodes)
{
    // Handles at most maxNodes inner nodes, with up to eight records for each, so a caller can
    // spread the work over several calls. Returns true while nodes are left.
    for (int n = 0; n < maxNodes && !m_failed && !m_context.queue.empty(); ++n) {
        // The reference is taken before the pop, which may otherwise release the last one.
        qel_refptr<COzeInnerNode> inner(m_context.queue.front());
        m_context.queue.pop_front();
        if (m_writing) {
            for (int i = 0; i < 8 && !m_failed; ++i) {
                COzeOctreeNode* child = inner->m_children[i].get();
                if (!child) {
                    fail("an inner node lacks a child");
                    break;
                }
                writeRecord(child, false);
            }
            continue;
        }
        // Same position in both queues, so this is the cube of the node just popped. It is copied
        // because the entry is removed, and fail() clears the queue.
        const CIntBox box = m_boxes.front();
        m_boxes.pop_front();
        for (int i = 0; i < 8 && !m_failed; ++i) {
            qel_refptr<COzeOctreeNode> child = readRecord(childBox(box, i));
            if (!child)
                break;
            // Set before the child's own children are read; those are attached when the child's
            // turn comes in the queue.
            inner->setChild(i, child.get());
        }
    }
    // Runs even if the queue was empty from the start, so step() must be called at least once
    // after beginWrite, also for a tree that is one leaf.
    if (m_writing && !m_failed && m_context.stream->hasError() && m_context.queue.empty())
        fail("the stream did not take the bytes");
    return !m_failed && !m_context.queue.empty();
}

// Keeps the first reason, as later failures tend to follow from it. Clearing the queues makes
// step() stop, and the constant false lets callers return the call directly.
bool COzeOctreeStream::fail(const char* why)
{
    if (!m_failed)
        m_failure = why;
    m_failed = true;
    m_context.queue.clear();
    m_boxes.clear();
    return false;
}

qel_refptr<COzeOctreeNode> COzeOctreeStream::takeRoot()
{
    // An unfinished tree is not handed out: with nodes still queued, some inner nodes lack their
    // children.
    if (m_failed || !m_context.queue.empty())
        return nullptr;
    qel_refptr<COzeOctreeNode> root = m_root;
    // The stream gives up its reference, so a second call returns null.
    m_root = nullptr;
    return root;
}

bool writeOctreeSection(CStream* stream, COzeOctreeNode* top, int version, int mode)
{
    COzeOctreeStream writer;
    writer.beginWrite(stream, top, version, mode);
    // step() does the work in its condition and is called at least once, which the final stream
    // check relies on.
    while (writer.step()) {
    }
    return !writer.hasFailed();
}

qel_refptr<COzeOctreeNode> readOctreeSection(CStream* stream, int mode, int version, const CIntBox& box,
                                             CCompressedManager* manager, const char** failure)
{
    COzeOctreeStream reader;
    reader.beginRead(stream, mode, version, box, manager);
    while (reader.step()) {
    }
    // failure may be null. If given, it is set after a successful read too, so the returned node
    // is what tells success from failure.
    if (failure)
        *failure = reader.failure();
    return reader.takeRoot();
}
