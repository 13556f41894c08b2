// Watched values and the undo records of watched values, references and
// reference lists. A watched object is identified by its address; every change
// is recorded in the calling thread's undo control and, while listeners are
// registered for the address, wrapped in before/after-change notices.
//
// Also defines the watched edits of CReferenceList<T> (pushBackWatched,
// deleteItemWatched, clearWatched) declared in containers/GrowList.h.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"

// The equality a watched setter uses: the type's ==. Floats compare as
// numbers (a NaN never equals anything, so setting NaN always counts as a
// change); strings compare their texts unit by unit.
template <class T>
inline bool watchedValuesEqual(const T& a, const T& b)
{
    return a == b;
}

// The record of one value change: the value from before the change and the
// address of the value. Undo and redo both exchange the stored value with the
// value at the address, directly (no recording, no notices).
template <class T>
class CWatchedUndo : public CUndoCommand {
public:
    CWatchedUndo(const T& value, T* address) : m_value(value), m_address(address) {}

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    const void* getWatchedAddress() override { return m_address; }
    const T& getStoredValue() const { return m_value; }

private:
    void exchange()
    {
        T tmp = *m_address;
        *m_address = m_value;
        m_value = tmp;
    }

    T m_value;
    T* m_address;
};

// A member whose assignment is recorded for undo (recordUndo true) and
// observable. Its one field is the value, so its address is the value's.
template <class T, bool recordUndo = true>
class CWatchedValue {
public:
    CWatchedValue() : m_value() {}
    CWatchedValue(const T& value) : m_value(value) {}
    // A copy is a new watched object: it takes the value, not the listeners.
    CWatchedValue(const CWatchedValue& other) : m_value(other.m_value) {}
    CWatchedValue& operator=(const CWatchedValue& other)
    {
        set(other.m_value);
        return *this;
    }

    ~CWatchedValue()
    {
        // A thread that never made a control has no listeners either.
        CUndoControl* control = CUndoControl::peekCurrent();
        if (control && control->getWatchCounter(address()) != 0)
            control->notifyObjectDestroyed(address());
    }

    void set(const T& value)
    {
        if (watchedValuesEqual(value, m_value))
            return;
        CUndoControl* control = CUndoControl::getCurrent();
        if constexpr (recordUndo) {
            if (!control->isRecordingSuppressed(address()))
                control->addCommand(new CWatchedUndo<T>(m_value, &m_value));
        }
        if (control->getWatchCounter(address()) != 0) {
            control->notifyBeforeChange(address());
            m_value = value;
            control->notifyAfterChange(address());
        } else {
            m_value = value;
        }
    }

    CWatchedValue& operator=(const T& value)
    {
        set(value);
        return *this;
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }
    const void* address() const { return &m_value; }

private:
    T m_value;
};

// The record of a change of a counted reference member: the old object (kept
// alive by the record) and the member's address. Undo and redo exchange them.
template <class T>
class CWatchedReferenceUndo : public CUndoCommand {
public:
    CWatchedReferenceUndo(T* old, qel_refptr<T>* address) : m_old(old), m_address(address) {}

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    const void* getWatchedAddress() override { return m_address; }
    T* getStoredObject() const { return m_old.get(); }

private:
    void exchange()
    {
        qel_refptr<T> tmp = *m_address;
        *m_address = m_old;
        m_old = tmp;
    }

    qel_refptr<T> m_old;
    qel_refptr<T>* m_address;
};

// Records and makes a change of a counted reference member: every change is
// recorded (no first-change rule), then the member is assigned, wrapped in the
// change notices when its address has listeners.
template <class T>
void setWatchedReference(qel_refptr<T>* member, T* object)
{
    if (member->get() == object)
        return;
    CUndoControl* control = CUndoControl::getCurrent();
    control->addCommand(new CWatchedReferenceUndo<T>(member->get(), member));
    if (control->getWatchCounter(member) != 0) {
        control->notifyBeforeChange(member);
        *member = object;
        control->notifyAfterChange(member);
    } else {
        *member = object;
    }
}

// ---------------------------------------------------------------------------
// List records. L is a CReferenceList<T>; the records keep counted references
// to the elements they may put back. Notices go out only while the list's
// watch count is non-zero. Indexes outside the list (the list was changed
// behind the undo history's back) leave the list alone.

namespace qel_watched_detail {

template <class L>
using ElementOf = std::remove_pointer_t<typename L::Slot>;

template <class L>
bool watched(const L* list)
{
    return list->getWatchCount() != 0;
}

template <class L>
void insertAt(L* list, int index, ElementOf<L>* element)
{
    if (index < 0 || index > list->getCount())
        return;
    list->insertAt(index, element);
    if (watched(list))
        CUndoControl::getCurrent()->notifyListInsert(list, index);
}

// Announces the removal first, then removes.
template <class L>
void removeAt(L* list, int index)
{
    if (index < 0 || index >= list->getCount())
        return;
    if (watched(list))
        CUndoControl::getCurrent()->notifyListDelete(list, index);
    list->removeAt(index);
}

template <class L>
void exchangeAt(L* list, int index, ElementOf<L>* element)
{
    if (index < 0 || index >= list->getCount())
        return;
    list->set(index, element);
    if (watched(list))
        CUndoControl::getCurrent()->notifyListExchange(list, index);
}

} // namespace qel_watched_detail

