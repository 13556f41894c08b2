// Sources over undo-watched values (CWatchedValue<T, true>): every write goes
// through the watched assignment (one undo record per value and undo step,
// change notices around it), and every watched change of the value, whoever
// makes it on this thread, makes the source emit its changed signal, inside
// the assignment.
//
// Each source registers a CUndoChangeEvents listener for the value's address
// with the calling thread's undo control; the registration token in its
// registrations holds the only counted reference to the listener and removes
// the registration when the source dies. The source is created, edited and
// destroyed on the thread that builds its panel.
//
// When the watched value is destroyed first, the source sets its destroyed
// flag, forgets the value and emits its changed signal once; from then on
// reads give the neutral value, writes do nothing, and its destruction leaves
// the control alone (the control dropped the registration with the notice).
//
// Scalar sources open a timed undo step around a write (writes less than half
// a second apart form one step); vector, rectangle and box sources open none,
// so their records join the newest step.
#pragma once

#include "gui-description/DataSource.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "undo/ChangeEvents.h"
#include "undo/Watched.h"

// How a source's value type V (what rows exchange) maps to the watched type T.
// Corner selects m_min (true) or m_max (false) of rectangles and boxes; the
// other types ignore it.
template <class T>
struct TWatchedSourceTraits;

// Values of the same type differ when any component differs; a NaN differs
// from everything.
struct TWatchedComparison {
    template <class T>
    static bool same(const T& a, const T& b)
    {
        return a == b;
    }
};

// Rules is the value-type rule (read, build, same, kTimed); a source over a
// value held in another form (a text parsed on every read) brings its own.
template <class Base, class T, bool recordUndo = true, class Rules = TWatchedSourceTraits<T>>
class CWatchedValueSource : public Base {
public:
    using Watched = CWatchedValue<T, recordUndo>;
    using Traits = Rules;
    using Value = typename Base::ValueType;

    // The typed value is read under the source's undo document. Neutral once
    // the value is gone.
    Value getValue(const TSourceAccess& /*access*/) override
    {
        if (!m_value)
            return Value();
        CUndoDocumentGuard guard(this->getUndoDocument());
        return Traits::read(m_value->get(), m_corner);
    }

    void setValue(const TSourceAccess& /*access*/, typename Base::ArgType value) override
    {
        if (!m_value)
            return;
        CUndoDocumentGuard guard(this->getUndoDocument());
        if constexpr (Traits::kTimed) {
            CUndoTimedSnapshot step;
            beforeWrite();
            assign(Traits::build(m_value->get(), value, m_corner));
        } else {
            beforeWrite();
            assign(Traits::build(m_value->get(), value, m_corner));
        }
    }

    void notifyChanged() override { emitChanged(); }

    // A release that drops the last holder while the changed signal emits
    // (a row removed by a handler of its own source) is carried out when the
    // emission ends, so the signal is not destroyed while it emits.
    void dispose() override
    {
        if (m_emitting > 0)
            m_disposeWhenDone = true;
        else
            delete this;
    }

    // The watched value, null once it was destroyed.
    Watched* getWatched() const { return m_value; }
    bool getCorner() const { return m_corner; }
    const CEventRegisterUnregister& getRegistrations() const { return m_registrations; }

protected:
    CWatchedValueSource(Watched* value, bool corner, CUndoDocument* undoDocument, CQelOB* owner)
        : Base(undoDocument, owner), m_value(value), m_corner(corner)
    {
        if (!m_value)
            return;
        auto* events = new CUndoChangeEvents();
        events->signalAfterChange.connect(sigc::mem_fun(*this, &CWatchedValueSource::onValueChanged));
        events->signalDestroyed.connect(sigc::mem_fun(*this, &CWatchedValueSource::onValueDestroyed));
        m_registrations.add(m_value, events);
    }

    // Runs inside a write's guards, before the new value is built (a
    // derived source records a change of its own into the same step).
    virtual void beforeWrite() {}

    // The watched assignment when the value differs by the type's rule.
    void assign(const T& value)
    {
        if (!Traits::same(m_value->get(), value))
            m_value->assignChanged(value);
    }

    // Emits the changed signal as notifyChanged does.
    void onValueChanged(ReferenceQelOB* /*cookie*/) { emitChanged(); }

    void onValueDestroyed(ReferenceQelOB* /*cookie*/)
    {
        m_registrations.forget(m_value);
        m_value = nullptr;
        this->setValueDestroyed();
        emitChanged();
    }

    void emitChanged()
    {
        ++m_emitting;
        Base::notifyChanged();
        if (--m_emitting == 0 && m_disposeWhenDone && this->getRefCount() <= 0)
            delete this;
    }

private:
    Watched* m_value;
    bool m_corner;
    bool m_disposeWhenDone = false;
    int32_t m_emitting = 0;
    CEventRegisterUnregister m_registrations;
};

