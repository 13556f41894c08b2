// Run-length coded voxel cells and the process-wide cache of decoded arrays.
//
// A full octree leaf keeps its cells only as runs of equal TOstrelData values,
// coded along whichever of six axis orders gives the fewest runs. Reading or
// writing the cells decodes them into an array borrowed from a fixed pool
// (100 arrays of 4 x 4 x 4 and 1000 of 8 x 8 x 8 cells); when none is free the
// least recently used array is re-encoded into its owner and taken over, so
// the memory for decoded cells stays bounded however many leaves exist.
//
// The cache and every code's element pointer are unlocked process-wide state:
// all uses, reads included, belong to the main thread (checked by QEL_ASSERT).
#pragma once

#include <algorithm>
#include <cstdint>

#include "containers/Array.h"
#include "containers/Array3DY.h"
#include "containers/OstrelData.h"
#include "core/Endian.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "voxel/NodeMemory.h"

class CRunLengthCode;
class CRunLengthCacheList;
struct CIntBox;
struct SRunLengthCellIds;

// Bytes of one run record: uint16 length, then the three words of the value.
constexpr int kRunRecordBytes = 14;
// Result of CRunLengthCode::read for a stream that breaks the code's rules.
constexpr int kRunLengthMalformed = -1;

// One decoded array of the cache. The records are in the node pool, since
// the walks over the leaves read them at every leaf; the arrays are on the
// heap.
class CCacheElement : public ReferenceQelOB {
public:
    ORB_VOXEL_NODE_MEMORY
    CCacheElement(CRunLengthCacheList* list, int listIndex, int x, int y, int z);

    // Moves the element to the most recently used end of its list.
    void touch();

    CCacheElement* m_next = nullptr;     // toward the last element
    CCacheElement* m_previous = nullptr; // toward the first element
    bool m_inList = false;
    CRunLengthCode* m_owner = nullptr; // null while free
    int m_listIndex = 0;
    CRunLengthCacheList* m_list = nullptr;
    Array3DY<TOstrelData> m_array;
    bool m_changed = false; // the cells differ from the code
};

// The arrays of one size: a free list (first in, first out) and a used list
// from the least (first) to the most (last) recently used.
class CRunLengthCacheList : public ReferenceQelOB {
public:
    struct Chain {
        CCacheElement* first = nullptr;
        CCacheElement* last = nullptr;
        int count = 0;
    };

    CRunLengthCacheList(int listIndex, int x, int y, int z, int elements);
    ~CRunLengthCacheList() override;

    // The list holds a count on every element in it.
    static void append(Chain& chain, CCacheElement* element);
    static void unlink(Chain& chain, CCacheElement* element);

    int m_x = 0, m_y = 0, m_z = 0;
    Chain m_free;
    Chain m_used;
};

class CRunLengthCacheController : public ReferenceQelOB {
public:
    // The singleton, made with its two lists on the first call.
    static CRunLengthCacheController* instance();

    CCacheElement* acquire(int listIndex, CRunLengthCode* code);
    void release(int listIndex, CRunLengthCode* code, CCacheElement* element);

    CRunLengthCacheList* getList(int listIndex) const { return m_lists[listIndex].get(); }
    int getListCount() const { return m_lists.size(); }

private:
    CRunLengthCacheController();
    Array<qel_refptr<CRunLengthCacheList>> m_lists;
};

class CRunLengthCode : public ReferenceQelOB {
public:
    // Edge 8 takes the 8 x 8 x 8 list; any other edge the 4 x 4 x 4 one. The
    // new code is one run of zero cells in order 6.
    explicit CRunLengthCode(int requestedEdge = 8);
    ~CRunLengthCode() override;
    CRunLengthCode(const CRunLengthCode&) = delete;
    CRunLengthCode& operator=(const CRunLengthCode&) = delete;

