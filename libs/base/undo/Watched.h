// Watched values and the undo records of watched values, references and
// reference lists. A watched object is identified by its address; every change
// is recorded in the calling thread's undo control and, while listeners are
// registered for the address, wrapped in before/after-change notices.
//
// Also defines the watched edits of CReferenceList<T> (pushBackWatched,
// insertAtWatched, deleteItemWatched, clearWatched) declared in
// containers/GrowList.h, the watched reference map and its records, and
// CEventRegisterUnregister, the owner-side bookkeeping of listener
// registrations.
//
// Records point at the watched object without holding it. Every watched
// object tells the undo layer when it is destroyed (undoTargetDestroyed), and
// the records that point at it then do nothing on undo and redo. Elements
// that a record may put back are held by counted references.
#pragma once

#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/UndoControl.h"

// The equality a watched setter uses: the type's ==. Floats compare as
// numbers (a NaN never equals anything, so setting NaN always counts as a
// change).
template <class T>
inline bool watchedValuesEqual(const T& a, const T& b)
{
    return a == b;
}

// Strings are equal only when both have text storage and their texts match
// unit by unit: a string without storage (empty over a text it does not own,
// as every string starts) always counts as changed.
template <>
inline bool watchedValuesEqual<CQelString>(const CQelString& a, const CQelString& b)
{
    return a.hasTextStorage() && b.hasTextStorage() && a == b;
}

// Tells the listeners of a watched object that it is being destroyed (when
// its table entry says someone may listen) and lets the records that point at
// it forget it. Every watched object's destructor calls this first.
inline void watchedObjectDestroyed(const void* address)
{
    // A thread that never made a control has no listeners either.
    CUndoControl* control = CUndoControl::peekCurrent();
    if (control && control->getWatchCounter(address) != 0)
        control->notifyObjectDestroyed(address);
    undoTargetDestroyed(address);
}

// The record of one value change: the value from before the change and the
// address of the value. Undo and redo both exchange the stored value with the
// value at the address, directly (no recording, no notices).
template <class T>
class CWatchedUndo : public CUndoTargetCommand {
public:
    CWatchedUndo(const T& value, T* address) : CUndoTargetCommand(address), m_value(value), m_address(address) {}

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    const void* getWatchedAddress() override { return m_address; }
    const T& getStoredValue() const { return m_value; }

protected:
    // Nothing once the watched value is gone.
    bool exchange()
    {
        if (!isTargetAlive())
            return false;
        T tmp = *m_address;
        *m_address = m_value;
        m_value = tmp;
        return true;
    }

private:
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

    ~CWatchedValue() { watchedObjectDestroyed(address()); }

    void set(const T& value)
    {
        if (watchedValuesEqual(value, m_value))
            return;
        assignChanged(value);
    }

    // The assignment of a value that the caller found to differ (by rules of
    // its own): records the old value (unless this undo step has it already)
    // and assigns, wrapped in the change notices while listeners are
    // registered.
    void assignChanged(const T& value)
    {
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

    // Assigns without recording or notifying (archive reading).
    void assignDirect(const T& value) { m_value = value; }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }
    const void* address() const { return &m_value; }

private:
    T m_value;
};

