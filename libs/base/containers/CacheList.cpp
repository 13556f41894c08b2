/*
 * Keeps a resizable array of object pointers and runs a binary heap, largest key at index 0, on
 * the same array. Apart from pack, changes of length go through adaptCapacity, which settles count
 * and capacity together; callers therefore save or shift entries before shrinking and fill the new
 * slot after growing. Outside the destructor, disposal goes through releaseItem, which takes the
 * pointer out of its entry before the object is disposed of.
 */
#include "containers/CacheList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "containers/HeapList.h"
#include "io/Stream.h"
#include "system/MemManager.h"

CCacheList::CCacheList() : m_capacity(20)
{
    // A virtual call made during construction reaches this class's own version, so the first array
    // comes from allocItems below even in a derived list.
    m_items = allocItems(m_capacity);
}

CCacheList::~CCacheList()
{
    // Items still held are deleted directly, without consulting m_deleter.
    if (m_owning) {
        for (int i = 0; i < m_count; ++i)
            delete m_items[i];
    }
    freeItems(m_items);
}

CQelOB** CCacheList::allocItems(int n) { return new CQelOB*[static_cast<size_t>(std::max(n, 0))]; }

void CCacheList::freeItems(CQelOB** items) { delete[] items; }

void CCacheList::releaseItem(CQelOB** entry)
{
    CQelOB* item = *entry;
    *entry = nullptr;
    if (!m_owning)
        return;
    if (m_deleter)
        m_deleter->deleteObject(item);
    else
        delete item;
}

// Growth adds whole steps until n fits: with step 20, capacity 20 becomes 40 for n = 21. Shrinking
// waits until more than two steps stand unused, then leaves one spare step: capacity 100 stays for
// n = 60 but becomes 70 for n = 50. n must not be negative; setCount clamps it, other callers pass
// a valid count.
void CCacheList::adaptCapacity(int n, bool fresh)
{
    int c = m_capacity;
    const int g = m_growStep > 0 ? m_growStep : 1;
    if (n > c) {
        while (c < n)
            c += g;
    } else if (n < c - 2 * g) {
        c = std::max(n + g, g);
    }
    if (c != m_capacity || fresh) {
        // The new array is obtained before the old one is freed, so an allocation that throws
        // leaves array, capacity and count as they were.
        CQelOB** items = allocItems(c);
        const int keep = std::min(n, m_count);
        if (keep > 0)
            std::memcpy(items, m_items, sizeof(CQelOB*) * static_cast<size_t>(keep));
        freeItems(m_items);
        m_items = items;
        m_capacity = c;
    }
    // New entries are null, so an owning list never releases stale pointers.
    for (int i = m_count; i < n; ++i)
        m_items[i] = nullptr;
    // Set last, because the copy and the null fill above both need the old count.
    m_count = n;
}

void CCacheList::setCount(int n)
{
    if (n < 0)
        n = 0;
    adaptCapacity(n, n < m_count);
}

void CCacheList::add(CQelOB* item)
{
    adaptCapacity(m_count + 1, false);
    m_items[m_count - 1] = item;
}

void CCacheList::insert(CQelOB* item, int index)
{
    // Index may run from 0 to the old count; the old count appends. Shifting starts at the end so
    // that no entry is overwritten before it has moved.
    adaptCapacity(m_count + 1, false);
    for (int i = m_count - 1; i > index; --i)
        m_items[i] = m_items[i - 1];
    m_items[index] = item;
}

void CCacheList::removeAt(int index)
{
    CQelOB* kept = m_items[index];
    for (int i = index; i < m_count - 1; ++i)
        m_items[i] = m_items[i + 1];
    adaptCapacity(m_count - 1, true);
    // Released only after the gap is closed and the count lowered, so a destructor that looks at
    // the list no longer finds the item.
    releaseItem(&kept);
}

void CCacheList::clear()
{
    for (int i = 0; i < m_count; ++i)
        releaseItem(&m_items[i]);
    setCount(0);
}

void CCacheList::remove(CQelOB* item)
{
    int index = indexOf(item);
    if (index >= 0)
        removeAt(index);
}

void CCacheList::detach(CQelOB* item)
{
    int index = indexOf(item);
    if (index >= 0)
        detachAt(index);
}

void CCacheList::detachAt(int index)
{
    for (int i = index; i < m_count - 1; ++i)
        m_items[i] = m_items[i + 1];
    // Nothing is released here, even by an owning list: disposal of the item passes to the caller.
    adaptCapacity(m_count - 1, true);
}

int CCacheList::indexOf(CQelOB* item) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == item)
            return i;
    return -1;
}

void CCacheList::swap(int i, int j) { std::swap(m_items[i], m_items[j]); }

