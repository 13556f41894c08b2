#include "value/ScalarValues.h"

#include <cstdint>

#include "io/ValueText.h"

namespace QelGame {

namespace {

template <class T>
void describeTwo(CEntityModulDescOperator* op, IValue<T>** source1, IValue<T>** source2, const CQelString& text)
{
    describeInput(op, u"Source1", source1, text);
    describeInput(op, u"Source2", source2, text);
}

template <class T>
void describeChoice(CEntityModulDescOperator* op, IValue<bool>** input, IValue<T>** whenFalse, IValue<T>** whenTrue,
                    const CQelString& text)
{
    describeInput(op, u"Input", input, boolToString(false));
    describeInput(op, u"False", whenFalse, text);
    describeInput(op, u"True", whenTrue, text);
}

// The chosen input's value; only that one is read.
template <class T>
T choose(IValue<bool>* input, IValue<T>* whenFalse, IValue<T>* whenTrue, Entity* context)
{
    IValue<T>* chosen = input && input->getValue(context) ? whenTrue : whenFalse;
    return chosen ? chosen->getValue(context) : T{};
}

} // namespace

void AddFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
}

float AddFloatModul::compute(Entity* context)
{
    const float a = getSource1Value(context);
    return m_Source2 ? a + m_Source2->getValue(context) : a;
}

void MulFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
}

float MulFloatModul::compute(Entity* context)
{
    const float a = getSource1Value(context);
    return m_Source2 ? a * m_Source2->getValue(context) : a * 0.0f;
}

void BlendFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
    describeInput(op, u"Value", &m_Value, floatToString(0.0f));
}

float BlendFloatModul::compute(Entity* context)
{
    const float v = getValueValue(context);
    const float a = getSource1Value(context) * (1.0f - v);
    return m_Source2 ? a + m_Source2->getValue(context) * v : a;
}

void AddIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, intToString(0));
}

int AddIntModul::compute(Entity* context)
{
    const int a = getSource1Value(context);
    if (!m_Source2)
        return a;
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(m_Source2->getValue(context)));
}

void MulIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, intToString(0));
}

int MulIntModul::compute(Entity* context)
{
    const int a = getSource1Value(context);
    if (!m_Source2)
        return 0;
    return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(m_Source2->getValue(context)));
}

void BoolToFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, floatToString(0.0f));
}

float BoolToFloatModul::compute(Entity* context)
{
    return choose(m_Input, m_False, m_True, context);
}

void BoolToIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, intToString(0));
}

int BoolToIntModul::compute(Entity* context)
{
    return choose(m_Input, m_False, m_True, context);
}

void BoolToVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, vector3ToString(CVector3()));
}

CVector3 BoolToVector3Modul::compute(Entity* context)
{
    return choose(m_Input, m_False, m_True, context);
}

} // namespace QelGame
