// Multi-object sources: one row for several objects. The source holds one
// child source per object, writes every child, reads the first and tells
// whether all of them agree. Its listeners hear one notification per write
// made through it, and every change a child reports on its own.
#pragma once

#include <vector>

#include <sigc++/connection.h>
#include <sigc++/functors/mem_fun.h>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"

template <class Base>
class TMultiSource : public Base {
public:
    using Value = typename Base::ValueType;

    explicit TMultiSource(CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr) : Base(undoDocument, owner)
    {
    }
    TMultiSource(const TMultiSource&) = delete;
    TMultiSource& operator=(const TMultiSource&) = delete;

    // No child reaches the listeners once the source is going.
    ~TMultiSource() override
    {
        for (sigc::connection& relay : m_relays)
            relay.disconnect();
    }

    // Appends a child and relays its changes. Null, the source itself and a
    // multi source that already contains this one are refused (a floating
    // one is disposed): a cycle would write and read without end.
    void addSource(Base* source)
    {
        if (!source || contains(source, this)) {
            if (source && source->getRefCount() < 1)
                source->dispose();
            return;
        }
        m_children.pushBack(source);
        m_relays.push_back(source->signalChanged.connect(sigc::mem_fun(*this, &TMultiSource::onChildChanged)));
    }

    int getSourceCount() const { return m_children.getCount(); }
    Base* getSource(int index) const
    {
        return index >= 0 && index < m_children.getCount() ? m_children[index] : nullptr;
    }
    bool isRelaying() const { return m_relaying; }

    // Writes every child in order with the same access record, then emits
    // the own changed signal once with null. The children's own
    // notifications meanwhile are not relayed, and a write that comes back
    // to this source while it writes is dropped.
    void setValue(const TSourceAccess& access, typename Base::ArgType value) override
    {
        if (!m_relaying)
            return;
        qel_refptr<ReferenceQelOB> keepAlive(this->getRefCount() > 0 ? this : nullptr);
        m_relaying = false;
        for (int i = 0; i < m_children.getCount(); ++i)
            m_children[i]->setValue(access, value);
        m_relaying = true;
        this->signalChanged.emit(nullptr);
    }

    // The first child's value; the typed base's neutral value without one.
    Value getValue(const TSourceAccess& access) override
    {
        if (m_children.getCount() == 0)
            return Base::getValue(access);
        return m_children[0]->getValue(access);
    }

    // Whether every child holds the first child's value. A NaN differs from
    // everything, an empty text from every other text.
    bool hasSingleValue() override
    {
        const int n = m_children.getCount();
        if (n < 2)
            return true;
        const TSourceAccess access{};
        const Value first = m_children[0]->getValue(access);
        for (int i = 1; i < n; ++i) {
            if (!(m_children[i]->getValue(access) == first))
                return false;
        }
        return true;
    }

private:
    void onChildChanged(CQelOB* argument)
    {
        if (!m_relaying)
            return;
        qel_refptr<ReferenceQelOB> keepAlive(this->getRefCount() > 0 ? this : nullptr);
        this->signalChanged.emit(argument);
    }

    // Whether target is source or lies below it among multi sources.
    static bool contains(Base* source, const Base* target)
    {
        if (source == target)
            return true;
        auto* multi = dynamic_cast<TMultiSource*>(source);
        if (!multi)
            return false;
        for (int i = 0; i < multi->m_children.getCount(); ++i) {
            if (contains(multi->m_children[i], target))
                return true;
        }
        return false;
    }

    CReferenceGrowList<Base> m_children;
    bool m_relaying = true;
    std::vector<sigc::connection> m_relays;
};

class CMultiStringSource : public TMultiSource<CStringSource> {
public:
    using TMultiSource::TMultiSource;
    CQelString getClassName() override { return u"CMultiStringSource"; }
};

class CMultiIntSource : public TMultiSource<CIntSource> {
public:
    using TMultiSource::TMultiSource;
    CQelString getClassName() override { return u"CMultiIntSource"; }
};

class CMultiFloatSource : public TMultiSource<CFloatSource> {
public:
    using TMultiSource::TMultiSource;
    CQelString getClassName() override { return u"CMultiFloatSource"; }
};

class CMultiBoolSource : public TMultiSource<CBoolSource> {
public:
    using TMultiSource::TMultiSource;
    CQelString getClassName() override { return u"CMultiBoolSource"; }
};

class CMultiVectorSource : public TMultiSource<CVectorSource> {
public:
    using TMultiSource::TMultiSource;
    CQelString getClassName() override { return u"CMultiVectorSource"; }
};
