// Pointer sources: a row edits a plain member of an object in place. The
// source keeps the member's address (not owned; the member must outlive the
// source) and reads or writes it whenever the row asks, with the source's
// undo document attached to the thread's undo control meanwhile. A write is
// unconditional: no comparison, no undo record, no signal (the row notifies).
// Without a target a read gives the neutral value and a write does nothing.
#pragma once

#include "gui-description/DataSource.h"
#include "undo/UndoControl.h"

namespace qel_pointer_source {

// Conversions between a member and the value its typed base exchanges.
template <class T>
inline T widen(const T& member)
{
    return member;
}
inline double widen(const float& member)
{
    return member;
}
inline CVector4 widen(const CVector2& member)
{
    return CVector4(member.x, member.y, 0.0f, 0.0f);
}
inline CVector4 widen(const CVector3& member)
{
    return CVector4(member.x, member.y, member.z, 0.0f);
}

template <class T>
inline void narrow(const T& value, T& member)
{
    member = value;
}
inline void narrow(double value, float& member)
{
    member = static_cast<float>(value);
}
inline void narrow(const CVector4& value, CVector2& member)
{
    member.x = value.x;
    member.y = value.y;
}
inline void narrow(const CVector4& value, CVector3& member)
{
    member.x = value.x;
    member.y = value.y;
    member.z = value.z;
}

} // namespace qel_pointer_source

// The pointer source over a member of type Target behind the typed base Base.
template <class Base, class Target>
class TPointerSource : public Base {
public:
    using ValueType = typename Base::ValueType;

    explicit TPointerSource(Target* target, CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)
        : Base(undoDocument, owner), m_target(target)
    {
    }

    ValueType getValue(const TSourceAccess& /*access*/) override
    {
        if (!m_target)
            return Base::getValue({});
        CUndoDocumentGuard attach(this->m_undoDocument);
        return qel_pointer_source::widen(*m_target);
    }
    void setValue(const TSourceAccess& /*access*/, typename Base::ArgType value) override
    {
        if (!m_target)
            return;
        CUndoDocumentGuard attach(this->m_undoDocument);
        qel_pointer_source::narrow(value, *m_target);
    }

    Target* getTarget() const { return m_target; }

private:
    Target* m_target;
};

class CStringPointerSource : public TPointerSource<CStringSource, CQelString> {
public:
    using TPointerSource::TPointerSource;
};

class CIntPointerSource : public TPointerSource<CIntSource, int> {
public:
    using TPointerSource::TPointerSource;
};

class CBoolPointerSource : public TPointerSource<CBoolSource, bool> {
public:
    using TPointerSource::TPointerSource;
};

// Reads widen the float to double; writes round the double to the nearest float.
class CFloatPointerSource : public TPointerSource<CFloatSource, float> {
public:
    using TPointerSource::TPointerSource;
};

// Reads (x, y, 0, 0); writes x and y.
class CVector2PointerSource : public TPointerSource<CVectorSource, CVector2> {
public:
    using TPointerSource::TPointerSource;
};

// Reads (x, y, z, 0); writes x, y and z.
class CVector3PointerSource : public TPointerSource<CVectorSource, CVector3> {
public:
    using TPointerSource::TPointerSource;
};

class CVector4PointerSource : public TPointerSource<CVectorSource, CVector4> {
public:
    using TPointerSource::TPointerSource;
};

template <class T>
class CGeneralPointerSource : public TPointerSource<CGeneralSource<T>, T> {
public:
    using TPointerSource<CGeneralSource<T>, T>::TPointerSource;
};
