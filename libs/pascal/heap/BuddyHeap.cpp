/*
 * Manages a region of VM memory as a buddy heap, working on addresses alone: all bookkeeping lies
 * in side tables indexed by 8 byte slot. getMem takes a block from a free list and splits it to
 * size, and release merges a freed block with its buddies again. For garbage collection beginMark
 * comes first, then the mark methods, then sweep, which frees each used block left unmarked; a
 * block allocated between marking and sweep would be freed too. The container index is a set of
 * usage counts that is rebuilt on demand when no trace keeps it up to date.
 */
#include "heap/BuddyHeap.h"

#include <algorithm>
#include <new>

#include "text/NumberFormat.h"
#include "vm/Trace.h"

namespace {

// The smallest k with 2^k >= size (size >= 1).
inline int32_t orderOf(int32_t size)
{
    // Subtracting 1 first keeps exact powers in their own order: 8 gives 32 - 29 = 3, while 9
    // gives 32 - 28 = 4, a block of 16.
    return size <= 1 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(size - 1));
}

void traceContainer(int32_t span)
{
    pascalTrace(CQelString(u"Create BuddyContainer(") + fromInt(span) + u")");
}

} // namespace

BuddyManager::BuddyManager(int32_t regionSize, int32_t base) : m_base(base), m_regionSize(std::max(0, regionSize))
{
    // n becomes the bit length of the region size, so the top block is the largest power of two
    // that fits. A region of 100 bytes gives n = 7 and a top block of 64; the other 36 bytes are
    // not handed out. A region of 0 gives no orders, and getMem then returns 0.
    int32_t n = 0;
    for (uint32_t z = static_cast<uint32_t>(m_regionSize); z; z >>= 1)
        ++n;
    m_orderCount = n;
    m_freeHead.assign(static_cast<size_t>(n), -1);
    m_usedByOrder.resize(static_cast<size_t>(n));
    m_usedHoles.assign(static_cast<size_t>(n), 0);
    m_topBlockSize = n > 0 ? static_cast<int32_t>(int64_t(1) << (n - 1)) : 0;
    m_freeBytes = m_topBlockSize;

    // The root span is the first power of 8 above the region size, held at 2^30 so that it fits an
    // int32_t. For 1 MiB (2^20) it is 2^21.
    int64_t span = 8;
    while (span <= m_regionSize && span < (int64_t(1) << 30))
        span *= 8;
    m_root.span = static_cast<int32_t>(span);
    if (isPascalTraceOn())
        traceContainer(m_root.span);
    // Levels run from coarse to fine, each an eighth of the one before, down to 64 bytes. A root
    // span of 2^21 gives the spans 262144, 32768, 4096, 512 and 64. countIn and countOut depend on
    // this order.
    for (int64_t s = span / 8; s >= 64; s /= 8) {
        IndexLevel level;
        level.span = static_cast<int32_t>(s);
        level.shift = orderOf(level.span);
        level.counts.assign(static_cast<size_t>(std::max<int64_t>(1, m_topBlockSize / s)), 0);
        m_levels.push_back(std::move(level));
    }

    // The extra slot keeps the tables from being empty when the top block size is 0. The zeroed
    // memory starts with no slot used and no mark set.
    const size_t slots = static_cast<size_t>(m_topBlockSize / 8 + 1);
    m_blocks.reset(static_cast<BuddyElement*>(std::calloc(slots, sizeof(BuddyElement))));
    m_slotInfo.reset(static_cast<SlotInfo*>(std::calloc(slots, sizeof(SlotInfo))));
    m_markWords = slots / 64 + 1;
    m_markBits.reset(static_cast<uint64_t*>(std::calloc(m_markWords, sizeof(uint64_t))));
    if (!m_blocks || !m_slotInfo || !m_markBits)
        throw std::bad_alloc();

    if (n > 0) {
        pushFree(0, n - 1);
        m_elementCount = 1;
    }
}

BuddyManager::~BuddyManager() = default;

// Puts the block at the front, so the block freed last is the first to be reused. A bit in
// m_freeMask is set exactly while the list of that order is not empty; getMem relies on this.
void BuddyManager::pushFree(int32_t slot, int32_t order)
{
    BuddyElement& e = m_blocks[static_cast<size_t>(slot)];
    int32_t& head = m_freeHead[static_cast<size_t>(order)];
    e.order = static_cast<uint8_t>(order);
    e.state = BuddyElement::Free;
    e.previous = -1;
    e.next = head;
    if (head >= 0)
        m_blocks[static_cast<size_t>(head)].previous = slot;
    head = slot;
    m_freeMask |= uint64_t(1) << order;
}

