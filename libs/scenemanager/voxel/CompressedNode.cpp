/*
 * Holds a cubic piece of an octree in one of several forms: live nodes in the tree, nodes taken
 * out and parked, deflated bytes in memory, or deflated bytes in a scratch file. Expanding puts
 * the nodes in the parent's slot and compressing puts this object back there. Packed bytes outlive
 * an expansion, so code that changes the nodes has to drop them through invalidate or
 * invalidateEnclosing, or the next compress brings back the old state. Parked nodes are serialised
 * by the caller and deflated on one packing thread; takePackedIn fetches the result and runs
 * before code that depends on which form is held. Saving writes bytes without mesh records, either
 * at once or as pieces that writePieces deflates later.
 */
#include "voxel/CompressedNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/ScratchFile.h"
#include "io/Stream.h"
#include "io/ZipMemoryStream.h"
#include "system/ByteTally.h"
#include "voxel/OctreeStream.h"
#include "voxel/PropertyTree.h"

namespace {

void logLine(const std::string& what)
{
    qelLogLine("Error:voxel sub-tree " + what);
}

// Hands out at most limit bytes of another stream; asking for more marks the
// stream as exceeded.
class CBoundedReadStream : public CStream {
public:
    CBoundedReadStream(CStream* source, int64_t limit) : m_source(source), m_left(limit) {}
    int read(void* buffer, int count) override
    {
        if (count <= 0)
            return 0;
        // With a limit of 10, a read of 4 leaves 6; a following read of 8 returns 6 bytes and sets
        // m_exceeded. Reading exactly up to the limit does not set it.
        if (count > m_left) {
            m_exceeded = true;
            count = static_cast<int>(m_left);
        }
        const int n = count > 0 ? m_source->read(buffer, count) : 0;
        m_left -= n;
        return n;
    }
    bool eof() override { return m_left == 0 || m_source->eof(); }
    // Going past the limit counts as a stream error, so a reader that checks for errors stops
    // there.
    bool hasError() override { return m_exceeded || m_source->hasError(); }
    bool exceeded() const { return m_exceeded; }

    using CQelOB::read;
    using CQelOB::write;

private:
    CStream* m_source;
    int64_t m_left;
    bool m_exceeded = false;
};

// Deflates the serialised bytes of a parked sub-tree on the packing thread,
// as pack deflates them while it serialises.
class CDeflateJob : public CBaseJob {
public:
    explicit CDeflateJob(qel_refptr<CMemoryStream> raw) : m_raw(std::move(raw)) {}
    void executeJob(int, int) override
    {
        m_packed = COzeOctreeCompressed::deflate(*m_raw);
        // The plain bytes go before the job reports itself finished. setFinished comes last
        // because takePackedIn reads m_packed as soon as it sees the job finished.
        m_raw = nullptr;
        setFinished();
    }
    // Null when deflating failed; read once the job is finished.
    qel_refptr<CMemoryStream> m_packed;

private:
    qel_refptr<CMemoryStream> m_raw;
};

// The packing thread (main thread).
CSingleJobWorker& packWorker()
{
    static CSingleJobWorker worker;
    return worker;
}

bool& packingThreadOn()
{
    static bool on = true;
    return on;
}

} // namespace

// ---------------------------------------------------------------------------
// CDeferredPacks

namespace {
// One per thread: a deferral opened on one thread does not affect writes made on another.
thread_local CDeferredPacks* t_openDeferral = nullptr;
}

CDeferredPacks::CDeferredPacks(CStream* stream) : m_stream(stream) { t_openDeferral = this; }

CDeferredPacks::~CDeferredPacks()
{
    // A later deferral on the same thread may have taken the place of this one; that one must stay
    // open.
    if (t_openDeferral == this)
        t_openDeferral = nullptr;
}