// The record of a change of a counted reference member: the old object (kept
// alive by the record) and the member's address. Undo and redo exchange them.
template <class T>
class CWatchedReferenceUndo : public CUndoTargetCommand {
public:
    CWatchedReferenceUndo(T* old, qel_refptr<T>* address) : CUndoTargetCommand(address), m_old(old), m_address(address) {}

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    const void* getWatchedAddress() override { return m_address; }
    T* getStoredObject() const { return m_old.get(); }

private:
    void exchange()
    {
        if (!isTargetAlive())
            return;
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

// A counted pointer member whose assignment is recorded (every change, no
// first-change rule) and observable. Its one field is the counted pointer;
// the watched address is the address of that field.
template <class T>
class CWatchedReference {
public:
    CWatchedReference() = default;
    CWatchedReference(const CWatchedReference&) = delete;
    CWatchedReference& operator=(const CWatchedReference&) = delete;
    ~CWatchedReference() { watchedObjectDestroyed(address()); }

    CWatchedReference& operator=(T* object)
    {
        setWatchedReference(&m_ref, object);
        return *this;
    }

    T* get() const { return m_ref.get(); }
    operator T*() const { return m_ref.get(); }
    T* operator->() const { return m_ref.get(); }
    const void* address() const { return &m_ref; }
    // The member itself, for adapters that record through it.
    qel_refptr<T>* member() { return &m_ref; }

private:
    qel_refptr<T> m_ref;
};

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
class CWatchedListDeleteItemUndo : public CUndoTargetCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListDeleteItemUndo(L* list, Element* element, int index)
        : CUndoTargetCommand(list), m_list(list), m_element(element), m_index(index)
    {
    }

    void undo() override
    {
        if (isTargetAlive())
            qel_watched_detail::insertAt(m_list, m_index, m_element.get());
    }
    void redo() override
    {
        if (isTargetAlive())
            qel_watched_detail::removeAt(m_list, m_index);
    }
    Element* getElement() const { return m_element.get(); }

private:
    L* m_list;
    qel_refptr<Element> m_element;
    int32_t m_index;
};

template <class L>
class CWatchedListPushBackUndo : public CUndoTargetCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListPushBackUndo(L* list, Element* element) : CUndoTargetCommand(list), m_list(list), m_element(element) {}

    void undo() override
    {
        if (isTargetAlive())
            qel_watched_detail::removeAt(m_list, m_list->getCount() - 1);
    }
    void redo() override
    {
        if (isTargetAlive())
            qel_watched_detail::insertAt(m_list, m_list->getCount(), m_element.get());
    }

private:
    L* m_list;
    qel_refptr<Element> m_element;
};

template <class L>
class CWatchedListInsertUndo : public CUndoTargetCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListInsertUndo(L* list, int index, Element* element)
        : CUndoTargetCommand(list), m_list(list), m_index(index), m_element(element)
    {
    }

    void undo() override
    {
        if (isTargetAlive())
            qel_watched_detail::removeAt(m_list, m_index);
    }
    void redo() override
    {
        if (isTargetAlive())
            qel_watched_detail::insertAt(m_list, m_index, m_element.get());
    }

private:
    L* m_list;
    int32_t m_index;
    qel_refptr<Element> m_element;
};

template <class L>
class CWatchedListClearUndo : public CUndoTargetCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    // Keeps the list's elements in their order.
    explicit CWatchedListClearUndo(L* list) : CUndoTargetCommand(list), m_list(list)
    {
        for (int i = 0; i < list->getCount(); ++i)
            m_elements.emplace_back(list->get(i));
    }

    void undo() override
    {
        if (!isTargetAlive())
            return;
        for (const qel_refptr<Element>& e : m_elements)
            qel_watched_detail::insertAt(m_list, m_list->getCount(), e.get());
    }
    void redo() override
    {
        if (!isTargetAlive())
            return;
        if (qel_watched_detail::watched(m_list))
            CUndoControl::getCurrent()->notifyListClear(m_list);
        m_list->clear();
    }

private:
    L* m_list;
    std::vector<qel_refptr<Element>> m_elements;
};

template <class L>
class CWatchedListExchangeUndo : public CUndoTargetCommand {
public:
    using Element = qel_watched_detail::ElementOf<L>;
    CWatchedListExchangeUndo(L* list, Element* oldElement, Element* newElement, int index)
        : CUndoTargetCommand(list), m_list(list), m_old(oldElement), m_new(newElement), m_index(index)
    {
    }

    void undo() override
    {
        if (isTargetAlive())
            qel_watched_detail::exchangeAt(m_list, m_index, m_old.get());
    }
    void redo() override
    {
        if (isTargetAlive())
            qel_watched_detail::exchangeAt(m_list, m_index, m_new.get());
    }

private:
    L* m_list;
    qel_refptr<Element> m_old;
    qel_refptr<Element> m_new;
    int32_t m_index;
};