// Takes a block out of the middle of its list without a search. The state stays Free, so the
// caller has to set a new one or push the block again.
void BuddyManager::unlinkFree(int32_t slot, int32_t order)
{
    BuddyElement& e = m_blocks[static_cast<size_t>(slot)];
    if (e.previous >= 0)
        m_blocks[static_cast<size_t>(e.previous)].next = e.next;
    else
        m_freeHead[static_cast<size_t>(order)] = e.next;
    if (e.next >= 0)
        m_blocks[static_cast<size_t>(e.next)].previous = e.previous;
    if (m_freeHead[static_cast<size_t>(order)] < 0)
        m_freeMask &= ~(uint64_t(1) << order);
}

int32_t BuddyManager::getMem(int32_t size, int32_t typeIndex, int32_t flag)
{
    // Requests below 8 bytes, zero and negative ones included, count as 8, and this raised size is
    // what getBlockSize reports.
    const int32_t s = std::max(size, 8);
    const bool trace = isPascalTraceOn();
    if (trace) {
        pascalTrace(CQelString(u"getMem(") + fromInt(s) + u", " + fromInt(typeIndex) + u");");
        // The recount has to run before the new block joins m_usedByOrder; countIn below then
        // counts it once and can trace the containers it opens.
        if (!m_indexKept)
            recountIndex();
    } else {
        m_indexKept = false;
    }
    const int32_t k = orderOf(s);
    if (k >= m_orderCount)
        return 0;
    // The smallest order from k up whose free list is not empty.
    const uint64_t candidates = m_freeMask >> k;
    // Returns 0 when no single free block is large enough, even if the free bytes together would
    // do.
    if (!candidates)
        return 0;
    int32_t j = k + __builtin_ctzll(candidates);
    const int32_t slot = m_freeHead[static_cast<size_t>(j)];
    unlinkFree(slot, j);
    // Split down to order k: each right half goes to the front of the free
    // list of its order; the left half goes on at the same slot.
    while (j > k) {
        --j;
        // Orders count bytes and slots count 8 bytes, hence j - 3. A request of 20 has order 5;
        // served from an order 7 block at slot 0, it frees slot 8 with 64 bytes, then slot 4 with
        // 32, and keeps slot 0.
        pushFree(slot + (1 << (j - 3)), j);
        // A split block stays counted beside its two halves, so each split adds 2 and each merge
        // in release takes 2 away.
        m_elementCount += 2;
    }
    BuddyElement& e = m_blocks[static_cast<size_t>(slot)];
    std::vector<int32_t>& used = m_usedByOrder[static_cast<size_t>(k)];
    e.order = static_cast<uint8_t>(k);
    e.state = BuddyElement::Used;
    e.flag = static_cast<uint8_t>(flag);
    e.previous = -1;
    // In a used block next is not a list link but the index of its entry in m_usedByOrder, which
    // lets dropUsedEntry find the entry directly.
    e.next = static_cast<int32_t>(used.size());
    used.push_back(slot);
    ++m_usedCount;
    m_slotInfo[static_cast<size_t>(slot)] = {typeIndex, s, 1};
    setMark(static_cast<size_t>(slot), false); // unmarked until the next marking reaches it
    if (m_indexKept)
        countIn(slot, k, trace);
    // Free bytes fall by the whole block but used bytes rise by the requested size: for 20 bytes
    // by 32 and 20. The two sums therefore need not add up to the top block size.
    m_freeBytes -= int32_t(1) << k;
    m_usedBytes += s;
    return m_base + slot * 8;
}

// The entry in m_usedByOrder has to be dropped before this call, because pushFree overwrites next,
// where its index is kept.
void BuddyManager::release(int32_t slot)
{
    int32_t k = m_blocks[static_cast<size_t>(slot)].order;
    SlotInfo& info = m_slotInfo[static_cast<size_t>(slot)];
    m_freeBytes += int32_t(1) << k;
    m_usedBytes -= info.requestedSize;
    info = {0, 0, 0};
    --m_usedCount;
    // Counted out before merging, while slot and k still are those that were counted in.
    if (m_indexKept)
        countOut(slot, k);
    // Merge with free buddies of the same order, up to the top block.
    while (k < m_orderCount - 1) {
        // Buddies differ in one bit of the slot number: at order 5 slot 4 pairs with slot 0, since
        // 4 ^ 4 = 0.
        const int32_t buddy = slot ^ (1 << (k - 3));
        BuddyElement& b = m_blocks[static_cast<size_t>(buddy)];
        // The order has to match too: a buddy that was split may start with a free block of a
        // smaller order, and merging that would swallow its other parts.
        if (b.state != BuddyElement::Free || b.order != k)
            break;
        unlinkFree(buddy, k);
        // The upper half stops being the start of a block. findUsedSlot needs None there, or it
        // would stop at a slot inside the merged block.
        m_blocks[static_cast<size_t>(std::max(slot, buddy))].state = BuddyElement::None;
        slot = std::min(slot, buddy);
        m_elementCount -= 2;
        ++k;
    }
    pushFree(slot, k);
}

