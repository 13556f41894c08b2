// CGrowList<T, Policy>: the small non-virtual list of pointer (or plain value)
// slots with a count, a capacity and a grow step of 20, embedded by value in
// its owners. The element policy decides what happens to an element when it
// leaves the list on clear:
//   reference   one reference held per element (ReferenceQelOB)
//   owned       elements deleted on clear
//   positioned  the element's position field set to -1 on clear
//   plain       plain values, nothing happens
// Positioned combines with reference and owned. CReferenceList<T> is the
// reference list followed by the watch count of the watched-list operations.
//
// Indexes are not checked: callers keep them in range.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Default access to the position field of positioned elements: a public
// int32_t m_listPosition, -1 while the element is in no list. A type that
// sits in several positioned lists supplies its own accessor type with a
// static reset(T*) for each of its fields, and a static set(T*, int32_t)
// when its lists keep positions (pushBackPositioned, removeAtSwapLast).
struct ListPositionField {
    template <class T>
    static void reset(T* element)
    {
        element->m_listPosition = -1;
    }
    template <class T>
    static void set(T* element, int32_t position)
    {
        element->m_listPosition = position;
    }
};

struct GrowPolicyPlain {
    static constexpr bool kPlain = true;
    static constexpr bool kReference = false;
    static constexpr bool kOwned = false;
    static constexpr bool kPositioned = false;
};

struct GrowPolicyReference {
    static constexpr bool kPlain = false;
    static constexpr bool kReference = true;
    static constexpr bool kOwned = false;
    static constexpr bool kPositioned = false;
};

struct GrowPolicyOwned {
    static constexpr bool kPlain = false;
    static constexpr bool kReference = false;
    static constexpr bool kOwned = true;
    static constexpr bool kPositioned = false;
};

template <class Field = ListPositionField>
struct GrowPolicyPositioned {
    using PositionField = Field;
    static constexpr bool kPlain = false;
    static constexpr bool kReference = false;
    static constexpr bool kOwned = false;
    static constexpr bool kPositioned = true;
};

template <class Field = ListPositionField>
struct GrowPolicyReferencePositioned {
    using PositionField = Field;
    static constexpr bool kPlain = false;
    static constexpr bool kReference = true;
    static constexpr bool kOwned = false;
    static constexpr bool kPositioned = true;
};

template <class Field = ListPositionField>
struct GrowPolicyOwnedPositioned {
    using PositionField = Field;
    static constexpr bool kPlain = false;
    static constexpr bool kReference = false;
    static constexpr bool kOwned = true;
    static constexpr bool kPositioned = true;
};

template <class T, class Policy>
class CGrowList {
public:
    // Pointer policies store T*, the plain policy stores T itself.
    using Slot = std::conditional_t<Policy::kPlain, T, T*>;
    static_assert(std::is_trivially_copyable_v<Slot>, "slots are moved as plain words");
    static_assert(!(Policy::kReference && Policy::kOwned), "a list either references or owns");

    static constexpr int32_t kGrowBy = 20;

    CGrowList() noexcept = default;

    // A copy holds its own references. Owning and positioned lists are not
    // copied: an element has one owner and one position field.
    CGrowList(const CGrowList& other)
        requires(!Policy::kOwned && !Policy::kPositioned)
    {
        copyFrom(other);
    }

    CGrowList& operator=(const CGrowList& other)
        requires(!Policy::kOwned && !Policy::kPositioned)
    {
        if (this != &other) {
            CGrowList tmp(other);
            swapStorage(tmp);
        }
        return *this;
    }

    CGrowList(CGrowList&& other) noexcept { swapStorage(other); }

    CGrowList& operator=(CGrowList&& other) noexcept
    {
        if (this != &other) {
            CGrowList tmp(std::move(other));
            swapStorage(tmp);
        }
        return *this;
    }

    ~CGrowList()
    {
        clear();
        m_count = static_cast<uint32_t>(-1);
    }

    int getCount() const { return static_cast<int>(m_count); }
    int getCapacity() const { return static_cast<int>(m_capacity); }
    int getGrowBy() const { return m_growBy; }
    Slot* getData() const { return m_data; }

    Slot get(int index) const { return m_data[index]; }
    Slot operator[](int index) const { return m_data[index]; }

    Slot* begin() const { return m_data; }
    Slot* end() const { return m_data + m_count; }

