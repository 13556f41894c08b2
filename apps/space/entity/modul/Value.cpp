/*
 * Evaluates the value modules that are not templates, turns stored text into values, and
 * instantiates the value templates for a fixed set of types. valueFromText hands any text that is
 * not empty to parseText, whose specialisations each call one parser. Its body is visible only
 * here, so other sources link against the instantiations below. A further type needs a parser line
 * and an instantiation here, and an extern declaration in the header.
 */
#include "modul/Value.h"

#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"

namespace QelGame {

CVector3 FixedModulVector3ToWorld::getValue(Entity* context)
{
    NetEntity* world = context ? context->getEntity() : nullptr;
    return world ? world->toWorld(m_vector) : m_vector;
}

bool BoolModul::getValue(Entity* context)
{
    // BoolAnd inherits this read unchanged, so an edit here affects both modules.
    return readA(context) && readB(context);
}

bool BoolOr::getValue(Entity* context)
{
    // With A unconnected the result is B alone, whereas in BoolModul the same gap gives false
    // whatever B holds.
    return readA(context) || readB(context);
}

namespace {
// Declared without a general body, so a type that has no parser line fails the build.
template <class T>
T parseText(const CQelString& text);
#define QEL_VALUE_PARSER(T, parser) \
    template <>                     \
    T parseText<T>(const CQelString& text) { return parser(text); }
// The specialisations must stand before the instantiations of valueFromText, which use them.
QEL_VALUE_PARSER(CBox, stringToBox)
QEL_VALUE_PARSER(CRect, stringToRect)
QEL_VALUE_PARSER(CIntBox, stringToIntBox)
QEL_VALUE_PARSER(CIntRect, stringToIntRect)
QEL_VALUE_PARSER(CVector2, stringToVector2)
QEL_VALUE_PARSER(CVector3, stringToVector3)
QEL_VALUE_PARSER(CVector4, stringToVector4)
QEL_VALUE_PARSER(CIVector2, stringToIVector2)
QEL_VALUE_PARSER(CIVector3, stringToIVector3)
QEL_VALUE_PARSER(CIVector4, stringToIVector4)
#undef QEL_VALUE_PARSER
} // namespace

template <class T>
T valueFromText(const CQelString& text, const T& defaultValue)
{
    return text.isEmpty() ? defaultValue : parseText<T>(text);
}

template CBox valueFromText<CBox>(const CQelString&, const CBox&);
template CRect valueFromText<CRect>(const CQelString&, const CRect&);
template CIntBox valueFromText<CIntBox>(const CQelString&, const CIntBox&);
template CIntRect valueFromText<CIntRect>(const CQelString&, const CIntRect&);
template CVector2 valueFromText<CVector2>(const CQelString&, const CVector2&);
template CVector3 valueFromText<CVector3>(const CQelString&, const CVector3&);
template CVector4 valueFromText<CVector4>(const CQelString&, const CVector4&);
template CIVector2 valueFromText<CIVector2>(const CQelString&, const CIVector2&);
template CIVector3 valueFromText<CIVector3>(const CQelString&, const CIVector3&);
template CIVector4 valueFromText<CIVector4>(const CQelString&, const CIVector4&);

} // namespace QelGame

namespace QelGame {

// The constant modules of every value type.
template class FixedModul<int>;
template class FixedModul<float>;
template class FixedModul<double>;
template class FixedModul<bool>;
template class FixedModul<CQelString>;
template class FixedModul<CVector2>;
template class FixedModul<CVector3>;
template class FixedModul<CVector4>;
template class FixedModul<CIVector2>;
template class FixedModul<CIVector3>;
template class FixedModul<CIVector4>;
template class FixedModul<CIntBox>;
template class FixedModul<CBox>;
template class FixedModul<CRect>;
template class FixedModul<CIntRect>;
// Keeps a plain pointer, null until setValue, and holds no reference to the entity.
template class FixedModul<Entity*>;
template class FixedModul<uint64_t>;

// Gives A != B: with A reading 3 and B unconnected, 3 is compared with 0 and the result is true.
template class CompareModul<std::not_equal_to<int>, int>;
// Gives A >= B, so with both inputs unconnected 0 >= 0 reads true.
template class CompareModul<std::greater_equal<float>, float>;
// With three cases, selector 5 falls back to case 0; selector 1 on a null case gives 0 and does
// not fall back.
template class CaseValue<float>;
template class CaseValue<CQelString>;

// Types must match exactly: a float parameter loaded into this int slot is not converted but
// brings back the default.
template class ReceiverParam<int>;
template class ReceiverParam<float>;
template class ReceiverParam<bool>;
template class ReceiverParam<CQelString>;
template class ReceiverParam<CVector3>;
template class ReceiverParam<Entity*>;

} // namespace QelGame
