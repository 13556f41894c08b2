#include "editor/EntityPropertySources.h"

#include "core/Log.h"
#include "io/ValueText.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// The text forms of the composite value types: a reader that reports
// whether the text converted, the writer, and the name used in log lines.
struct TextForm {
#define ORB_ENTITY_TEXT_FORM(T, name, reader, writer)                                                              \
    static bool parse(const CQelString& text, T& out) { return reader(text, out); }                                \
    static CQelString format(const T& value) { return writer(value); }                                             \
    static const char* typeName(const T*) { return name; }
    ORB_ENTITY_TEXT_FORM(CVector2, "CVector2", tryStringToVector2, vector2ToString)
    ORB_ENTITY_TEXT_FORM(CVector3, "CVector3", tryStringToVector3, vector3ToString)
    ORB_ENTITY_TEXT_FORM(CVector4, "CVector4", tryStringToVector4, vector4ToString)
    ORB_ENTITY_TEXT_FORM(CIVector2, "CIVector2", tryStringToIVector2, ivector2ToString)
    ORB_ENTITY_TEXT_FORM(CIVector3, "CIVector3", tryStringToIVector3, ivector3ToString)
    ORB_ENTITY_TEXT_FORM(CIVector4, "CIVector4", tryStringToIVector4, ivector4ToString)
    ORB_ENTITY_TEXT_FORM(CIntBox, "CIntBox", tryStringToIntBox, intBoxToString)
    ORB_ENTITY_TEXT_FORM(CBox, "CBox", tryStringToBox, boxToString)
    ORB_ENTITY_TEXT_FORM(CRect, "CRect", tryStringToRect, rectToString)
    ORB_ENTITY_TEXT_FORM(CIntRect, "CIntRect", tryStringToIntRect, intRectToString)
#undef ORB_ENTITY_TEXT_FORM
};

void logUnreadable(const CQelString& text, const char* typeName, const char* outcome)
{
    qelLogLine("Entity property: the text '" + toUtf8(text) + "' is no " + typeName + " value; " + outcome);
}

// Scalars and texts: every text reads (a text without a number reads 0,
// every text but "1" reads false); writes format the row's value alone.
int readText(const CQelString& text, bool, const int*) { return toInt(text); }
double readText(const CQelString& text, bool, const float*) { return static_cast<float>(toDouble(text)); }
double readText(const CQelString& text, bool, const double*) { return toDouble(text); }
bool readText(const CQelString& text, bool, const bool*) { return text == CQelString(u"1"); }
CQelString readText(const CQelString& text, bool, const CQelString*) { return text; }

CQelString buildText(const CQelString&, int value, bool, const int*) { return intToString(value); }
CQelString buildText(const CQelString&, double value, bool, const float*)
{
    return floatToString(static_cast<float>(value));
}
// Written like a float: six decimals of the value rounded to float.
CQelString buildText(const CQelString&, double value, bool, const double*) { return doubleToString(value); }
CQelString buildText(const CQelString&, bool value, bool, const bool*) { return boolToString(value); }
CQelString buildText(const CQelString&, const CQelString& value, bool, const CQelString*) { return value; }

// Vectors, boxes and rectangles: the components a source edits come from
// the row, the others stay as the text has them (the other corner of a
// box, say), so a write needs the current text to convert.
template <class T>
auto readText(const CQelString& text, bool minCorner, const T*)
{
    T value{};
    if (!TextForm::parse(text, value)) {
        logUnreadable(text, TextForm::typeName(&value), "read as the default");
        value = T{};
    }
    return TWatchedSourceTraits<T>::read(value, minCorner);
}

template <class T, class V>
CQelString buildText(const CQelString& text, const V& value, bool minCorner, const T*)
{
    T current{};
    if (!TextForm::parse(text, current)) {
        logUnreadable(text, TextForm::typeName(&current), "the text is kept");
        return text;
    }
    return TextForm::format(TWatchedSourceTraits<T>::build(current, value, minCorner));
}

} // namespace

template <class T, class V>
V TEntityTextRule<T, V>::read(const CQelString& text, bool minCorner)
{
    return readText(text, minCorner, static_cast<const T*>(nullptr));
}

template <class T, class V>
CQelString TEntityTextRule<T, V>::build(const CQelString& text, const V& value, bool minCorner)
{
    return buildText(text, value, minCorner, static_cast<const T*>(nullptr));
}

template struct TEntityTextRule<int, int>;
template struct TEntityTextRule<float, double>;
template struct TEntityTextRule<double, double>;
template struct TEntityTextRule<bool, bool>;
template struct TEntityTextRule<CQelString, CQelString>;
template struct TEntityTextRule<CVector2, CVector4>;
template struct TEntityTextRule<CVector3, CVector4>;
template struct TEntityTextRule<CVector4, CVector4>;
template struct TEntityTextRule<CIVector2, CIVector4>;
template struct TEntityTextRule<CIVector3, CIVector4>;
template struct TEntityTextRule<CIVector4, CIVector4>;
template struct TEntityTextRule<CIntBox, CIVector4>;
template struct TEntityTextRule<CBox, CVector4>;
template struct TEntityTextRule<CRect, CVector4>;
template struct TEntityTextRule<CIntRect, CIVector4>;

} // namespace QelGame