    // Appends element; a reference list takes one reference of it.
    Slot pushBack(Slot element)
    {
        resize(m_count + 1);
        m_data[m_count - 1] = element;
        addElement(element);
        return element;
    }

    // Inserts element at index (0..count); the elements from index on move
    // one place up.
    void insertAt(int index, Slot element)
    {
        uint32_t at = static_cast<uint32_t>(index);
        resize(m_count + 1);
        for (uint32_t i = m_count - 1; i > at; --i)
            m_data[i] = m_data[i - 1];
        m_data[at] = element;
        addElement(element);
    }

    // Removes slot index. The element leaves the list before it is released,
    // so its disposal sees a consistent list.
    void removeAt(int index)
    {
        uint32_t at = static_cast<uint32_t>(index);
        Slot old = m_data[at];
        for (uint32_t i = at + 1; i < m_count; ++i)
            m_data[i - 1] = m_data[i];
        resize(m_count - 1);
        releaseElement(old);
    }

    // The index-keeping pair of a positioned list: pushBackPositioned appends
    // and stores the element's new position in it; removeAtSwapLast moves the
    // last element into the freed slot and stores that position in it, then
    // sets the removed element's position to -1 (the order is not kept). The
    // element leaves the list before it is released.
    Slot pushBackPositioned(Slot element)
        requires(Policy::kPositioned)
    {
        pushBack(element);
        if (element)
            Policy::PositionField::set(element, static_cast<int32_t>(m_count - 1));
        return element;
    }

    void removeAtSwapLast(int index)
        requires(Policy::kPositioned)
    {
        uint32_t at = static_cast<uint32_t>(index);
        Slot old = m_data[at];
        const uint32_t lastIndex = m_count - 1;
        if (at != lastIndex) {
            m_data[at] = m_data[lastIndex];
            if (m_data[at])
                Policy::PositionField::set(m_data[at], static_cast<int32_t>(at));
        }
        resize(m_count - 1);
        if (old)
            Policy::PositionField::reset(old);
        releaseElement(old);
    }

    // Removes the first slot equal to element; nothing happens when there is
    // none. Returns whether an element was removed.
    bool removeValue(Slot element)
    {
        int index = indexOf(element);
        if (index < 0)
            return false;
        removeAt(index);
        return true;
    }

    // Replaces slot index. The new element gains its reference and is stored
    // before the old one is released.
    void set(int index, Slot element)
    {
        Slot old = m_data[index];
        if (old == element)
            return;
        addElement(element);
        m_data[index] = element;
        releaseElement(old);
    }

    void swap(int i, int j)
    {
        Slot t = m_data[i];
        m_data[i] = m_data[j];
        m_data[j] = t;
    }