template <class L>
class CWatchedListDeleteItemUndo : public CUndoCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListDeleteItemUndo(L* list, Element* element, int index) : m_list(list), m_element(element), m_index(index) {}

    void undo() override { qel_watched_detail::insertAt(m_list, m_index, m_element.get()); }
    void redo() override { qel_watched_detail::removeAt(m_list, m_index); }

private:
    L* m_list;
    qel_refptr<Element> m_element;
    int32_t m_index;
};

template <class L>
class CWatchedListPushBackUndo : public CUndoCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListPushBackUndo(L* list, Element* element) : m_list(list), m_element(element) {}

    void undo() override { qel_watched_detail::removeAt(m_list, m_list->getCount() - 1); }
    void redo() override { qel_watched_detail::insertAt(m_list, m_list->getCount(), m_element.get()); }

private:
    L* m_list;
    qel_refptr<Element> m_element;
};

template <class L>
class CWatchedListInsertUndo : public CUndoCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListInsertUndo(L* list, int index, Element* element) : m_list(list), m_index(index), m_element(element) {}

    void undo() override { qel_watched_detail::removeAt(m_list, m_index); }
    void redo() override { qel_watched_detail::insertAt(m_list, m_index, m_element.get()); }

private:
    L* m_list;
    int32_t m_index;
    qel_refptr<Element> m_element;
};

template <class L>
class CWatchedListClearUndo : public CUndoCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    // Keeps the list's elements in their order.
    explicit CWatchedListClearUndo(L* list) : m_list(list)
    {
        for (int i = 0; i < list->getCount(); ++i)
            m_elements.emplace_back(list->get(i));
    }

    void undo() override
    {
        for (const qel_refptr<Element>& e : m_elements)
            qel_watched_detail::insertAt(m_list, m_list->getCount(), e.get());
    }
    void redo() override
    {
        if (qel_watched_detail::watched(m_list))
            CUndoControl::getCurrent()->notifyListClear(m_list);
        m_list->clear();
    }

private:
    L* m_list;
    std::vector<qel_refptr<Element>> m_elements;
};

template <class L>
class CWatchedListExchangeUndo : public CUndoCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListExchangeUndo(L* list, Element* oldElement, Element* newElement, int index)
        : m_list(list), m_old(oldElement), m_new(newElement), m_index(index)
    {
    }

    void undo() override { qel_watched_detail::exchangeAt(m_list, m_index, m_old.get()); }
    void redo() override { qel_watched_detail::exchangeAt(m_list, m_index, m_new.get()); }

private:
    L* m_list;
    qel_refptr<Element> m_old;
    qel_refptr<Element> m_new;
    int32_t m_index;
};

// Exchanges two positions; undo and redo are the same operation.
template <class L>
class CWatchedListMoveUndo : public CUndoCommand {
public:
    CWatchedListMoveUndo(L* list, int first, int second) : m_list(list), m_first(first), m_second(second) {}

    void undo() override { move(); }
    void redo() override { move(); }

private:
    void move()
    {
        const int n = m_list->getCount();
        if (m_first < 0 || m_first >= n || m_second < 0 || m_second >= n)
            return;
        m_list->swap(m_first, m_second);
        if (qel_watched_detail::watched(m_list))
            CUndoControl::getCurrent()->notifyListMove(m_list, m_first, m_second);
    }

    L* m_list;
    int32_t m_first;
    int32_t m_second;
};

// ---------------------------------------------------------------------------
// The watched edits of CReferenceList<T>.

template <class T>
void CReferenceList<T>::pushBackWatched(T* element)
{
    this->pushBack(element);
    CUndoControl* control = CUndoControl::getCurrent();
    control->addCommand(new CWatchedListPushBackUndo<CReferenceList<T>>(this, element));
    if (m_watchCount != 0)
        control->notifyListInsert(this, this->getCount() - 1);
}

template <class T>
void CReferenceList<T>::deleteItemWatched(int index)
{
    if (index < 0 || index >= this->getCount())
        return;
    CUndoControl* control = CUndoControl::getCurrent();
    control->addCommand(new CWatchedListDeleteItemUndo<CReferenceList<T>>(this, this->get(index), index));
    this->removeAt(index);
    if (m_watchCount != 0)
        control->notifyListDelete(this, index);
}

template <class T>
void CReferenceList<T>::clearWatched()
{
    CUndoControl* control = CUndoControl::getCurrent();
    control->addCommand(new CWatchedListClearUndo<CReferenceList<T>>(this));
    if (m_watchCount != 0)
        control->notifyListClear(this);
    this->clear();
}