// The stream has to match, so a sub-tree written to some other stream while a save is deferred
// still gets its bytes directly.
CDeferredPacks* CDeferredPacks::openFor(const CStream* stream)
{
    return t_openDeferral && stream && t_openDeferral->m_stream == stream ? t_openDeferral : nullptr;
}

// Merges the stream with the deflated pieces. With 100 bytes and pieces at 40 and 70, it writes
// bytes 0 to 40, the first piece's length and data, bytes 40 to 70, the second piece, then 70 to
// 100. Pieces must be in ascending order of position; equal positions are allowed.
bool CDeferredPacks::writePieces(CStream& out, const CMemoryStream& stream, const std::vector<SPiece>& pieces)
{
    const uint8_t* data = stream.getData();
    const int64_t length = stream.getLength();
    int64_t done = 0;
    const auto copyTo = [&](int64_t end) {
        constexpr int64_t kPiece = 1 << 20;
        while (done < end) {
            // write takes an int count while the length is 64-bit, so the copy goes in steps of at
            // most 1 MiB: 2.5 MiB take three writes.
            const int n = int(std::min(kPiece, end - done));
            if (out.write(data + done, n) != n)
                return false;
            done += n;
        }
        return true;
    };
    for (const SPiece& piece : pieces) {
        if (piece.at < done || piece.at > length || !piece.raw || !copyTo(piece.at))
            return false;
        const qel_refptr<CMemoryStream> packed = COzeOctreeCompressed::deflate(*piece.raw);
        if (!packed)
            return false;
        out.writeInt(packed->getLength());
        if (out.write(packed->getData(), packed->getLength()) != packed->getLength())
            return false;
    }
    // The result of writeInt is not looked at above; a failure there shows up in hasError here.
    return copyTo(length) && !out.hasError();
}

// ---------------------------------------------------------------------------
// CCompressedData

CCompressedData::CCompressedData(COzeOctreeCompressed* compressed) : m_compressed(compressed)
{
    // companionOf tests for this number before it looks at the type.
    m_kind = 3;
}

// ---------------------------------------------------------------------------
// COzeOctreeCompressed

COzeOctreeCompressed::COzeOctreeCompressed(CCompressedManager* manager) : m_manager(manager)
{
    m_kind = KindCompressed;
}

namespace {
// Bytes of memory taken by packed sub-trees, summed over all instances. It counts capacity rather
// than length, which is why the packing methods shrink their buffers.
CByteTally& packedTally()
{
    static CByteTally tally;
    return tally;
}

CByteTally& spilledTally()
{
    static CByteTally tally;
    return tally;
}
} // namespace

// Replaces the packed bytes, or drops them when given null. A copy in the scratch file belongs to
// the old bytes and goes too. m_fromFile and m_packedWithMesh are left alone, so a caller that
// sets new bytes has to bring both up to date itself.
void COzeOctreeCompressed::setPacked(qel_refptr<CMemoryStream> packed)
{
    forgetSpill();
    m_meshLeftOut = false;
    m_packed = std::move(packed);
    packedTally().change(m_packedCounted, m_packed ? int64_t(m_packed->getCapacity()) : 0);
}

int64_t COzeOctreeCompressed::packedBytes() { return packedTally().bytes(); }

int64_t COzeOctreeCompressed::spilledBytes() { return spilledTally().bytes(); }

void COzeOctreeCompressed::forgetSpill()
{
    // A key of -1 means nothing is in the scratch file; 0 is a valid position.
    if (m_spillKey < 0)
        return;
    m_spillFile->release(m_spillKey, m_spillLength);
    spilledTally().take(m_spillLength);
    m_spillFile = nullptr;
    m_spillKey = -1;
    m_spillLength = 0;
}

