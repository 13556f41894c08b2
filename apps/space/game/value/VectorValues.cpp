/*
 * Pairs, for each vector module, a description with a compute. The description offers the output
 * "Result" first and then binds each input by name to its member, along with the text of its zero
 * value. The compute reads the inputs for the asking entity and returns one vector or number.
 * Every compute hands on the depth it was given, because the bound on nested reads holds only
 * while that count travels with them. The zero texts are shared strings built on first use, and no
 * compute writes to its own module.
 */
#include "value/VectorValues.h"

#include <algorithm>
#include <cmath>

#include "io/ValueText.h"

namespace QelGame {

namespace {

// A function-local static is built on the first call, guarded by the language if threads meet
// here, and every later description shares the one string through the reference.
const CQelString& zero3()
{
    static const CQelString text = vector3ToString(CVector3());
    return text;
}
const CQelString& zero4()
{
    static const CQelString text = vector4ToString(CVector4());
    return text;
}
const CQelString& zeroFloat()
{
    static const CQelString text = floatToString(0.0f);
    return text;
}

// w is summed like x, y and z, so a blend weights it in the same way.
CVector4 add4(const CVector4& a, const CVector4& b)
{
    return CVector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

CVector4 scale4(const CVector4& a, float s)
{
    return CVector4(a.x * s, a.y * s, a.z * s, a.w * s);
}

// Takes a copy because normalize works in place. A vector too short to normalise comes back as it
// was, which is how a zero input of the angle ends with a dot product of 0.
CVector3 normalised(CVector3 v)
{
    v.normalize();
    return v;
}

} // namespace

// ---- sums
void AddVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero3());
    describeInput(op, u"Source2", &m_Source2, zero3());
}

CVector3 AddVector3Modul::compute(Entity* context, int depth)
{
    const CVector3 a = getSource1Value(context, depth);
    const CVector3 b = getSource2Value(context, depth);
    return CVector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

void AddVector4Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero4());
    describeInput(op, u"Source2", &m_Source2, zero4());
}

CVector4 AddVector4Modul::compute(Entity* context, int depth)
{
    // Both reads are arguments of one call, so C++ leaves their order open; no input may count on
    // Source1 being read first.
    return add4(getSource1Value(context, depth), getSource2Value(context, depth));
}

// ---- blends
void BlendVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero3());
    describeInput(op, u"Source2", &m_Source2, zero3());
    describeInput(op, u"Value", &m_Value, zeroFloat());
}

CVector3 BlendVector3Modul::compute(Entity* context, int depth)
{
    // With Value 0.25, an x of 8 in Source1 and 4 in Source2 gives 8 * 0.75 + 4 * 0.25 = 7; Value
    // 2 goes past Source2 and gives 8 * -1 + 4 * 2 = 0. Both sources are read whatever Value is,
    // so an infinity in Source2 turns into NaN even at Value 0.
    const float v = getValueValue(context, depth);
    const CVector3 a = getSource1Value(context, depth);
    const CVector3 b = getSource2Value(context, depth);
    const float keep = 1.0f - v;
    return CVector3(a.x * keep + b.x * v, a.y * keep + b.y * v, a.z * keep + b.z * v);
}

void BlendVector4Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero4());
    describeInput(op, u"Source2", &m_Source2, zero4());
    describeInput(op, u"Value", &m_Value, zeroFloat());
}

CVector4 BlendVector4Modul::compute(Entity* context, int depth)
{
    // The weights add up to 1 and cover w too, so two sources with w 1 blend to w 1.
    const float v = getValueValue(context, depth);
    return add4(scale4(getSource1Value(context, depth), 1.0f - v), scale4(getSource2Value(context, depth), v));
}

// ---- scalings
void ScalVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source", &m_Source, zero3());
    describeInput(op, u"Scal", &m_Scal, zeroFloat());
}

CVector3 ScalVector3Modul::compute(Entity* context, int depth)
{
    // A negative Scal also reverses the vector: (1, 2, 3) with -2 gives (-2, -4, -6).
    return getSourceValue(context, depth) * getScalValue(context, depth);
}

void ScalVector4Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source", &m_Source, zero4());
    describeInput(op, u"Scal", &m_Scal, zeroFloat());
}

CVector4 ScalVector4Modul::compute(Entity* context, int depth)
{
    return scale4(getSourceValue(context, depth), getScalValue(context, depth));
}

// ---- compositions
void ComposeVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"X", &m_X, zeroFloat());
    describeInput(op, u"Y", &m_Y, zeroFloat());
    describeInput(op, u"Z", &m_Z, zeroFloat());
}

CVector3 ComposeVector3Modul::compute(Entity* context, int depth)
{
    // Separate locals fix the order of the reads as X, Y, Z; as constructor arguments their order
    // would be open.
    const float x = getXValue(context, depth);
    const float y = getYValue(context, depth);
    const float z = getZValue(context, depth);
    return CVector3(x, y, z);
}

void ComposeVector4Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"X", &m_X, zeroFloat());
    describeInput(op, u"Y", &m_Y, zeroFloat());
    describeInput(op, u"Z", &m_Z, zeroFloat());
    describeInput(op, u"W", &m_W, zeroFloat());
}

CVector4 ComposeVector4Modul::compute(Entity* context, int depth)
{
    const float x = getXValue(context, depth);
    const float y = getYValue(context, depth);
    const float z = getZValue(context, depth);
    const float w = getWValue(context, depth);
    return CVector4(x, y, z, w);
}

// ---- derived numbers
void DotVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero3());
    describeInput(op, u"Source2", &m_Source2, zero3());
}

float DotVector3Modul::compute(Entity* context, int depth)
{
    // The inputs are not normalised, so the result grows with both lengths: (1, 2, 3) and (4, 5,
    // 6) give 4 + 10 + 18 = 32.
    return getSource1Value(context, depth).dotProduct(getSource2Value(context, depth));
}

void LengthVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source", &m_Source, zero3());
}

float LengthVector3Modul::compute(Entity* context, int depth)
{
    return getSourceValue(context, depth).length();
}

void LengthVector4Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source", &m_Source, zero4());
}

float LengthVector4Modul::compute(Entity* context, int depth)
{
    const CVector4 v = getSourceValue(context, depth);
    // (1, 2, 2, 4) gives the root of 1 + 4 + 4 + 16, which is 5.
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

void NormalizeVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source", &m_Source, zero3());
}

CVector3 NormalizeVector3Modul::compute(Entity* context, int depth)
{
    return normalised(getSourceValue(context, depth));
}

void AngleVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    describeInput(op, u"Source1", &m_Source1, zero3());
    describeInput(op, u"Source2", &m_Source2, zero3());
}

float AngleVector3Modul::compute(Entity* context, int depth)
{
    // Between unit vectors the dot product is the cosine of the angle, so the lengths drop out:
    // (1, 0, 0) and (0, 2, 0) give 0 and thus 90 degrees.
    const CVector3 a = normalised(getSource1Value(context, depth));
    const CVector3 b = normalised(getSource2Value(context, depth));
    // NaN inputs stay NaN; only rounding past the ends is limited.
    const float d = std::clamp(a.dotProduct(b), -1.0f, 1.0f);
    // The arc cosine and the change to degrees run in double and are rounded once at the end. The
    // result lies between 0 and 180 and does not tell to which side the second vector turns.
    return static_cast<float>(std::acos(static_cast<double>(d)) * (180.0 / 3.14159265358979323846));
}

} // namespace QelGame
