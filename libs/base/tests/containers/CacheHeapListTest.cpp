/*
 * Exercises two containers of CQelOB pointers: CCacheList with its capacity rule, editing,
 * ownership and streaming, and CHeapList with its order of removal. Item serves both: its key
 * identifies it in a list and ranks it in a heap, and its counter makes deletions visible. In the
 * stream tests the list writes a count and each item its class id and key. On reading, the list
 * takes the id, has makeItem create the object and lets that object read its own key, so a stream
 * must be rewound between the two.
 */
#include <gtest/gtest.h>

#include <queue>
#include <vector>

#include "containers/CacheList.h"
#include "containers/HeapList.h"
#include "core/Random.h"
#include "io/MemoryStream.h"
#include "system/MemManager.h"

namespace {

// An item with a heap key that counts its destructions and writes itself as
// class id 7 followed by its key.
class Item : public CQelOB {
public:
    explicit Item(int key = 0, int* deaths = nullptr) : m_key(key), m_deaths(deaths) {}
    ~Item() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    int32_t getHeapKey() override { return m_key; }
    int write(CStream* stream, int, int) override
    {
        stream->writeInt(7);
        stream->writeInt(m_key);
        return 0;
    }
    // Reads the key only: the list has already consumed the class id to choose what to create.
    int read(CStream* stream, int, int) override
    {
        m_key = stream->getInt();
        return 0;
    }
    int m_key;
    int* m_deaths;
};

// A deleter that only records what it was handed.
class RecordingDeleter : public CMemController {
public:
    // Nothing is deleted here, so whoever set up the deleter must still free the objects in
    // handed.
    void deleteObject(CQelOB* object) override { handed.push_back(object); }
    std::vector<CQelOB*> handed;
};

// Counts each call through user, even one that returns null for an unknown class id.
CQelOB* makeItem(void* user, int32_t classId)
{
    ++*static_cast<int*>(user);
    return classId == 7 ? new Item() : nullptr;
}

// An empty slot gives -1, so holes stay visible in the comparison.
std::vector<int> keys(const CCacheList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.getCount(); ++i)
        out.push_back(list.get(i) ? list.get(i)->getHeapKey() : -1);
    return out;
}

} // namespace

TEST(CacheList, CapacityMovesInGrowStepsAndShrinksAfterTwoSpareSteps)
{
    CCacheList list;
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 20);
    // The list does not own these items; the vector does, so removals below only drop pointers.
    std::vector<Item> items(100);
    for (int i = 0; i < 21; ++i)
        list.add(&items[i]);
    EXPECT_EQ(list.getCapacity(), 40);

    list.setCount(100);
    EXPECT_EQ(list.getCapacity(), 100);
    for (int i = 0; i < 100; ++i)
        list.m_items[i] = &items[i];
    while (list.getCount() > 60) {
        list.removeAt(0);
        EXPECT_EQ(list.getCapacity(), 100);
    }
    // At 60 items 40 slots are spare, which is still allowed. At 59 there are 41, so the capacity
    // falls to 59 + 20 = 79. The next drop follows the same rule: 79 - 38 = 41 spare gives 38 + 20
    // = 58.
    list.removeAt(0);
    EXPECT_EQ(list.getCount(), 59);
    EXPECT_EQ(list.getCapacity(), 79);
    while (list.getCount() > 39) {
        list.removeAt(list.getCount() - 1);
        EXPECT_EQ(list.getCapacity(), 79);
    }
    list.detachAt(0);
    EXPECT_EQ(list.getCapacity(), 58);

    list.setCount(100);
    list.setCount(0);
    EXPECT_EQ(list.getCapacity(), 20);
}