void CCacheList::pack()
{
    int n = 0;
    // Compacts in place; n never passes i, so no unread entry is overwritten. Entries A, null, B
    // become A, B with n = 2.
    for (int i = 0; i < m_count; ++i)
        if (m_items[i])
            m_items[n++] = m_items[i];
    const int c = n + std::max(m_growStep, 1);
    CQelOB** items = allocItems(c);
    if (n > 0)
        std::memcpy(items, m_items, sizeof(CQelOB*) * static_cast<size_t>(n));
    freeItems(m_items);
    m_items = items;
    m_capacity = c;
    m_count = n;
}

void CCacheList::addAll(CCacheList* other)
{
    if (!other)
        return;
    // Read before growing, since appending a list to itself changes this very count.
    const int n = other->m_count;
    const int start = m_count;
    adaptCapacity(start + n, false);
    // other may be this list: its first n entries are still in place.
    for (int i = 0; i < n; ++i)
        m_items[start + i] = other->m_items[i];
}

void CCacheList::sort(CompareFn cmp)
{
    if (m_count > 0)
        std::qsort(m_items, static_cast<size_t>(m_count), sizeof(CQelOB*), cmp);
}

void CCacheList::forEach(VisitFn fn, void* user)
{
    for (int i = 0; i < m_count; ++i)
        fn(m_items[i], user);
}

int CCacheList::write(CStream* stream, int flags, int version)
{
    stream->writeInt(m_count);
    // Entries must not be null here; pack removes null ones.
    for (int i = 0; i < m_count; ++i)
        m_items[i]->write(stream, flags, version);
    return 0;
}

int CCacheList::readItems(CStream* stream, int flags, int version, FactoryFn factory, void* user)
{
    if (m_count > 0) {
        for (int i = 0; i < m_count; ++i)
            releaseItem(&m_items[i]);
        setCount(0);
    }
    // The count only bounds the loop: nothing is allocated for it up front,
    // and the data running out yields a class id 0, which ends the reading.
    const int32_t n = stream->getInt();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t classId = stream->getInt();
        // Items read so far stay in the list when the reading stops here.
        if (classId == 0)
            return ReadErrorNoClass;
        CQelOB* item = factory ? factory(user, classId) : nullptr;
        if (item) {
            item->read(stream, flags, version);
            add(item);
        }
    }
    return 0;
}

// --- heap

void CHeapList::push(CQelOB* item)
{
    adaptCapacity(m_count + 1, false);
    m_items[m_count - 1] = item;
    siftUp(m_count - 1);
}

void CHeapList::pop(int index)
{
    // Only the root can be popped; another index or an empty heap changes nothing.
    if (index != 0 || m_count <= 0)
        return;
    CQelOB* kept = m_items[0];
    if (m_count == 1) {
        setCount(0);
        releaseItem(&kept);
        return;
    }
    // The last entry fills the root, which keeps the array free of gaps; siftDown then restores
    // the order.
    m_items[0] = m_items[m_count - 1];
    adaptCapacity(m_count - 1, true);
    releaseItem(&kept);
    siftDown(0);
}

// Moves an item up while its key is larger than its parent's, for example from index 4 to 1 to 0.
// Equal keys stay put. An item whose key is too small for its place needs siftDown instead.
void CHeapList::siftUp(int index)
{
    if (index < 0 || index >= m_count)
        return;
    CQelOB* item = m_items[index];
    const int32_t key = item->getHeapKey();
    while (index > 0) {
        const int parent = (index - 1) / 2;
        if (key <= m_items[parent]->getHeapKey())
            break;
        m_items[index] = m_items[parent];
        m_items[parent] = item;
        index = parent;
    }
}

void CHeapList::siftDown(int index)
{
    if (index < 0 || index >= m_count)
        return;
    CQelOB* item = m_items[index];
    const int32_t key = item->getHeapKey();
    for (;;) {
        const int left = 2 * index + 1;
        if (left >= m_count)
            return;
        const int right = left + 1;
        int child;
        if (right < m_count) {
            const int32_t leftKey = m_items[left]->getHeapKey();
            const int32_t rightKey = m_items[right]->getHeapKey();
            if (key >= leftKey && key >= rightKey)
                return;
            // The larger child moves up, so it also outranks its sibling; on a tie the right one
            // is taken.
            child = leftKey > rightKey ? left : right;
        } else {
            if (key < m_items[left]->getHeapKey()) {
                m_items[index] = m_items[left];
                m_items[left] = item;
            }
            // A lone left child is the last entry and has no children, so one exchange at most
            // finishes the work: with 6 entries, index 2 has only child 5.
            return;
        }
        m_items[index] = m_items[child];
        m_items[child] = item;
        index = child;
    }
}