void BuddyManager::dropUsedEntry(int32_t slot)
{
    const BuddyElement& e = m_blocks[static_cast<size_t>(slot)];
    const size_t order = e.order;
    // Leaves a hole instead of erasing, since erasing would shift the entries behind it and
    // invalidate the indexes stored in their blocks.
    m_usedByOrder[order][static_cast<size_t>(e.next)] = -1;
    ++m_usedHoles[order];
}

// Closes the holes in place, keeps the order of allocation that sweep depends on, and writes the
// new index back into each block.
void BuddyManager::compactUsed(int32_t order)
{
    std::vector<int32_t>& used = m_usedByOrder[static_cast<size_t>(order)];
    size_t kept = 0;
    for (const int32_t slot : used) {
        if (slot < 0)
            continue;
        m_blocks[static_cast<size_t>(slot)].next = static_cast<int32_t>(kept);
        used[kept++] = slot;
    }
    used.resize(kept);
    m_usedHoles[static_cast<size_t>(order)] = 0;
}

// Takes an address anywhere inside a block, not just its start, and ignores one that hits no used
// block.
void BuddyManager::freeMem(int32_t address)
{
    const int32_t slot = usedSlotAt(address);
    if (slot < 0)
        return;
    // Read before release, which may merge the block into one of a higher order.
    const int32_t order = m_blocks[static_cast<size_t>(slot)].order;
    dropUsedEntry(slot);
    release(slot);
    const std::vector<int32_t>& used = m_usedByOrder[static_cast<size_t>(order)];
    // Compacts when more than half of the entries plus a margin of 32 are holes: a list of 100
    // needs 83. The margin spares short lists from repeated compaction.
    if (m_usedHoles[static_cast<size_t>(order)] * 2 > static_cast<int32_t>(used.size()) + 64)
        compactUsed(order);
}

void BuddyManager::sweep()
{
    // Order by order from the smallest, each order's used blocks from the
    // newest: the walk over lists that every new block joins at the front.
    // The free lists, and so every later address, come out as that walk
    // leaves them.
    ++m_sweepCount;
    for (int32_t k = 0; k < m_orderCount; ++k) {
        std::vector<int32_t>& used = m_usedByOrder[static_cast<size_t>(k)];
        int32_t& holes = m_usedHoles[static_cast<size_t>(k)];
        // release changes free lists and never m_usedByOrder, so the walk by index stays valid
        // while blocks are freed.
        for (size_t i = used.size(); i-- > 0;) {
            const int32_t slot = used[i];
            if (slot < 0 || isMarked(static_cast<size_t>(slot)))
                continue;
            used[i] = -1;
            ++holes;
            release(slot);
        }
        if (holes * 2 > static_cast<int32_t>(used.size()))
            compactUsed(k);
    }
}

int32_t BuddyManager::findUsedSlot(int64_t r) const
{
    // The block holding r starts at r rounded down to its size: the first
    // order whose rounded slot starts a block finds it, since at smaller
    // orders the rounded offset lies inside it.
    for (int32_t k = 3; k < m_orderCount; ++k) {
        // For r = 44 inside a 32 byte block at offset 32, order 3 gives slot 5, which starts
        // nothing, and order 4 gives slot 4, the start of the block.
        const size_t slot = static_cast<size_t>(r >> k) << (k - 3);
        const BuddyElement& e = m_blocks[slot];
        if (e.state != BuddyElement::None)
            return e.state == BuddyElement::Used ? static_cast<int32_t>(slot) : -1;
    }
    return -1;
}

int32_t BuddyManager::usedSlotAt(int32_t address) const
{
    // Computed in 64 bits so that an extreme address cannot overflow before the range test.
    const int64_t r = static_cast<int64_t>(address) - m_base;
    if (r < 0 || r >= m_topBlockSize)
        return -1;
    // Shortcut for the address of a block start; other addresses need the search by order.
    if ((r & 7) == 0 && m_slotInfo[static_cast<size_t>(r) >> 3].used)
        return static_cast<int32_t>(r >> 3);
    return findUsedSlot(r);
}

void BuddyManager::countIn(int32_t slot, int32_t order, bool log) const
{
    const int64_t o = static_cast<int64_t>(slot) * 8;
    const int64_t z = int64_t(1) << order;
    const int64_t w = m_root.span / 8;
    // Counts the block at each level whose span is larger than the block itself; the finer levels
    // are skipped.
    for (size_t i = 0; i < m_levels.size() && z < m_levels[i].span; ++i) {
        uint32_t& count = m_levels[i].counts[static_cast<size_t>(o >> m_levels[i].shift)];
        if (count++ == 0) {
            if (i == 0)
                ++m_rootSlotUse[o / w];
            if (log)
                traceContainer(m_levels[i].span);
        }
    }
    // A block at least as large as a root slot belongs to no level and is counted straight into
    // each root slot it covers: with slots of 262144, a 1 MiB block at offset 0 fills slots 0 to
    // 3.
    if (z >= w) {
        for (int64_t s = o / w; s <= (o + z - 1) / w; ++s)
            ++m_rootSlotUse[s];
    }
}

