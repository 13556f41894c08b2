// The allocator of the heap part of a VirtualPC's memory. It hands out VM
// addresses and never touches the memory itself; per block it keeps a type
// index, a requested size and a mark, so that the collector can find the
// block behind any address, mark it and free every unmarked block.
//
// BuddyManager is a binary buddy allocator over the largest power of two that
// fits the region, with an 8-way range tree (the block index) that maps an
// address to the used block containing it. A table by start address (one
// slot per 8 bytes, the smallest block) answers the common lookup, an address
// at the start of a used block, without walking the tree; the collector
// looks up every reference it follows. Beside it, per slot, the type index
// and requested size of the block starting there, and a mark bit: marking
// reads these small arrays in address order, not the scattered elements.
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

class BuddyBase : public CQelOB {
public:
    explicit BuddyBase(bool element) : m_element(element) {}
    // A plain field, not a virtual call: lookups ask it at every level.
    bool isElement() const { return m_element; }
    // 1 while no container slot refers to the node.
    uint8_t unreferenced = 1;

private:
    bool m_element;
};

class BuddyContainer;

class BuddyElement : public BuddyBase {
public:
    enum State : int32_t { Free = 0, Split = 1, Used = 2 };

    BuddyElement() : BuddyBase(true) {}

    int32_t blockSize = 0;
    int32_t requestedSize = 0;
    int32_t offset = 0;
    int32_t order = 0;
    int32_t typeIndex = 0;
    uint8_t flag = 0;
    int32_t state = Free;
    BuddyElement* previous = nullptr;
    BuddyElement* next = nullptr;
    BuddyElement* buddy = nullptr;
    BuddyElement* parent = nullptr;
    // Rises with every entry into a list: a list runs from the highest
    // stamp (its head) down.
    uint64_t listStamp = 0;
    // Place in the manager's array of used blocks, -1 when not used.
    int32_t usedSlot = -1;
    // The index container whose slots hold the block while it is used.
    BuddyContainer* indexNode = nullptr;
};

class BuddyContainer : public BuddyBase {
public:
    BuddyContainer(BuddyContainer* parentContainer, int32_t spanBytes, int32_t startOffset)
        : BuddyBase(false), parent(parentContainer), span(spanBytes), start(startOffset)
    {
    }
    ~BuddyContainer() override;