// Moves the packed bytes to the scratch file and frees their memory. Refused while the sub-tree is
// expanded, parked or pinned, or has no bytes in memory. If the write fails, the bytes stay in
// memory.
bool COzeOctreeCompressed::spill(const std::shared_ptr<CScratchFile>& file)
{
    if (!file || !m_packed || m_expanded || m_parked || m_pinCount > 0 || m_packed->getLength() <= 0)
        return false;
    if (m_spillKey < 0) {
        const int64_t at = file->write(m_packed->getData(), m_packed->getLength());
        if (at < 0)
            return false;
        m_spillFile = file;
        m_spillKey = at;
        m_spillLength = int32_t(m_packed->getLength());
        spilledTally().add(m_spillLength);
    }
    // Cleared directly, not through setPacked, which would release the file range just written and
    // forget m_meshLeftOut, which still applies to the spilled bytes.
    m_packed = nullptr;
    packedTally().change(m_packedCounted, 0);
    return true;
}

// Gives the packed bytes wherever they are. Spilled bytes come back as a fresh copy that is not
// stored in m_packed, so they take memory just as long as the caller holds them. Null means there
// are none or the file could not be read.
qel_refptr<CMemoryStream> COzeOctreeCompressed::packedNow() const
{
    if (m_packed || m_spillKey < 0)
        return m_packed;
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(true, m_spillLength));
    std::vector<uint8_t> buffer(static_cast<size_t>(m_spillLength));
    if (!m_spillFile->read(m_spillKey, buffer.data(), m_spillLength)) {
        logLine("could not be read back from the scratch file");
        return nullptr;
    }
    bytes->write(buffer.data(), m_spillLength);
    bytes->seek(0, 0);
    return bytes;
}

COzeOctreeCompressed::~COzeOctreeCompressed()
{
    dropPacking();
    // Takes this object's bytes off both tallies and gives its scratch file range back.
    setPacked(nullptr);
    if (m_inList && m_manager) {
        m_manager->unlink(this);
        ++m_manager->m_opsSinceUpdate;
    }
    if (m_inParked && m_manager)
        m_manager->unpark(this);
}

CIntBox COzeOctreeCompressed::box() const
{
    return CIntBox(m_origin.x, m_origin.y, m_origin.z, m_origin.x + kCompressedEdge, m_origin.y + kCompressedEdge,
                   m_origin.z + kCompressedEdge);
}

// Reads a 14-byte head: three 16-bit fields at 0, 2 and 4, the density at 6 and the byte count at
// 10. The packed bytes are stored without being inflated, so damage inside them comes to light
// when expand unpacks them.
int COzeOctreeCompressed::readNode(SOctreeStreamContext& context)
{
    uint8_t b[14];
    if (context.stream->read(b, 14) != 14)
        return kNodeMalformed;
    m_summary.m_updateFlags0 = qel_le::get<uint16_t>(b);
    m_summary.m_updateFlags1 = qel_le::get<uint16_t>(b + 2);
    m_summary.m_shapeClass = qel_le::get<uint16_t>(b + 4);
    const float density = qel_le::get<float>(b + 6);
    // An infinite or NaN density would spread through later arithmetic, so it is stored as no
    // density.
    m_summary.m_density = std::isfinite(density) ? density : kNoDensity;
    const int32_t count = qel_le::get<int32_t>(b + 10);
    if (count <= 0 || count > kMaxPackedBytes)
        return kNodeMalformed;
    // The bytes are taken as they arrive, so a count larger than the data
    // costs no more memory than the data.
    qel_refptr<CMemoryStream> packed(new CMemoryStream(true, std::min(count, 65536)));
    uint8_t chunk[8192];
    for (int done = 0; done < count;) {
        // A count of 20000 is read as 8192, 8192 and 3616 bytes.
        const int n = std::min(count - done, static_cast<int>(sizeof(chunk)));
        if (context.stream->read(chunk, n) != n)
            return kNodeMalformed;
        packed->write(chunk, n);
        done += n;
    }
    packed->seek(0, 0);
    setPacked(packed);
    m_fromFile = true;
    return 0;
}