// ---------------------------------------------------------------------------
// Value types

template <class T>
struct TWatchedScalarTraits : TWatchedComparison {
    static constexpr bool kTimed = true;
    static T read(const T& stored, bool) { return stored; }
    template <class V>
    static T build(const T&, const V& value, bool)
    {
        return static_cast<T>(value);
    }
};

template <>
struct TWatchedSourceTraits<int> : TWatchedScalarTraits<int> {};
template <>
struct TWatchedSourceTraits<bool> : TWatchedScalarTraits<bool> {};
template <>
struct TWatchedSourceTraits<double> : TWatchedScalarTraits<double> {};
// Rows write doubles; the value is rounded to float before it is compared.
template <>
struct TWatchedSourceTraits<float> : TWatchedScalarTraits<float> {};

// Vectors: rows exchange four components; missing ones read as 0 and are
// ignored on a write.
template <>
struct TWatchedSourceTraits<CVector2> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CVector4 read(const CVector2& v, bool) { return CVector4(v.x, v.y, 0, 0); }
    static CVector2 build(const CVector2&, const CVector4& v, bool) { return CVector2(v.x, v.y); }
};
template <>
struct TWatchedSourceTraits<CVector3> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CVector4 read(const CVector3& v, bool) { return CVector4(v.x, v.y, v.z, 0); }
    static CVector3 build(const CVector3&, const CVector4& v, bool) { return CVector3(v.x, v.y, v.z); }
};
template <>
struct TWatchedSourceTraits<CVector4> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CVector4 read(const CVector4& v, bool) { return v; }
    static CVector4 build(const CVector4&, const CVector4& v, bool) { return v; }
};
template <>
struct TWatchedSourceTraits<CIVector2> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CIVector4 read(const CIVector2& v, bool) { return CIVector4(v.x, v.y, 0, 0); }
    static CIVector2 build(const CIVector2&, const CIVector4& v, bool) { return CIVector2(v.x, v.y); }
};
template <>
struct TWatchedSourceTraits<CIVector3> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CIVector4 read(const CIVector3& v, bool) { return CIVector4(v.x, v.y, v.z, 0); }
    static CIVector3 build(const CIVector3&, const CIVector4& v, bool) { return CIVector3(v.x, v.y, v.z); }
};
template <>
struct TWatchedSourceTraits<CIVector4> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CIVector4 read(const CIVector4& v, bool) { return v; }
    static CIVector4 build(const CIVector4&, const CIVector4& v, bool) { return v; }
};

// Rectangles and boxes: one corner is read and written; the write keeps the
// other corner, and its undo record holds the whole old rectangle or box.
template <>
struct TWatchedSourceTraits<CRect> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CVector4 read(const CRect& r, bool corner)
    {
        const CVector2& c = corner ? r.m_min : r.m_max;
        return CVector4(c.x, c.y, 0, 0);
    }
    static CRect build(CRect r, const CVector4& v, bool corner)
    {
        (corner ? r.m_min : r.m_max) = CVector2(v.x, v.y);
        return r;
    }
};
template <>
struct TWatchedSourceTraits<CBox> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CVector4 read(const CBox& b, bool corner)
    {
        const CVector3& c = corner ? b.m_min : b.m_max;
        return CVector4(c.x, c.y, c.z, 0);
    }
    static CBox build(CBox b, const CVector4& v, bool corner)
    {
        (corner ? b.m_min : b.m_max) = CVector3(v.x, v.y, v.z);
        return b;
    }
};
template <>
struct TWatchedSourceTraits<CIntRect> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CIVector4 read(const CIntRect& r, bool corner)
    {
        const CIVector2& c = corner ? r.m_min : r.m_max;
        return CIVector4(c.x, c.y, 0, 0);
    }
    static CIntRect build(CIntRect r, const CIVector4& v, bool corner)
    {
        (corner ? r.m_min : r.m_max) = CIVector2(v.x, v.y);
        return r;
    }
};
template <>
struct TWatchedSourceTraits<CIntBox> : TWatchedComparison {
    static constexpr bool kTimed = false;
    static CIVector4 read(const CIntBox& b, bool corner)
    {
        const CIVector3& c = corner ? b.m_min : b.m_max;
        return CIVector4(c.x, c.y, c.z, 0);
    }
    static CIntBox build(CIntBox b, const CIVector4& v, bool corner)
    {
        (corner ? b.m_min : b.m_max) = CIVector3(v.x, v.y, v.z);
        return b;
    }
};

// Texts: two empty texts are the same, an empty and a non-empty one differ,
// two non-empty ones are the same when their characters are.
template <>
struct TWatchedSourceTraits<CQelString> {
    static constexpr bool kTimed = true;
    static bool same(const CQelString& a, const CQelString& b)
    {
        return a.isEmpty() ? b.isEmpty() : a == b;
    }
    static CQelString read(const CQelString& stored, bool) { return stored; }
    static CQelString build(const CQelString&, const CQelString& value, bool) { return value; }
};

