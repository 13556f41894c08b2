/*
 * Checks the buddy heap in two ways: short scripted sequences with exact addresses, counts and
 * trace lines, and long pseudo-random runs against ListBuddyHeap, a plain reference model kept in
 * this same file. A request takes a block whose size is a power of two, splitting larger free
 * blocks on the way down, and a free merges halves on the way back up until one top block remains.
 * Marking and sweeping work on the same blocks, so several tests pin the order in which blocks
 * return to the free lists. Trace output goes through a MachineLog that is created before the heap
 * in each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "PascalTestSupport.h"
#include "heap/BuddyHeap.h"

using namespace pascaltest;

namespace {

// Orders run while 2^k fits the region: 2^21 = 2097152 fits 4063680 and 2^22 = 4194304 does not,
// which gives 22 orders. The one top block covers 2097152 bytes, so the rest of the region is not
// handed out.
constexpr int32_t Region = 4063680;
// Nonzero on purpose of the interface: getMem answers 0 for failure, so the first block's address
// must differ from 0.
constexpr int32_t Base = 131072 + 32384;

TEST(BuddyHeapTest, RegionOfTheMachineHasItsOrdersTopBlockAndRoot)
{
    // The log has to exist before the heap, because the constructor already writes the line for
    // the root container that is counted below.
    MachineLog log;
    BuddyManager heap(Region, Base);
    EXPECT_EQ(heap.getOrderCount(), 22);
    EXPECT_EQ(heap.getTopBlockSize(), 2097152);
    // The root span is the first power of 8 above the region: 8^7 = 2097152 is still too small, so
    // it is 8^8 = 16777216. One of its eight slots is then exactly as wide as the top block.
    EXPECT_EQ(heap.getRoot()->span, 16777216);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer(16777216)"), 1);
}

TEST(BuddyHeapTest, SmallRequestsTakeEightBytesFromTheBase)
{
    MachineLog log;
    BuddyManager heap(Region, Base);
    // A request for 1 byte is raised to 8, which the size lookup and the trace line both show. The
    // second request gets the right half of the 16-byte block split for the first, hence Base + 8.
    EXPECT_EQ(heap.getMem(1, 0, 0), Base);
    EXPECT_EQ(heap.getBlockSize(Base), 8);
    EXPECT_EQ(heap.getMem(8, 0, 0), Base + 8);
    EXPECT_EQ(heap.getUsedBytes(), 16);
    EXPECT_EQ(log.countStartingWith("getMem(8, 0);"), 2);
}

TEST(BuddyHeapTest, RequestsBeyondTheTopBlockFail)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    // One byte more than the top block would need order 22, which does not exist. The exact size
    // works and takes the last free block, so even 8 bytes fail afterwards.
    EXPECT_EQ(heap.getMem(2097153, 0, 0), 0);
    EXPECT_EQ(heap.getMem(2097152, 3, 0), Base);
    EXPECT_EQ(heap.getMem(8, 0, 0), 0);
    EXPECT_TRUE(log.lines.empty()); // nothing is logged with the trace off
}

TEST(BuddyHeapTest, FreeingBothHalvesMergesBackToTheTopBlock)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    // a and b are the two halves of the 16 bytes at the base. c needs 1024 bytes and gets them at
    // offset 1024, the buddy of the 1024 bytes that contain a and b.
    int32_t a = heap.getMem(8, 0, 0);
    int32_t b = heap.getMem(8, 0, 0);
    int32_t c = heap.getMem(1000, 0, 0);
    EXPECT_GT(heap.getElementCount(), 1);
    // Nothing merges yet, since the buddy a is still used. Freeing a next merges up to the
    // 1024-byte block at the base and stops there because c is used; freeing c completes the merge
    // to the top block.
    heap.freeMem(b);
    heap.freeMem(a + 3); // any address inside the block frees it
    heap.freeMem(Base - 100); // not a block: ignored
    heap.freeMem(c);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
    EXPECT_EQ(heap.getUsedBytes(), 0);
    // Empty containers are dropped from the index as blocks go, so all eight root slots read empty
    // again.
    EXPECT_EQ(heap.getRoot()->emptySlots, 8);
    // The whole region can be handed out again.
    EXPECT_EQ(heap.getMem(2097152, 0, 0), Base);
}

TEST(BuddyHeapTest, LookupsFindTheBlockBehindAnyAddress)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    heap.getMem(8, 0, 0);
    int32_t block = heap.getMem(40, 7, 0); // a 64-byte block
    ASSERT_NE(block, 0);
    EXPECT_EQ(heap.getBlockType(block + 32), 7);
    EXPECT_EQ(heap.getBlockSize(block + 32), 40);
    // Two different limits apply: isBlock covers the full 64 bytes of the block, isInsideBlock
    // just the 40 requested. Offset 39 is therefore the last one inside, and offset 63 the last
    // one that still finds the block.
    EXPECT_TRUE(heap.isBlock(block + 63));
    EXPECT_TRUE(heap.isInsideBlock(block + 39));
    EXPECT_FALSE(heap.isInsideBlock(block + 40));
    EXPECT_FALSE(heap.isBlock(block + 64));
    EXPECT_FALSE(heap.isBlock(Base - 1));
    // The first address past the root's span, where no slot exists to look in.
    EXPECT_FALSE(heap.isBlock(Base + 16777216));
    int32_t type = 0, size = 0, start = 0;
    EXPECT_TRUE(heap.markBlock(block + 50, &type, &size, &start));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(start, block);
}

TEST(BuddyHeapTest, SweepFreesWhatTheMarkingDidNotReach)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    int32_t a = heap.getMem(100, 0, 0);
    int32_t b = heap.getMem(5000, 0, 0);
    heap.beginMark();
    // The three outputs are optional; null pointers are accepted when just the mark is wanted.
    EXPECT_TRUE(heap.markBlock(b, nullptr, nullptr, nullptr));
    heap.sweep();
    EXPECT_FALSE(heap.isBlock(a));
    EXPECT_TRUE(heap.isBlock(b));
    EXPECT_EQ(heap.countUsedBlocks(), 1);
    // A later marking without b frees it as well.
    heap.beginMark();
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 0);
    EXPECT_EQ(heap.getElementCount(), 1);
}

// The collector's marking: a block's start or any address inside it marks
// the block once; the mark and the type and size it reports belong to the
// block, not to its address, so a block made later at the same address is
// unmarked and an address whose block is gone marks nothing.
TEST(BuddyHeapTest, MarkingFollowsTheBlocksNotTheirAddresses)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    // With 24 bytes requested, a takes a 32-byte block at the base; b takes 128 bytes at offset
    // 128. The address b + 60 used below is thus an inner address of b.
    const int32_t a = heap.getMem(24, 3, 0);
    const int32_t b = heap.getMem(100, 5, 0);
    heap.beginMark();
    int32_t type = 0, size = 0, start = 0;
    // The return value tells a first visit from a repeated one, so a collector can follow each
    // block's contents once. A false result also covers addresses without a block.
    EXPECT_TRUE(heap.markReference(a, &type, &size, &start));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(start, a);
    EXPECT_FALSE(heap.markReference(a, &type, &size, &start)); // once
    EXPECT_TRUE(heap.markReference(b + 60, &type, &size, &start));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(start, b);
    EXPECT_FALSE(heap.markReference(b, &type, &size, &start));
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 2);

    // a freed during a marking: its address marks nothing.
    heap.beginMark();
    heap.freeMem(a);
    EXPECT_FALSE(heap.markReference(a, &type, &size, &start));
    EXPECT_TRUE(heap.markReference(b, &type, &size, &start));
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 1);

    // A block marked, freed, and its address given to a new block of another
    // type: the new block is unmarked and the sweep frees it.
    heap.beginMark();
    EXPECT_TRUE(heap.markReference(b, &type, &size, &start));
    const int32_t c = heap.getMem(16, 9, 0);
    EXPECT_TRUE(heap.markReference(c, &type, &size, &start));
    EXPECT_EQ(type, 9);
    heap.freeMem(c);
    const int32_t d = heap.getMem(16, 4, 0);
    // The test rests on this address reuse: freeing c merged its pieces back, and the same request
    // splits them the same way. Without it, the check that d did not inherit the mark of c would
    // prove nothing.
    ASSERT_EQ(d, c);
    heap.sweep();
    EXPECT_FALSE(heap.isBlock(d));
    EXPECT_TRUE(heap.isBlock(b));
    EXPECT_EQ(heap.countUsedBlocks(), 1);
}

// The free lists after a sweep decide which addresses later requests get.
// The sweep frees in the order of a walk over the taken lists (order by
// order, each from its head); the addresses below are those of that walk.
TEST(BuddyHeapTest, AddressesAfterASweepFollowTheWalkOverTheTakenLists)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    // The generator is fixed because the expected addresses depend on each size drawn. The first
    // step gives 7 * 214013 + 2531011 = 4029102, whose upper bits are 61, so the first request is
    // 8 + 61 = 69 bytes and takes a 128-byte block.
    uint32_t seed = 7;
    auto size = [&] {
        seed = seed * 214013 + 2531011;
        return 8 + static_cast<int32_t>((seed >> 16) & 0x7FFF) % 300;
    };
    std::vector<int32_t> blocks;
    for (int i = 0; i < 60; ++i)
        blocks.push_back(heap.getMem(size(), 1, 0));
    for (int i = 0; i < 60; i += 4)
        heap.freeMem(blocks[i]);
    heap.beginMark();
    // Every twelfth index was freed above, so 5 of these 20 calls find no block and mark nothing.
    // The sweep leaves 15 blocks.
    for (int i = 0; i < 60; i += 3)
        heap.markBlock(blocks[i], nullptr, nullptr, nullptr);
    heap.sweep();
    // The values hold for this exact sequence of sizes, frees and marks; a change to the order in
    // which the sweep releases blocks, or to pushing at the list heads, shows up here.
    const std::vector<int32_t> expected = {164480, 165760, 167296, 168064, 175488, 171904, 163456, 172416,
                                           166528, 171648, 167552, 166016, 164224, 169984, 164992, 171776,
                                           174208, 168576, 169088, 169728, 170368, 171680, 169920, 174464};
    std::vector<int32_t> later;
    for (size_t i = 0; i < expected.size(); ++i)
        later.push_back(heap.getMem(size(), 1, 0));
    EXPECT_EQ(later, expected);
    EXPECT_EQ(heap.getFreeBytes(), 2086928);
    EXPECT_EQ(heap.getUsedBytes(), 7165);
    // The 15 survivors and 24 new blocks make 39 used blocks. Elements include the split ones: 49
    // splits add two each to the top block, 1 + 98 = 99.
    EXPECT_EQ(heap.getElementCount(), 99);
}

// The counts behind the root's slots and the container trace lines are kept
// only while the trace is on or the root was asked for, and recounted from
// the used blocks when they were not kept.
TEST(BuddyHeapTest, IndexCountsAreRecountedWhenTheyWereNotKept)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    const int32_t a = heap.getMem(8, 0, 0);
    EXPECT_FALSE(heap.keepsIndexCounts());
    // The 8-byte block lies under one child container of the root, which occupies one of the eight
    // slots. Asking for the root also turns the keeping of counts on, as the next line checks.
    EXPECT_EQ(heap.getRoot()->emptySlots, 7);
    EXPECT_TRUE(heap.keepsIndexCounts());
    // At offset 1048576 this block is still below 2097152, the width of a root slot. A request
    // with the trace off ends the keeping of counts again.
    const int32_t big = heap.getMem(1 << 20, 0, 0); // the upper half, in the same root slot
    EXPECT_FALSE(heap.keepsIndexCounts());
    heap.freeMem(a);

    // The trace on: of the six containers above a block at the base, the
    // big block keeps the first (span 2,097,152); five are made.
    setPascalTrace(true);
    const int32_t b = heap.getMem(8, 0, 0);
    EXPECT_EQ(b, Base);
    EXPECT_TRUE(heap.keepsIndexCounts());
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer("), 5);
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer(2097152)"), 0);
    const int32_t c = heap.getMem(8, 0, 0);
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer("), 5); // in the same containers
    heap.freeMem(b);
    heap.freeMem(c);
    // The last block in the span 2097152 container goes, so this container disappears too and the
    // next request creates all six: 5 + 6 = 11 lines in total.
    heap.freeMem(big);
    EXPECT_EQ(heap.getRoot()->emptySlots, 8);
    EXPECT_EQ(heap.getMem(8, 0, 0), Base); // the containers again
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer("), 11);
    setPascalTrace(false);
}

TEST(BuddyHeapTest, ManyBlocksStayConsistent)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    std::vector<int32_t> blocks;
    for (int i = 0; i < 2000; ++i) {
        // Sizes run from 8 to 307, so no block exceeds 512 bytes and 2000 of them stay below
        // 1024000 bytes, well within the top block. The index serves as the type, which lets each
        // lookup prove that it found its own block.
        int32_t a = heap.getMem(8 + (i * 37) % 300, i, 0);
        ASSERT_NE(a, 0);
        blocks.push_back(a);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(heap.getBlockType(blocks[i] + 4), static_cast<int32_t>(i));
    // Freeing alternate blocks first leaves holes between used ones, so much of the merging is
    // left to the second loop.
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.freeMem(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2)
        heap.freeMem(blocks[i]);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
}

} // namespace

namespace {

// The buddy algorithm as plainly written: one object per block in doubly
// linked free and taken lists of its order, the block index as a tree of
// containers, the sweep as a walk over the taken lists from each head. The
// heap must give the same addresses, counts, lookups and trace lines.
class ListBuddyHeap {
public:
    struct Container;
    // A node of the split tree. Split blocks stay in existence as parents of their halves, and a
    // state of -1 marks a half that was merged away.
    struct Block {
        int64_t offset = 0;
        int32_t order = 0;
        int32_t state = 0; // 0 free, 1 split, 2 used
        int32_t requested = 0;
        int32_t type = 0;
        bool marked = false;
        Block* previous = nullptr;
        Block* next = nullptr;
        Block* buddy = nullptr;
        Block* parent = nullptr;
        Container* node = nullptr;
    };
    // A node of the index: eight slots, each span / 8 wide and holding either a smaller container,
    // a used block or nothing. The empty field counts the slots that hold nothing and decides when
    // the container is dropped.
    struct Container {
        int64_t span;
        int64_t start;
        Container* parent;
        int32_t empty = 8;
        Container* sub[8] = {};
        Block* blocks[8] = {};
    };

    ListBuddyHeap(int32_t region, int32_t base) : m_base(base)
    {
        while ((int64_t(1) << m_orders) <= region)
            ++m_orders;
        m_free.assign(static_cast<size_t>(m_orders), nullptr);
        m_taken.assign(static_cast<size_t>(m_orders), nullptr);
        m_top = m_orders > 0 ? int64_t(1) << (m_orders - 1) : 0;
        int64_t span = 8;
        // For a region of 1000 the spans go 8, 64, 512, 4096, while the top block has 512 bytes.
        // The root is thus always wider than the top block, up to the limit of 2^30.
        while (span <= region && span < (int64_t(1) << 30))
            span *= 8;
        m_root = own(new Container{span, 0, nullptr});
        if (m_orders > 0) {
            Block* top = own(new Block);
            top->order = m_orders - 1;
            push(m_free, top);
            m_elements = 1;
            freeBytes = m_top;
        }
    }

    // The trace lines the machine's heap writes for the call.
    int32_t getMem(int32_t size, int32_t type, std::vector<std::string>* trace)
    {
        // Zero and negative sizes also become 8 bytes. The trace line comes before the checks for
        // failure, so a request that returns 0 is traced as well.
        const int32_t s = std::max(size, 8);
        if (trace)
            trace->push_back("getMem(" + std::to_string(s) + ", " + std::to_string(type) + ");");
        int32_t k = 0;
        while ((int64_t(1) << k) < s)
            ++k;
        if (k >= m_orders)
            return 0;
        int32_t j = k;
        // Takes the smallest order with a free block. Stopping at the first hit keeps larger
        // blocks whole.
        while (j < m_orders && !m_free[static_cast<size_t>(j)])
            ++j;
        if (j >= m_orders)
            return 0;
        Block* e = m_free[static_cast<size_t>(j)];
        unlink(m_free, e);
        // Each round halves the block: the right half goes to the free list, the left is split
        // further, so the lowest address is used. The first 8-byte request in Region goes from
        // order 21 to 3, which is 18 splits and 1 + 36 = 37 elements.
        while (j > k) {
            e->state = 1;
            // A split block sits in the taken list beside used ones; sweep has to tell them apart
            // by state, and release expects to find parents there.
            push(m_taken, e);
            Block* left = own(new Block);
            Block* right = own(new Block);
            left->offset = e->offset;
            right->offset = e->offset + (int64_t(1) << (j - 1));
            left->order = right->order = j - 1;
            left->parent = right->parent = e;
            left->buddy = right;
            right->buddy = left;
            m_elements += 2;
            push(m_free, right);
            e = left;
            --j;
        }
        e->state = 2;
        push(m_taken, e);
        e->requested = s;
        e->type = type;
        e->marked = false;
        enter(e, trace);
        // Free bytes fall by the whole block, used bytes rise by the request. For 40 bytes that is
        // 64 and 40, so the two totals do not add up to a constant.
        freeBytes -= int64_t(1) << k;
        usedBytes += s;
        ++used;
        return static_cast<int32_t>(m_base + e->offset);
    }

    void freeMem(int32_t address)
    {
        if (Block* e = find(address))
            release(e);
    }

    // Goes down the containers by the address's offset until a slot holds a block or nothing. Only
    // used blocks are entered in the index, so free and split blocks are not found, and an inner
    // address leads to the same block as the start.
    Block* find(int64_t address) const
    {
        const int64_t r = address - m_base;
        if (r < 0 || r >= m_root->span)
            return nullptr;
        const Container* n = m_root;
        for (;;) {
            const int64_t slot = (r - n->start) / (n->span / 8);
            if (n->blocks[slot])
                return n->blocks[slot];
            if (!n->sub[slot])
                return nullptr;
            n = n->sub[slot];
        }
    }

    void beginMark()
    {
        // Also walks blocks already merged away, which stay owned until the heap is destroyed;
        // clearing their marks has no effect.
        for (auto& b : m_owned)
            b->marked = false;
    }

    void sweep()
    {
        for (size_t k = 0; k < m_taken.size(); ++k) {
            for (Block* e = m_taken[k]; e;) {
                // The successor is read first because release unlinks e. It stays valid: merging
                // removes just e from this taken list, then free buddies and parents of higher
                // orders, whose lists are walked later.
                Block* next = e->next;
                if (e->state == 2 && !e->marked)
                    release(e);
                e = next;
            }
        }
    }

    int32_t rootEmptySlots() const { return m_root->empty; }
    int64_t freeBytes = 0;
    int64_t usedBytes = 0;
    int32_t used = 0;
    int32_t elements() const { return m_elements; }

private:
    // Keeps every node alive as long as the heap, so raw pointers never dangle even after a block
    // or container leaves its lists.
    template <class T>
    T* own(T* p)
    {
        if constexpr (std::is_same_v<T, Block>)
            m_owned.emplace_back(p);
        else
            m_containers.emplace_back(p);
        return p;
    }
    // Adds at the head, so the block freed last is the first to be reused. The expected addresses
    // depend on this order.
    void push(std::vector<Block*>& lists, Block* e)
    {
        Block*& head = lists[static_cast<size_t>(e->order)];
        e->previous = nullptr;
        e->next = head;
        if (head)
            head->previous = e;
        head = e;
    }
    void unlink(std::vector<Block*>& lists, Block* e)
    {
        Block*& head = lists[static_cast<size_t>(e->order)];
        if (e->previous)
            e->previous->next = e->next;
        else
            head = e->next;
        if (e->next)
            e->next->previous = e->previous;
        e->previous = e->next = nullptr;
    }
    void release(Block* e)
    {
        // Booked once, before merging: joining two free halves changes the number of elements but
        // not the number of free bytes.
        freeBytes += int64_t(1) << e->order;
        usedBytes -= e->requested;
        --used;
        // Must come before the loop, which moves e on to its parents; only the original block is
        // in the index.
        remove(e);
        for (;;) {
            unlink(e->state == 0 ? m_free : m_taken, e);
            Block* b = e->buddy;
            // The top block has no buddy and ends the merge there; a used or split buddy ends it
            // earlier.
            if (!b || b->state != 0)
                break;
            unlink(m_free, b);
            e->state = b->state = -1; // gone
            e = e->parent;
            m_elements -= 2;
        }
        e->state = 0;
        push(m_free, e);
    }
    void enter(Block* e, std::vector<std::string>* trace)
    {
        Container* n = m_root;
        const int64_t size = int64_t(1) << e->order;
        // Descends until the block is at least as wide as a slot. An 8-byte block in Region passes
        // containers of 2097152, 262144, 32768, 4096, 512 and 64 bytes.
        while (size < n->span / 8) {
            const int64_t w = n->span / 8;
            const int64_t slot = (e->offset - n->start) / w;
            if (!n->sub[slot]) {
                n->sub[slot] = own(new Container{w, n->start + slot * w, n});
                --n->empty;
                if (trace)
                    trace->push_back("Create BuddyContainer(" + std::to_string(w) + ")");
            }
            n = n->sub[slot];
        }
        const int64_t w = n->span / 8;
        // A block may fill 1, 2 or 4 neighbouring slots: 32 bytes in a container of span 64 take
        // four slots of 8. Each one points to the block and counts as occupied.
        for (int64_t slot = (e->offset - n->start) / w; slot <= (e->offset + size - 1 - n->start) / w; ++slot) {
            --n->empty;
            n->blocks[slot] = e;
        }
        e->node = n;
    }
    void remove(Block* e)
    {
        Container* n = e->node;
        for (Block*& b : n->blocks) {
            if (b == e) {
                b = nullptr;
                ++n->empty;
            }
        }
        // Drops containers that became empty, going upwards as long as the parent becomes empty
        // too. The root always stays.
        while (n != m_root && n->empty == 8) {
            Container* parent = n->parent;
            for (Container*& c : parent->sub) {
                if (c == n) {
                    c = nullptr;
                    ++parent->empty;
                }
            }
            n = parent;
        }
    }

    int64_t m_base;
    int32_t m_orders = 0;
    int64_t m_top = 0;
    int32_t m_elements = 0;
    std::vector<Block*> m_free, m_taken;
    Container* m_root;
    std::vector<std::unique_ptr<Block>> m_owned;
    std::vector<std::unique_ptr<Container>> m_containers;
};

// A run of requests, frees, markings and sweeps on both heaps, the trace
// switched on and off between them: every address, count, lookup, root
// slot count and trace line agrees.
TEST(BuddyHeapTest, AgreesWithThePlainListAlgorithm)
{
    // The small regions reach the limits: 70 bytes give a 64-byte top block, and 5 bytes a top
    // block of 4, where every request fails because the minimum is 8.
    for (const int32_t region : {Region, 100000, 1000, 70, 5}) {
        SCOPED_TRACE(region);
        MachineLog log(false);
        BuddyManager heap(region, Base);
        ListBuddyHeap plain(region, Base);
        uint32_t seed = 12345u + static_cast<uint32_t>(region);
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        // About 70% are small sizes from -4 to 295, 27% go up to 5999 and 3% up to 2999999, which
        // includes requests larger than the top block.
        auto size = [&]() -> int32_t {
            const uint32_t kind = next() % 100;
            if (kind < 70)
                return static_cast<int32_t>(next() % 300) - 4;
            if (kind < 97)
                return static_cast<int32_t>(next() % 6000);
            return static_cast<int32_t>(next() % 3000000);
        };
        std::vector<int32_t> live;
        std::vector<std::string> expectedTrace;
        bool trace = false;
        for (int step = 0; step < 6000; ++step) {
            SCOPED_TRACE(step);
            if (step % 700 == 0) {
                trace = !trace;
                setPascalTrace(trace);
            }
            const uint32_t op = next() % 100;
            if (op < 60) {
                const int32_t s = size();
                const int32_t type = static_cast<int32_t>(next() % 5);
                const size_t linesBefore = log.lines.size();
                expectedTrace.clear();
                const int32_t a = heap.getMem(s, type, 0);
                ASSERT_EQ(a, plain.getMem(s, type, trace ? &expectedTrace : nullptr));
                // Just the lines written by this one call. With the trace off the expected list is
                // empty, so this also proves that nothing was logged.
                const std::vector<std::string> written(log.lines.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                                       log.lines.end());
                ASSERT_EQ(written, expectedTrace);
                if (a != 0)
                    live.push_back(a);
            } else if (op < 85 && !live.empty()) {
                const size_t i = next() % live.size();
                // An offset of 0 to 7 lies inside any block, since none is smaller than 8 bytes.
                const int32_t inside = static_cast<int32_t>(next() % 8);
                heap.freeMem(live[i] + inside);
                plain.freeMem(live[i] + inside);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (op < 90) {
                // A collection that keeps about two thirds, reached through
                // starts and inner addresses.
                heap.beginMark();
                plain.beginMark();
                std::vector<int32_t> kept;
                for (const int32_t a : live) {
                    if (next() % 3 == 0)
                        continue;
                    const int32_t at = a + static_cast<int32_t>(next() % 2 ? 0 : next() % 8);
                    // The values -1 cannot occur in a real answer here, so an output left unset
                    // fails the comparisons below.
                    int32_t type = -1, requested = -1, start = -1;
                    const bool marked = next() % 2 ? heap.markReference(at, &type, &requested, &start)
                                                   : heap.markBlock(at, &type, &requested, &start);
                    ListBuddyHeap::Block* b = plain.find(at);
                    ASSERT_TRUE(marked);
                    ASSERT_NE(b, nullptr);
                    b->marked = true;
                    EXPECT_EQ(type, b->type);
                    EXPECT_EQ(requested, b->requested);
                    EXPECT_EQ(start, Base + b->offset);
                    kept.push_back(a);
                }
                heap.sweep();
                plain.sweep();
                live = kept;
            } else {
                // Lookups around the region.
                for (int probe = 0; probe < 20; ++probe) {
                    // From 16 bytes before the base to 47 bytes past the end of the region, so
                    // that misses on both sides are covered.
                    const int32_t at = Base - 16 + static_cast<int32_t>(next() % static_cast<uint32_t>(region + 64));
                    const ListBuddyHeap::Block* b = plain.find(at);
                    const bool used = b && b->state == 2;
                    ASSERT_EQ(heap.isBlock(at), used) << at;
                    EXPECT_EQ(heap.getBlockSize(at), used ? b->requested : 0);
                    EXPECT_EQ(heap.getBlockType(at), used ? b->type : 0);
                    EXPECT_EQ(heap.isInsideBlock(at), used && at < Base + b->offset + b->requested);
                }
                EXPECT_EQ(heap.getRoot()->emptySlots, plain.rootEmptySlots());
            }
            ASSERT_EQ(heap.getFreeBytes(), plain.freeBytes);
            ASSERT_EQ(heap.getUsedBytes(), plain.usedBytes);
            ASSERT_EQ(heap.getElementCount(), plain.elements());
            ASSERT_EQ(heap.countUsedBlocks(), plain.used);
        }
        setPascalTrace(false);
    }
}

} // namespace