// Writes the layout readNode reads. In packed mode the bytes are obtained before the first write,
// so a failure there leaves the stream untouched.
int COzeOctreeCompressed::writeNode(SOctreeStreamContext& context)
{
    takePackedIn(true);
    CStream* s = context.stream;
    // Bytes whose mesh records are left out still contain them, so even a packed-mode write takes
    // the file route, which strips them.
    const bool forFile = context.mode != kPropertyWritePacked || m_meshLeftOut;
    qel_refptr<CMemoryStream> bytes;
    if (!forFile) {
        if (!m_packed && m_parked)
            packParked();
        bytes = packedNow();
        if (!bytes && m_expanded)
            bytes = pack(m_expanded);
        if (!bytes)
            return kNodeMalformed;
    }
    s->writeUShort(m_summary.m_updateFlags0);
    s->writeUShort(m_summary.m_updateFlags1);
    s->writeUShort(m_summary.m_shapeClass);
    s->writeFloat(m_summary.m_density);
    // The head has to be written first: a deferred piece records the stream position at this
    // point, 10 bytes into the node, where readNode expects the count.
    if (forFile)
        return writeFileBytes(s) ? 0 : int(kNodeMalformed);
    s->writeInt(bytes->getLength());
    s->write(bytes->getData(), bytes->getLength());
    return 0;
}

// Attaches a compressed counterpart to a node that is already live. The node's temporary data owns
// the companion and the companion points back without owning, so there is no reference cycle; the
// returned pointer is good while the node keeps that data.
COzeOctreeCompressed* COzeOctreeCompressed::createCompanion(CCompressedManager* manager, COzeInnerNode* inner,
                                                            const CIVector3& origin)
{
    auto* companion = new COzeOctreeCompressed(manager);
    companion->m_summary = inner->m_summary;
    companion->m_expanded = inner;
    companion->m_origin = origin;
    inner->m_tempData = new CCompressedData(companion);
    if (manager) {
        manager->applyLimit();
        ++manager->m_opsSinceUpdate;
        manager->append(companion);
    }
    return companion;
}

COzeOctreeCompressed* COzeOctreeCompressed::companionOf(const COzeOctreeNode* node)
{
    if (!node || node->m_kind != KindInner)
        return nullptr;
    // Kind 3 first: other temporary data is told apart without a cast.
    CTemporaryData* temp = static_cast<const COzeInnerNode*>(node)->m_tempData.get();
    if (!temp || temp->m_kind != 3)
        return nullptr;
    // The exact type is compared first, which spares the common case a dynamic_cast. Other data of
    // kind 3 ends up as null.
    auto* data = typeid(*temp) == typeid(CCompressedData) ? static_cast<CCompressedData*>(temp)
                                                          : dynamic_cast<CCompressedData*>(temp);
    return data ? data->m_compressed.get() : nullptr;
}

// Swaps the live nodes into the parent's slot and returns them; if they are live already, it just
// moves this object to the tail of the manager's list. Null when there is no parent to swap in,
// nothing to expand from, or the bytes cannot be unpacked, and then this object keeps its place.
COzeInnerNode* COzeOctreeCompressed::expand()
{
    if (m_expanded) {
        if (m_inList && m_manager)
            m_manager->moveToTail(this);
        return m_expanded;
    }
    if (!m_parent || (!hasPackedBytes() && !m_parked))
        return nullptr;
    qel_refptr<COzeInnerNode> inner;
    if (m_parked) {
        // Bytes still being deflated are not needed: the nodes are here.
        dropPacking();
        // The parked nodes come back as they were.
        inner = m_parked;
        m_parked = nullptr;
        if (m_manager)
            m_manager->unpark(this);
    } else {
        // Spilled bytes are read for the unpacking and stay in the file
        // only: packing the unchanged sub-tree again needs none in memory.
        const qel_refptr<CMemoryStream> bytes = packedNow();
        // Mode 1 reads without mesh data. It is used for bytes from a file and for bytes whose
        // mesh records have been declared dead.
        inner = unpack(bytes.get(), m_origin, m_fromFile || m_meshLeftOut ? 1 : 0, m_manager);
    }
    if (!inner)
        return nullptr;
    // Ownership passes from the parent to the node's temporary data during the steps below; this
    // reference covers the change-over.
    qel_refptr<COzeOctreeCompressed> self(this);
    if (m_manager) {
        m_manager->applyLimit();
        ++m_manager->m_opsSinceUpdate;
        m_manager->append(this);
    }
    m_expanded = inner.get();
    inner->m_tempData = new CCompressedData(this);
    inner->m_summary = m_summary;
    inner->m_parent = nullptr;
    inner->m_indexInParent = -1;
    m_parent->replaceChild(this, inner.get());
    return m_expanded;
}

