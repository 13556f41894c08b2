/*
 * Converts between text and typed values for member variables and module inputs. The parseValue
 * and formatValue overloads do the conversion, and the access templates pick one by their value
 * type. A fixed input value becomes a constant module under the owner class, and what gets linked
 * is that module's value interface, not the value itself. createFixedValueSource does the same for
 * a type known only at run time as a code. The template bodies live here, so the instantiations at
 * the end decide which value types other code can link against.
 */
#include "store/Accessors.h"

#include "event/Event.h"
#include "io/ValueText.h"
#include "modul/Value.h"
#include "text/NumberFormat.h"

namespace QelGame {

namespace {

// Text to value without throwing; false (out untouched) when the text does
// not convert. Numbers read their leading digits (0 without any); a bool is
// true exactly for "1"; an entity reference has no text form and is null.
bool parseValue(const CQelString& text, int& out)
{
    out = toInt(text);
    return true;
}
bool parseValue(const CQelString& text, float& out)
{
    out = static_cast<float>(toDouble(text));
    return true;
}
bool parseValue(const CQelString& text, double& out)
{
    out = toDouble(text);
    return true;
}
bool parseValue(const CQelString& text, bool& out)
{
    // "true", "2" and an empty text all give false, and the conversion still counts as successful.
    out = text == CQelString(u"1");
    return true;
}
bool parseValue(const CQelString& text, CQelString& out)
{
    out = text;
    return true;
}
bool parseValue(const CQelString& text, CVector2& out) { return tryStringToVector2(text, out); }
bool parseValue(const CQelString& text, CVector3& out) { return tryStringToVector3(text, out); }
bool parseValue(const CQelString& text, CVector4& out) { return tryStringToVector4(text, out); }
bool parseValue(const CQelString& text, CIVector2& out) { return tryStringToIVector2(text, out); }
bool parseValue(const CQelString& text, CIVector3& out) { return tryStringToIVector3(text, out); }
bool parseValue(const CQelString& text, CIVector4& out) { return tryStringToIVector4(text, out); }
bool parseValue(const CQelString& text, CIntBox& out) { return tryStringToIntBox(text, out); }
bool parseValue(const CQelString& text, CBox& out) { return tryStringToBox(text, out); }
bool parseValue(const CQelString& text, CRect& out) { return tryStringToRect(text, out); }
bool parseValue(const CQelString& text, CIntRect& out) { return tryStringToIntRect(text, out); }
// Accepts whatever text it gets, so setting a fixed value on an entity input succeeds and links a
// constant null.
bool parseValue(const CQelString& /*text*/, Entity*& out)
{
    out = nullptr;
    return true;
}

// Covers just the types CUniversalVarAccessTemplate is instantiated for; the input accesses never
// turn a value back into text.
CQelString formatValue(int v) { return intToString(v); }
CQelString formatValue(float v) { return floatToString(v); }
CQelString formatValue(double v) { return doubleToString(v); }
CQelString formatValue(bool v) { return boolToString(v); }
CQelString formatValue(const CQelString& v) { return v; }
CQelString formatValue(const CVector2& v) { return vector2ToString(v); }
CQelString formatValue(const CVector3& v) { return vector3ToString(v); }
CQelString formatValue(const CBox& v) { return boxToString(v); }
CQelString formatValue(const CRect& v) { return rectToString(v); }

// The constant of a parsed text under the owner class (which holds it).
template <class T>
FixedModul<T>* makeConstant(EntityClass* owner, const CQelString& text)
{
    T value{};
    // Parsing comes before the allocation, so a text that does not convert leaves no stray module
    // under the owner.
    if (!owner || !parseValue(text, value))
        return nullptr;
    auto* constant = new FixedModul<T>(owner);
    constant->setValue(value);
    return constant;
}

template <class T>
CUniversalIVarSourceAccess* fixedSource(EntityClass* owner, const CQelString& text)
{
    // Every successful call adds another constant to the owner; nothing looks for an existing one
    // with the same value.
    FixedModul<T>* constant = makeConstant<T>(owner, text);
    return constant ? new CUniversalIVarSourceAccessTemplate<T>(constant->getValueInterface()) : nullptr;
}

} // namespace

template <class T>
CQelString CUniversalVarAccessTemplate<T>::toString()
{
    return formatValue(*m_member);
}

template <class T>
bool CUniversalVarAccessTemplate<T>::fromString(const CQelString& text)
{
    // Parsed into a local first, so the member keeps its old value when the text is refused.
    T value{};
    if (!parseValue(text, value))
        return false;
    *m_member = value;
    return true;
}

template <class T>
bool CUniversalIVarAccessTemplate<T>::linkSource(CUniversalIVarSourceAccess* source)
{
    // The value type must match exactly: a float source is refused by an int input, with no
    // conversion. A null source also fails the cast and leaves the input as it was.
    auto* typed = dynamic_cast<CUniversalIVarSourceAccessTemplate<T>*>(source);
    if (!typed)
        return false;
    *m_input = typed->getSource();
    return true;
}

template <class T>
bool CUniversalIVarAccessTemplate<T>::setFixedValue(const CQelString& text)
{
    // On failure the input keeps its previous link. For an int input "12abc" links a constant 12,
    // since leading digits are enough.
    FixedModul<T>* constant = makeConstant<T>(m_owner, text);
    if (!constant)
        return false;
    *m_input = constant->getValueInterface();
    return true;
}

CUniversalMethodAccess::CUniversalMethodAccess(EventCreator* creator, EntityModulContainer* container)
    : m_creator(creator), m_container(container)
{
    // This reference is given back in the destructor, so the creator lives at least as long as
    // this access.
    if (m_creator)
        m_creator->incRef();
}

CUniversalMethodAccess::~CUniversalMethodAccess()
{
    if (m_creator)
        m_creator->decRef();
}

int CUniversalMethodAccess::getParameterCount()
{
    // Without a creator the method reads as one without parameters; type and name then fall back
    // to 0 and an empty text.
    return m_creator ? m_creator->getParamCount() : 0;
}

int CUniversalMethodAccess::getParameterType(int index)
{
    return m_creator ? m_creator->getParamType(index) : 0;
}

CQelString CUniversalMethodAccess::getParameterName(int index)
{
    return m_creator ? m_creator->getParamName(index) : CQelString();
}

EventCreator* CUniversalMethodAccess::getEventCreator() const
{
    // No reference is added for the caller; whoever keeps the creator longer than this access must
    // take one.
    return m_creator;
}

// Turns the run-time type code into the matching template type. Null has three causes: a code
// without a case, a null owner, or a text that does not convert. So ptInt with "abc" still yields
// a source of 0, while ptVector3 with a text tryStringToVector3 refuses yields null.
CUniversalIVarSourceAccess* createFixedValueSource(EntityClass* owner, int typeCode, const CQelString& text)
{
    switch (typeCode) {
    case ptInt: return fixedSource<int>(owner, text);
    case ptFloat: return fixedSource<float>(owner, text);
    case ptDouble: return fixedSource<double>(owner, text);
    case ptBool: return fixedSource<bool>(owner, text);
    case ptString: return fixedSource<CQelString>(owner, text);
    case ptVector2: return fixedSource<CVector2>(owner, text);
    case ptVector3: return fixedSource<CVector3>(owner, text);
    case ptVector4: return fixedSource<CVector4>(owner, text);
    case ptIVector2: return fixedSource<CIVector2>(owner, text);
    case ptIVector3: return fixedSource<CIVector3>(owner, text);
    case ptIVector4: return fixedSource<CIVector4>(owner, text);
    case ptIntBox: return fixedSource<CIntBox>(owner, text);
    case ptBox: return fixedSource<CBox>(owner, text);
    case ptRect: return fixedSource<CRect>(owner, text);
    case ptIntRect: return fixedSource<CIntRect>(owner, text);
    default: return nullptr;
    }
}

// The value types each kind exists for.
template class CUniversalVarAccessTemplate<int>;
// A further type here needs both a parseValue and a formatValue overload, because toString and
// fromString are instantiated together.
template class CUniversalVarAccessTemplate<float>;
template class CUniversalVarAccessTemplate<double>;
template class CUniversalVarAccessTemplate<bool>;
template class CUniversalVarAccessTemplate<CQelString>;
template class CUniversalVarAccessTemplate<CVector2>;
template class CUniversalVarAccessTemplate<CVector3>;
template class CUniversalVarAccessTemplate<CBox>;
template class CUniversalVarAccessTemplate<CRect>;

// Inputs need only parseValue, which is why CVector4 and Entity* can stand here without a
// formatValue overload.
template class CUniversalIVarAccessTemplate<int>;
template class CUniversalIVarAccessTemplate<float>;
template class CUniversalIVarAccessTemplate<bool>;
template class CUniversalIVarAccessTemplate<CQelString>;
template class CUniversalIVarAccessTemplate<CVector3>;
template class CUniversalIVarAccessTemplate<CVector4>;
template class CUniversalIVarAccessTemplate<Entity*>;

} // namespace QelGame
