// Sub-trees of 32 x 32 x 32 voxels kept deflated while nobody uses them.
//
// A sub-tree is either expanded (its inner node stands in the tree and carries
// a CCompressedData that refers to its companion COzeOctreeCompressed, which
// is listed in the manager) or compressed (the companion stands in the tree
// and holds the packed bytes). The manager keeps the expanded sub-trees in
// least-recently-used order and packs the oldest ones when too many are
// expanded. Pinned sub-trees (a walk stands inside them) are never packed by
// the manager.
//
// Packing is lazy for sub-trees that were edited: when the manager takes
// such a sub-tree out of the expanded list it parks it instead (the
// companion stands in the tree and keeps the unpacked inner node; expanding
// it again puts the same nodes back). Parked sub-trees are packed one per
// idle frame (update), the oldest at once when more than maxParked wait,
// and whenever their record is written (saving always writes the packed
// form, byte for byte what packing at once would have given). The first two
// serialise the nodes here and deflate the bytes on the packing thread
// (packParkedLater): the sub-tree keeps its nodes until the manager's next
// update (or anything else that asks for its bytes) takes the packed bytes
// in, and expanding it meanwhile takes the nodes back and drops the bytes.
//
// Packed bytes of a compressed sub-tree that nothing near a player reads may
// be moved to the world's scratch file (spill): the companion keeps the
// file's key for them and reads them for the moment it unpacks or writes them, keeping
// no copy in memory. They stay there, still good, until the sub-tree
// changes, so a sub-tree that was only read is compressed again without
// packing or writing anything.
//
// A block that is let go drops its mesh records without unpacking anything
// (eraseMeshRecords): packed bytes that carry mesh records keep them, but
// every later unpacking leaves them out, and a write gives the bytes a file
// stores; parked nodes lose theirs at once.
//
// Packed form: one zlib stream of an int32 version and the octree section of
// the sub-tree, its first record the sub-tree's inner node.
//
// Main thread only, like the nodes (the packing thread sees only the bytes
// it deflates).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "system/JobQueue.h"
#include "voxel/OctreeNode.h"

class COzeOctreeCompressed;
class CScratchFile;

// The edge of every compressed sub-tree.
constexpr int kCompressedEdge = 32;
// The most bytes one packed sub-tree may inflate to: the records of 64 full
// leaves with fully split property trees and 512 runs each, plus mesh chains
// of eight entries per voxel, rounded up.
constexpr int kMaxPackedInflatedBytes = 4 << 20;
// The most packed bytes a record may announce (deflate never grows data by
// more than a small fraction).
constexpr int kMaxPackedBytes = kMaxPackedInflatedBytes + (kMaxPackedInflatedBytes >> 6) + 4096;

// The list of expanded sub-trees, least recently used first, and the list
// of parked ones (taken out of the first unpacked, oldest first). T provides
// m_next, m_prev, m_inList, m_pinCount, compress(bool lazy), which takes the
// entry out of the list, m_parkNext, m_parkPrev, m_inParked and
// packParked(), which packs a parked entry and takes it out of that list.
template <class T>
class CDataManager {
public:
    CDataManager() = default;
    CDataManager(const CDataManager&) = delete;
    CDataManager& operator=(const CDataManager&) = delete;
    ~CDataManager() { unlinkAll(); }

    void append(T* entry)
    {
        entry->m_prev = m_tail;
        entry->m_next = nullptr;
        if (m_tail)
            m_tail->m_next = entry;
        else
            m_head = entry;
        m_tail = entry;
        entry->m_inList = true;
        ++m_count;
    }

    void unlink(T* entry)
    {
        if (!entry->m_inList)
            return;
        if (entry->m_prev)
            entry->m_prev->m_next = entry->m_next;
        else
            m_head = entry->m_next;
        if (entry->m_next)
            entry->m_next->m_prev = entry->m_prev;
        else
            m_tail = entry->m_prev;
        entry->m_next = entry->m_prev = nullptr;
        entry->m_inList = false;
        --m_count;
    }

    void park(T* entry)
    {
        entry->m_parkPrev = m_parkedTail;
        entry->m_parkNext = nullptr;
        if (m_parkedTail)
            m_parkedTail->m_parkNext = entry;
        else
            m_parkedHead = entry;
        m_parkedTail = entry;
        entry->m_inParked = true;
        ++m_parkedCount;
        // Too many wait: the oldest is packed now.
        while (m_parkedCount > m_maxParked && m_parkedHead)
            m_parkedHead->packParkedLater();
    }