// Takes the live nodes out of the tree. If packed bytes are still held, the nodes have not changed
// and are simply released. Otherwise a lazy call with a manager parks them for later packing, and
// any other call packs them now. If packing fails, the sub-tree stays expanded.
void COzeOctreeCompressed::compress(bool lazy)
{
    if (!m_expanded)
        return;
    // Both references are needed: replaceChild lets go of the nodes, and clearing their temporary
    // data lets go of this object.
    qel_refptr<COzeOctreeCompressed> self(this);
    qel_refptr<COzeInnerNode> inner(m_expanded);
    const bool park = lazy && !hasPackedBytes() && m_manager;
    if (!hasPackedBytes() && !park) {
        setPacked(pack(inner.get(), kPropertyWritePacked, &m_packedWithMesh));
        m_fromFile = false;
        if (!m_packed) {
            logLine("could not be packed; it stays expanded");
            if (m_manager)
                ++m_manager->m_opsSinceUpdate;
            return;
        }
    }
    inner->recomputeFlags();
    m_summary = inner->m_summary;
    if (inner->m_parent)
        inner->m_parent->replaceChild(inner.get(), this);
    m_expanded = nullptr;
    // A parked node is owned by this object, so leaving its temporary data in place would make the
    // two keep each other alive.
    inner->m_tempData = nullptr;
    if (m_manager) {
        m_manager->unlink(this);
        ++m_manager->m_opsSinceUpdate;
    }
    if (park) {
        m_parked = inner;
        m_fromFile = false;
        m_manager->park(this);
    }
}

// Packs parked nodes on the calling thread, after waiting for a job already under way. If that job
// delivered the bytes, nothing is left to do.
void COzeOctreeCompressed::packParked()
{
    if (!takePackedIn(true) && !m_parked)
        return;
    if (!m_parked) {
        if (m_manager)
            m_manager->unpark(this);
        return;
    }
    qel_refptr<COzeOctreeCompressed> self(this);
    bool withMesh = false;
    qel_refptr<CMemoryStream> packed = pack(m_parked.get(), kPropertyWritePacked, &withMesh);
    if (!packed) {
        // Kept unpacked: expanding gives the nodes back, saving tries again.
        logLine("could not be packed; it stays unpacked");
        if (m_manager)
            m_manager->unpark(this);
        return;
    }
    setPacked(packed);
    m_packedWithMesh = withMesh;
    m_fromFile = false;
    m_parked = nullptr;
    if (m_manager)
        m_manager->unpark(this);
}

void COzeOctreeCompressed::setPackingThread(bool on) { packingThreadOn() = on; }

bool COzeOctreeCompressed::packingThread() { return packingThreadOn(); }

