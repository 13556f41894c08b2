/*
 * Stores the per-voxel properties of a leaf as an octree of pooled nodes: a plain property covers
 * a whole cube, an inner node has eight child slots, and a final node of edge 2 holds eight voxel
 * entries. Nodes come uncounted from main-thread pools, are owned by the slots that point at them,
 * and return to their pool through dispose. Writing to a position splits plain nodes on the way
 * down, and propagatePropertyFlags then recombines flags and collapses uniform nodes on the way
 * up. Since split and collapse replace the node in its slot, code must continue with the returned
 * pointer or the slot. The stream functions write a head per node, and readers check kinds and
 * edges as they descend.
 */
#include "voxel/PropertyTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Report.h"
#include "io/Stream.h"

namespace {

// The pools are plain arrays with counters and no lock, so each take, give and release goes
// through this check first.
void checkThread()
{
    QEL_ASSERT(isMainThread(), u"the property pools are used outside the main thread");
}

// One read of n bytes; false when the stream ends early.
bool readBytes(CStream* stream, void* target, int n)
{
    return stream->read(target, n) == n;
}

// Assembles little-endian bytes one at a time, so neither the alignment of the buffer nor the byte
// order of the machine matters: 34 12 gives 0x1234.
uint16_t u16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t u32(const uint8_t* b)
{
    // Each byte is widened before its shift; b[3] << 24 on a plain int could run into the sign
    // bit.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Densities above 2.0 count as none. On the byte scale only 255 falls there: 255 / 127 is about
// 2.008, while 254 / 127 is exactly 2.0.
bool noDensity(double density)
{
    return density > 2.0;
}

} // namespace

// Fixed point with 127 steps per unit: 1.0 gives 127 and 0.5 gives 64 (63.5 rounded away from
// zero). The result is taken modulo 256, so -1.0 gives 129, and infinities and NaN give 255, which
// reads back as no density.
uint8_t densityToByte(float density)
{
    const double scaled = std::round(static_cast<double>(density) * 127.0); // half away from zero
    if (!std::isfinite(scaled))
        return 255;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(scaled, 256.0)) & 0xFF);
}

