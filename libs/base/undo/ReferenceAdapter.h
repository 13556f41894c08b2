// Reference and list adapters: small counted objects through which archives,
// property editors and data-flow sources read and change one reference member
// (a qel_refptr<T>) or one reference list (a CReferenceList<T>) of an object
// without knowing its class. The plain adapters act on the member directly;
// the watched adapters record every change in the calling thread's undo
// control and notify the member's listeners.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

class BaseProperty;
class DataContainer;

class CBaseReferenceAdapter : public ReferenceQelOB {
public:
    virtual ReferenceQelOB* get() = 0;
    virtual void set(ReferenceQelOB* object) = 0;
};

class CBaseListReferenceAdapter : public ReferenceQelOB {
public:
    // No index is checked: callers stay below getCount (insert: up to it).
    virtual ReferenceQelOB* get(int index) = 0;
    virtual void set(int index, ReferenceQelOB* object) = 0;
    virtual void removeAt(int index) = 0;
    // Removes the first element identical to object; others leave the list
    // unchanged.
    virtual void remove(ReferenceQelOB* object) = 0;
    virtual int getCount() = 0;
    virtual void add(ReferenceQelOB* object) = 0;
    virtual void insert(int index, ReferenceQelOB* object) = 0;
    virtual void swap(int i, int j) = 0;
    // -1 when absent.
    virtual int indexOf(ReferenceQelOB* object) = 0;
    virtual void clear() = 0;
    virtual void registerListener(CUndoVectorListener* /*listener*/, ReferenceQelOB* /*cookie*/) {}
    virtual void unregisterListener(CUndoVectorListener* /*listener*/, ReferenceQelOB* /*cookie*/) {}
    // The names the tree views use; a plain list is not watched, so both do
    // nothing there.
    void addListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) { registerListener(listener, cookie); }
    void removeListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) { unregisterListener(listener, cookie); }
};

namespace qel_adapter_detail {

// Logs an object whose class does not fit the member it was meant for.
void reportWrongElementClass(ReferenceQelOB* object);

// The element type of an object handed through the untyped interface. Objects
// come from files, saves and mods: one of an unrelated class becomes null
// (with a log line) instead of being stored under the wrong type.
template <class T>
T* as(ReferenceQelOB* object)
{
    T* typed = dynamic_cast<T*>(object);
    if (object && !typed)
        reportWrongElementClass(object);
    return typed;
}

// The entry an object is looked up as: an object of an unrelated class can
// be no entry of the list, so it must not match an empty (null) entry.
template <class T>
bool lookup(ReferenceQelOB* object, T*& typed)
{
    typed = dynamic_cast<T*>(object);
    return !object || typed;
}

} // namespace qel_adapter_detail

template <class T>
class CReferenceAdapter : public CBaseReferenceAdapter {
public:
    explicit CReferenceAdapter(qel_refptr<T>* target) : m_target(target) {}
    ReferenceQelOB* get() override { return m_target->get(); }
    void set(ReferenceQelOB* object) override { *m_target = qel_adapter_detail::as<T>(object); }

private:
    qel_refptr<T>* m_target;
};

template <class T>
class CWatchedReferenceAdapter : public CBaseReferenceAdapter {
public:
    explicit CWatchedReferenceAdapter(qel_refptr<T>* target) : m_target(target) {}
    ReferenceQelOB* get() override { return m_target->get(); }
    void set(ReferenceQelOB* object) override { setWatchedReference(m_target, qel_adapter_detail::as<T>(object)); }

private:
    qel_refptr<T>* m_target;
};

template <class T>
class CListReferenceAdapter : public CBaseListReferenceAdapter {
public:
    explicit CListReferenceAdapter(CReferenceList<T>* list) : m_list(list) {}