// Splits packing in two: the nodes are serialised here and the plain bytes are deflated on the
// packing thread, which therefore does not touch the nodes. m_parked is kept until the result is
// taken in, so expand can still hand the nodes back at once. Packs on the spot if the thread is
// switched off, there is no manager or a job is already running.
void COzeOctreeCompressed::packParkedLater()
{
    if (!m_parked || !m_manager || !packingThreadOn() || m_packing) {
        packParked();
        return;
    }
    // The bytes pack would deflate while it writes them, written plainly.
    const uint64_t meshHeads = CSysIProperty::meshHeadsWrittenOnThisThread();
    qel_refptr<CMemoryStream> raw = serialise(m_parked.get(), kPropertyWritePacked);
    const bool written = raw != nullptr;
    // The counter is per thread, so a difference means this serialisation wrote mesh heads: 7
    // before and 9 after gives true. The answer waits in m_packingWithMesh until the bytes are
    // taken in.
    const bool withMesh = CSysIProperty::meshHeadsWrittenOnThisThread() != meshHeads;
    m_manager->unpark(this);
    if (!written) {
        // Kept unpacked: expanding gives the nodes back, saving tries again.
        logLine("could not be packed; it stays unpacked");
        return;
    }
    m_manager->addPacking(this);
    m_packingWithMesh = withMesh;
    m_packing = new CDeflateJob(std::move(raw));
    packWorker().post(m_packing.get());
}

// Returns true just when the job is still running and wait is false. False does not mean success:
// callers look at m_packed and m_parked to see what they have, since after a failed job the nodes
// are still parked.
bool COzeOctreeCompressed::takePackedIn(bool wait)
{
    if (!m_packing)
        return false;
    if (!m_packing->isFinished()) {
        if (!wait)
            return true;
        if (!m_packing->waitFinished()) {
            // Its thread went without running it: the nodes stay.
            dropPacking();
            return false;
        }
    }
    // Fetched before dropPacking, which releases the job that holds it.
    const qel_refptr<CMemoryStream> packed = static_cast<CDeflateJob*>(m_packing.get())->m_packed;
    dropPacking();
    if (!packed) {
        logLine("could not be packed; it stays unpacked");
        return false;
    }
    setPacked(packed);
    m_packedWithMesh = m_packingWithMesh;
    m_fromFile = false;
    m_parked = nullptr;
    return false;
}

// Lets go of the job without stopping it. A job still running works on its own serialised bytes,
// and its result goes unread here.
void COzeOctreeCompressed::dropPacking()
{
    if (!m_packing)
        return;
    m_packing = nullptr;
    if (m_manager)
        m_manager->removePacking(this);
}

void COzeOctreeCompressed::invalidate()
{
    // The packed bytes may be the sole copy, so they are dropped only once the nodes are live. If
    // expanding fails, they are kept.
    if (!expand())
        return;
    setPacked(nullptr);
    m_fromFile = false;
}

namespace {

// Clears the temporary data of a property and, for kind 1, of everything below it.
void dropMeshRecords(CSysIProperty* property)
{
    if (!property)
        return;
    property->m_tempData = nullptr;
    if (property->getKind() == 1)
        for (const PropertySlot& child : static_cast<CSysINode*>(property)->m_children)
            dropMeshRecords(child.get());
}

void dropMeshRecords(COzeOctreeNode* node)
{
    if (!node)
        return;
    if (node->m_kind == COzeOctreeNode::KindInner) {
        for (const qel_refptr<COzeOctreeNode>& child : static_cast<COzeInnerNode*>(node)->m_children)
            dropMeshRecords(child.get());
    } else if (node->m_kind == COzeOctreeNode::KindSingle || node->m_kind == COzeOctreeNode::KindFull) {
        dropMeshRecords(static_cast<COzeLeafNode*>(node)->m_property.get());
    }
}

} // namespace

// An expanded sub-tree can hold packed bytes as well, so the nodes are cleared and the bytes are
// marked; doing one alone would let the old records return.
void COzeOctreeCompressed::eraseMeshRecords()
{
    takePackedIn(true);
    if (m_expanded)
        dropMeshRecords(m_expanded);
    if (m_parked)
        dropMeshRecords(m_parked.get());
    leaveOutPackedMeshRecords();
}

void COzeOctreeCompressed::leaveOutPackedMeshRecords()
{
    takePackedIn(true);
    // The bytes are not rewritten here, just marked; expand and the file route then read them
    // without mesh data. Bytes from a file need no mark because they are read that way anyway.
    if (hasPackedBytes() && m_packedWithMesh && !m_fromFile)
        m_meshLeftOut = true;
}