// The first entry is embedded in the object, so the result is at least 1.
int CTemporaryMeshData::count() const
{
    int n = 0;
    for (const COneMeshData* e = &m_first; e; e = e->m_next.get())
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Pools

CTraverseHelper::CTraverseHelper()
    : m_nodes(kPropertyPoolSize), m_properties(kPropertyPoolSize), m_finals(kPropertyPoolSize)
{
}

CTraverseHelper* CTraverseHelper::instance()
{
    // Lives for the whole run: objects may be given back during exit.
    static CTraverseHelper* helper = [] {
        auto* h = new CTraverseHelper();
        // This reference is not given back, so the count cannot fall to zero and take the pools
        // with it.
        h->incRef();
        return h;
    }();
    return helper;
}

namespace {

// Pops an object of a pool: the most recently given, but a run of at least
// kPropertyOrderedRun given back since the last take is first put in address
// order, lowest on top.
template <class T>
T* popFree(Array<T*>& pool, int& count, int& run)
{
    // run is the fill count left by the last take, so the entries from run to count are those
    // given back since. Sorting them in descending order puts the lowest address at the end, where
    // the next take pops it; nodes taken one after another then tend to lie in rising addresses.
    if (count - run >= kPropertyOrderedRun)
        std::sort(&pool[run], &pool[run] + (count - run), std::greater<T*>());
    T* object = pool[--count];
    run = count;
    // Objects are reset when taken, not when given, so whatever has to be released early, such as
    // children and mesh data, must be dropped in dispose.
    object->reset();
    return object;
}

// Takes over the object, and deletes it when the pool is full. The caller must not touch it
// afterwards in either case.
template <class T>
void pushFree(Array<T*>& pool, int& count, T* object)
{
    if (count < kPropertyPoolSize)
        pool[count++] = object;
    else
        delete object;
}

} // namespace

// Deletes only the objects waiting in the pools; nodes still held by a tree are untouched and come
// back later through give.
void CTraverseHelper::releaseFree()
{
    checkThread();
    const auto empty = [](auto& pool, int& count, int& run) {
        while (count > 0)
            delete pool[--count];
        // The run start has to follow the count down to zero, or the next take would compute a
        // wrong run length.
        run = 0;
    };
    empty(m_properties, m_propertyCount, m_propertyRun);
    empty(m_nodes, m_nodeCount, m_nodeRun);
    empty(m_finals, m_finalCount, m_finalRun);
}

// The result carries no reference yet: the caller must put it in a slot or a qel_refptr. A new
// object and a pooled one both arrive with default values.
CSysIProperty* CTraverseHelper::takeProperty()
{
    checkThread();
    return m_propertyCount == 0 ? new CSysIProperty() : popFree(m_properties, m_propertyCount, m_propertyRun);
}

CSysINode* CTraverseHelper::takeNode()
{
    checkThread();
    return m_nodeCount == 0 ? new CSysINode() : popFree(m_nodes, m_nodeCount, m_nodeRun);
}

CSysIFinalNode* CTraverseHelper::takeFinalNode()
{
    checkThread();
    return m_finalCount == 0 ? new CSysIFinalNode() : popFree(m_finals, m_finalCount, m_finalRun);
}

// The kind is the same code that getKind returns and that streams store in two bits. The fourth
// two-bit value, 3, has no node type and gives null, which the stream reader reports as malformed.
CSysIProperty* CTraverseHelper::take(int kind)
{
    switch (kind) {
    case 0:
        return takeProperty();
    case 1:
        return takeNode();
    case 2:
        return takeFinalNode();
    default:
        return nullptr;
    }
}

void CTraverseHelper::give(CSysIProperty* object)
{
    checkThread();
    pushFree(m_properties, m_propertyCount, object);
}

void CTraverseHelper::give(CSysINode* object)
{
    checkThread();
    pushFree(m_nodes, m_nodeCount, object);
}

void CTraverseHelper::give(CSysIFinalNode* object)
{
    checkThread();
    pushFree(m_finals, m_finalCount, object);
}

// ---------------------------------------------------------------------------
// CSysIProperty

void CSysIProperty::dispose()
{
    // Mesh data is let go here, so that an object waiting in the pool does not keep it alive. The
    // give must stay last, because a full pool deletes the object.
    m_tempData = nullptr;
    m_refCount = 0;
    CTraverseHelper::instance()->give(this);
}

void CSysIProperty::reset()
{
    m_record = SPropertyRecord();
    m_tempData = nullptr;
}

// Replaces a plain property by a split node of the same content: eight voxels at edge 2, otherwise
// eight plain children. For example, a plain cube of edge 8 becomes an inner node with eight plain
// children of edge 4, each repeating its density, class and combined flags.
CSysIProperty* CSysIProperty::split(PropertySlot* slot, int edge)
{
    // The new node is returned uncounted unless a slot takes it.
    CTraverseHelper* pools = CTraverseHelper::instance();
    CSysIProperty* out;
    if (edge <= 2) {
        CSysIFinalNode* f = pools->takeFinalNode();
        for (SVoxelProperty& v : f->m_voxels) {
            v.flags = m_record.m_updateFlags0;
            v.material = m_record.m_shapeClass;
            v.density = densityToByte(m_record.m_density);
        }
        out = f;
    } else {
        CSysINode* n = pools->takeNode();
        for (PropertySlot& child : n->m_children) {
            CSysIProperty* c = pools->takeProperty();
            c->m_record.m_density = m_record.m_density;
            c->m_record.m_updateFlags0 = m_record.m_updateFlags0;
            // The children inherit the combined flags but none of their own; the node's own flags
            // stay in the record copied to the new node below.
            c->m_record.m_updateFlags1 = 0;
            c->m_record.m_shapeClass = m_record.m_shapeClass;
            child = c;
        }
        out = n;
    }
    out->m_tempData = m_tempData;
    out->m_record = m_record;
    if (slot) {
        // Overwriting the slot may drop the last reference to this object. The extra reference
        // delays its disposal until the assignment is complete.
        qel_refptr<CSysIProperty> keep(this);
        *slot = out;
    }
    return out;
}

// The reverse of split: a plain property takes over the record and mesh data, and the old node
// goes with its children or voxels once its slot is overwritten. Without a slot the result is
// uncounted and the old node stays where it is.
CSysIProperty* CSysIProperty::collapseInto(PropertySlot* slot)
{
    CSysIProperty* p = CTraverseHelper::instance()->takeProperty();
    p->m_tempData = m_tempData;
    p->m_record = m_record;
    if (slot) {
        qel_refptr<CSysIProperty> keep(this);
        *slot = p;
    }
    return p;
}

// Reads 11 bytes: three 16-bit fields, the density as float bits, and a type. Type 0 ends the
// head; types 1 to 3 stand for mesh kinds 0 to 2 and are followed by a 16-bit count, which must
// not be zero, and that many records of 9 bytes.
int CSysIProperty::readHead(CStream* stream, int mode)
{
    uint8_t head[11];
    if (!readBytes(stream, head, 11))
        return kPropertyMalformed;
    m_record.m_updateFlags0 = u16(head);
    m_record.m_updateFlags1 = u16(head + 2);
    m_record.m_shapeClass = u16(head + 4);
    const uint32_t bits = u32(head + 6);
    float density;
    static_assert(sizeof(density) == sizeof(bits));
    std::memcpy(&density, &bits, sizeof(density));
    // A density that is infinite or NaN is replaced, so that later comparisons work on a finite
    // number.
    m_record.m_density = std::isfinite(density) ? density : kNoDensity;
    const int type = head[10];
    m_tempData = nullptr;
    if (type == 0)
        return 0;
    if (type > 3)
        return kPropertyMalformed;
    uint8_t countBytes[2];
    if (!readBytes(stream, countBytes, 2))
        return kPropertyMalformed;
    const int count = u16(countBytes);
    if (count == 0)
        return kPropertyMalformed;
    if (mode == 1) {
        // A file's record (or packed bytes read as one): the records are
        // passed over without making them.
        uint8_t skipped[9 * 64];
        // Skips in blocks of up to 64 records to keep the buffer on the stack small: a count of
        // 150 is read as 64, 64 and 22. The bytes must be consumed, since the next node's data
        // follows directly.
        for (int left = count; left > 0;) {
            const int n = left < 64 ? left : 64;
            if (!readBytes(stream, skipped, 9 * n))
                return kPropertyMalformed;
            left -= n;
        }
        return 0;
    }
    // Built in a local reference and attached only after the last record, so a stream that ends
    // early leaves this property without mesh data and frees the partial list.
    qel_refptr<CTemporaryMeshData> data(new CTemporaryMeshData);
    data->m_kind = type - 1;
    COneMeshData* entry = &data->m_first;
    bool first = true;
    bool noCollision = false;
    for (int i = 0; i < count; ++i) {
        uint8_t e[9];
        if (!readBytes(stream, e, 9))
            return kPropertyMalformed;
        const auto a = static_cast<int32_t>(u32(e));
        // A mark is a record of its own that applies to the next entry only. The records mark, A,
        // B give two entries: A with m_collide 0 and B with m_collide 1.
        if (a == kNoCollisionMark) {
            noCollision = true;
            continue;
        }
        // The first entry fills the one embedded in the data object; later ones are chained behind
        // it.
        if (!first) {
            entry->m_next = new COneMeshData;
            entry = entry->m_next.get();
        }
        first = false;
        entry->m_a = a;
        entry->m_b = static_cast<int32_t>(u32(e + 4));
        entry->m_c = e[8];
        entry->m_collide = noCollision ? 0 : 1;
        noCollision = false;
    }
    if (mode != 1)
        m_tempData = data;
    return 0;
}

namespace {
// Counted separately on each thread, so a caller can compare the value before and after writing to
// learn whether mesh records went into its output.
thread_local uint64_t t_meshHeadsWritten = 0;
} // namespace

uint64_t CSysIProperty::meshHeadsWrittenOnThisThread() { return t_meshHeadsWritten; }

void CSysIProperty::writeHead(CStream* stream, int mode) const
{
    stream->writeUShort(m_record.m_updateFlags0);
    stream->writeUShort(m_record.m_updateFlags1);
    stream->writeUShort(m_record.m_shapeClass);
    stream->writeFloat(m_record.m_density);
    // Only mesh data of the three cell kinds has a stored form, and only
    // packing for memory writes it.
    auto* mesh = mode == kPropertyWritePacked ? dynamic_cast<CTemporaryMeshData*>(m_tempData.get()) : nullptr;
    if (!mesh || mesh->m_kind < 0 || mesh->m_kind > 2) {
        stream->writeUChar(0);
        return;
    }
    ++t_meshHeadsWritten;
    // The count goes ahead of the records and includes the marks, so an entry that does not
    // collide counts twice: three entries with one of them not colliding give 4.
    int records = 0;
    for (const COneMeshData* e = &mesh->m_first; e; e = e->m_next.get())
        records += !e->m_collide ? 2 : 1;
    if (records > 0xFFFF)
        records = 0xFFFF; // never reached: a cell's ranges are few
    stream->writeUChar(static_cast<uint8_t>(1 + mesh->m_kind));
    stream->writeUShort(static_cast<uint16_t>(records));
    int written = 0;
    for (const COneMeshData* e = &mesh->m_first; e && written < records; e = e->m_next.get()) {
        if (!e->m_collide) {
            // A mark and its entry are written together or not at all, because a mark at the end
            // would have nothing to apply to.
            if (written + 2 > records)
                break;
            stream->writeInt(kNoCollisionMark);
            stream->writeInt(0);
            stream->writeUChar(0);
            ++written;
        }
        ++written;
        stream->writeInt(e->m_a);
        stream->writeInt(e->m_b);
        stream->writeUChar(e->m_c);
    }
}

int CSysIProperty::read(CStream* stream, int mode, int /*version*/)
{
    // The edge given here is the upper bound for nesting; inner nodes halve it for each level of
    // children.
    return readAt(stream, mode, 1024);
}

// A plain property may stand for a cube of any size, so the edge is not checked.
int CSysIProperty::readAt(CStream* stream, int mode, int /*edge*/)
{
    return readHead(stream, mode);
}

int CSysIProperty::write(CStream* stream, int mode, int /*version*/)
{
    writeHead(stream, mode);
    return 0;
}

// ---------------------------------------------------------------------------
// CSysINode

void CSysINode::dispose()
{
    m_tempData = nullptr;
    // Children are released before the node goes to the pool, which may dispose whole sub-trees in
    // turn. reset relies on this and does not clear the slots again.
    for (PropertySlot& child : m_children)
        child = nullptr;
    m_refCount = 0;
    CTraverseHelper::instance()->give(this);
}

void CSysINode::reset()
{
    m_record = SPropertyRecord();
    m_tempData = nullptr;
}

// The combined flags are the node's own flags or'ed with those of its children: own 0x1 with
// children 0x2 and 0x4 gives 0x7. They are rebuilt from scratch, so a flag that no child has any
// more disappears. The result tells whether the parent needs an update too.
bool CSysINode::recomputeFlags()
{
    uint16_t flags = m_record.m_updateFlags1;
    for (const PropertySlot& child : m_children)
        if (child)
            flags |= child->m_record.m_updateFlags0;
    const bool changed = flags != m_record.m_updateFlags0;
    m_record.m_updateFlags0 = flags;
    return changed;
}

// Collapses only when all eight children are plain and match this node's own record, because that
// record is all that remains. Returns this when nothing was done, otherwise the replacement.
CSysIProperty* CSysINode::simplify(PropertySlot* slot)
{
    if (m_record.m_updateFlags1 != 0)
        return this;
    const double density = m_record.m_density;
    for (const PropertySlot& child : m_children) {
        if (!child || child->isSplit())
            return this;
        const SPropertyRecord& r = child->m_record;
        // Written as a negated comparison so that a NaN difference also prevents the collapse.
        if (!(std::fabs(double(r.m_density) - density) < 0.05))
            return this;
        // Closeness alone is not enough around the limit: 1.98 and 2.02 differ by only 0.04, but
        // one is a density and the other means none.
        if (noDensity(r.m_density) != noDensity(density))
            return this;
        if (r.m_updateFlags0 != m_record.m_updateFlags0 || r.m_shapeClass != m_record.m_shapeClass)
            return this;
        // Only this node's mesh data is carried over by the collapse; a child's would be lost.
        if (child->m_tempData)
            return this;
    }
    return collapseInto(slot);
}

// Halving the edge and refusing inner nodes at edge 2 bounds the recursion whatever the stream
// holds: from 1024 down to 4 there can be at most nine inner levels.
int CSysINode::readAt(CStream* stream, int mode, int edge)
{
    if (edge <= 2)
        return kPropertyMalformed;
    if (readHead(stream, mode) != 0)
        return kPropertyMalformed;
    uint8_t kindBytes[2];
    if (!readBytes(stream, kindBytes, 2))
        return kPropertyMalformed;
    const uint16_t kinds = u16(kindBytes);
    for (int i = 0; i < 8; ++i) {
        int result = 0;
        // Child 0 has the lowest two bits. An inner node as child 0 and a final node as child 7,
        // with plain ones between, give 1 | 2 << 14 = 0x8001.
        m_children[i] = createPropertyFromStream((kinds >> (2 * i)) & 3, stream, mode, edge / 2, &result);
        if (!m_children[i])
            return kPropertyMalformed;
    }
    return 0;
}

int CSysINode::write(CStream* stream, int mode, int version)
{
    writeHead(stream, mode);
    uint16_t kinds = 0;
    for (int i = 0; i < 8; ++i)
        if (m_children[i])
            kinds |= static_cast<uint16_t>(m_children[i]->getKind() << (2 * i));
    stream->writeUShort(kinds);
    for (PropertySlot& child : m_children) {
        if (child) {
            child->write(stream, mode, version);
        } else {
            // An empty slot is written as a plain property of default values.
            CSysIProperty().write(stream, 0, version);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CSysIFinalNode

void CSysIFinalNode::dispose()
{
    m_tempData = nullptr;
    m_refCount = 0;
    CTraverseHelper::instance()->give(this);
}

void CSysIFinalNode::reset()
{
    m_record = SPropertyRecord();
    m_tempData = nullptr;
    // The voxels are part of the object and survive its time in the pool, so they have to be
    // cleared before reuse.
    for (SVoxelProperty& v : m_voxels)
        v = SVoxelProperty();
}

CSysIProperty* CSysIFinalNode::simplify(PropertySlot* slot)
{
    if (m_record.m_updateFlags1 != 0)
        return this;
    const double density = m_record.m_density;
    for (const SVoxelProperty& v : m_voxels) {
        if (v.flags != m_record.m_updateFlags0)
            return this;
        // Material 0 does not prevent the collapse; such a voxel then takes on the class of the
        // node.
        if (v.material != m_record.m_shapeClass && v.material != 0)
            return this;
        const double d = v.density / 127.0;
        // The tolerance is wider than for inner nodes, whose children keep their density as a
        // float rather than in steps of 1/127.
        if (!(std::fabs(d - density) < 0.1))
            return this;
        if (noDensity(d) != noDensity(density))
            return this;
    }
    return collapseInto(slot);
}

int CSysIFinalNode::readAt(CStream* stream, int mode, int edge)
{
    // Final nodes exist only at edge 2, where each of the eight entries is one voxel.
    if (edge != 2)
        return kPropertyMalformed;
    if (readHead(stream, mode) != 0)
        return kPropertyMalformed;
    // Eight voxels of 5 bytes: flags, material, then the density byte, in the order that write
    // puts them out.
    uint8_t bytes[40];
    if (!readBytes(stream, bytes, 40))
        return kPropertyMalformed;
    for (int i = 0; i < 8; ++i) {
        m_voxels[i].flags = u16(bytes + 5 * i);
        m_voxels[i].material = u16(bytes + 5 * i + 2);
        m_voxels[i].density = bytes[5 * i + 4];
    }
    return 0;
}

int CSysIFinalNode::write(CStream* stream, int mode, int /*version*/)
{
    writeHead(stream, mode);
    for (const SVoxelProperty& v : m_voxels) {
        stream->writeUShort(v.flags);
        stream->writeUShort(v.material);
        stream->writeUChar(v.density);
    }
    return 0;
}

// ---------------------------------------------------------------------------

qel_refptr<CSysIProperty> createPropertyFromStream(int kind, CStream* stream, int mode, int edge, int* result)
{
    // The local reference owns the node while it is read. On failure it returns the partly filled
    // node, with any children already read, to the pools, and the caller gets null.
    qel_refptr<CSysIProperty> node(CTraverseHelper::instance()->take(kind));
    if (!node || node->readAt(stream, mode, edge) != 0) {
        if (result)
            *result = kPropertyMalformed;
        return nullptr;
    }
    if (result)
        *result = 0;
    return node;
}

// ---------------------------------------------------------------------------
// Access through a leaf

namespace {

// Rounds down: 32 gives 5, and so would 33. Edges of 1 or less give 0.
int log2Edge(int edge)
{
    int level = 0;
    while ((1 << (level + 1)) <= edge)
        ++level;
    return level;
}

// Bit 0 is x, bit 1 is y and bit 2 is z. In a cube of edge 16 (shift 3), local position (5, 2, 9)
// lies in child 4, and leaveChild then turns it into (5, 2, 1) relative to that child.
int childIndex(const CIVector3& local, int shift)
{
    return ((local.z >> shift) & 1) << 2 | ((local.y >> shift) & 1) << 1 | ((local.x >> shift) & 1);
}

void leaveChild(CIVector3& local, int index, int shift)
{
    if (index & 1)
        local.x -= 1 << shift;
    if (index & 2)
        local.y -= 1 << shift;
    if (index & 4)
        local.z -= 1 << shift;
}

} // namespace

// Read-only lookup of the cube of edge size that holds pos. It ends early at a plain node, which
// speaks for its whole cube, or at an empty child slot, where the parent's record is the answer.
// An empty root gives a default record.
void getProperty(const PropertySlot& root, const CIVector3& pos, const CIntBox& nodeBox, int size,
                 SPropertyRecord* out)
{
    int edge = nodeBox.m_max.x - nodeBox.m_min.x;
    int level = log2Edge(edge);
    CIVector3 local = pos.sub(nodeBox.m_min);
    CSysIProperty* node = root.get();
    if (!node) {
        *out = SPropertyRecord();
        return;
    }
    while (edge > size) {
        if (edge == 2) {
            if (node->isSplit()) {
                const SVoxelProperty& e =
                    static_cast<CSysIFinalNode*>(node)->m_voxels[(local.z & 1) << 2 | (local.y & 1) << 1 | (local.x & 1)];
                // Voxels have a single flag word, so it is reported both as the combined and as
                // the node's own flags.
                out->m_density = e.density / 127.0f;
                out->m_updateFlags0 = e.flags;
                out->m_updateFlags1 = e.flags;
                out->m_shapeClass = e.material;
                return;
            }
            break;
        }
        if (!node->isSplit())
            break;
        const int shift = level - 1;
        const int index = childIndex(local, shift);
        leaveChild(local, index, shift);
        --level;
        edge /= 2;
        CSysIProperty* child = static_cast<CSysINode*>(node)->m_children[index].get();
        if (!child)
            break;
        node = child;
    }
    *out = node->m_record;
}

// Descends to the cube of edge size and creates or splits whatever is missing. With size 1 the
// result points to an SVoxelProperty, with larger sizes to the SPropertyRecord of a node that is
// now split; the caller must cast to match. The path receives the slots from the root down to the
// target's parent, not the target's own slot.
void* getPropertyForWrite(PropertySlot* root, const CIVector3& pos, const CIntBox& nodeBox, int size,
                          Array<PropertySlot*>* path, int* pathCount)
{
    int edge = nodeBox.m_max.x - nodeBox.m_min.x;
    int level = log2Edge(edge);
    CIVector3 local = pos.sub(nodeBox.m_min);
    PropertySlot* slot = root;
    if (pathCount)
        *pathCount = 0;
    if (!*slot)
        *slot = CTraverseHelper::instance()->takeProperty();
    CSysIProperty* node = slot->get();
    while (edge > size) {
        // Slots are recorded rather than nodes, since a split replaces the node but leaves its
        // slot in place. The slot stays valid because the node containing it was already split
        // earlier in the descent.
        if (path && pathCount) {
            if (*pathCount >= path->size())
                path->setSizeCopy(path->size() * 2 + 16);
            (*path)[(*pathCount)++] = slot;
        }
        if (edge == 2) {
            if (!node->isSplit())
                node = node->split(slot, 2);
            return &static_cast<CSysIFinalNode*>(node)->m_voxels[(local.z & 1) << 2 | (local.y & 1) << 1 | (local.x & 1)];
        }
        const int shift = level - 1;
        const int index = childIndex(local, shift);
        leaveChild(local, index, shift);
        // split needs the edge of the node being split, not that of the child about to be entered.
        const int before = edge;
        --level;
        edge /= 2;
        if (!node->isSplit())
            node = node->split(slot, before);
        slot = &static_cast<CSysINode*>(node)->m_children[index];
        if (!*slot)
            *slot = CTraverseHelper::instance()->takeProperty();
        node = slot->get();
    }
    if (!node->isSplit())
        node = node->split(slot, edge);
    return &node->m_record;
}

// Works from the deepest slot upwards, so a collapse can only remove slots that have already been
// handled. It stops at the first node whose combined flags stay the same, since nothing above
// would see a difference. True means the change went through the whole path; an empty path also
// gives true.
bool propagatePropertyFlags(Array<PropertySlot*>& path, int pathCount)
{
    for (int i = pathCount - 1; i >= 0; --i) {
        CSysIProperty* node = path[i]->get();
        // The result is saved first because simplify may replace the node in its slot and give the
        // old one back to the pool.
        const bool changed = node->recomputeFlags();
        node->simplify(path[i]);
        if (!changed)
            return false;
    }
    return true;
}

// With set, mask names the flags to add; without it, mask names the flags to keep: flags 0x7 with
// mask 0xFFFD become 0x5. False means either that the target already was as asked or that an
// ancestor's combined flags did not change, for example because it already had the added flag.
bool setPropertyFlags(PropertySlot* root, const CIVector3& pos, const CIntBox& nodeBox, int size, uint16_t mask,
                      bool set)
{
    Array<PropertySlot*> path(16);
    int pathCount = 0;
    void* target = getPropertyForWrite(root, pos, nodeBox, size, &path, &pathCount);
    if (size <= 1) {
        auto* e = static_cast<SVoxelProperty*>(target);
        if (set) {
            if ((e->flags & mask) == mask)
                return false;
            e->flags |= mask;
        } else {
            if ((e->flags & mask) == e->flags)
                return false;
            e->flags &= mask;
        }
    } else {
        auto* r = static_cast<SPropertyRecord*>(target);
        if (set) {
            if ((r->m_updateFlags1 & mask) == mask)
                return false;
            r->m_updateFlags1 |= mask;
            // The path does not include the target itself, so its combined flags are updated here
            // before the ancestors read them.
            r->m_updateFlags0 |= r->m_updateFlags1;
        } else {
            if ((r->m_updateFlags1 & mask) == r->m_updateFlags1)
                return false;
            r->m_updateFlags1 &= mask;
            r->m_updateFlags0 &= mask;
        }
    }
    return propagatePropertyFlags(path, pathCount);
}
