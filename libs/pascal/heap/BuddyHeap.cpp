#include "heap/BuddyHeap.h"

#include <algorithm>
#include <new>

#include "text/NumberFormat.h"
#include "vm/Trace.h"

BuddyContainer::~BuddyContainer()
{
    for (BuddyBase* child : children)
        if (child && !child->isElement())
            delete child;
}

BuddyManager::BuddyManager(int32_t regionSize, int32_t base) : m_base(base), m_regionSize(std::max(0, regionSize))
{
    int32_t n = 0;
    for (uint32_t z = static_cast<uint32_t>(m_regionSize); z; z >>= 1)
        ++n;
    m_orderCount = n;
    m_free.assign(static_cast<size_t>(n), nullptr);
    m_taken.assign(static_cast<size_t>(n), nullptr);
    m_blockSizes.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        m_blockSizes[static_cast<size_t>(i)] = static_cast<int32_t>(int64_t(1) << i);
    m_topBlockSize = n > 0 ? static_cast<int32_t>(int64_t(1) << (n - 1)) : 0;
    m_freeBytes = m_topBlockSize;

    int64_t span = 8;
    while (span <= m_regionSize && span < (int64_t(1) << 30))
        span *= 8;
    m_root = createContainer(nullptr, static_cast<int32_t>(span), 0);
    m_usedAt.reset(static_cast<BuddyElement**>(std::calloc(static_cast<size_t>(m_topBlockSize / 8 + 1),
                                                           sizeof(BuddyElement*))));
    const size_t slots = static_cast<size_t>(m_topBlockSize / 8 + 1);
    m_slotInfo.reset(static_cast<SlotInfo*>(std::calloc(slots, sizeof(SlotInfo))));
    m_markWords = slots / 64 + 1;
    m_markBits.reset(static_cast<uint64_t*>(std::calloc(m_markWords, sizeof(uint64_t))));
    if (!m_usedAt || !m_slotInfo || !m_markBits)
        throw std::bad_alloc();

    if (n > 0) {
        BuddyElement* top = newElement();
        top->order = n - 1;
        top->blockSize = m_topBlockSize;
        pushFront(m_free, top);
        m_elementCount = 1;
    }
}

BuddyManager::~BuddyManager()
{
    // The index first: its destructor looks at its children's kinds.
    delete m_root;
    destroyElements(m_free);
    destroyElements(m_taken);
    for (BuddyElement* e : m_spare)
        delete e;
    for (BuddyContainer* c : m_spareContainers)
        delete c;
}

BuddyElement* BuddyManager::newElement()
{
    if (m_spare.empty())
        return new BuddyElement;
    BuddyElement* e = m_spare.back();
    m_spare.pop_back();
    *e = BuddyElement();
    return e;
}

void BuddyManager::recycle(BuddyElement* e) { m_spare.push_back(e); }

void BuddyManager::destroyElements(std::vector<BuddyElement*>& lists)
{
    for (BuddyElement*& head : lists) {
        while (head) {
            BuddyElement* next = head->next;
            delete head;
            head = next;
        }
    }
}

BuddyContainer* BuddyManager::createContainer(BuddyContainer* parent, int32_t span, int32_t start)
{
    if (isPascalTraceOn())
        pascalTrace(CQelString(u"Create BuddyContainer(") + fromInt(span) + u")");
    if (m_spareContainers.empty())
        return new BuddyContainer(parent, span, start);
    BuddyContainer* c = m_spareContainers.back();
    m_spareContainers.pop_back();
    c->parent = parent;
    c->span = span;
    c->start = start;
    c->emptySlots = 8;
    c->unreferenced = 1;
    std::fill(std::begin(c->children), std::end(c->children), nullptr);
    return c;
}

int32_t BuddyManager::orderOf(int32_t size)
{
    int32_t k = 0;
    while ((int64_t(1) << k) < size)
        ++k;
    return k;
}

void BuddyManager::pushFront(std::vector<BuddyElement*>& lists, BuddyElement* e)
{
    BuddyElement*& head = lists[static_cast<size_t>(e->order)];
    e->listStamp = ++m_listStamp;
    e->previous = nullptr;
    e->next = head;
    if (head)
        head->previous = e;
    head = e;
}

void BuddyManager::unlink(std::vector<BuddyElement*>& lists, BuddyElement* e)
{
    BuddyElement*& head = lists[static_cast<size_t>(e->order)];
    if (e->previous)
        e->previous->next = e->next;
    else if (head == e)
        head = e->next;
    if (e->next)
        e->next->previous = e->previous;
    e->previous = e->next = nullptr;
}