void COzeOctreeCompressed::invalidateEnclosing(COzeOctreeNode* node)
{
    // Sub-trees have edge 32 and leaves at least 8: two levels up at most.
    COzeInnerNode* inner = node ? node->m_parent : nullptr;
    // For a leaf of edge 8, the first step is its parent of edge 16 and the second the node of
    // edge 32 that carries the companion. Dropping the bytes loses nothing, because the companion
    // was reached through its live node.
    for (int level = 0; inner && level < 3; ++level, inner = inner->m_parent)
        if (COzeOctreeCompressed* companion = companionOf(inner)) {
            companion->setPacked(nullptr);
            companion->m_fromFile = false;
            return;
        }
}

// Writes the version and the nodes through a deflating stream and returns the bytes rewound to the
// start, or null on failure. With withMesh given, it reports whether mesh heads were written.
qel_refptr<CMemoryStream> COzeOctreeCompressed::pack(COzeInnerNode* inner, int mode, bool* withMesh)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream(true, 1024));
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target.get());
    zip->writeInt(kOctreeStreamVersion);
    const uint64_t meshHeads = CSysIProperty::meshHeadsWrittenOnThisThread();
    const bool written = writeOctreeSection(zip.get(), inner, kOctreeStreamVersion, mode);
    // Ended even after a failed write, and before the target is checked, since ending flushes the
    // last deflated bytes into it.
    const bool ended = zip->endDeflate();
    if (withMesh)
        *withMesh = CSysIProperty::meshHeadsWrittenOnThisThread() != meshHeads;
    if (!written || !ended || target->hasError())
        return nullptr;
    target->shrinkToFit();
    target->seek(0, 0);
    return target;
}

// Returns bytes fit for a file. Packed bytes that came from a file or hold no mesh data are used
// as they are; otherwise live or parked nodes are packed in mode 0, and failing those the packed
// bytes are unpacked and packed again.
qel_refptr<CMemoryStream> COzeOctreeCompressed::packedForFile()
{
    takePackedIn(true);
    const qel_refptr<CMemoryStream> packed = packedNow();
    // m_fromFile is tested first because readNode does not set m_packedWithMesh, which may still
    // describe earlier bytes.
    if (packed && (m_fromFile || !m_packedWithMesh))
        return packed;
    if (m_expanded)
        return pack(m_expanded, 0);
    if (m_parked) {
        // Must come before packParked, which releases the parked nodes on success.
        qel_refptr<CMemoryStream> bytes = pack(m_parked.get(), 0);
        packParked();
        return bytes;
    }
    if (!packed)
        return nullptr;
    // Read back in the mode of file records, which drops the mesh data.
    qel_refptr<COzeInnerNode> plain = unpack(packed.get(), m_origin, 1, nullptr);
    qel_refptr<CMemoryStream> bytes = plain ? pack(plain.get(), 0) : nullptr;
    // Mesh records left out are dead: the file's bytes stand for the sub-tree
    // from now on (smaller, and the next save takes them as they are). Bytes
    // in the scratch file stay there.
    if (bytes && m_meshLeftOut && m_packed) {
        setPacked(bytes);
        m_packedWithMesh = false;
    }
    return bytes;
}