    void unpark(T* entry)
    {
        if (!entry->m_inParked)
            return;
        if (entry->m_parkPrev)
            entry->m_parkPrev->m_parkNext = entry->m_parkNext;
        else
            m_parkedHead = entry->m_parkNext;
        if (entry->m_parkNext)
            entry->m_parkNext->m_parkPrev = entry->m_parkPrev;
        else
            m_parkedTail = entry->m_parkPrev;
        entry->m_parkNext = entry->m_parkPrev = nullptr;
        entry->m_inParked = false;
        --m_parkedCount;
    }

    void moveToTail(T* entry)
    {
        if (m_tail == entry)
            return;
        unlink(entry);
        append(entry);
    }

    // Before an entry is added: when the list is full, packs unpinned entries
    // from the oldest on, examining at most half the list, until it is below
    // the maximum.
    void applyLimit()
    {
        if (m_count < m_maxExpanded)
            return;
        int examine = m_count / 2;
        T* entry = m_head;
        while (entry && examine-- > 0 && m_count >= m_maxExpanded) {
            T* next = entry->m_next;
            if (entry->m_pinCount == 0)
                entry->compress(true);
            entry = next;
        }
    }

    // Once per frame: packs the oldest entry when nothing was packed or
    // unpacked since the last call and more than the target are expanded;
    // on a frame that neither packed nor unpacked, packs the oldest parked
    // entry.
    void update()
    {
        takePackedIn(false);
        const bool idle = m_opsSinceUpdate == 0;
        while (m_opsSinceUpdate < m_opsPerUpdate && m_count > m_targetExpanded) {
            if (!m_head || m_head->m_pinCount > 0)
                break;
            m_head->compress(true);
        }
        if (idle && m_opsSinceUpdate == 0 && m_parkedHead)
            m_parkedHead->packParkedLater();
        m_opsSinceUpdate = 0;
    }

    // The entries whose bytes the packing thread deflates, oldest first.
    void addPacking(T* entry)
    {
        // Few at a time: the oldest is waited for beyond the limit, so the
        // nodes held meanwhile stay bounded.
        while (int32_t(m_packing.size()) >= m_maxPacking)
            m_packing.front()->takePackedIn(true);
        m_packing.push_back(entry);
    }
    void removePacking(T* entry) { std::erase(m_packing, entry); }
    // Takes in the bytes of the packings that have ended (all of them,
    // waiting, with wait).
    void takePackedIn(bool wait)
    {
        for (size_t i = 0; i < m_packing.size();) {
            T* entry = m_packing[i];
            if (entry->takePackedIn(wait) && i < m_packing.size() && m_packing[i] == entry)
                ++i; // still running
        }
    }
    int32_t packingCount() const { return int32_t(m_packing.size()); }

    // Empties both lists without packing anything.
    void unlinkAll()
    {
        while (m_head)
            unlink(m_head);
        while (m_parkedHead)
            unpark(m_parkedHead);
        while (!m_packing.empty())
            m_packing.back()->dropPacking();
    }

    int32_t m_maxExpanded = 300;
    int32_t m_targetExpanded = 150;
    // The parked sub-trees keep all their nodes (about 150 KB each in the
    // seed world): a streaming walk packs one only when this many wait, so
    // the list is always full. A hundred still hold the edits of the last
    // few blocks unpacked.
    int32_t m_maxParked = 100;
    int32_t m_maxPacking = 8;
    std::vector<T*> m_packing;
    int32_t m_opsSinceUpdate = 0;
    int32_t m_opsPerUpdate = 1;
    T* m_head = nullptr;
    T* m_tail = nullptr;
    int32_t m_count = 0;
    T* m_parkedHead = nullptr;
    T* m_parkedTail = nullptr;
    int32_t m_parkedCount = 0;
};

using CCompressedManager = CDataManager<COzeOctreeCompressed>;