    ReferenceQelOB* get(int index) override { return m_list->get(index); }
    void set(int index, ReferenceQelOB* object) override { m_list->set(index, qel_adapter_detail::as<T>(object)); }
    void removeAt(int index) override { m_list->removeAt(index); }
    void remove(ReferenceQelOB* object) override
    {
        T* element = nullptr;
        if (qel_adapter_detail::lookup<T>(object, element))
            m_list->removeValue(element);
    }
    int getCount() override { return m_list->getCount(); }
    void add(ReferenceQelOB* object) override { m_list->pushBack(qel_adapter_detail::as<T>(object)); }
    void insert(int index, ReferenceQelOB* object) override { m_list->insertAt(index, qel_adapter_detail::as<T>(object)); }
    void swap(int i, int j) override { m_list->swap(i, j); }
    int indexOf(ReferenceQelOB* object) override
    {
        T* element = nullptr;
        return qel_adapter_detail::lookup<T>(object, element) ? m_list->indexOf(element) : -1;
    }
    void clear() override { m_list->clear(); }

protected:
    CReferenceList<T>* m_list;
};

template <class T>
class CWatchedListReferenceAdapter : public CBaseListReferenceAdapter {
public:
    using List = CReferenceList<T>;
    explicit CWatchedListReferenceAdapter(List* list) : m_list(list) {}

    ReferenceQelOB* get(int index) override { return m_list->get(index); }

    void set(int index, ReferenceQelOB* object) override
    {
        qel_refptr<T> old = m_list->get(index);
        T* element = qel_adapter_detail::as<T>(object);
        m_list->set(index, element);
        CUndoControl* control = CUndoControl::getCurrent();
        control->addCommand(new CWatchedListExchangeUndo<List>(m_list, old.get(), element, index));
        if (m_list->getWatchCount() != 0)
            control->notifyListExchange(m_list, index);
    }

    void removeAt(int index) override { m_list->deleteItemWatched(index); }

    void remove(ReferenceQelOB* object) override
    {
        int index = indexOf(object);
        if (index >= 0)
            m_list->deleteItemWatched(index);
    }

    int getCount() override { return m_list->getCount(); }

    void add(ReferenceQelOB* object) override { m_list->pushBackWatched(qel_adapter_detail::as<T>(object)); }

    void insert(int index, ReferenceQelOB* object) override
    {
        T* element = qel_adapter_detail::as<T>(object);
        m_list->insertAt(index, element);
        CUndoControl* control = CUndoControl::getCurrent();
        control->addCommand(new CWatchedListInsertUndo<List>(m_list, index, element));
        if (m_list->getWatchCount() != 0)
            control->notifyListInsert(m_list, index);
    }

    // Records and announces before the elements change places.
    void swap(int i, int j) override
    {
        CUndoControl* control = CUndoControl::getCurrent();
        control->addCommand(new CWatchedListMoveUndo<List>(m_list, i, j));
        if (m_list->getWatchCount() != 0)
            control->notifyListMove(m_list, i, j);
        m_list->swap(i, j);
    }

    int indexOf(ReferenceQelOB* object) override
    {
        T* element = nullptr;
        return qel_adapter_detail::lookup<T>(object, element) ? m_list->indexOf(element) : -1;
    }

    void clear() override { m_list->clearWatched(); }

    void registerListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) override
    {
        CUndoControl::getCurrent()->registerListener(m_list, listener, cookie);
        m_list->setWatchCount(m_list->getWatchCount() + 1);
    }

    void unregisterListener(CUndoVectorListener* listener, ReferenceQelOB* cookie) override
    {
        CUndoControl::getCurrent()->unregisterListener(m_list, listener, cookie);
        m_list->setWatchCount(m_list->getWatchCount() - 1);
    }

private:
    List* m_list;
};

// Made for one out-connection while an archive is read: the source property
// (owner container, property, index) and the name of the target property.
// set receives the target data container, at once or when the reader
// resolves a reference, and makes the connection in the change graph: the
// edge is added when the target has no source yet and would not close a loop
// made only of connections; otherwise the connection is dropped (and a source
// left without targets loses its output bit and is marked changed).
// A target that is not a data container, or has no property of the name,
// raises CQelReadErrorException.
class CPropertyReferenceAdapter : public CBaseReferenceAdapter {
public:
    CPropertyReferenceAdapter(DataContainer* owner, BaseProperty* property, int index, const CQelString& name)
        : m_owner(owner), m_property(property), m_index(index), m_name(name)
    {
    }

    ReferenceQelOB* get() override { return nullptr; }
    void set(ReferenceQelOB* object) override;

    const CQelString& getPropertyName() const { return m_name; }

private:
    DataContainer* m_owner;
    BaseProperty* m_property;
    int32_t m_index;
    CQelString m_name;
};
