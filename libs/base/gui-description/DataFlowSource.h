// Sources that bind a row to one attribute of a data-flow node (a
// DataContainer): one class per value type, plus CClassPropertyDAGSource for
// an attribute that holds an object (no value access; the row only shows
// the link).
//
// A read evaluates the attribute as the data-flow graph does (a linked
// attribute takes its feeder's value, a dirty computed one is computed
// first), each read as a new calculation on the global calculation context.
// A write stores the value into the node inside a timed undo step of the
// source's undo document and marks what depends on it changed.
//
// An attribute computed from others of its node (flag 0x20) is locked: writes
// are dropped and reads give the zero value without touching the calculation
// context. An attribute fed by a connection (flag 0x08) takes no writes (its
// feeder would overwrite them) but reads its feeder's value, which is what
// the row has to show. An index outside the node and an attribute of another
// value type are treated as locked, so no exception reaches the row.
//
// The container is not counted: the panel keeps its viewer alive. The
// source's owner object is that viewer (the container itself when it has
// none), so the rows bound to the source register under the viewer and
// leave the panel when it is deleted.
//
// Value conversions: float attributes take the nearest float of the row's
// double (a finite value beyond the float range becomes the largest float of
// its sign); vector-2 and vector-3 attributes take the first components of
// the row's four and read back with the missing ones 0.
#pragma once

#include "gui-description/DataSource.h"
#include "math/Vector.h"
#include "text/QelString.h"

class BaseProperty;
class DataContainer;

// The binding shared by the family: container, attribute index, and the
// mark bit of the bound attribute.
template <class Base>
class CDAGBoundSource : public Base {
public:
    DataContainer* getDataContainer() override { return m_container; }
    int getAttributeIndex() override { return m_index; }
    bool isAttributeMarked() override;
    // Clearing always works; setting only where the description allows the
    // mark.
    void setAttributeMarked(bool on) override;

protected:
    CDAGBoundSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument);
    // The bound property, or null for a missing container or an index
    // outside it.
    BaseProperty* boundProperty() const;

    DataContainer* m_container; // not counted
    int32_t m_index;
};

// Conversions between a row's value V and an attribute's value A.
template <class V, class A>
struct TDAGConversion {
    static A toAttribute(const V& value) { return value; }
    static V toRow(const A& value) { return value; }
};

template <>
struct TDAGConversion<double, float> {
    static float toAttribute(double value);
    static double toRow(float value) { return value; }
};

template <>
struct TDAGConversion<CVector4, CVector2> {
    static CVector2 toAttribute(const CVector4& v) { return CVector2(v.x, v.y); }
    static CVector4 toRow(const CVector2& v) { return CVector4(v.x, v.y, 0.0f, 0.0f); }
};

template <>
struct TDAGConversion<CVector4, CVector3> {
    static CVector3 toAttribute(const CVector4& v) { return CVector3(v.x, v.y, v.z); }
    static CVector4 toRow(const CVector3& v) { return CVector4(v.x, v.y, v.z, 0.0f); }
};

// A typed data-flow source: Base is the typed source base, A the attribute's
// value type.
template <class Base, class A>
class CDAGValueSource : public CDAGBoundSource<Base> {
public:
    using Value = typename Base::ValueType;
    using Conversion = TDAGConversion<Value, A>;

    // Reads the attribute in a new calculation; the zero value when locked.
    Value getValue(const TSourceAccess& access) override;
    // Stores the converted value in a timed undo step; does not emit the
    // changed signal (the row does).
    void setValue(const TSourceAccess& access, typename Base::ArgType value) override;

protected:
    using CDAGBoundSource<Base>::CDAGBoundSource;

private:
    // The bound property when it holds an A and is open to the access.
    BaseProperty* accessibleProperty(bool write) const;
};

class CStringDAGSource : public CDAGValueSource<CStringSource, CQelString> {
public:
    CStringDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CBoolDAGSource : public CDAGValueSource<CBoolSource, bool> {
public:
    CBoolDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CIntDAGSource : public CDAGValueSource<CIntSource, int> {
public:
    CIntDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CFloatDAGSource : public CDAGValueSource<CFloatSource, float> {
public:
    CFloatDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CDoubleDAGSource : public CDAGValueSource<CFloatSource, double> {
public:
    CDoubleDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CVector2DAGSource : public CDAGValueSource<CVectorSource, CVector2> {
public:
    CVector2DAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CVector3DAGSource : public CDAGValueSource<CVectorSource, CVector3> {
public:
    CVector3DAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

class CVector4DAGSource : public CDAGValueSource<CVectorSource, CVector4> {
public:
    CVector4DAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGValueSource(container, index, tag, undoDocument)
    {
    }
};

// Binds a class-typed row (an attribute holding an object) for its link
// operations; it offers no value.
class CClassPropertyDAGSource : public CDAGBoundSource<CSource> {
public:
    CClassPropertyDAGSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
        : CDAGBoundSource(container, index, tag, undoDocument)
    {
    }
    bool hasValue() override { return false; }
};
