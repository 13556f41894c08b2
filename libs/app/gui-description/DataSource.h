// Typed value sources behind the rows of a description tree: a row reads and
// writes its value through a source, and the source tells its listeners when
// the value was changed through it.
#pragma once

#include <sigc++/signal.h>

#include "core/QelOB.h"
#include "platform/Keys.h"
#include "text/QelString.h"

class CBaseSource : public ReferenceQelOB {
public:
    // Emitted by notifyChanged with the source.
    sigc::signal<void, CBaseSource*> signalChanged;

    virtual void notifyChanged() { signalChanged.emit(this); }
};

template <class T>
class CValueSource : public CBaseSource {
public:
    using ValueType = T;
    virtual T getValue() = 0;
    virtual void setValue(const T& value) = 0;
};

using CBoolSource = CValueSource<bool>;
using CIntSource = CValueSource<int>;
// Float rows work in double precision.
using CFloatSource = CValueSource<double>;
using CStringSource = CValueSource<CQelString>;
template <class T>
using CGeneralSource = CValueSource<T>;

// A source over a plain variable (no deferral, no undo).
template <class T>
class CPointerSource : public CValueSource<T> {
public:
    explicit CPointerSource(T* target) : m_target(target) {}
    T getValue() override { return m_target ? *m_target : T(); }
    void setValue(const T& value) override
    {
        if (m_target)
            *m_target = value;
    }

private:
    T* m_target;
};