    void decode();
    // Encodes the decoded cells when they changed and gives the array back.
    void flush();
    // Gives the decoded array back without coding its cells: for a code that
    // goes (its runs are never read again).
    void discard();
    void touch();
    // Read-only view of one cell (index y + x * N + z * N * N); writers use
    // fill or the leaf's writing operations, which mark the array changed.
    // An array that is already the most recently used one answers at once.
    const TOstrelData* getVoxelPtr(int x, int y, int z)
    {
        if (!m_element || m_element->m_list->m_used.last != m_element)
            touch();
        return m_element->m_array.getData() + (y + x * m_edge + z * m_edge * m_edge);
    }
    // One cell: from the decoded array when there is one, else straight from
    // the runs (no array is taken from the cache).
    TOstrelData readCell(int x, int y, int z) const;
    // Whether every cell holds one value; without a decoded array the runs
    // answer (no array is taken from the cache).
    bool isUniform();
    void fill(const TOstrelData& value);
    // Takes all cells (index y + x * N + z * N * N): into the decoded array
    // when there is one (marked changed), else coded into runs at once
    // without taking an array from the cache.
    void setCells(const TOstrelData* cells);
    // Writes a box of cells (local, inside the code; source points at the
    // cell for the box minimum, line and slice are the source's steps in x
    // and z, y running along a line) as the full leaf's writeBox does, and
    // codes the result at once, without a decoded array: cells are numbered
    // by value and never stored as three words. Source cells of type 36
    // leave a cell as it was; with replaceOnlyType7 only cells of type 7
    // take the source cell. False, with the code as it was, when an array
    // is decoded, the edge has no walk tables or the cells hold more values
    // than a byte numbers; the caller then writes decoded cells.
    bool writeBoxCoded(const CIntBox& box, const TOstrelData* source, int line, int slice, bool replaceOnlyType7);
    // Writable cell for the leaf's writing operations: touches and marks the
    // array changed.
    TOstrelData* getVoxelPtrForWrite(int x, int y, int z);
    CIVector3 getDims() const;
    int countRuns(int order) const;
    // The run counts of all six orders (index order / 3) in one pass: the
    // differing neighbours along each axis, shared by the two orders that
    // walk that axis fastest, plus each order's line changes.
    void countAllRuns(int runs[6]) const;

    // Stream form: listIndex byte, axisOrder byte, int32 byte count, runs.
    // read returns 0, or kRunLengthMalformed (the code then stays as it was)
    // for a list byte other than 0 or 1, an unknown order, a byte count that is
    // not a whole number of runs or exceeds 512 runs, a run of length 0, run
    // lengths that do not add up to the cell count, or an early end.
    int read(CStream* stream, int mode, int version) override;
    int write(CStream* stream, int mode, int version) override;