int32_t BuddyManager::getMem(int32_t size, int32_t typeIndex, int32_t flag)
{
    const int32_t s = std::max(size, 8);
    if (isPascalTraceOn())
        pascalTrace(CQelString(u"getMem(") + fromInt(s) + u", " + fromInt(typeIndex) + u");");
    const int32_t k = orderOf(s);
    if (k >= m_orderCount)
        return 0;
    int32_t j = k;
    while (j < m_orderCount && !m_free[static_cast<size_t>(j)])
        ++j;
    if (j >= m_orderCount)
        return 0;
    BuddyElement* e = m_free[static_cast<size_t>(j)];
    unlink(m_free, e);
    while (j > k) {
        e->state = BuddyElement::Split;
        pushFront(m_taken, e);
        const int32_t half = m_blockSizes[static_cast<size_t>(j - 1)];
        BuddyElement* left = newElement();
        BuddyElement* right = newElement();
        left->offset = e->offset;
        right->offset = e->offset + half;
        left->order = right->order = j - 1;
        left->blockSize = right->blockSize = half;
        left->parent = right->parent = e;
        left->buddy = right;
        right->buddy = left;
        m_elementCount += 2;
        pushFront(m_free, right);
        e = left;
        --j;
    }
    e->state = BuddyElement::Used;
    pushFront(m_taken, e);
    e->usedSlot = static_cast<int32_t>(m_used.size());
    m_used.push_back(e);
    m_usedOffsets.push_back(e->offset);
    e->requestedSize = s;
    e->flag = static_cast<uint8_t>(flag);
    e->typeIndex = typeIndex;
    enterIndex(e);
    setMark(e, false); // unmarked until the next marking reaches it
    m_freeBytes -= e->blockSize;
    m_usedBytes += s;
    return m_base + e->offset;
}

void BuddyManager::release(BuddyElement* e)
{
    m_freeBytes += e->blockSize;
    m_usedBytes -= e->requestedSize;
    removeIndex(e);
    BuddyElement* last = m_used.back();
    m_used[static_cast<size_t>(e->usedSlot)] = last;
    m_usedOffsets[static_cast<size_t>(e->usedSlot)] = last->offset;
    m_usedOffsets.pop_back();
    last->usedSlot = e->usedSlot;
    m_used.pop_back();
    e->usedSlot = -1;
    for (;;) {
        unlink(e->state == BuddyElement::Free ? m_free : m_taken, e);
        BuddyElement* b = e->buddy;
        if (!b || b->state != BuddyElement::Free)
            break;
        unlink(m_free, b);
        BuddyElement* parent = e->parent;
        recycle(e);
        recycle(b);
        m_elementCount -= 2;
        e = parent;
    }
    e->state = BuddyElement::Free;
    pushFront(m_free, e);
}

void BuddyManager::freeMem(int32_t address)
{
    if (BuddyElement* e = findBlock(address))
        release(e);
}

void BuddyManager::sweep()
{
    // Frees the unmarked blocks in the order of a walk over the taken lists
    // (order by order, each from its head), so that the free lists come out
    // as that walk leaves them, without the walk's chase through every
    // element: a block's place in its list follows from its stamp.
    constexpr uint64_t stampMask = (uint64_t(1) << 56) - 1;
    ++m_sweepCount;
    m_unmarked.clear();
    // The marks by the offsets beside the array: only the unmarked elements,
    // which lie scattered, are read, and those a few steps ahead are asked
    // for early so that their reads overlap.
    for (size_t i = 0; i < m_used.size(); ++i) {
        const size_t slot = static_cast<size_t>(m_usedOffsets[i]) >> 3;
        if (!((m_markBits[slot >> 6] >> (slot & 63)) & 1))
            m_unmarked.push_back({0, m_used[i]});
    }
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < m_unmarked.size(); ++i) {
        if (i + ahead < m_unmarked.size())
            __builtin_prefetch(m_unmarked[i + ahead].element);
        const BuddyElement* e = m_unmarked[i].element;
        m_unmarked[i].key = (static_cast<uint64_t>(e->order) << 56) | (stampMask - (e->listStamp & stampMask));
    }
    std::sort(m_unmarked.begin(), m_unmarked.end(),
              [](const SweepEntry& a, const SweepEntry& b) { return a.key < b.key; });
    // A used block is freed only by its own entry, so the elements of the
    // entries ahead stay valid: ask for their buddies and index containers
    // early as well.
    const size_t count = m_unmarked.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(m_unmarked[i + ahead].element);
        if (i + ahead / 2 < count) {
            const BuddyElement* next = m_unmarked[i + ahead / 2].element;
            __builtin_prefetch(next->buddy);
            __builtin_prefetch(next->indexNode);
        }
        release(m_unmarked[i].element);
    }
    m_unmarked.clear();
}