// Exchanges two positions; undo and redo are the same operation.
template <class L>
class CWatchedListMoveUndo : public CUndoTargetCommand {
public:
    CWatchedListMoveUndo(L* list, int first, int second)
        : CUndoTargetCommand(list), m_list(list), m_first(first), m_second(second)
    {
    }

    void undo() override { move(); }
    void redo() override { move(); }

private:
    void move()
    {
        if (!isTargetAlive())
            return;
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
void CReferenceList<T>::insertAtWatched(int index, T* element)
{
    if (index < 0 || index > this->getCount())
        return;
    this->insertAt(index, element);
    CUndoControl* control = CUndoControl::getCurrent();
    control->addCommand(new CWatchedListInsertUndo<CReferenceList<T>>(this, index, element));
    if (m_watchCount != 0)
        control->notifyListInsert(this, index);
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

// ---------------------------------------------------------------------------
// The watched reference map: an ordered map from K* to V* (ordered by
// address) holding one counted reference to each key and to each non-null
// value. Its watched address is its own address. The recorded edits are made
// by its owners (the reference-map properties) with the records below.

template <class K, class V>
class CReferenceMap {
public:
    using Map = std::map<K*, V*>;

    CReferenceMap() = default;
    CReferenceMap(const CReferenceMap&) = delete;
    CReferenceMap& operator=(const CReferenceMap&) = delete;
    ~CReferenceMap()
    {
        watchedObjectDestroyed(this);
        clear();
    }

    int getCount() const { return static_cast<int>(m_map.size()); }
    bool contains(K* key) const { return m_map.count(key) != 0; }
    // The key's value, null when the key is absent.
    V* find(K* key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : it->second;
    }
    // Inserts the pair unless the key is present; returns whether it did.
    bool insert(K* key, V* value)
    {
        if (!key || m_map.count(key) != 0)
            return false;
        m_map.emplace(key, value);
        key->incRef();
        if (value)
            value->incRef();
        return true;
    }
    // Removes the key's entry, releasing its value and then the key.
    bool erase(K* key)
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return false;
        V* value = it->second;
        m_map.erase(it);
        if (value)
            value->decRef();
        key->decRef();
        return true;
    }
    void clear()
    {
        Map gone;
        gone.swap(m_map);
        for (auto& [key, value] : gone) {
            if (value)
                value->decRef();
            key->decRef();
        }
    }
    typename Map::const_iterator begin() const { return m_map.begin(); }
    typename Map::const_iterator end() const { return m_map.end(); }

private:
    Map m_map;
};

namespace qel_watched_detail {
template <class P>
using Pointee = std::remove_pointer_t<P>;
}

// K and V are the pointer types of the map (BaseViewer*, DataContainer*).
// The records count the key and value they may put back, so an erased entry
// stays valid for its undo.
template <class K, class V>
class CWatchedMapInsertUndo : public CUndoTargetCommand {
public:
    using Map = CReferenceMap<qel_watched_detail::Pointee<K>, qel_watched_detail::Pointee<V>>;
    CWatchedMapInsertUndo(K key, V value, Map* map) : CUndoTargetCommand(map), m_key(key), m_value(value), m_map(map) {}

    void undo() override
    {
        if (isTargetAlive())
            m_map->erase(m_key.get());
    }
    void redo() override
    {
        if (isTargetAlive())
            m_map->insert(m_key.get(), m_value.get());
    }
    const void* getWatchedAddress() override { return m_map; }

private:
    qel_refptr<qel_watched_detail::Pointee<K>> m_key;
    qel_refptr<qel_watched_detail::Pointee<V>> m_value;
    Map* m_map;
};

template <class K, class V>
class CWatchedMapEraseUndo : public CUndoTargetCommand {
public:
    using Map = CReferenceMap<qel_watched_detail::Pointee<K>, qel_watched_detail::Pointee<V>>;
    CWatchedMapEraseUndo(K key, V value, Map* map) : CUndoTargetCommand(map), m_key(key), m_value(value), m_map(map) {}

    void undo() override
    {
        if (isTargetAlive())
            m_map->insert(m_key.get(), m_value.get());
    }
    void redo() override
    {
        if (isTargetAlive())
            m_map->erase(m_key.get());
    }
    const void* getWatchedAddress() override { return m_map; }

private:
    qel_refptr<qel_watched_detail::Pointee<K>> m_key;
    qel_refptr<qel_watched_detail::Pointee<V>> m_value;
    Map* m_map;
};

template <class K, class V>
class CWatchedMapClearUndo : public CUndoTargetCommand {
public:
    using Map = CReferenceMap<qel_watched_detail::Pointee<K>, qel_watched_detail::Pointee<V>>;
    // Copies every pair of the map, in key order.
    explicit CWatchedMapClearUndo(Map* map) : CUndoTargetCommand(map), m_map(map)
    {
        for (const auto& [key, value] : *map)
            m_pairs.emplace_back(key, value);
    }

    void undo() override
    {
        if (!isTargetAlive())
            return;
        for (const auto& [key, value] : m_pairs)
            m_map->insert(key.get(), value.get());
    }
    void redo() override
    {
        if (isTargetAlive())
            m_map->clear();
    }
    const void* getWatchedAddress() override { return m_map; }

private:
    Map* m_map;
    std::vector<std::pair<qel_refptr<qel_watched_detail::Pointee<K>>, qel_refptr<qel_watched_detail::Pointee<V>>>>
        m_pairs;
};

// ---------------------------------------------------------------------------
// The registrations an observer made, undone when it dies: each entry names
// the watched address and holds the listener; releasing the entry
// unregisters the listener from the releasing thread's control and then
// releases it.
class CEventRegisterUnregister : public ReferenceQelOB {
public:
    class CUnRegisterBase : public ReferenceQelOB {
    public:
        CUndoListener* getListener() const { return m_listener.get(); }
        virtual const void* getWatchedAddress() const = 0;
        // False once the control dropped the registration (the watched
        // object was destroyed); the token then has nothing to remove.
        bool isRegistered() const { return m_registered; }
        void forget() { m_registered = false; }

    protected:
        explicit CUnRegisterBase(CUndoListener* listener) : m_listener(listener) {}
        void unregister(const void* address)
        {
            if (m_registered)
                CUndoControl::getCurrent()->unregisterListener(address, m_listener.get());
            m_registered = false;
        }

    private:
        qel_refptr<CUndoListener> m_listener;
        bool m_registered = true;
    };

    // The token of one registration; W only types the address.
    template <class W>
    class CUnRegister : public CUnRegisterBase {
    public:
        CUnRegister(W* watched, CUndoListener* listener) : CUnRegisterBase(listener), m_watched(watched) {}
        ~CUnRegister() override { unregister(m_watched); }
        const void* getWatchedAddress() const override { return m_watched; }

    private:
        W* m_watched;
    };

    CEventRegisterUnregister() = default;
    CEventRegisterUnregister(const CEventRegisterUnregister&) = delete;
    CEventRegisterUnregister& operator=(const CEventRegisterUnregister&) = delete;
    ~CEventRegisterUnregister() override { releaseAll(); }

    // Registers the listener for the watched object (null cookie) and keeps
    // the token.
    template <class W>
    void add(W* watched, CUndoListener* listener)
    {
        CUndoControl::getCurrent()->registerListener(watched, listener, nullptr);
        auto* entry = new CUnRegister<W>(watched, listener);
        entry->incRef();
        m_entries.push_back(entry);
    }

    int getCount() const { return static_cast<int>(m_entries.size()); }
    CUnRegisterBase* getEntry(int index) const { return m_entries[static_cast<size_t>(index)]; }

    // The control dropped every registration of the watched object (it sent
    // the destroyed notice): the tokens for it no longer unregister.
    void forget(const void* watched)
    {
        for (CUnRegisterBase* entry : m_entries) {
            if (entry->getWatchedAddress() == watched)
                entry->forget();
        }
    }

    // Releases every entry, first to last.
    void releaseAll()
    {
        std::vector<CUnRegisterBase*> entries;
        entries.swap(m_entries);
        for (CUnRegisterBase* entry : entries)
            entry->decRef();
    }

private:
    std::vector<CUnRegisterBase*> m_entries;
};
