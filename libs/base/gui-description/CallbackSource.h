// Callback sources: a row served by two functions. Whoever makes the source
// connects its getter to signalGet and its setter to signalSet; the source
// keeps no other reference and owns nothing of what is connected.
#pragma once

#include <sigc++/signal.h>

#include "gui-description/DataSource.h"

template <class Base>
class TCallbackSource : public Base {
public:
    using Value = typename Base::ValueType;

    explicit TCallbackSource(CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)
        : Base(undoDocument, owner)
    {
    }

    // Receives every written value; the access record is not passed on.
    sigc::signal<void, const Value&> signalSet;
    // Asked on every read: the answer of the last callable slot, the typed
    // base's neutral value when no slot is connected or none can be called.
    sigc::signal<Value> signalGet;

    void setValue(const TSourceAccess& /*access*/, typename Base::ArgType value) override { signalSet.emit(value); }
    Value getValue(const TSourceAccess& /*access*/) override { return signalGet.emit(); }
};

class CCallbackStringSource : public TCallbackSource<CStringSource> {
public:
    using TCallbackSource::TCallbackSource;
    CQelString getClassName() override { return u"CCallbackStringSource"; }
};

class CCallbackIntSource : public TCallbackSource<CIntSource> {
public:
    using TCallbackSource::TCallbackSource;
    CQelString getClassName() override { return u"CCallbackIntSource"; }
};

class CCallbackFloatSource : public TCallbackSource<CFloatSource> {
public:
    using TCallbackSource::TCallbackSource;
    CQelString getClassName() override { return u"CCallbackFloatSource"; }
};

class CCallbackBoolSource : public TCallbackSource<CBoolSource> {
public:
    using TCallbackSource::TCallbackSource;
    CQelString getClassName() override { return u"CCallbackBoolSource"; }
};

// Without a callable getter the answer is the zero vector.
class CCallbackVectorSource : public TCallbackSource<CVectorSource> {
public:
    using TCallbackSource::TCallbackSource;
    CQelString getClassName() override { return u"CCallbackVectorSource"; }
};
