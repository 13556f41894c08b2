// CHeapList: a CCacheList kept as a binary max-heap by CQelOB::getHeapKey; the
// item with the greatest key is at index 0.
#pragma once

#include "containers/CacheList.h"

class CHeapList : public CCacheList {
public:
    // add is push, removeAt is pop.
    void add(CQelOB* item) override { push(item); }
    void removeAt(int index) override { pop(index); }

    // Appends and moves the item up; an equal key stays below the older item.
    void push(CQelOB* item);
    // Only index 0 is served: removes and releases the top item. Any other
    // index, and an empty heap, leave the heap unchanged.
    void pop(int index);
    CQelOB* top() const { return m_count > 0 ? m_items[0] : nullptr; }

    void siftUp(int index);
    void siftDown(int index);
};