    BuddyContainer* parent;
    int32_t span;
    int32_t start;
    int32_t emptySlots = 8;
    BuddyBase* children[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

class BuddyManager : public MemoryManager {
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
    // already. A block's start is answered from the slot arrays.
    bool markReference(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart)
    {
        const int64_t r = static_cast<int64_t>(address) - m_base;
        if ((r & 7) == 0 && r >= 0 && r < m_topBlockSize) {
            const size_t slot = static_cast<size_t>(r) >> 3;
            const SlotInfo& info = m_slotInfo[slot];
            if (info.used) {
                uint64_t& word = m_markBits[slot >> 6];
                const uint64_t bit = uint64_t(1) << (slot & 63);
                if (word & bit)
                    return false;
                word |= bit;
                *typeIndex = info.typeIndex;
                *requestedSize = info.requestedSize;
                *blockStart = address;
                return true;
            }
        }
        return markInside(address, typeIndex, requestedSize, blockStart);
    }

    // The used block holding the address, or null.
    BuddyElement* findBlock(int32_t address) const;

    int32_t getOrderCount() const { return m_orderCount; }
    int32_t getTopBlockSize() const { return m_topBlockSize; }
    int32_t getFreeBytes() const { return m_freeBytes; }
    int32_t getUsedBytes() const { return m_usedBytes; }
    int32_t getElementCount() const { return m_elementCount; }
    int32_t getMarkNumber() const { return m_markNumber; }
    // Sweeps since construction.
    int64_t getSweepCount() const { return m_sweepCount; }
    int32_t getBase() const { return m_base; }
    int32_t getRegionSize() const { return m_regionSize; }
    const BuddyContainer* getRoot() const { return m_root; }
    // Number of used blocks.
    int32_t countUsedBlocks() const { return static_cast<int32_t>(m_used.size()); }
    // Visits every used block.
    template <class F>
    void forEachUsed(F&& visit) const
    {
        for (BuddyElement* head : m_taken)
            for (BuddyElement* e = head; e; e = e->next)
                if (e->state == BuddyElement::Used)
                    visit(*e);
    }

private:
    bool markInside(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart);
    bool isMarked(const BuddyElement* e) const
    {
        const size_t slot = static_cast<size_t>(e->offset) >> 3;
        return (m_markBits[slot >> 6] >> (slot & 63)) & 1;
    }
    void setMark(const BuddyElement* e, bool marked)
    {
        const size_t slot = static_cast<size_t>(e->offset) >> 3;
        const uint64_t bit = uint64_t(1) << (slot & 63);
        m_markBits[slot >> 6] = marked ? (m_markBits[slot >> 6] | bit) : (m_markBits[slot >> 6] & ~bit);
    }
    static int32_t orderOf(int32_t size);
    void pushFront(std::vector<BuddyElement*>& lists, BuddyElement* e);
    void unlink(std::vector<BuddyElement*>& lists, BuddyElement* e);
    void release(BuddyElement* e);
    void enterIndex(BuddyElement* e);
    void removeIndex(BuddyElement* e);
    BuddyContainer* createContainer(BuddyContainer* parent, int32_t span, int32_t start);
    void destroyElements(std::vector<BuddyElement*>& lists);
    // Elements and index containers come from and return to lists of spare
    // ones, so that splitting and merging blocks does not allocate.
    BuddyElement* newElement();
    void recycle(BuddyElement* e);
    BuddyElement*& usedAt(int32_t offset) { return m_usedAt[static_cast<size_t>(offset) >> 3]; }

    struct FreeTable {
        void operator()(void* p) const { std::free(p); }
    };
    // The used block starting at a slot: its type index and requested size.
    struct SlotInfo {
        int32_t typeIndex;
        int32_t requestedSize : 31;
        uint32_t used : 1;
    };
    static_assert(sizeof(SlotInfo) == 8, "a slot's record is 8 bytes");

    std::vector<BuddyElement*> m_free;
    std::vector<BuddyElement*> m_taken;
    std::vector<int32_t> m_blockSizes;
    int32_t m_markNumber = 0;
    int32_t m_orderCount = 0;
    int32_t m_topBlockSize = 0;
    int32_t m_freeBytes = 0;
    int32_t m_usedBytes = 0;
    int32_t m_elementCount = 0;
    int32_t m_base = 0;
    int32_t m_regionSize = 0;
    BuddyContainer* m_root = nullptr;
    // The used block starting at each 8-byte step of the region, or null
    // (calloc'ed: untouched parts cost no memory).
    std::unique_ptr<BuddyElement*[], FreeTable> m_usedAt;
    std::unique_ptr<SlotInfo[], FreeTable> m_slotInfo;
    // One bit per slot: the block starting there is marked.
    std::unique_ptr<uint64_t[], FreeTable> m_markBits;
    size_t m_markWords = 0;
    std::vector<BuddyElement*> m_spare;
    std::vector<BuddyContainer*> m_spareContainers;
    // Every used block once, in no particular order: the sweep reads it
    // instead of walking the lists.
    std::vector<BuddyElement*> m_used;
    // The offset of each of them, in the same order.
    std::vector<int32_t> m_usedOffsets;
    // The unmarked blocks of a sweep: the order, then the stamp downwards.
    struct SweepEntry {
        uint64_t key;
        BuddyElement* element;
    };
    std::vector<SweepEntry> m_unmarked;
    uint64_t m_listStamp = 0;
    int64_t m_sweepCount = 0;
};