    int indexOf(Slot element) const
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            if (m_data[i] == element)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Applies the element policy to every non-null slot from 0 up, then frees
    // the storage. Each slot is emptied before its element is released or
    // deleted, so a disposal that edits the list never meets an element that
    // is already gone, and the walk is repeated until no element is left:
    // every element is released exactly once even when a disposal moves,
    // removes or adds elements.
    void clear() noexcept
    {
        if constexpr (!Policy::kPlain) {
            bool visited = true;
            while (visited) {
                visited = false;
                for (uint32_t i = 0; i < m_count; ++i) {
                    Slot element = m_data[i];
                    if (!element)
                        continue;
                    m_data[i] = nullptr;
                    visited = true;
                    if constexpr (Policy::kPositioned)
                        Policy::PositionField::reset(element);
                    if constexpr (Policy::kReference)
                        element->decRef();
                    if constexpr (Policy::kOwned)
                        delete element;
                }
            }
        }
        delete[] m_data;
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    // The owned list's name for clear.
    void deleteAll() noexcept
        requires(Policy::kOwned)
    {
        clear();
    }

    // The plain list's name for clear.
    void reset() noexcept
        requires(Policy::kPlain)
    {
        clear();
    }

protected:
    // Sets the count to n. The storage stays while n fits and no more than
    // 2 * growBy slots stand unused; otherwise it is reallocated to n + growBy
    // slots. Growing throws std::bad_alloc when storage cannot be had; when a
    // shrinking reallocation fails the larger storage is simply kept.
    void resize(uint32_t n)
    {
        if (n <= m_capacity && static_cast<int64_t>(m_capacity) - n <= 2 * static_cast<int64_t>(m_growBy)) {
            m_count = n;
            return;
        }
        uint64_t wanted = static_cast<uint64_t>(n) + static_cast<uint64_t>(m_growBy);
        bool growing = n > m_capacity;
        if (wanted > static_cast<uint64_t>(INT32_MAX)) {
            if (growing)
                throw std::bad_array_new_length();
            m_count = n;
            return;
        }
        uint32_t newCapacity = static_cast<uint32_t>(wanted);
        Slot* block = nullptr;
        if (newCapacity > 0) {
            if (growing) {
                block = new Slot[newCapacity];
            } else {
                block = new (std::nothrow) Slot[newCapacity];
                if (!block) {
                    m_count = n;
                    return;
                }
            }
        }
        uint32_t keep = m_count < n ? m_count : n;
        if (keep > 0)
            std::memcpy(static_cast<void*>(block), m_data, sizeof(Slot) * keep);
        delete[] m_data;
        m_data = block;
        m_capacity = newCapacity;
        m_count = n;
    }

private:
    static void addElement(Slot element) noexcept
    {
        if constexpr (Policy::kReference) {
            if (element)
                element->incRef();
        }
    }

    // Releases as qel_refptr does: a disposal that throws ends the program.
    static void releaseElement(Slot element) noexcept
    {
        if constexpr (Policy::kReference) {
            if (element)
                element->decRef();
        }
    }

    void copyFrom(const CGrowList& other)
    {
        if (other.m_count == 0)
            return;
        resize(other.m_count);
        std::memcpy(static_cast<void*>(m_data), other.m_data, sizeof(Slot) * other.m_count);
        for (uint32_t i = 0; i < m_count; ++i)
            addElement(m_data[i]);
    }

    void swapStorage(CGrowList& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

    Slot* m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    int32_t m_growBy = kGrowBy;
};

template <class T>
using CReferenceGrowList = CGrowList<T, GrowPolicyReference>;
template <class T>
using COwnedGrowList = CGrowList<T, GrowPolicyOwned>;
template <class T, class Field = ListPositionField>
using CPositionedGrowList = CGrowList<T, GrowPolicyPositioned<Field>>;
template <class T, class Field = ListPositionField>
using CReferencePositionedGrowList = CGrowList<T, GrowPolicyReferencePositioned<Field>>;
template <class T, class Field = ListPositionField>
using COwnedPositionedGrowList = CGrowList<T, GrowPolicyOwnedPositioned<Field>>;
template <class T>
using CPlainGrowList = CGrowList<T, GrowPolicyPlain>;

// Tells the calling thread's undo control that a watched list at this
// address goes away, and lets the undo records that point at the list forget
// it (defined with the undo control, undo/UndoControl.cpp).
void notifyWatchedListDestroyed(const void* list);

// The watchable reference list: the number of listeners registered for the
// list's address follows the list. The plain list operations neither read nor
// change it; a copy starts with no listeners.
template <class T>
class CReferenceList : public CGrowList<T, GrowPolicyReference> {
    using Base = CGrowList<T, GrowPolicyReference>;

public:
    CReferenceList() noexcept = default;
    CReferenceList(const CReferenceList& other) : Base(other) {}
    CReferenceList& operator=(const CReferenceList& other)
    {
        Base::operator=(other);
        return *this;
    }
    CReferenceList(CReferenceList&& other) noexcept : Base(std::move(other)) {}
    CReferenceList& operator=(CReferenceList&& other) noexcept
    {
        Base::operator=(std::move(other));
        return *this;
    }

    // The list's listeners hear that it goes away before its elements are
    // released, and undo records that point at it stop using it.
    ~CReferenceList()
    {
        notifyWatchedListDestroyed(this);
        m_watchCount = 0;
    }

    int32_t getWatchCount() const { return m_watchCount; }
    void setWatchCount(int32_t count) { m_watchCount = count; }

    // Edits recorded for undo in the calling thread's undo control and, while
    // the watch count is non-zero, announced to the list's listeners. Their
    // definitions live in undo/Watched.h, which callers include.
    void pushBackWatched(T* element);
    // Inserts at index (0..count) with a CWatchedListInsertUndo record.
    void insertAtWatched(int index, T* element);
    void deleteItemWatched(int index);
    void clearWatched();

protected:
    int32_t m_watchCount = 0;
};