    int getEdge() const { return m_edge; }
    int getListIndex() const { return m_listIndex; }
    int getAxisOrder() const { return m_axisOrder; }
    CMemoryStream* getCoded() const { return m_coded.get(); }
    CCacheElement* getElement() const { return m_element; }
    // Changes whenever the runs are replaced (encoded afresh or read).
    uint32_t getCodeStamp() const { return m_codeStamp; }
    // Writes the cells the runs hold (index y + x * N + z * N * N) into
    // cells, without taking an array from the cache.
    void decodeInto(TOstrelData* cells) const;
    // The same walk for readers that number the runs' values: writes
    // numbers[r] (r the run's place in the coded bytes) into the cells of
    // run r and past into the cells past the runs (index y + x * N +
    // z * N * N). False, with nothing written, for an order without a walk
    // table.
    bool decodeRunNumbers(const uint16_t* numbers, uint16_t past, uint16_t* cells) const;
    // The runs as bytes (kRunRecordBytes each; null without runs) and, for
    // the axis order, the step of the walk place per x, y and z (false for
    // an order the code does not know).
    const uint8_t* codedBytes() const { return m_bytes; }
    int codedLength() const { return m_length; }
    bool placeSteps(int steps[3]) const;
    // A place in the runs for readers that move forward through the cells:
    // the byte offset of a run and the cells before it.
    struct SRunCursor {
        int at = 0;
        int covered = 0;
    };
    // Where to start looking for the run of a walk place: the run that
    // covers the start of the place's eighth of the walk.
    SRunCursor cursorFor(int place) const
    {
        const int eighth = m_edge * m_edge * m_edge / 8;
        const int slab = eighth > 0 ? std::min(7, std::max(0, place / eighth)) : 0;
        return SRunCursor{m_slabAt[slab], m_slabCovered[slab]};
    }
    // The cell at a walk place from the runs, searching forward from the
    // cursor, which must cover no cell past the place (cursorFor gives such
    // a start). The cursor is left at the run that covers the place, or past
    // the last run, whose following cells read as zero.
    TOstrelData readCellFrom(int place, SRunCursor& cursor) const
    {
        const uint8_t* bytes = m_bytes;
        const int length = m_length;
        for (; cursor.at + kRunRecordBytes <= length; cursor.at += kRunRecordBytes) {
            const uint8_t* run = bytes + cursor.at;
            // A run of length 0 covers one cell, as in decoding.
            const int covered = cursor.covered + std::max<int>(1, qel_le::get<uint16_t>(run));
            if (place < covered)
                return TOstrelData(qel_le::get<uint32_t>(run + 2), qel_le::get<uint32_t>(run + 6),
                                   qel_le::get<uint32_t>(run + 10));
            cursor.covered = covered;
        }
        return TOstrelData();
    }
    int getRunCount() const { return m_length / kRunRecordBytes; }
    // The starting runs of the eighths of the walk (as cursorFor gives them).
    void copyRunIndex(uint16_t at[8], uint16_t covered[8]) const
    {
        std::copy_n(m_slabAt, 8, at);
        std::copy_n(m_slabCovered, 8, covered);
    }
    // Counts every change of any code's runs and every decoded array taken
    // or given back (main thread). While it stands still, a code keeps the
    // runs it had and its decoded array (or none), so readers may keep its
    // bytes and run index, or its array's cells.
    static uint32_t changeCount() { return s_changes; }

private:
    void encode();
    // decodeRunNumbers for an 8-cube of a valid order.
    bool decodeRunNumbersOfEight(const uint16_t* numbers, uint16_t past, uint16_t* cells) const;
    void encodeCells(const TOstrelData* cells);
    // countAllRuns over the given cells (index y + x * N + z * N * N).
    void countCellRuns(const TOstrelData* cells, int runs[6]) const;
    // Counts the orders of numbered cells, takes the first of fewest runs
    // and stores its runs (bytes: room for 512 runs).
    void storeNumbered(const SRunLengthCellIds& ids, uint8_t* bytes);
    // The runs become the code: a stream of exactly their bytes. The
    // eighths' starting runs are found from the runs, or taken from
    // slabRun (the run at the start of each eighth) and starts (each run's
    // first place) when given.
    void storeRuns(const uint8_t* bytes, int used, int order, const uint16_t* slabRun = nullptr,
                   const uint16_t* starts = nullptr);
    // Numbers the cells the runs hold; false when they hold too many values.
    bool numberRuns(SRunLengthCellIds& ids) const;
    // Fills the eighths' starting runs (and the bytes and length) from the
    // runs.
    void indexRuns();

    int m_edge = 8;
    int m_listIndex = 1;
    CCacheElement* m_element = nullptr;
    int m_axisOrder = 6;
    static inline uint32_t s_changes = 0;
    qel_refptr<CMemoryStream> m_coded;
    // The runs' bytes and length, kept beside the other fields that single
    // reads use (set whenever the runs are replaced).
    const uint8_t* m_bytes = nullptr;
    int m_length = 0;
    uint32_t m_codeStamp = 0;
    // For each eighth of the walk: the byte offset of the run that covers
    // its first place and the cells before that run.
    uint16_t m_slabAt[8] = {};
    uint16_t m_slabCovered[8] = {};
};
