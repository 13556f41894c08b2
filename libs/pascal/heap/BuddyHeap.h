// The allocator of the heap part of a VirtualPC's memory. It hands out VM
// addresses and never touches the memory itself; per block it keeps a type
// index, a requested size and a mark, so that the collector can find the
// block behind any address, mark it and free every unmarked block.
//
// BuddyManager is a binary buddy allocator over the largest power of two that
// fits the region. Its blocks are records in flat arrays by slot (one slot
// per 8 bytes, the smallest block), not objects: the record of the slot
// where a free or used block starts holds its order, state and the links of
// its free list; a block that is split is the pair of its halves and has no
// record of its own. The buddy of a block is the record at the slot with the
// block's size flipped, so merging reads neighbouring records. Beside them,
// per slot, the type index and requested size of a used block and a mark
// bit: marking reads these small arrays in address order.
//
// The 8-way range tree that maps an address to its block (the block index)
// is implied by the records: an address's block is found by probing the
// slots it may start at, order by order. What the index's containers would
// be (which of them exist, the root's empty slots, the "Create
// BuddyContainer" trace lines) is counted per range while the trace is on or
// the root is asked for, and recounted from the used blocks when the
// counts were not kept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/QelOB.h"

class MemoryManager : public CQelOB {
public:
    // 0 when no free block is large enough.
    virtual int32_t getMem(int32_t size, int32_t typeIndex, int32_t flag) = 0;
    // Frees the used block holding the address; other addresses are ignored.
    virtual void freeMem(int32_t address) = 0;
    // Requested size / type index of the used block holding the address; 0
    // when none.
    virtual int32_t getBlockSize(int32_t address) = 0;
    virtual int32_t getBlockType(int32_t address) = 0;
    virtual bool isBlock(int32_t address) = 0;
    // Whether the address lies within the requested bytes of its block.
    virtual bool isInsideBlock(int32_t address) = 0;
    virtual void beginMark() = 0;
    // Marks the used block holding the address and fills the outputs; false
    // when there is none.
    virtual bool markBlock(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart) = 0;
    // Frees every used block whose mark differs from the mark number.
    virtual void sweep() = 0;
};

// The record of the slot where a free or used block starts.
struct BuddyElement {
    enum State : uint8_t { None = 0, Free = 1, Used = 2 };
    // Free: the slots of its neighbours in the free list of its order, -1
    // at the ends. Used: next is its place among the used blocks of its
    // order.
    int32_t previous;
    int32_t next;
    uint8_t order;
    uint8_t state; // None where no block starts
    uint8_t flag;
};

// The root of the block index: the bytes it covers and how many of its
// eight slots hold nothing.
struct BuddyContainer {
    int32_t span = 0;
    int32_t start = 0;
    int32_t emptySlots = 8;
};

class BuddyManager : public MemoryManager {
    // The used block starting at a slot: its type index and requested size.
    struct SlotInfo {
        int32_t typeIndex;
        int32_t requestedSize : 31;
        uint32_t used : 1;
    };
    static_assert(sizeof(SlotInfo) == 8, "a slot's record is 8 bytes");

public:
    // A manager for regionSize bytes from the VM address base.
    BuddyManager(int32_t regionSize, int32_t base);
    ~BuddyManager() override;
    BuddyManager(const BuddyManager&) = delete;
    BuddyManager& operator=(const BuddyManager&) = delete;

    int32_t getMem(int32_t size, int32_t typeIndex, int32_t flag) override;
    void freeMem(int32_t address) override;
    int32_t getBlockSize(int32_t address) override;
    int32_t getBlockType(int32_t address) override;
    bool isBlock(int32_t address) override;
    bool isInsideBlock(int32_t address) override;
    void beginMark() override;
    bool markBlock(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart) override;
    void sweep() override;

    // The collector's marking: marks the used block holding the address
    // and fills the outputs; false when there is none or it is marked
    // already.
    bool markReference(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart);
    // The marking over copies of the heap's fields, which the collector's
    // loop keeps in registers (its stores could otherwise be the heap's
    // fields as far as the compiler knows).
    class MarkView {
    public:
        explicit MarkView(BuddyManager& heap)
            : m_heap(&heap), m_base(heap.m_base), m_top(heap.m_topBlockSize), m_info(heap.m_slotInfo.get()),
              m_bits(heap.m_markBits.get())
        {
        }
        // The slot of the used block holding the address, which is marked
        // now; -1 when there is none or it was marked already. A block's
        // start is answered from the slot arrays.
        int32_t markSlot(int32_t address) const
        {
            const int64_t r = static_cast<int64_t>(address) - m_base;
            if ((r & 7) == 0 && r >= 0 && r < m_top) {
                const size_t slot = static_cast<size_t>(r) >> 3;
                if (m_info[slot].used) {
                    uint64_t& word = m_bits[slot >> 6];
                    const uint64_t bit = uint64_t(1) << (slot & 63);
                    if (word & bit)
                        return -1;
                    word |= bit;
                    return static_cast<int32_t>(slot);
                }
            }
            return m_heap->markInside(address);
        }
        int32_t slotType(int32_t slot) const { return m_info[static_cast<size_t>(slot)].typeIndex; }
        int32_t slotSize(int32_t slot) const { return m_info[static_cast<size_t>(slot)].requestedSize; }
        int32_t slotAddress(int32_t slot) const { return static_cast<int32_t>(m_base) + slot * 8; }

