/*
 * Computes small arithmetic and selection results on demand from connected inputs. The describe
 * helpers register the inputs under shared names, and each compute() pulls its inputs for the
 * given entity, passing depth along. A null input pointer means not connected, and several modules
 * test Source2 for it to skip the read.
 */
#include "value/ScalarValues.h"

#include <cstdint>

#include "io/ValueText.h"

namespace QelGame {

namespace {

// Takes the addresses of the input pointers, not the pointers, so that a source can be connected
// later through the description.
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
T choose(IValue<bool>* input, IValue<T>* whenFalse, IValue<T>* whenTrue, Entity* context, int depth)
{
    // The bool is read first and decides which pointer is followed; an unconnected bool gives
    // whenFalse.
    IValue<T>* chosen = value_detail::readInput(input, context, depth, false) ? whenTrue : whenFalse;
    // The chosen input may itself be unconnected and then yields T{}: 0 for numbers.
    return value_detail::readInput(chosen, context, depth, T{});
}

} // namespace

void AddFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
}

float AddFloatModul::compute(Entity* context, int depth)
{
    const float a = getSource1Value(context, depth);
    // Without Source2 the value is passed on unchanged rather than added to 0, which keeps a
    // negative zero as it is.
    return m_Source2 ? a + getSource2Value(context, depth) : a;
}

void MulFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
}

float MulFloatModul::compute(Entity* context, int depth)
{
    const float a = getSource1Value(context, depth);
    // Multiplying by 0 is not the same as returning 0: an infinite or NaN Source1 gives NaN, and a
    // negative one gives negative zero.
    return m_Source2 ? a * getSource2Value(context, depth) : a * 0.0f;
}

void BlendFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, floatToString(0.0f));
    describeInput(op, u"Value", &m_Value, floatToString(0.0f));
}

float BlendFloatModul::compute(Entity* context, int depth)
{
    const float v = getValueValue(context, depth);
    const float a = getSource1Value(context, depth) * (1.0f - v);
    return m_Source2 ? a + getSource2Value(context, depth) * v : a;
}

void AddIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, intToString(0));
}

int AddIntModul::compute(Entity* context, int depth)
{
    const int a = getSource1Value(context, depth);
    if (!m_Source2)
        return a;
    // Added as unsigned because signed overflow is undefined in C++. 2147483647 + 1 becomes
    // 2147483648, which converts back to -2147483648.
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(getSource2Value(context, depth)));
}

void MulIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeTwo(op, &m_Source1, &m_Source2, intToString(0));
}

int MulIntModul::compute(Entity* context, int depth)
{
    const int a = getSource1Value(context, depth);
    if (!m_Source2)
        return 0;
    // The low 32 bits are the same for signed and unsigned factors, so negative numbers come out
    // right: -1 * 5 gives -5. 65536 * 65536 wraps to 0.
    return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(getSource2Value(context, depth)));
}

void BoolToFloatModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, floatToString(0.0f));
}

float BoolToFloatModul::compute(Entity* context, int depth)
{
    // The three choice modules share choose() and differ just in the type, which also sets the
    // fallback value.
    return choose(m_Input, m_False, m_True, context, depth);
}

void BoolToIntModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, intToString(0));
}

int BoolToIntModul::compute(Entity* context, int depth)
{
    return choose(m_Input, m_False, m_True, context, depth);
}

void BoolToVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeChoice(op, &m_Input, &m_False, &m_True, vector3ToString(CVector3()));
}

CVector3 BoolToVector3Modul::compute(Entity* context, int depth)
{
    return choose(m_Input, m_False, m_True, context, depth);
}

} // namespace QelGame