BuddyElement* BuddyManager::findBlock(int32_t address) const
{
    const int64_t r = static_cast<int64_t>(address) - m_base;
    if (r < 0 || r >= m_root->span)
        return nullptr;
    if ((r & 7) == 0 && r < m_topBlockSize) {
        if (BuddyElement* e = m_usedAt[static_cast<size_t>(r) >> 3])
            return e;
    }
    const BuddyContainer* n = m_root;
    for (;;) {
        const int32_t w = n->span / 8;
        const BuddyBase* child = n->children[(r - n->start) / w];
        if (!child)
            return nullptr;
        if (child->isElement())
            return const_cast<BuddyElement*>(static_cast<const BuddyElement*>(child));
        n = static_cast<const BuddyContainer*>(child);
    }
}

void BuddyManager::enterIndex(BuddyElement* e)
{
    BuddyContainer* n = m_root;
    const int32_t o = e->offset;
    while (e->blockSize < n->span / 8) {
        const int32_t w = n->span / 8;
        const int32_t slot = (o - n->start) / w;
        BuddyBase*& child = n->children[slot];
        if (!child) {
            child = createContainer(n, w, n->start + slot * w);
            child->unreferenced = 0;
            --n->emptySlots;
        }
        n = static_cast<BuddyContainer*>(child);
    }
    const int32_t w = n->span / 8;
    const int32_t first = (o - n->start) / w;
    const int32_t last = (o + e->blockSize - 1 - n->start) / w;
    for (int32_t slot = first; slot <= last; ++slot) {
        if (!n->children[slot])
            --n->emptySlots;
        n->children[slot] = e;
    }
    e->unreferenced = 0;
    e->indexNode = n;
    usedAt(o) = e;
    m_slotInfo[static_cast<size_t>(o) >> 3] = {e->typeIndex, e->requestedSize, 1};
}

void BuddyManager::removeIndex(BuddyElement* e)
{
    usedAt(e->offset) = nullptr;
    m_slotInfo[static_cast<size_t>(e->offset) >> 3] = {0, 0, 0};
    // The container that enterIndex put it in.
    BuddyContainer* n = e->indexNode;
    e->indexNode = nullptr;
    if (!n)
        return;
    for (BuddyBase*& child : n->children) {
        if (child == e) {
            child = nullptr;
            ++n->emptySlots;
        }
    }
    e->unreferenced = 1;
    while (n != m_root && n->emptySlots == 8) {
        BuddyContainer* parent = n->parent;
        for (BuddyBase*& child : parent->children) {
            if (child == n) {
                child = nullptr;
                ++parent->emptySlots;
            }
        }
        // Empty: its slots hold nothing its destructor would delete.
        m_spareContainers.push_back(n);
        n = parent;
    }
}

int32_t BuddyManager::getBlockSize(int32_t address)
{
    BuddyElement* e = findBlock(address);
    return e ? e->requestedSize : 0;
}

int32_t BuddyManager::getBlockType(int32_t address)
{
    BuddyElement* e = findBlock(address);
    return e ? e->typeIndex : 0;
}

bool BuddyManager::isBlock(int32_t address) { return findBlock(address) != nullptr; }

bool BuddyManager::isInsideBlock(int32_t address)
{
    BuddyElement* e = findBlock(address);
    return e && static_cast<int64_t>(address) < static_cast<int64_t>(m_base) + e->offset + e->requestedSize;
}

void BuddyManager::beginMark()
{
    ++m_markNumber;
    std::fill(m_markBits.get(), m_markBits.get() + m_markWords, uint64_t(0));
}

bool BuddyManager::markInside(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart)
{
    BuddyElement* e = findBlock(address);
    if (!e || isMarked(e))
        return false;
    setMark(e, true);
    *typeIndex = e->typeIndex;
    *requestedSize = e->requestedSize;
    *blockStart = m_base + e->offset;
    return true;
}

bool BuddyManager::markBlock(int32_t address, int32_t* typeIndex, int32_t* requestedSize, int32_t* blockStart)
{
    BuddyElement* e = findBlock(address);
    if (!e)
        return false;
    setMark(e, true);
    if (typeIndex)
        *typeIndex = e->typeIndex;
    if (requestedSize)
        *requestedSize = e->requestedSize;
    if (blockStart)
        *blockStart = m_base + e->offset;
    return true;
}

