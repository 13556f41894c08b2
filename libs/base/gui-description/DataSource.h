// The typed bases of the data sources. Each adds the operations of one value
// type to CSource with neutral bodies (reads give the neutral value, writes
// are ignored), so that a concrete source overrides only what it supports.
// Every getter and setter takes the access record first.
//
// Float sources exchange double; vector sources always exchange four
// components (a source over a shorter vector reads the missing ones as 0 and
// ignores them on a write).
#pragma once

#include "core/HotKey.h"
#include "gui-description/Source.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CTreeModel;
class CUndoVectorListener;

class CStringSource : public CSource {
public:
    using ValueType = CQelString;
    // How setValue takes the value.
    using ArgType = const CQelString&;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, const CQelString& /*value*/) {}
    virtual CQelString getValue(const TSourceAccess& /*access*/) { return CQelString(); }
};

class CIntSource : public CSource {
public:
    using ValueType = int;
    // How setValue takes the value.
    using ArgType = int;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, int /*value*/) {}
    virtual int getValue(const TSourceAccess& /*access*/) { return 0; }
};

class CFloatSource : public CSource {
public:
    using ValueType = double;
    // How setValue takes the value.
    using ArgType = double;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, double /*value*/) {}
    virtual double getValue(const TSourceAccess& /*access*/) { return 0.0; }
};

class CBoolSource : public CSource {
public:
    using ValueType = bool;
    // How setValue takes the value.
    using ArgType = bool;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, bool /*value*/) {}
    virtual bool getValue(const TSourceAccess& /*access*/) { return false; }
};

class CVectorSource : public CSource {
public:
    using ValueType = CVector4;
    // How setValue takes the value.
    using ArgType = const CVector4&;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, const CVector4& /*value*/) {}
    virtual CVector4 getValue(const TSourceAccess& /*access*/) { return CVector4(0, 0, 0, 0); }
};

class CIVectorSource : public CSource {
public:
    using ValueType = CIVector4;
    // How setValue takes the value.
    using ArgType = const CIVector4&;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, const CIVector4& /*value*/) {}
    virtual CIVector4 getValue(const TSourceAccess& /*access*/) { return CIVector4(0, 0, 0, 0); }
};

// A source of a whole value of T (key bindings: CGeneralSource<THotKey>).
template <class T>
class CGeneralSource : public CSource {
public:
    using ValueType = T;
    // How setValue takes the value.
    using ArgType = const T&;
    using CSource::CSource;
    virtual void setValue(const TSourceAccess& /*access*/, const T& /*value*/) {}
    virtual T getValue(const TSourceAccess& /*access*/) { return T(); }
};

// The source of a function row: a value for each x.
class CFunctionSource : public CSource {
public:
    using CSource::CSource;
    virtual double getFunctionValue(const TSourceAccess& /*access*/, float /*x*/) { return 0.0; }
};

// The source of a command row.
class CCommandSource : public CSource {
public:
    using CSource::CSource;
    virtual void execute() {}
};

// The source of a tree-view row.
class CTreeModelSource : public CSource {
public:
    using CSource::CSource;
    virtual CTreeModel* getModel() { return nullptr; }
};

// Stands for an object reference somewhere in the edited data and writes a
// new object into that place.
class CReferenceSource : public CSource {
public:
    using CSource::CSource;
    virtual CQelString getLabel() { return CQelString(); }
    virtual void setReference(const TSourceAccess& /*access*/, ReferenceQelOB* /*object*/) {}
    virtual ReferenceQelOB* getReference(const TSourceAccess& /*access*/) { return nullptr; }
};

// Stands for a list of object references.
class CReferenceListSource : public CSource {
public:
    using CSource::CSource;
    virtual int getCount() { return 0; }
    // A new source for the element at index that the caller takes over
    // (count 0 on return); null here.
    virtual CReferenceSource* getItemSource(int /*index*/) { return nullptr; }
    virtual void insert(int /*index*/, ReferenceQelOB* /*object*/) {}
    virtual void removeAt(int /*index*/) {}
    virtual void swap(int /*i*/, int /*j*/) {}
    virtual void addListener(CUndoVectorListener* /*listener*/, ReferenceQelOB* /*cookie*/) {}
    virtual void removeListener(CUndoVectorListener* /*listener*/, ReferenceQelOB* /*cookie*/) {}
};

// The typed base of a value type, for code that is generic over the value
// (pointer and deferred sources, general rows).
template <class T>
struct TSourceBase {
    using Type = CGeneralSource<T>;
};
template <>
struct TSourceBase<CQelString> {
    using Type = CStringSource;
};
template <>
struct TSourceBase<int> {
    using Type = CIntSource;
};
template <>
struct TSourceBase<double> {
    using Type = CFloatSource;
};
template <>
struct TSourceBase<bool> {
    using Type = CBoolSource;
};
template <>
struct TSourceBase<CVector4> {
    using Type = CVectorSource;
};
template <>
struct TSourceBase<CIVector4> {
    using Type = CIVectorSource;
};

// CValueSource<int> is CIntSource, CValueSource<THotKey> is
// CGeneralSource<THotKey>, and so on.
template <class T>
using CValueSource = typename TSourceBase<T>::Type;