// Mirrors countIn and needs the same slot and order; with other values the unsigned counts would
// wrap below zero.
void BuddyManager::countOut(int32_t slot, int32_t order) const
{
    const int64_t o = static_cast<int64_t>(slot) * 8;
    const int64_t z = int64_t(1) << order;
    const int64_t w = m_root.span / 8;
    for (size_t i = 0; i < m_levels.size() && z < m_levels[i].span; ++i) {
        uint32_t& count = m_levels[i].counts[static_cast<size_t>(o >> m_levels[i].shift)];
        if (--count == 0 && i == 0)
            --m_rootSlotUse[o / w];
    }
    if (z >= w) {
        for (int64_t s = o / w; s <= (o + z - 1) / w; ++s)
            --m_rootSlotUse[s];
    }
}

void BuddyManager::recountIndex() const
{
    for (IndexLevel& level : m_levels)
        std::fill(level.counts.begin(), level.counts.end(), 0u);
    std::fill(std::begin(m_rootSlotUse), std::end(m_rootSlotUse), 0u);
    for (size_t k = 0; k < m_usedByOrder.size(); ++k)
        for (const int32_t slot : m_usedByOrder[k])
            if (slot >= 0)
                countIn(slot, static_cast<int32_t>(k), false);
    m_indexKept = true;
}

// Returns a pointer to the one root object, whose emptySlots is refreshed by each call.
const BuddyContainer* BuddyManager::getRoot() const
{
    if (!m_indexKept)
        recountIndex();
    m_root.emptySlots = static_cast<int32_t>(std::count(std::begin(m_rootSlotUse), std::end(m_rootSlotUse), 0u));
    return &m_root;
}

int32_t BuddyManager::getBlockSize(int32_t address)
{
    const int32_t slot = usedSlotAt(address);
    return slot < 0 ? 0 : m_slotInfo[static_cast<size_t>(slot)].requestedSize;
}

int32_t BuddyManager::getBlockType(int32_t address)
{
    const int32_t slot = usedSlotAt(address);
    return slot < 0 ? 0 : m_slotInfo[static_cast<size_t>(slot)].typeIndex;
}

bool BuddyManager::isBlock(int32_t address) { return usedSlotAt(address) >= 0; }

// Stricter than isBlock: for 20 bytes requested in a 32 byte block, offset 24 is in the block but
// not inside the requested part.
bool BuddyManager::isInsideBlock(int32_t address)
{
    const int32_t slot = usedSlotAt(address);
    return slot >= 0 && static_cast<int64_t>(address) <
                            static_cast<int64_t>(m_base) + int64_t(slot) * 8 + m_slotInfo[static_cast<size_t>(slot)].requestedSize;
}

void BuddyManager::beginMark()
{
    ++m_markNumber;
    std::fill(m_markBits.get(), m_markBits.get() + m_markWords, uint64_t(0));
}

// The three results are written without a null test, unlike in markBlock, and stay untouched when
// the answer is false.
bool BuddyManager::markReference(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart)
{
    const MarkView view(*this);
    const int32_t slot = view.markSlot(address);
    if (slot < 0)
        return false;
    *typeIndex = view.slotType(slot);
    *requestedSize = view.slotSize(slot);
    *blockStart = view.slotAddress(slot);
    return true;
}

// -1 stands for no block as well as for one already marked, so a caller that follows references
// from the returned slot visits each block once and cycles come to an end.
int32_t BuddyManager::markInside(int32_t address)
{
    const int32_t slot = usedSlotAt(address);
    if (slot < 0 || isMarked(static_cast<size_t>(slot)))
        return -1;
    setMark(static_cast<size_t>(slot), true);
    return slot;
}

// Returns true for an already marked block too, so the result does not tell whether the block was
// reached for the first time.
bool BuddyManager::markBlock(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart)
{
    const int32_t slot = usedSlotAt(address);
    if (slot < 0)
        return false;
    setMark(static_cast<size_t>(slot), true);
    const SlotInfo& info = m_slotInfo[static_cast<size_t>(slot)];
    if (typeIndex)
        *typeIndex = info.typeIndex;
    if (requestedSize)
        *requestedSize = info.requestedSize;
    if (blockStart)
        *blockStart = m_base + slot * 8;
    return true;
}
