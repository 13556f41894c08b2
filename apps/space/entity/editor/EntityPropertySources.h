// The data sources through which the property panel edits the stored value
// of one module member (an EntityModulNormalProperty, whose value is text).
// Every read parses the current text into the row's value type; every write
// formats the row's value into text and stores it through the watched text,
// so the change is an undo command and reaches every source bound to the
// same text (the other corner of a box, another panel). Writes open a timed
// undo step: writes less than half a second apart form one step.
//
// One template serves every value type and mode: the rule of a value type
// says how its text reads and writes (TEntityTextRule), the mode says
// whether a write also turns an input without a value (ivNone) into a
// static one (ivStatic). Box and rectangle values are edited one corner per
// source; a corner write keeps the other corner as the text has it.
//
// Texts that do not parse never leave a source: a read gives the type's
// default and a write leaves the text as it was, each with a log line.
//
// A source must be made, used and destroyed on one thread (its listener is
// registered with that thread's undo control). When the property goes first
// the source forgets it, tells its row once, and reads neutral values from
// then on.
#pragma once

#include "gui-description/ValueSource.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "store/PropertyTypes.h"
#include "text/QelString.h"
#include "undo/Watched.h"

namespace QelGame {

// How the text of a value of type T reads into, and is written from, the
// value V that rows exchange. A corner source passes which corner it edits
// (true: m_min). Equal texts (both empty, or the same characters) are no
// change.
template <class T, class V>
struct TEntityTextRule : TWatchedSourceTraits<CQelString> {
    static V read(const CQelString& text, bool minCorner);
    // The new text; the current one unchanged when it does not parse (for
    // the kinds that keep components of the current value).
    static CQelString build(const CQelString& text, const V& value, bool minCorner);
};

// The source over one stored property's text. Input is true for inputs
// (pmInput), MinCorner picks the corner of a box or rectangle source.
template <class Base, class T, bool Input, bool MinCorner = false>
class CEntityPropertySource final
    : public CWatchedValueSource<Base, CQelString, true, TEntityTextRule<T, typename Base::ValueType>> {
    using Super = CWatchedValueSource<Base, CQelString, true, TEntityTextRule<T, typename Base::ValueType>>;

public:
    using Text = CWatchedValue<CQelString>;
    using Kind = CWatchedValue<TEntityModulPropertyIValueType>;

    // A plain property's source: its text, the panel's undo document (may
    // be null) and the property as the edited object.
    CEntityPropertySource(Text* value, CUndoDocument* undoDocument, CQelOB* property)
        requires(!Input)
        : Super(value, MinCorner, undoDocument, property)
    {
    }
    // An input's source also points at its input kind.
    CEntityPropertySource(Text* value, Kind* kind, CUndoDocument* undoDocument, CQelOB* property)
        requires(Input)
        : Super(value, MinCorner, undoDocument, property), m_kind(kind)
    {
    }

protected:
    // A write gives an input without a value a static one, also when the
    // text then stays the same.
    void beforeWrite() override
    {
        if constexpr (Input) {
            if (m_kind && m_kind->get() == ivNone)
                *m_kind = ivStatic;
        }
    }

private:
    Kind* m_kind = nullptr;
};

// The sources by value type, plain (…Source) and input (…ISource); the
// digit 1 edits the minimum corner, 2 the maximum corner.
using CEntityIntSource = CEntityPropertySource<CIntSource, int, false>;
using CEntityIntISource = CEntityPropertySource<CIntSource, int, true>;
using CEntityFloatSource = CEntityPropertySource<CFloatSource, float, false>;
using CEntityFloatISource = CEntityPropertySource<CFloatSource, float, true>;
using CEntityDoubleSource = CEntityPropertySource<CFloatSource, double, false>;
using CEntityDoubleISource = CEntityPropertySource<CFloatSource, double, true>;
using CEntityBoolSource = CEntityPropertySource<CBoolSource, bool, false>;
using CEntityBoolISource = CEntityPropertySource<CBoolSource, bool, true>;
using CEntityStringISource = CEntityPropertySource<CStringSource, CQelString, true>;
using CEntityVector2Source = CEntityPropertySource<CVectorSource, CVector2, false>;
using CEntityVector2ISource = CEntityPropertySource<CVectorSource, CVector2, true>;
using CEntityVector3Source = CEntityPropertySource<CVectorSource, CVector3, false>;
using CEntityVector3ISource = CEntityPropertySource<CVectorSource, CVector3, true>;
using CEntityVector4Source = CEntityPropertySource<CVectorSource, CVector4, false>;
using CEntityVector4ISource = CEntityPropertySource<CVectorSource, CVector4, true>;
using CEntityIVector2Source = CEntityPropertySource<CIVectorSource, CIVector2, false>;
using CEntityIVector2ISource = CEntityPropertySource<CIVectorSource, CIVector2, true>;
using CEntityIVector3Source = CEntityPropertySource<CIVectorSource, CIVector3, false>;
using CEntityIVector3ISource = CEntityPropertySource<CIVectorSource, CIVector3, true>;
using CEntityIVector4Source = CEntityPropertySource<CIVectorSource, CIVector4, false>;
using CEntityIVector4ISource = CEntityPropertySource<CIVectorSource, CIVector4, true>;
using CEntityIntBox1Source = CEntityPropertySource<CIVectorSource, CIntBox, false, true>;
using CEntityIntBox1ISource = CEntityPropertySource<CIVectorSource, CIntBox, true, true>;
using CEntityIntBox2Source = CEntityPropertySource<CIVectorSource, CIntBox, false, false>;
using CEntityIntBox2ISource = CEntityPropertySource<CIVectorSource, CIntBox, true, false>;
using CEntityBox1Source = CEntityPropertySource<CVectorSource, CBox, false, true>;
using CEntityBox1ISource = CEntityPropertySource<CVectorSource, CBox, true, true>;
using CEntityBox2Source = CEntityPropertySource<CVectorSource, CBox, false, false>;
using CEntityBox2ISource = CEntityPropertySource<CVectorSource, CBox, true, false>;
using CEntityRect1Source = CEntityPropertySource<CVectorSource, CRect, false, true>;
using CEntityRect1ISource = CEntityPropertySource<CVectorSource, CRect, true, true>;
using CEntityRect2Source = CEntityPropertySource<CVectorSource, CRect, false, false>;
using CEntityRect2ISource = CEntityPropertySource<CVectorSource, CRect, true, false>;
using CEntityIntRect1Source = CEntityPropertySource<CIVectorSource, CIntRect, false, true>;
using CEntityIntRect1ISource = CEntityPropertySource<CIVectorSource, CIntRect, true, true>;
using CEntityIntRect2Source = CEntityPropertySource<CIVectorSource, CIntRect, false, false>;
using CEntityIntRect2ISource = CEntityPropertySource<CIVectorSource, CIntRect, true, false>;

// The text rules, made once in EntityPropertySources.cpp.
extern template struct TEntityTextRule<int, int>;
extern template struct TEntityTextRule<float, double>;
extern template struct TEntityTextRule<double, double>;
extern template struct TEntityTextRule<bool, bool>;
extern template struct TEntityTextRule<CQelString, CQelString>;
extern template struct TEntityTextRule<CVector2, CVector4>;
extern template struct TEntityTextRule<CVector3, CVector4>;
extern template struct TEntityTextRule<CVector4, CVector4>;
extern template struct TEntityTextRule<CIVector2, CIVector4>;
extern template struct TEntityTextRule<CIVector3, CIVector4>;
extern template struct TEntityTextRule<CIVector4, CIVector4>;
extern template struct TEntityTextRule<CIntBox, CIVector4>;
extern template struct TEntityTextRule<CBox, CVector4>;
extern template struct TEntityTextRule<CRect, CVector4>;
extern template struct TEntityTextRule<CIntRect, CIVector4>;

} // namespace QelGame