    private:
        BuddyManager* m_heap;
        int64_t m_base;
        int64_t m_top;
        const SlotInfo* m_info;
        uint64_t* m_bits;
    };

    int32_t getOrderCount() const { return m_orderCount; }
    int32_t getTopBlockSize() const { return m_topBlockSize; }
    int32_t getFreeBytes() const { return m_freeBytes; }
    int32_t getUsedBytes() const { return m_usedBytes; }
    // Blocks in existence: the free and used ones and the split ones
    // between them and the top block.
    int32_t getElementCount() const { return m_elementCount; }
    int32_t getMarkNumber() const { return m_markNumber; }
    int32_t getBase() const { return m_base; }
    int32_t getRegionSize() const { return m_regionSize; }
    // The root of the block index (its counts recounted when they were not
    // kept).
    const BuddyContainer* getRoot() const;
    // Whether the counts of the block index are kept up to date: from a
    // getMem with the trace on, or a getRoot, until a getMem with the trace
    // off.
    bool keepsIndexCounts() const { return m_indexKept; }
    // Number of used blocks.
    int32_t countUsedBlocks() const { return m_usedCount; }
    // Sweeps since construction.
    int64_t getSweepCount() const { return m_sweepCount; }

private:
    // The used block holding the region offset r (0 <= r < top block
    // size): its slot, or -1.
    int32_t findUsedSlot(int64_t r) const;
    // findUsedSlot of a VM address, -1 outside the region.
    int32_t usedSlotAt(int32_t address) const;
    // MarkView::markSlot for the addresses its slot arrays do not answer.
    int32_t markInside(int32_t address);
    bool isMarked(size_t slot) const { return (m_markBits[slot >> 6] >> (slot & 63)) & 1; }
    void setMark(size_t slot, bool marked)
    {
        const uint64_t bit = uint64_t(1) << (slot & 63);
        m_markBits[slot >> 6] = marked ? (m_markBits[slot >> 6] | bit) : (m_markBits[slot >> 6] & ~bit);
    }
    void pushFree(int32_t slot, int32_t order);
    void unlinkFree(int32_t slot, int32_t order);
    // Frees the used block at the slot and merges buddies; its entry among
    // the used blocks is the caller's.
    void release(int32_t slot);
    // Takes the used block's entry out of the used blocks of its order.
    void dropUsedEntry(int32_t slot);
    void compactUsed(int32_t order);
    // The counts of the block index: a used block enters or leaves the
    // ranges of the containers it would lie in.
    void countIn(int32_t slot, int32_t order, bool log) const;
    void countOut(int32_t slot, int32_t order) const;
    void recountIndex() const;

    struct FreeTable {
        void operator()(void* p) const { std::free(p); }
    };
    static_assert(sizeof(BuddyElement) == 12, "a block's record is 12 bytes");

    // Head slot of the free list of each order, -1 when empty.
    std::vector<int32_t> m_freeHead;
    // Bit k set: the free list of order k is not empty.
    uint64_t m_freeMask = 0;
    int32_t m_markNumber = 0;
    int32_t m_orderCount = 0;
    int32_t m_topBlockSize = 0;
    int32_t m_freeBytes = 0;
    int32_t m_usedBytes = 0;
    int32_t m_elementCount = 0;
    int32_t m_usedCount = 0;
    int32_t m_base = 0;
    int32_t m_regionSize = 0;
    // calloc'ed: untouched parts cost no memory.
    std::unique_ptr<BuddyElement[], FreeTable> m_blocks;
    std::unique_ptr<SlotInfo[], FreeTable> m_slotInfo;
    // One bit per slot: the block starting there is marked.
    std::unique_ptr<uint64_t[], FreeTable> m_markBits;
    size_t m_markWords = 0;
    // The used blocks of each order in the order they were handed out
    // (slots, -1 where one was freed): the sweep frees from the newest, as
    // a walk from the head of a list that every new block joins at its
    // front would.
    std::vector<std::vector<int32_t>> m_usedByOrder;
    std::vector<int32_t> m_usedHoles;
    int64_t m_sweepCount = 0;

    // The block index's counts: per level of containers below the root
    // (spans from the root's / 8 down to 64), per range of that span, the
    // used blocks smaller than the span in it (a container exists where
    // it is not 0); per root slot, the used blocks and containers in it.
    struct IndexLevel {
        int32_t span;
        int32_t shift;
        std::vector<uint32_t> counts;
    };
    mutable std::vector<IndexLevel> m_levels;
    mutable uint32_t m_rootSlotUse[8] = {};
    mutable BuddyContainer m_root;
    mutable bool m_indexKept = false;
};
