/*
 * Builds, reads, writes and reshapes the nodes of the voxel octree, and picks the children of a
 * node that a box meets. Reading starts in createFromStream, which makes a node by its type byte;
 * a leaf then reads itself whole, while an inner node reads just its summary and queues itself for
 * its children. A leaf that changes kind builds the new node first and then puts it in place
 * through the parent's replaceChild, so the old leaf may be gone when that returns. Flag changes
 * start in a leaf's property tree and climb through the parents' summaries by updateFlags. The
 * current root is shared state: filled slots and dying leaves advance its structure stamp.
 */
#include "voxel/OctreeNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "io/Stream.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeTraverse.h"

namespace {

// Each axis has two bits in index, the even one for the lower half and the odd one for the upper;
// a child is taken when the bit of its half is set on all three axes. Index 63 gives 255, all
// eight children; index 42 (bits 1, 3 and 5) gives 128, child 7 alone. An axis with neither bit
// set gives 0.
constexpr uint8_t makeSelectionEntry(int index)
{
    uint8_t mask = 0;
    for (int child = 0; child < 8; ++child) {
        bool ok = true;
        for (int axis = 0; axis < 3; ++axis) {
            const bool upper = (child >> axis) & 1;
            const int bit = 2 * axis + (upper ? 1 : 0);
            if (!((index >> bit) & 1))
                ok = false;
        }
        if (ok)
            mask = static_cast<uint8_t>(mask | (1 << child));
    }
    return mask;
}

struct SelectionTable {
    uint8_t entries[64];
    constexpr SelectionTable() : entries{}
    {
        for (int i = 0; i < 64; ++i)
            entries[i] = makeSelectionEntry(i);
    }
};

// Computed at compile time, so the exported table below is filled before any code runs and may be
// read during the start-up of other units.
constexpr SelectionTable kSelection;

// A short read counts as a failure, so callers never decode buffer bytes that the stream did not
// fill.
bool readExact(CStream* stream, void* target, int n)
{
    return stream->read(target, n) == n;
}

uint32_t u32(const uint8_t* b)
{
    // Least significant byte first, whatever the host's own order: the bytes 1, 2, 0, 0 give 513.
    // The widening before the shift keeps a top byte of 128 or more from overflowing an int.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// The clipped box c, placed at pos + gain in the array, lies inside it.
bool fitsArray(const CIntBox& c, const CIVector3& pos, const CIVector3& gain, const Array3DY<TOstrelData>& a)
{
    // Summed in 64 bits, so a position near the int limits cannot wrap round and seem to fit. A
    // box of 8 cells placed at y = 4 needs a height of at least 12.
    const int64_t x = int64_t(pos.x) + gain.x, y = int64_t(pos.y) + gain.y, z = int64_t(pos.z) + gain.z;
    return x >= 0 && y >= 0 && z >= 0 && x + (c.m_max.x - c.m_min.x) <= a.width() &&
           y + (c.m_max.y - c.m_min.y) <= a.height() && z + (c.m_max.z - c.m_min.z) <= a.depth();
}

} // namespace

const uint8_t childSelectionTable[64] = {
#define ROW(i) kSelection.entries[i], kSelection.entries[i + 1], kSelection.entries[i + 2], kSelection.entries[i + 3]
    ROW(0),  ROW(4),  ROW(8),  ROW(12), ROW(16), ROW(20), ROW(24), ROW(28),
    ROW(32), ROW(36), ROW(40), ROW(44), ROW(48), ROW(52), ROW(56), ROW(60),
#undef ROW
};

// Boxes are half-open, so both comparisons are strict. With the centre at x = 16, a box from 16 to
// 20 sets only bit 1 (upper half), and one from 10 to 16 only bit 0 (lower half).
int childSelectionIndex(const CIntBox& box, const CIVector3& c)
{
    return (box.m_min.x < c.x ? 1 : 0) | (c.x < box.m_max.x ? 2 : 0) | (box.m_min.y < c.y ? 4 : 0) |
           (c.y < box.m_max.y ? 8 : 0) | (box.m_min.z < c.z ? 16 : 0) | (c.z < box.m_max.z ? 32 : 0);
}

int32_t filterChildMask(const CIntBox& box, STraverseNodeInfo* info, int32_t required)
{
    // The children whose flags share a bit with required, as one mask: four
    // children to a lane, each child's bit kept where its flags hold one.
    typedef int32_t Four __attribute__((vector_size(16)));
    Four low, high;
    std::memcpy(&low, info->childFlags, sizeof low);
    std::memcpy(&high, info->childFlags + 4, sizeof high);
    const Four want = Four{} + required;
    // A vector comparison fills a lane with ones where it holds, so the AND leaves just that
    // child's bit. A required of 0 matches no lane and the result is an empty mask.
    const Four bits = (((low & want) != 0) & Four{1, 2, 4, 8}) | (((high & want) != 0) & Four{16, 32, 64, 128});
    const int32_t flagged = bits[0] | bits[1] | bits[2] | bits[3];
    const int32_t mask = childSelectionTable[childSelectionIndex(box, info->box->center())] & flagged;
    info->mask = mask;
    return mask;
}

// ---------------------------------------------------------------------------
// COzeOctreeNode

bool COzeOctreeNode::updateFlags()
{
    // Leaves come here too: they have no children to gather from, so the climb begins at the
    // parent. A node without a parent reports no change.
    return m_parent ? m_parent->updateFlags() : false;
}

// The stream holds the type byte, for a leaf two bytes of edge (low byte first), and then what the
// node's own readNode takes. The result stays kNodeMalformed until the node has been read in full,
// so each early return reports failure.
qel_refptr<COzeOctreeNode> COzeOctreeNode::createFromStream(SOctreeStreamContext& context, int* result)
{
    *result = kNodeMalformed;
    uint8_t type = 0;
    if (!readExact(context.stream, &type, 1))
        return nullptr;
    qel_refptr<COzeOctreeNode> node;
    if (type == 0 || type == 1) {
        uint8_t e[2];
        if (!readExact(context.stream, e, 2))
            return nullptr;
        const int edge = e[0] | (e[1] << 8);
        if (type == 0) {
            // A full leaf of the octree is always 8 x 8 x 8.
            if (edge != 8)
                return nullptr;
            node = new COzeFullNode(edge);
        } else {
            // Single leaves: a power of two of 8 or more.
            if (edge < 8 || (edge & (edge - 1)) != 0)
                return nullptr;
            // The test above lets through one set bit only: 24 & 23 is 16 and is refused, 32 & 31
            // is 0 and passes. The property tree is null here because readNode brings the leaf's
            // own.
            node = new COzeSingleNode(edge, nullptr);
        }
    } else if (type == 2) {
        node = new COzeInnerNode();
    } else {
        return nullptr;
    }
    // A refused node is dropped by its reference here and never reaches the caller half read.
    if (node->readNode(context) != 0)
        return nullptr;
    *result = 0;
    return node;
}

// ---------------------------------------------------------------------------
// COzeInnerNode

COzeInnerNode::~COzeInnerNode()
{
    m_tempData = nullptr;
    for (int i = 7; i >= 0; --i) {
        // A child may live on through another reference, so its plain back pointer is cleared
        // before this node goes. A child that already names another parent keeps that link.
        if (m_children[i] && m_children[i]->m_parent == this) {
            m_children[i]->m_parent = nullptr;
            m_children[i]->m_indexInParent = -1;
        }
        m_children[i] = nullptr;
    }
}

// The result flags are this node's own m_updateFlags1 joined with the m_updateFlags0 of each
// child's summary: own 1 with children holding 2 and 4 gives 7. Returns whether the stored value
// changed.
bool COzeInnerNode::recomputeFlags()
{
    // Without a first child the node counts as not yet filled and keeps the flags it has, such as
    // those just read from the stream.
    if (!m_children[0])
        return false;
    uint16_t flags = m_summary.m_updateFlags1;
    for (const auto& child : m_children) {
        if (!child)
            continue;
        if (const SPropertyRecord* s = summaryOfNode(child.get()))
            flags |= s->m_updateFlags0;
    }
    const bool changed = flags != m_summary.m_updateFlags0;
    m_summary.m_updateFlags0 = flags;
    return changed;
}

bool COzeInnerNode::updateFlags()
{
    const bool changed = recomputeFlags();
    // The climb ends at the first ancestor whose flags come out the same, since nothing above it
    // can differ either. The value returned is then that ancestor's, not this node's.
    if (changed && m_parent)
        return m_parent->updateFlags();
    return changed;
}

int COzeInnerNode::readNode(SOctreeStreamContext& context)
{
    uint8_t b[10];
    if (!readExact(context.stream, b, 10))
        return kNodeMalformed;
    m_summary.m_updateFlags0 = static_cast<uint16_t>(b[0] | (b[1] << 8));
    m_summary.m_updateFlags1 = static_cast<uint16_t>(b[2] | (b[3] << 8));
    m_summary.m_shapeClass = static_cast<uint16_t>(b[4] | (b[5] << 8));
    const uint32_t bits = u32(b + 6);
    float density;
    std::memcpy(&density, &bits, sizeof(density));
    // A NaN or infinite density from the stream is turned into kNoDensity, so later arithmetic and
    // comparisons never meet one.
    m_summary.m_density = std::isfinite(density) ? density : kNoDensity;
    // The queue holds plain pointers, so the node has to stay referenced until its children have
    // been read.
    context.queue.push_back(this);
    return 0;
}

int COzeInnerNode::writeNode(SOctreeStreamContext& context)
{
    context.stream->writeUShort(m_summary.m_updateFlags0);
    context.stream->writeUShort(m_summary.m_updateFlags1);
    context.stream->writeUShort(m_summary.m_shapeClass);
    context.stream->writeFloat(m_summary.m_density);
    // Fields go out in the order readNode takes them. The children are not written here: whoever
    // works off the queue writes them, in the same node order as for reading.
    context.queue.push_back(this);
    return 0;
}

void COzeInnerNode::replaceChild(COzeOctreeNode* oldChild, COzeOctreeNode* newChild)
{
    // Filling the slot can drop the last counted reference to the old child, which is still
    // written to below; both nodes are held until the links are right.
    qel_refptr<COzeOctreeNode> holdOld(oldChild), holdNew(newChild);
    // The slot comes from the old child's own index, not from a search, so oldChild must really be
    // a child of this node.
    const int index = oldChild->m_indexInParent;
    if (index < 0 || index > 7)
        return;
    if (m_children[index].get() == newChild)
        return;
    COzeRootNodeBase::noteStructureChange();
    m_children[index] = newChild;
    oldChild->m_indexInParent = -1;
    oldChild->m_parent = nullptr;
    newChild->m_indexInParent = index;
    newChild->m_parent = this;
}

void COzeInnerNode::replaceBy(COzeOctreeNode* other)
{
    // Without a parent nothing happens. With one, its slot may have held the last reference to
    // this node, so a caller that goes on using the node needs a reference of its own.
    if (m_parent)
        m_parent->replaceChild(this, other);
}

// The index is not checked and child must not be null. A child taken from another node has to be
// unlinked there first, as its former parent is not told.
void COzeInnerNode::setChild(int index, COzeOctreeNode* child)
{
    if (m_children[index].get() == child)
        return;
    COzeRootNodeBase::noteStructureChange();
    // Unlinked before the slot is overwritten, because the assignment may destroy the previous
    // child.
    if (COzeOctreeNode* previous = m_children[index].get()) {
        previous->m_parent = nullptr;
        previous->m_indexInParent = -1;
    }
    m_children[index] = child;
    child->m_parent = this;
    child->m_indexInParent = index;
}

// The reverse of COzeSingleNode::split: child 0 is reused as the merged leaf, and the eight
// property trees are joined under one new property node. Any missing child, other kind or
// differing value returns null with nothing changed.
COzeOctreeNode* COzeInnerNode::mergeUniformChildren()
{
    if (!m_parent)
        return nullptr;
    for (const auto& child : m_children)
        if (!child || child->m_kind != KindSingle)
            return nullptr;
    auto* first = static_cast<COzeSingleNode*>(m_children[0].get());
    for (const auto& child : m_children)
        if (static_cast<COzeSingleNode*>(child.get())->m_value != first->m_value)
            return nullptr;
    // Clearing slot 0 and then replacing this node in the parent could each release the last
    // reference to an object still in use here.
    qel_refptr<COzeSingleNode> keep(first);
    qel_refptr<COzeInnerNode> self(this);
    CSysINode* node = CTraverseHelper::instance()->takeNode();
    // The joined property node takes over this node's summary, so the flags and density seen from
    // above stay the same across the merge.
    node->m_record = m_summary;
    for (int i = 0; i < 8; ++i)
        node->m_children[i] = static_cast<COzeSingleNode*>(m_children[i].get())->m_property;
    // Must follow the loop: child 0's own tree is one of the eight gathered, and this assignment
    // overwrites the slot that holds it.
    first->m_property = node;
    // Child 0 sits at the low corner of the parent's cube, so its origin already fits and only the
    // edge grows, for example from 8 to 16.
    first->m_edge = static_cast<uint16_t>(first->m_edge * 2);
    // The leaf leaves this node and takes its place through the parent, whose
    // own replaceChild knows its slots (the root's are its grid cells).
    m_children[0] = nullptr;
    first->m_parent = nullptr;
    first->m_indexInParent = -1;
    m_parent->replaceChild(this, first);
    // Done last, once the leaf is in place. simplify gets the slot itself, so it can put another
    // root there.
    first->m_property->simplify(&first->m_property);
    // A plain pointer: once keep goes, it is the parent's slot that holds the leaf.
    return first;
}

// ---------------------------------------------------------------------------
// COzeLeafNode

void COzeLeafNode::getVoxel(const CIVector3& local, TOstrelData* out)
{
    // Where the leaf has no cell to point to, out keeps its old content.
    if (const TOstrelData* v = getVoxelPtr(local))
        *out = *v;
}

CIntBox COzeLeafNode::cube() const
{
    const int e = getEdge();
    return CIntBox(m_originX, m_originY, m_originZ, m_originX + e, m_originY + e, m_originZ + e);
}

// With edge 8, x from -3 to 5 becomes 0 to 5 with a gain of 3; x from 8 to 12 becomes empty and
// returns false. After false the later axes are not yet clipped, so the outputs must not be used.
bool COzeLeafNode::clip(const CIntBox& box, CIntBox* clipped, CIVector3* gain) const
{
    const int e = getEdge();
    *clipped = box;
    *gain = CIVector3(0, 0, 0);
    int* mins[3] = {&clipped->m_min.x, &clipped->m_min.y, &clipped->m_min.z};
    int* maxs[3] = {&clipped->m_max.x, &clipped->m_max.y, &clipped->m_max.z};
    int* gains[3] = {&gain->x, &gain->y, &gain->z};
    for (int a = 0; a < 3; ++a) {
        if (*mins[a] < 0) {
            *gains[a] = -*mins[a];
            *mins[a] = 0;
        }
        if (*maxs[a] > e)
            *maxs[a] = e;
        if (*maxs[a] <= *mins[a])
            return false;
    }
    return true;
}

void COzeLeafNode::getProperty(const CIVector3& pos, int size, SPropertyRecord* out) const
{
    ::getProperty(m_property, pos, cube(), size, out);
}

void* COzeLeafNode::getPropertyForWrite(const CIVector3& pos, int size, Array<PropertySlot*>* path, int* pathCount)
{
    return ::getPropertyForWrite(&m_property, pos, cube(), size, path, pathCount);
}

void COzeLeafNode::setPropertyFlags(const CIVector3& pos, int size, uint16_t mask, bool set)
{
    // Callers outside the walkers change flags here: a packed copy of the
    // sub-tree around the leaf no longer holds them.
    COzeOctreeCompressed::invalidateEnclosing(this);
    // True makes the ancestors gather the flags again, since the leaf's summary is the record at
    // the root of its property tree. Otherwise they are left alone.
    if (::setPropertyFlags(&m_property, pos, cube(), size, mask, set))
        updateFlags();
}

void COzeLeafNode::propagatePropertyFlags(Array<PropertySlot*>& path, int pathCount)
{
    if (::propagatePropertyFlags(path, pathCount))
        updateFlags();
}

// Takes 13 bytes, three origin words and the kind of the property tree, then the tree itself. The
// edge must be known by now, as the tree is read for it; the constructor has set it. A failure may
// leave the new origin in place, so the caller has to drop the node.
int COzeLeafNode::readNode(SOctreeStreamContext& context)
{
    uint8_t b[13];
    if (!readExact(context.stream, b, 13))
        return kNodeMalformed;
    m_originX = static_cast<int32_t>(u32(b));
    m_originY = static_cast<int32_t>(u32(b + 4));
    m_originZ = static_cast<int32_t>(u32(b + 8));
    int result = 0;
    // A leaf without a property tree would have no summary.
    qel_refptr<CSysIProperty> tree = createPropertyFromStream(b[12], context.stream, context.mode, getEdge(), &result);
    if (!tree)
        return kNodeMalformed;
    m_property = tree;
    return 0;
}

COzeLeafNode::~COzeLeafNode()
{
    // The stamp moves on before the leaf's memory goes, so a cache that compares stamps sees the
    // change. The derived part of the leaf is already destroyed here, so forgetLeaf may use the
    // pointer as a key but must not ask for voxels or the edge.
    COzeRootNodeBase::noteStructureChange();
    if (COzeRootNodeBase* root = COzeRootNodeBase::current())
        root->forgetLeaf(this);
}

int COzeLeafNode::writeNode(SOctreeStreamContext& context)
{
    context.stream->writeInt(m_originX);
    context.stream->writeInt(m_originY);
    context.stream->writeInt(m_originZ);
    // readNode refuses a leaf without a property tree, so a missing one is supplied before
    // writing.
    if (!m_property)
        m_property = CTraverseHelper::instance()->takeProperty();
    context.stream->writeUChar(static_cast<uint8_t>(m_property->getKind()));
    m_property->write(context.stream, context.mode, context.version);
    return 0;
}

// ---------------------------------------------------------------------------
// COzeSingleNode

COzeSingleNode::COzeSingleNode(int edge, CSysIProperty* property) : m_edge(static_cast<uint16_t>(edge))
{
    // Every single leaf thus starts with a property tree, and getSummary has a record to give.
    m_property = property ? property : CTraverseHelper::instance()->takeProperty();
    m_kind = KindSingle;
}

void COzeSingleNode::copyToArray(const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst)
{
    CIntBox c;
    CIVector3 gain;
    if (!clip(box, &c, &gain) || !fitsArray(c, dstPos, gain, dst))
        return;
    TOstrelData* cells = dst.getData();
    for (int z = c.m_min.z; z < c.m_max.z; ++z)
        for (int x = c.m_min.x; x < c.m_max.x; ++x)
            for (int y = c.m_min.y; y < c.m_max.y; ++y) {
                // The gain shifts the target by the cells cut off below: with dstPos.x = 10 and a
                // box starting at x = -3, local cell 0 lands at 13. The y loop is innermost
                // because neighbours along y are adjacent in the array.
                const int dx = dstPos.x + gain.x + x - c.m_min.x;
                const int dy = dstPos.y + gain.y + y - c.m_min.y;
                const int dz = dstPos.z + gain.z + z - c.m_min.z;
                cells[dz * dst.getSliceLength() + dx * dst.getLineLength() + dy] = m_value;
            }
}

int COzeSingleNode::readNode(SOctreeStreamContext& context)
{
    if (COzeLeafNode::readNode(context) != 0)
        return kNodeMalformed;
    uint8_t b[12];
    if (!readExact(context.stream, b, 12))
        return kNodeMalformed;
    m_value = TOstrelData(u32(b), u32(b + 4), u32(b + 8));
    return 0;
}

int COzeSingleNode::writeNode(SOctreeStreamContext& context)
{
    COzeLeafNode::writeNode(context);
    context.stream->writeUInt(m_value.m_data[0]);
    context.stream->writeUInt(m_value.m_data[1]);
    context.stream->writeUInt(m_value.m_data[2]);
    return 0;
}

// Every cell gets this leaf's value, and the property tree is handed over rather than built anew,
// so flags and records carry across.
qel_refptr<COzeFullNode> COzeSingleNode::toFullNode()
{
    qel_refptr<COzeFullNode> full(new COzeFullNode(m_edge));
    full->m_originX = m_originX;
    full->m_originY = m_originY;
    full->m_originZ = m_originZ;
    full->m_property = m_property;
    full->m_code.fill(m_value);
    if (m_parent)
        m_parent->replaceChild(this, full.get());
    return full;
}

// Eight single leaves of half the edge and the same value take the place of this one, each with
// its eighth of the property tree. The inner node is returned even when there is no parent to put
// it in.
qel_refptr<COzeInnerNode> COzeSingleNode::split()
{
    qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
    inner->m_summary = m_property->m_record;
    // A property tree that is one undivided node has no parts to hand out. split gets the slot and
    // leaves a divided node there, which the cast below relies on.
    if (!m_property->isSplit())
        m_property->split(&m_property, m_edge);
    auto* props = static_cast<CSysINode*>(m_property.get());
    const int half = m_edge / 2;
    for (int i = 0; i < 8; ++i) {
        auto* child = new COzeSingleNode(half, props->m_children[i].get());
        child->m_value = m_value;
        // Bits 0, 1 and 2 of the child number choose the upper half in x, y and z, as in
        // childIndexOf. For edge 32 at x = 64, child 5 starts at x = 80, at the same y and 16
        // further in z.
        child->m_originX = m_originX + ((i & 1) ? half : 0);
        child->m_originY = m_originY + ((i & 2) ? half : 0);
        child->m_originZ = m_originZ + ((i & 4) ? half : 0);
        inner->setChild(i, child);
    }
    // This leaf may go with the replacement: what follows reads copies.
    const int edge = m_edge;
    const CIVector3 corner = origin();
    if (m_parent)
        m_parent->replaceChild(this, inner.get());
    // Only this node's own flags are gathered; recomputeFlags does not climb, so the ancestors
    // keep theirs.
    inner->recomputeFlags();
    // A sub-tree of edge 32 gets its companion and is listed as expanded.
    if (edge == kCompressedEdge)
        if (COzeRootNodeBase* root = COzeRootNodeBase::current())
            COzeOctreeCompressed::createCompanion(root->getExpandedSubtrees(), inner.get(), corner);
    return inner;
}

// ---------------------------------------------------------------------------
// COzeFullNode

COzeFullNode::COzeFullNode(int edge) : m_code(edge)
{
    m_kind = KindFull;
}

COzeFullNode::~COzeFullNode()
{
    // The leaf goes with its code: its decoded array goes back to the cache
    // uncoded.
    m_code.discard();
}

void COzeFullNode::copyToArray(const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst)
{
    CIntBox c;
    CIVector3 gain;
    if (!clip(box, &c, &gain) || !fitsArray(c, dstPos, gain, dst))
        return;
    const TOstrelData* cells = m_code.getVoxelPtr(0, 0, 0);
    const int n = m_code.getEdge();
    TOstrelData* out = dst.getData();
    for (int z = c.m_min.z; z < c.m_max.z; ++z)
        for (int x = c.m_min.x; x < c.m_max.x; ++x)
            for (int y = c.m_min.y; y < c.m_max.y; ++y) {
                const int dx = dstPos.x + gain.x + x - c.m_min.x;
                const int dy = dstPos.y + gain.y + y - c.m_min.y;
                const int dz = dstPos.z + gain.z + z - c.m_min.z;
                // The decoded cells run along y, then x, then z: with edge 8, cell (1, 2, 3) is at
                // 2 + 8 + 192 = 202.
                out[dz * dst.getSliceLength() + dx * dst.getLineLength() + dy] = cells[y + x * n + z * n * n];
            }
}

// By default a source cell of type 36 leaves the old cell as it is. With replaceOnlyType7 the old
// cell decides instead: only cells of type 7 are overwritten, then by any source cell, type 36
// included.
void COzeFullNode::writeBox(const CIntBox& box, const CIVector3& srcPos, const Array3DY<TOstrelData>& src,
                            bool replaceOnlyType7, bool codeAtOnce)
{
    CIntBox c;
    CIVector3 gain;
    if (!clip(box, &c, &gain) || !fitsArray(c, srcPos, gain, src))
        return;
    // For a box of at least a leaf's volume, a leaf without a decoded array
    // is coded again at once (from its runs and the source, or through a
    // buffer of its own), so that a box write neither takes arrays from the
    // cache nor makes it re-encode older ones. Smaller writes (single voxels)
    // go through the cache, where writes that follow one another into a leaf
    // meet its decoded array; unless the caller codes them at once (its
    // recalculation reads the leaf right after and decodes it then, clean,
    // so that the write is never coded a second time when the array leaves
    // the cache).
    const int n = m_code.getEdge();
    // Measured on the box as passed in, not on the clipped part: a large box that just touches
    // this leaf still counts as bulk. For edge 8 the limit is 512 cells, so 8 x 8 x 4 is below it.
    // The product is taken in 64 bits.
    const bool bulk = codeAtOnce || int64_t(box.width()) * box.height() * box.depth() >= int64_t(n) * n * n;
    // Left unset (no zeroing of 6 KB): decoding writes every cell.
    union Buffer {
        Buffer() {}
        TOstrelData cells[512];
    } local;
    // The local buffer holds 512 cells, so a code of a larger edge goes through the cache, as does
    // a leaf that already has a decoded array.
    const bool direct = bulk && m_code.getElement() == nullptr && n * n * n <= 512;
    TOstrelData* cells = local.cells;
    const TOstrelData* in = src.getData();
    // The cells numbered by value, coded straight from the runs and the
    // source; below (more values than a byte numbers, or a decoded array),
    // the cells themselves are written.
    if (direct && m_code.writeBoxCoded(c,
                                       in + ((srcPos.z + gain.z) * src.getSliceLength() +
                                             (srcPos.x + gain.x) * src.getLineLength() + srcPos.y + gain.y),
                                       src.getLineLength(), src.getSliceLength(), replaceOnlyType7))
        return;
    // A box over the whole leaf that takes every cell needs no old cells.
    bool whole = direct && !replaceOnlyType7 && c.m_min == CIVector3(0, 0, 0) && c.m_max == CIVector3(n, n, n);
    // A source cell of type 36 needs the old cell under it, so a single one calls for decoding
    // first. If none is found, the loops below fill the whole buffer and no unset cell reaches
    // setCells.
    if (whole)
        for (int z = 0; z < n && whole; ++z)
            for (int x = 0; x < n && whole; ++x) {
                const TOstrelData* s = in + ((srcPos.z + gain.z + z) * src.getSliceLength() +
                                             (srcPos.x + gain.x + x) * src.getLineLength() + srcPos.y + gain.y);
                for (int y = 0; y < n; ++y)
                    whole = whole && s[y].getType() != 36;
            }
    if (direct && !whole)
        m_code.decodeInto(local.cells);
    else if (!direct)
        cells = m_code.getVoxelPtrForWrite(0, 0, 0);
    for (int z = c.m_min.z; z < c.m_max.z; ++z)
        for (int x = c.m_min.x; x < c.m_max.x; ++x) {
            const int sx = srcPos.x + gain.x + x - c.m_min.x;
            const int sz = srcPos.z + gain.z + z - c.m_min.z;
            const TOstrelData* s = in + (sz * src.getSliceLength() + sx * src.getLineLength() + srcPos.y + gain.y);
            TOstrelData* d = cells + (c.m_min.y + x * n + z * n * n);
            const int count = c.m_max.y - c.m_min.y;
            if (!replaceOnlyType7) {
                // A column without cells of type 36 is copied whole.
                bool keep = false;
                for (int y = 0; y < count; ++y)
                    keep |= s[y].getType() == 36;
                if (!keep) {
                    std::copy_n(s, count, d);
                    continue;
                }
            }
            for (int y = 0; y < count; ++y) {
                if (replaceOnlyType7) {
                    if (d[y].getType() == 7)
                        d[y] = s[y];
                } else if (s[y].getType() != 36) {
                    d[y] = s[y];
                }
            }
        }
    // The local buffer is not part of the leaf until it is coded here. In the other case the loops
    // wrote straight into the leaf's decoded array.
    if (direct)
        m_code.setCells(local.cells);
}

// Nothing is clipped here: local must lie inside the leaf.
void COzeFullNode::setVoxel(const CIVector3& local, const TOstrelData& value)
{
    *m_code.getVoxelPtrForWrite(local.x, local.y, local.z) = value;
}

int COzeFullNode::readNode(SOctreeStreamContext& context)
{
    if (COzeLeafNode::readNode(context) != 0)
        return kNodeMalformed;
    CRunLengthCode code(8);
    if (code.read(context.stream, context.mode, context.version) != 0)
        return kNodeMalformed;
    // An edge-8 leaf indexes 512 cells: a 4 x 4 x 4 code would not hold them.
    if (code.getEdge() != m_code.getEdge())
        return kNodeMalformed;
    // The code is read and checked in a local object first, so refused bytes never touch m_code.
    // It is then carried over by writing it to memory and reading it back, both with mode 0 and
    // version 0.
    CMemoryStream bytes;
    code.write(&bytes, 0, 0);
    bytes.seek(0, 0);
    return m_code.read(&bytes, 0, 0) == 0 ? 0 : kNodeMalformed;
}

int COzeFullNode::writeNode(SOctreeStreamContext& context)
{
    COzeLeafNode::writeNode(context);
    m_code.write(context.stream, context.mode, context.version);
    return 0;
}

// The reverse of toFullNode. Null means the cells differ and the leaf stays in place; otherwise
// the new leaf has taken its slot, and this one may be gone once the caller lets go of it.
qel_refptr<COzeSingleNode> COzeFullNode::toSingleIfUniform()
{
    if (!m_code.isUniform())
        return nullptr;
    qel_refptr<COzeSingleNode> single(new COzeSingleNode(m_code.getEdge(), m_property.get()));
    single->m_value = m_code.readCell(0, 0, 0);
    single->m_originX = m_originX;
    single->m_originY = m_originY;
    single->m_originZ = m_originZ;
    if (m_parent)
        m_parent->replaceChild(this, single.get());
    return single;
}

// ---------------------------------------------------------------------------
// COzeRootNodeBase

namespace {
// Division in C++ rounds towards zero, so a remainder with differing signs takes one off: -1 /
// 1024 gives 0 and becomes -1, while -1024 / 1024 is exact and stays -1. d must not be 0.
int floorDivide(int64_t v, int64_t d)
{
    const int64_t q = v / d;
    return static_cast<int>((v % d != 0 && (v < 0) != (d < 0)) ? q - 1 : q);
}
} // namespace

COzeRootNodeBase::COzeRootNodeBase() : m_compressedManager(new CCompressedManager())
{
    // The root made last becomes the current one, even if another still exists.
    currentRoot = this;
}

COzeRootNodeBase::~COzeRootNodeBase()
{
    // A newer root that has taken over stays current. Otherwise the pointer is cleared before the
    // base destructor releases the children, so leaves that die from here on do not call
    // forgetLeaf on a root half gone.
    if (currentRoot == this)
        currentRoot = nullptr;
    delete m_compressedManager;
}

COzeRootNodeBase* COzeRootNodeBase::current()
{
    return currentRoot;
}

// For an edge of 1024, x from -1 to 1025 gives -1 to 2, that is the segments -1, 0 and 1. Taking
// one off the maximum keeps a box that ends exactly on a border out of the next segment.
void COzeRootNodeBase::boxToSegmentRange(const CIntBox& box, CIVector2* lower, CIVector2* upper) const
{
    const CIVector3 edge = getSegmentEdge();
    // An edge of 0 or less counts as 1, so the division stays defined.
    const int ex = edge.x > 0 ? edge.x : 1;
    const int ez = edge.z > 0 ? edge.z : 1;
    *lower = CIVector2(floorDivide(box.m_min.x, ex), floorDivide(box.m_min.z, ez));
    *upper = CIVector2(floorDivide(int64_t(box.m_max.x) - 1, ex) + 1, floorDivide(int64_t(box.m_max.z) - 1, ez) + 1);
}