bool COzeOctreeCompressed::writeFileBytes(CStream* stream)
{
    CDeferredPacks* deferred = CDeferredPacks::openFor(stream);
    qel_refptr<CMemoryStream> bytes;
    if (!deferred) {
        bytes = packedForFile();
    } else {
        // As packedForFile, but what it would deflate is serialised for the
        // save's thread, and nothing here is packed or replaced.
        takePackedIn(true);
        const qel_refptr<CMemoryStream> packed = packedNow();
        if (packed && (m_fromFile || !m_packedWithMesh)) {
            bytes = packed;
        } else {
            qel_refptr<CMemoryStream> raw;
            if (m_expanded) {
                raw = serialise(m_expanded, 0);
            } else if (m_parked) {
                raw = serialise(m_parked.get(), 0);
            } else if (packed) {
                const qel_refptr<COzeInnerNode> plain = unpack(packed.get(), m_origin, 1, nullptr);
                raw = plain ? serialise(plain.get(), 0) : nullptr;
            }
            if (!raw)
                return false;
            // Nothing is written to the stream here. For a node starting at 100 the piece is
            // recorded at 110, and writePieces puts the length and the deflated bytes there.
            deferred->pieces.push_back({stream->tell(), raw});
            return true;
        }
    }
    if (!bytes)
        return false;
    stream->writeInt(bytes->getLength());
    return stream->write(bytes->getData(), bytes->getLength()) == bytes->getLength();
}

// Produces the bytes pack would feed to its deflating stream, so passing them to deflate gives a
// result that unpack can read.
qel_refptr<CMemoryStream> COzeOctreeCompressed::serialise(COzeInnerNode* inner, int mode)
{
    qel_refptr<CMemoryStream> raw(new CMemoryStream(true, 64 << 10));
    raw->writeInt(kOctreeStreamVersion);
    if (!writeOctreeSection(raw.get(), inner, kOctreeStreamVersion, mode) || raw->hasError())
        return nullptr;
    return raw;
}

// Works on its argument and local objects alone, which lets the packing thread call it without
// touching any sub-tree.
qel_refptr<CMemoryStream> COzeOctreeCompressed::deflate(const CMemoryStream& raw)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream(true, 1024));
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target.get());
    const bool written = zip->write(raw.getData(), raw.getLength()) == raw.getLength();
    const bool ended = zip->endDeflate();
    zip = nullptr;
    if (!written || !ended || target->hasError())
        return nullptr;
    target->shrinkToFit();
    target->seek(0, 0);
    return target;
}

// Inflates packed bytes into a node that has no place in a tree yet. Null, after a log line, when
// the data is truncated, refused, too large or has something other than an inner node at the top;
// empty input gives null without one.
qel_refptr<COzeInnerNode> COzeOctreeCompressed::unpack(CMemoryStream* packed, const CIVector3& origin, int mode,
                                                       CCompressedManager* manager)
{
    if (!packed || packed->getLength() <= 0)
        return nullptr;
    // A separate stream over the same bytes, so the read position of packed does not move. The
    // bytes must outlive it.
    qel_refptr<CMemoryStream> view(new CMemoryStream(packed->getData(), packed->getLength(), false));
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createInflateStream(view.get());
    // A small packed buffer can inflate to a very large one; the bound caps what the reader is
    // given.
    CBoundedReadStream bounded(zip.get(), kMaxPackedInflatedBytes);
    bounded.incRef(); // on the stack: never released to zero
    uint8_t head[4];
    qel_refptr<COzeInnerNode> result;
    if (bounded.read(head, 4) != 4) {
        logLine("is truncated");
    } else {
        const int32_t version = qel_le::get<int32_t>(head);
        const char* failure = "";
        const CIntBox box(origin.x, origin.y, origin.z, origin.x + kCompressedEdge, origin.y + kCompressedEdge,
                          origin.z + kCompressedEdge);
        qel_refptr<COzeOctreeNode> top = readOctreeSection(&bounded, mode, version, box, manager, &failure);
        // Tested first, because hitting the bound can also make the section reader fail, and its
        // message would then hide the real cause.
        if (bounded.exceeded())
            logLine("inflates beyond what a sub-tree of edge 32 holds");
        else if (!top)
            logLine(std::string("is refused: ") + failure);
        else if (top->m_kind != KindInner)
            logLine("does not start with an inner node");
        else
            result = static_cast<COzeInnerNode*>(top.get());
    }
    zip->endInflate();
    return result;
}