// The sub-trees whose file records a save leaves to be deflated on its own
// thread. While one is open (main thread; one at a time) and a record of
// stream is written, a sub-tree that has no packed bytes a file stores is
// serialised plainly instead of packed, and its record's byte count and
// bytes are left out of the stream: the piece notes where they go. The
// tree is left as it is (nothing is compressed or packed in place), so
// what the pieces and the stream hold is the tree as it was at that
// moment. writePieces writes the whole stream with every piece deflated,
// byte for byte what packing at once gives; it touches only the bytes and
// may run on any thread.
class CDeferredPacks {
public:
    struct SPiece {
        int64_t at = 0; // the offset in the stream of the left-out count
        qel_refptr<CMemoryStream> raw; // the int32 version and the section
    };
    explicit CDeferredPacks(CStream* stream);
    ~CDeferredPacks();
    CDeferredPacks(const CDeferredPacks&) = delete;
    CDeferredPacks& operator=(const CDeferredPacks&) = delete;
    // The open record when records of stream are written, else null.
    static CDeferredPacks* openFor(const CStream* stream);
    // Writes bytes (0 to length of stream) with the pieces put in at their
    // offsets, each as its int32 byte count and deflated bytes. False when
    // a piece could not be deflated or out failed.
    static bool writePieces(CStream& out, const CMemoryStream& stream, const std::vector<SPiece>& pieces);

    std::vector<SPiece> pieces;

private:
    CStream* m_stream;
};

// Temporary data of kind 3 on an expanded sub-tree's inner node: the link to
// its companion.
class CCompressedData : public CTemporaryData {
public:
    explicit CCompressedData(COzeOctreeCompressed* compressed);
    qel_refptr<COzeOctreeCompressed> m_compressed;
};

class COzeOctreeCompressed : public COzeOctreeNode {
public:
    explicit COzeOctreeCompressed(CCompressedManager* manager);
    // A listed companion leaves the list.
    ~COzeOctreeCompressed() override;

    const SPropertyRecord* getSummary() const override { return &m_summary; }
    // Record payload: the summary in 10 bytes, int32 byte count, packed bytes.
    // Reading checks the count against kMaxPackedBytes and reads no more
    // bytes than arrive; the bytes themselves are checked by the caller.
    int readNode(SOctreeStreamContext& context) override;
    // Writes the packed bytes; an expanded sub-tree is serialised afresh
    // without touching the tree.
    int writeNode(SOctreeStreamContext& context) override;

    // Gives an inner node of edge 32 a companion and lists it as expanded.
    static COzeOctreeCompressed* createCompanion(CCompressedManager* manager, COzeInnerNode* inner,
                                                 const CIVector3& origin);
    // The companion of an expanded sub-tree's inner node; null for others.
    static COzeOctreeCompressed* companionOf(const COzeOctreeNode* node);

    // The expanded inner node, unpacked and put in this node's place when
    // needed, marked most recently used. Null when the packed bytes are
    // damaged (logged; the node stays compressed).
    COzeInnerNode* expand();
    // Packs the sub-tree when it has no packed bytes yet and puts this node in
    // the inner node's place. lazy (the manager's evictions): a sub-tree
    // without packed bytes is parked instead of packed.
    void compress(bool lazy = false);
    // Packs a parked sub-tree and lets its nodes go.
    void packParked();
    // packParked with the deflating on the packing thread (at once without a
    // manager or with the thread switched off): the sub-tree leaves the
    // parked list now and keeps its nodes until its bytes are taken in.
    void packParkedLater();
    // Takes in the bytes of a packing that has ended (waits for it with
    // wait); false when none is left running. A packing that failed keeps
    // the nodes, as packParked does.
    bool takePackedIn(bool wait);
    // Drops a running packing: its bytes are never taken in.
    void dropPacking();
    bool isPacking() const { return m_packing != nullptr; }
    // Whether packParkedLater deflates on the packing thread (on unless
    // switched off; for measuring the two ways in one program).
    static void setPackingThread(bool on);
    static bool packingThread();
    bool isParked() const { return m_parked != nullptr; }
    // Expands, then drops the packed bytes: the sub-tree is about to change.
    void invalidate();
    // Drops every mesh record of the sub-tree without unpacking it: those of
    // the expanded or parked nodes at once, those in the packed bytes by
    // leaving them out of every later unpacking (leaveOutPackedMeshRecords).
    // The voxels, flags and stored bytes stay as they are.
    void eraseMeshRecords();
    // The mesh records in the packed bytes are no longer the sub-tree's (a
    // walk erases those of its expanded nodes): unpacking leaves them out.
    void leaveOutPackedMeshRecords();
    void pin() { ++m_pinCount; }
    void unpin()
    {
        if (m_pinCount > 0)
            --m_pinCount;
    }
    bool isExpanded() const { return m_expanded != nullptr; }
    // Drops the packed bytes of the expanded sub-tree that holds node, if
    // any: for changes made outside the walkers, which invalidate the
    // sub-trees they enter to write.
    static void invalidateEnclosing(COzeOctreeNode* node);
    CIntBox box() const;