TEST(CacheList, FindInsertDetachAndPack)
{
    Item a(1), b(2), c(3), d(4);
    CCacheList list;
    EXPECT_EQ(list.indexOf(&a), -1);
    list.add(&a);
    list.add(&c);
    list.insert(&b, 1);
    EXPECT_EQ(keys(list), (std::vector<int>{1, 2, 3}));
    list.remove(&d);
    list.detach(&d);
    EXPECT_EQ(keys(list), (std::vector<int>{1, 2, 3}));
    list.detach(&b);
    EXPECT_EQ(keys(list), (std::vector<int>{1, 3}));
    list.swap(0, 1);
    EXPECT_EQ(keys(list), (std::vector<int>{3, 1}));

    CCacheList holes;
    holes.add(&a);
    holes.add(nullptr);
    holes.add(&b);
    holes.add(nullptr);
    holes.add(&c);
    // Packing closes the gaps in order and fits the capacity to the count plus one step, 3 + 20 =
    // 23.
    holes.pack();
    EXPECT_EQ(keys(holes), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(holes.getCapacity(), 23);

    // The list is its own source here, so the number of items to copy must be fixed before the
    // first is appended, or the loop would never reach the end.
    holes.addAll(&holes);
    EXPECT_EQ(keys(holes), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    // The comparator receives pointers to the slots, as with qsort, hence the extra dereference.
    // Taking y minus x sorts the keys downwards.
    holes.sort([](const void* x, const void* y) {
        return (*static_cast<CQelOB* const*>(y))->getHeapKey() - (*static_cast<CQelOB* const*>(x))->getHeapKey();
    });
    EXPECT_EQ(keys(holes), (std::vector<int>{3, 3, 2, 2, 1, 1}));
    int sum = 0;
    holes.forEach([](CQelOB* item, void* user) { *static_cast<int*>(user) += item->getHeapKey(); }, &sum);
    EXPECT_EQ(sum, 12);
}

TEST(CacheList, OwningListDisposesWhatItReleases)
{
    int deaths = 0;
    {
        CCacheList list;
        list.m_owning = true;
        for (int i = 0; i < 5; ++i)
            list.add(new Item(i, &deaths));
        Item* detached = static_cast<Item*>(list.get(4));
        list.detach(detached);
        EXPECT_EQ(deaths, 0);
        list.remove(list.get(0));
        EXPECT_EQ(deaths, 1);
        list.removeAt(0);
        EXPECT_EQ(deaths, 2);
        delete detached;
        EXPECT_EQ(deaths, 3);
    }
    // Three deletions happened above, one of them by the test itself for the detached item, and
    // the items with keys 2 and 3 bring the total to 5.
    EXPECT_EQ(deaths, 5); // the two left are deleted with the list

    // With a deleter, released items go to it; the destructor deletes the rest.
    RecordingDeleter deleter;
    Item* handedItem = new Item(1, &deaths);
    deaths = 0;
    {
        CCacheList list;
        list.m_owning = true;
        list.m_deleter = &deleter;
        list.add(handedItem);
        list.add(new Item(2, &deaths));
        list.removeAt(0);
        ASSERT_EQ(deleter.handed.size(), 1u);
        EXPECT_EQ(deleter.handed[0], handedItem);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
    delete handedItem;

    // A non-owning list never touches its items.
    deaths = 0;
    Item kept(3, &deaths);
    {
        CCacheList list;
        list.add(&kept);
        list.clear();
        // Filled again after clear, so that the destructor too has an item it must leave alone.
        list.add(&kept);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(CacheList, WritesAndReadsItsItems)
{
    CCacheList list;
    list.m_owning = true;
    list.add(new Item(11));
    list.add(new Item(-5));
    CMemoryStream stream;
    EXPECT_EQ(list.write(&stream, 0, 0), 0);
    // The count takes 4 bytes and each item 8, for its class id and its key: 20 in all.
    EXPECT_EQ(stream.getLength(), 4 + 2 * 8);

    stream.seek(0, 0);
    CCacheList back;
    back.m_owning = true;
    back.add(new Item(99)); // replaced by the reading
    int made = 0;
    EXPECT_EQ(back.readItems(&stream, 0, 0, makeItem, &made), 0);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(keys(back), (std::vector<int>{11, -5}));
}

TEST(CacheList, ReadingStopsWithErrorAtClassIdZeroOrTheEndOfData)
{
    CMemoryStream stream;
    stream.writeInt(3);
    stream.writeInt(7);
    stream.writeInt(42);
    stream.writeInt(0);
    stream.seek(0, 0);
    CCacheList list;
    list.m_owning = true;
    int made = 0;
    // The stream promises three items but holds one and then class id 0. The item read before the
    // error stays in the list.
    EXPECT_EQ(list.readItems(&stream, 0, 0, makeItem, &made), CCacheList::ReadErrorNoClass);
    EXPECT_EQ(keys(list), (std::vector<int>{42}));

    // A huge count with no data behind it ends at once, allocating nothing.
    CMemoryStream lying;
    lying.writeInt(0x7FFFFFFF);
    lying.seek(0, 0);
    EXPECT_EQ(list.readItems(&lying, 0, 0, makeItem, &made), CCacheList::ReadErrorNoClass);
    // Reading empties the list first, so the 42 from the failed reading above is gone although
    // this one fails too.
    EXPECT_EQ(list.getCount(), 0);
}

TEST(HeapList, EqualKeysKeepTheirOrderAndPopComesDownByKey)
{
    Item a(5), b(9), c(7), d(9);
    CHeapList heap;
    heap.push(&a);
    heap.push(&b);
    heap.push(&c);
    heap.push(&d);
    EXPECT_EQ(heap.top(), &b);
    heap.pop(1); // only the top is served
    EXPECT_EQ(heap.getCount(), 4);
    heap.pop(0);
    EXPECT_EQ(heap.top(), &d);
    // Removing index 0 directly must restore the heap order just as pop does, so c with key 7
    // comes up next.
    heap.removeAt(0);
    EXPECT_EQ(heap.top(), &c);
    heap.pop(0);
    EXPECT_EQ(heap.top(), &a);
    heap.pop(0);
    EXPECT_EQ(heap.getCount(), 0);
    heap.pop(0); // an empty heap stays empty
    EXPECT_EQ(heap.getCount(), 0);
}

TEST(HeapList, PopsMatchStdPriorityQueueOnRandomInput)
{
    CQelRandom random(12345);
    std::vector<Item> items;
    // The heap keeps pointers into this vector, so it must not reallocate. Each round adds at most
    // one item, and 2000 places are enough.
    items.reserve(2000);
    CHeapList heap;
    std::priority_queue<int> reference;
    for (int round = 0; round < 2000; ++round) {
        // About two rounds in three add an item, so the heap grows while it is being popped. The
        // keys run from -50 to 49 and therefore repeat often.
        if (random.next() % 3 != 0 || reference.empty()) {
            items.emplace_back(random.next() % 100 - 50);
            heap.add(&items.back());
            reference.push(items.back().m_key);
        } else {
            // Only keys are compared, because the reference holds plain numbers and cannot tell
            // equal items apart.
            ASSERT_EQ(heap.top()->getHeapKey(), reference.top());
            heap.pop(0);
            reference.pop();
        }
        ASSERT_EQ(heap.getCount(), static_cast<int>(reference.size()));
    }
    while (!reference.empty()) {
        ASSERT_EQ(heap.top()->getHeapKey(), reference.top());
        heap.pop(0);
        reference.pop();
    }
}

TEST(HeapList, OwningHeapReleasesPoppedItems)
{
    // Declared before the heap and so destroyed after it: an item deleted along with the heap
    // still finds its counter alive.
    int deaths = 0;
    CHeapList heap;
    heap.m_owning = true;
    heap.push(new Item(1, &deaths));
    heap.push(new Item(2, &deaths));
    heap.pop(0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(heap.top()->getHeapKey(), 1);
}
