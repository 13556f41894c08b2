// CCacheList: the framework's growable list of object pointers. It may own its
// items (disposing of those it releases, deleting the rest when it dies), may
// hand released items to a deleter object instead, and writes its items to a
// stream. Capacity moves in grow steps (see adaptCapacity).
#pragma once

#include <cstdint>

#include "core/QelOB.h"

class CMemController;

class CCacheList : public CQelOB {
public:
    using CompareFn = int (*)(const void* a, const void* b);
    using VisitFn = void (*)(CQelOB* item, void* user);
    using FactoryFn = CQelOB* (*)(void* user, int32_t classId);

    // Result of readItems when a class id 0 ends the data early.
    static constexpr int ReadErrorNoClass = 1001;

    CCacheList();
    ~CCacheList() override;
    CCacheList(const CCacheList&) = delete;
    CCacheList& operator=(const CCacheList&) = delete;

    // Storage of the entry array; derived classes may replace it.
    virtual CQelOB** allocItems(int n);
    virtual void freeItems(CQelOB** items);
    // Takes the entry's item and nulls the entry; an owning list hands the item
    // to the deleter when one is set (also a null item), else deletes it.
    virtual void releaseItem(CQelOB** entry);
    virtual void add(CQelOB* item);
    // Removes the item at the index and releases it.
    virtual void removeAt(int index);

    // Count n; the first min(n, count) items stay, new entries are null.
    void setCount(int n);
    void insert(CQelOB* item, int index);
    // Releases every item, then count 0.
    void clear();
    // Removes (and releases) the first entry equal to the pointer.
    void remove(CQelOB* item);
    // Removes the first entry equal to the pointer without releasing it.
    void detach(CQelOB* item);
    void detachAt(int index);
    int indexOf(CQelOB* item) const;
    void swap(int i, int j);
    // Drops null entries; capacity becomes count + grow step.
    void pack();
    // Appends the other list's items (no ownership moves).
    void addAll(CCacheList* other);
    // Sorts with the C library's quick sort; cmp receives pointers to entries.
    void sort(CompareFn cmp);
    void forEach(VisitFn fn, void* user);

    // Count (32-bit little-endian), then every item's own write.
    int write(CStream* stream, int flags, int version) override;
    // Clears the list, reads the count, then for each item its class id and,
    // when the factory makes an object, the object's data. A class id 0 ends
    // the reading with ReadErrorNoClass. Returns 0 otherwise.
    int readItems(CStream* stream, int flags, int version, FactoryFn factory, void* user);

    int getCount() const { return m_count; }
    int size() const { return m_count; }
    int getCapacity() const { return m_capacity; }
    CQelOB* get(int index) const { return m_items[index]; }
    CQelOB* operator[](int index) const { return m_items[index]; }
    CQelOB** getItems() const { return m_items; }

    CQelOB** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = 20;
    bool m_owning = false;
    CMemController* m_deleter = nullptr;

protected:
    // Applies the capacity rule for a new count n and sets the count. A new
    // array is made when the capacity changes, or always when fresh is true
    // (operations that take items away).
    void adaptCapacity(int n, bool fresh);
};