    // The packed form of the sub-tree under inner (null when deflating
    // failed): with the mesh records of its heads for this program's memory
    // (mode kPropertyWritePacked), without them for a file (mode 0). withMesh
    // (may be null) tells whether any head carried mesh records.
    static qel_refptr<CMemoryStream> pack(COzeInnerNode* inner, int mode = kPropertyWritePacked,
                                          bool* withMesh = nullptr);
    // The packed bytes a file stores: those of packing without mesh records.
    // Bytes read from a file or packed from a sub-tree that had no mesh data
    // are that already; otherwise the sub-tree is serialised afresh from its
    // expanded or parked nodes, or from the packed bytes unpacked without
    // their mesh data. The tree is not changed (a parked sub-tree is packed
    // as writeNode packs it; packed bytes in memory whose mesh records were
    // left out are replaced by these). Null when packing failed.
    qel_refptr<CMemoryStream> packedForFile();
    // Writes the record's byte count and the bytes packedForFile gives
    // into stream; while a CDeferredPacks is open for stream, bytes that
    // would be packed now are left to it (the tree is not changed then).
    // False when packing failed.
    bool writeFileBytes(CStream* stream);
    // The bytes pack deflates, serialised plainly (null when writing failed).
    static qel_refptr<CMemoryStream> serialise(COzeInnerNode* inner, int mode);
    // Deflates bytes as pack deflates what it serialises (any thread; null
    // when deflating failed).
    static qel_refptr<CMemoryStream> deflate(const CMemoryStream& raw);
    // Unpacks packed bytes of the sub-tree at origin; null (and a log line)
    // when they are damaged or break the octree rules for that box.
    static qel_refptr<COzeInnerNode> unpack(CMemoryStream* packed, const CIVector3& origin, int mode,
                                            CCompressedManager* manager);

    // Packed bytes are set through here, so that what all sub-trees hold
    // packed is counted (packedBytes, for the memory report); a copy in the
    // scratch file is given back.
    void setPacked(qel_refptr<CMemoryStream> packed);
    // The capacity of every companion's packed bytes (any thread).
    static int64_t packedBytes();

    // Moves the packed bytes of a compressed sub-tree (not expanded, not
    // parked, not pinned) to the file, or just lets them go when the file
    // holds them already; false when there was nothing to move or the
    // write failed (the bytes then stay).
    bool spill(const std::shared_ptr<CScratchFile>& file);
    // The packed bytes: m_packed, or those in the scratch file read into a
    // stream of their own (m_packed stays null); null when there are none or
    // the file could not give them back (logged: the sub-tree then reads as
    // damaged and stays compressed).
    qel_refptr<CMemoryStream> packedNow() const;
    // In memory or in the scratch file.
    bool hasPackedBytes() const { return m_packed || m_spillKey >= 0; }
    bool isSpilled() const { return !m_packed && m_spillKey >= 0; }
    // The bytes of every companion's copy in a scratch file (any thread).
    static int64_t spilledBytes();

    qel_refptr<CMemoryStream> m_packed;
    int64_t m_packedCounted = 0;
    // Whether m_packed (made by pack, not read from a file) carries mesh
    // records, so that a file needs bytes of its own.
    bool m_packedWithMesh = false;
    // The packed bytes' mesh records were erased: unpacking reads the bytes
    // as a file's record, without them. New packed bytes clear it.
    bool m_meshLeftOut = false;
    CCompressedManager* m_manager = nullptr;
    COzeOctreeCompressed* m_next = nullptr;
    COzeOctreeCompressed* m_prev = nullptr;
    bool m_inList = false;
    int32_t m_pinCount = 0;
    SPropertyRecord m_summary;
    bool m_fromFile = false;
    COzeInnerNode* m_expanded = nullptr;
    // The unpacked sub-tree while parked (owned), else null.
    qel_refptr<COzeInnerNode> m_parked;
    COzeOctreeCompressed* m_parkNext = nullptr;
    COzeOctreeCompressed* m_parkPrev = nullptr;
    bool m_inParked = false;
    // The minimum corner of the sub-tree's cube, checked against every record
    // when unpacking.
    CIVector3 m_origin;

private:
    // Gives the copy in the scratch file back.
    void forgetSpill();
    // The deflating of the parked nodes' bytes on the packing thread.
    qel_refptr<CBaseJob> m_packing;
    bool m_packingWithMesh = false;
    std::shared_ptr<CScratchFile> m_spillFile;
    int64_t m_spillKey = -1;
    int32_t m_spillLength = 0;
};
