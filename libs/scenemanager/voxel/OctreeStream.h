// The octree section of the big-segment stream and of packed sub-trees: node
// records in breadth-first order. The first record is the top node; then, for
// every inner node in the order its record was written, the records of its
// eight children 0 ... 7. A record is a kind byte (0 full leaf, 1 single leaf,
// 2 inner node, 3 compressed sub-tree), a uint16 edge for leaves, then the
// node's payload. Nothing marks the end: the section ends when no inner node
// waits for its children.
//
// Writer and reader work in steps of a bounded number of inner nodes and keep
// their state between steps:
//
//   COzeOctreeStream writer;
//   writer.beginWrite(stream, top);
//   while (writer.step()) {}
//
// The reader checks every record against the cube its position implies (kind,
// edge, origin) and builds a tree of its own; nothing is installed anywhere.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeNode.h"

// The version written into every stream; readers refuse later ones.
constexpr int kOctreeStreamVersion = 21;

// Kind bytes of the node records.
enum EOctreeRecordKind : uint8_t {
    kRecordFull = 0,
    kRecordSingle = 1,
    kRecordInner = 2,
    kRecordCompressed = 3,
};

class COzeOctreeStream {
public:
    static constexpr int kNodesPerStep = 1000;

    COzeOctreeStream() = default;
    COzeOctreeStream(const COzeOctreeStream&) = delete;
    COzeOctreeStream& operator=(const COzeOctreeStream&) = delete;

    // Writes the record of node. Children of inner nodes that head expanded
    // sub-trees are packed as they are written (compress) unless pinned; a
    // pinned one is written from a fresh serialisation and stays expanded.
    // mode is handed to the node writers (kPropertyWritePacked for a sub-tree
    // packed in memory).
    void beginWrite(CStream* stream, COzeOctreeNode* node, int version = kOctreeStreamVersion, int mode = 0);
    // Reads the record of the top node, whose cube is box (a cube of a power
    // of two edge). mode is handed to the node readers; manager receives the
    // compressed records (not listed, not expanded).
    void beginRead(CStream* stream, int mode, int version, const CIntBox& box, CCompressedManager* manager);
    // Handles up to maxNodes queued inner nodes (eight child records each).
    // True while inner nodes wait; false when done or failed.
    bool step(int maxNodes = kNodesPerStep);

    bool hasFailed() const { return m_failed; }
    // Why the reader refused the stream (empty when it did not).
    const char* failure() const { return m_failure; }
    // The tree read (null when the reader failed or is not done).
    qel_refptr<COzeOctreeNode> takeRoot();
    // Whether the reader checks the packed bytes of compressed records by
    // unpacking them (on by default).
    void setCheckPacked(bool check) { m_checkPacked = check; }

    // Where a cube of a merged section comes from: Cells (a cube of a
    // compressed sub-tree's edge) is merged cell by cell, the cells that
    // liveCells names from the live tree and the others from the stored one.
    enum class EMerged { Live, Stored, Mixed, Cells };
    // The cells of the leaf of edge 8 at that lower corner that are taken
    // from the live tree (bit (z * 8 + y) * 8 + x).
    using TLeafCells = std::bitset<512>;
    using FLiveCells = std::function<TLeafCells(const CIVector3& leafOrigin)>;
    // Whether the next load derives the properties of the leaf at that
    // corner again (its block is generated then): a merged leaf there keeps
    // only its summary, not the live leaf's property tree.
    using FDerivedAgain = std::function<bool(const CIVector3& leafOrigin)>;
    // Writes the whole section of two trees of the same cube box: every
    // cube that source answers Live or Stored for is written from that tree
    // (its whole sub-tree, as beginWrite writes it); a Mixed cube becomes an
    // inner record whose eight children are asked in turn (its summary the
    // live node's, with the update flags of both). A single leaf that
    // stands for a larger cube than the one written is split (a copy; the
    // trees are not changed). source must answer Live or Stored for every
    // cube of edge 32 and below, or Cells for a cube of edge 32: that cube is
    // written as a compressed sub-tree whose leaves of edge 8 hold the cells
    // liveCells names as the live tree has them and the others as the
    // stored one (a leaf all of one side is that side's node). False when a
    // node could not be written or the stream failed.
    bool writeMerged(CStream* stream, COzeOctreeNode* live, COzeOctreeNode* stored, const CIntBox& box,
                     const std::function<EMerged(const CIntBox&)>& source, const FLiveCells& liveCells = nullptr,
                     const FDerivedAgain& derivedAgain = nullptr, int version = kOctreeStreamVersion);

private:
    bool fail(const char* why);
    bool writeRecord(COzeOctreeNode* node, bool top);
    qel_refptr<COzeOctreeNode> readRecord(const CIntBox& box);

    SOctreeStreamContext m_context;
    std::deque<CIntBox> m_boxes;
    bool m_writing = false;
    bool m_failed = false;
    bool m_checkPacked = true;
    const char* m_failure = "";
    qel_refptr<COzeOctreeNode> m_root;
    CCompressedManager* m_manager = nullptr;
};

// Writes the whole section (all steps); false when the stream failed.
bool writeOctreeSection(CStream* stream, COzeOctreeNode* top, int version = kOctreeStreamVersion, int mode = 0);
// Reads the whole section; null (failure set when given) for a refused stream.
qel_refptr<COzeOctreeNode> readOctreeSection(CStream* stream, int mode, int version, const CIntBox& box,
                                             CCompressedManager* manager, const char** failure = nullptr);