// ---------------------------------------------------------------------------
// The sources

extern template class CWatchedValueSource<CIntSource, int>;
extern template class CWatchedValueSource<CBoolSource, bool>;
extern template class CWatchedValueSource<CFloatSource, double>;
extern template class CWatchedValueSource<CFloatSource, float>;
extern template class CWatchedValueSource<CVectorSource, CVector2>;
extern template class CWatchedValueSource<CVectorSource, CVector3>;
extern template class CWatchedValueSource<CVectorSource, CVector4>;
extern template class CWatchedValueSource<CVectorSource, CRect>;
extern template class CWatchedValueSource<CVectorSource, CBox>;
extern template class CWatchedValueSource<CIVectorSource, CIVector2>;
extern template class CWatchedValueSource<CIVectorSource, CIVector3>;
extern template class CWatchedValueSource<CIVectorSource, CIVector4>;
extern template class CWatchedValueSource<CIVectorSource, CIntRect>;
extern template class CWatchedValueSource<CIVectorSource, CIntBox>;
extern template class CWatchedValueSource<CStringSource, CQelString, true>;
extern template class CWatchedValueSource<CStringSource, CQelString, false>;

// A source over a whole value: (value, undo document or none, owner).
#define ORB_WATCHED_VALUE_SOURCE(Name, Base, T)                                                                    \
    class Name final : public CWatchedValueSource<Base, T> {                                                       \
    public:                                                                                                        \
        Name(CWatchedValue<T, true>* value, CUndoDocument* undoDocument = nullptr, CQelOB* owner = nullptr)        \
            : CWatchedValueSource<Base, T>(value, false, undoDocument, owner)                                      \
        {                                                                                                          \
        }                                                                                                          \
    }

// A source over one corner of a rectangle or box: (value, corner (true:
// m_min), undo document or none, owner).
#define ORB_WATCHED_CORNER_SOURCE(Name, Base, T)                                                                   \
    class Name final : public CWatchedValueSource<Base, T> {                                                       \
    public:                                                                                                        \
        Name(CWatchedValue<T, true>* value, bool corner, CUndoDocument* undoDocument = nullptr,                    \
             CQelOB* owner = nullptr)                                                                              \
            : CWatchedValueSource<Base, T>(value, corner, undoDocument, owner)                                     \
        {                                                                                                          \
        }                                                                                                          \
    }

ORB_WATCHED_VALUE_SOURCE(CIntValueSource, CIntSource, int);
ORB_WATCHED_VALUE_SOURCE(CBoolValueSource, CBoolSource, bool);
ORB_WATCHED_VALUE_SOURCE(CFloatValueSource, CFloatSource, double);
ORB_WATCHED_VALUE_SOURCE(CRealFloatValueSource, CFloatSource, float);
ORB_WATCHED_VALUE_SOURCE(CVector2ValueSource, CVectorSource, CVector2);
ORB_WATCHED_VALUE_SOURCE(CVector3ValueSource, CVectorSource, CVector3);
ORB_WATCHED_VALUE_SOURCE(CVector4ValueSource, CVectorSource, CVector4);
ORB_WATCHED_CORNER_SOURCE(CRectValueSource, CVectorSource, CRect);
ORB_WATCHED_CORNER_SOURCE(CBoxValueSource, CVectorSource, CBox);
ORB_WATCHED_VALUE_SOURCE(CIVector2ValueSource, CIVectorSource, CIVector2);
ORB_WATCHED_VALUE_SOURCE(CIVector3ValueSource, CIVectorSource, CIVector3);
ORB_WATCHED_VALUE_SOURCE(CIVector4ValueSource, CIVectorSource, CIVector4);
ORB_WATCHED_CORNER_SOURCE(CIntRectValueSource, CIVectorSource, CIntRect);
ORB_WATCHED_CORNER_SOURCE(CIntBoxValueSource, CIVectorSource, CIntBox);

// A source over a watched text: (value, undo document or none, owner).
// CStringValueSource<true> records undo, CStringValueSource<false> (over a
// value that records none) only assigns and notifies.
template <bool recordUndo>
class CStringValueSource final : public CWatchedValueSource<CStringSource, CQelString, recordUndo> {
public:
    CStringValueSource(CWatchedValue<CQelString, recordUndo>* value, CUndoDocument* undoDocument = nullptr,
                       CQelOB* owner = nullptr)
        : CWatchedValueSource<CStringSource, CQelString, recordUndo>(value, false, undoDocument, owner)
    {
    }
};

#undef ORB_WATCHED_VALUE_SOURCE
#undef ORB_WATCHED_CORNER_SOURCE
