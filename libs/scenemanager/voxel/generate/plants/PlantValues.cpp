/*
 * Computes the numbers that vary along a plant element, from a position t and a random context. A
 * vector definition evaluates its three value definitions, and each of these shapes a ramp by an
 * operation, a knot curve or a draw and then scales it. The draws share the context's counter, so
 * the order of evaluation is part of the result: changing it changes existing plants.
 */
#include "voxel/generate/plants/PlantValues.h"

#include <cmath>

#include "math/Noise.h"
#include "math/Numeric.h"
#include "math/RoundedTrig.h"

float TPlantRandom::draw()
{
    // Wrapping sums: seeds and counters come from positions and long walks.
    const int32_t x = int32_t(uint32_t(seedX) + uint32_t(counter));
    // The counter moves on with each draw: seedX 5 and counter 3 sample x = 8 and leave counter 4.
    // The unsigned sum avoids signed overflow, which is undefined in C++.
    counter = int32_t(uint32_t(counter) + 1u);
    return noise3D(CIVector3(x, seedY, seedZ));
}

void CValueDefinition::deleteMe(CQelOB* info)
{
    CQelOB::deleteMe(info);
    for (CAnimatedSpline* knot : m_items)
        if (knot)
            knot->deleteMe(info);
}

void CValueDefinition::freezeAll()
{
    freeze();
    for (CAnimatedSpline* knot : m_items)
        if (knot)
            knot->freeze();
}

float CValueDefinition::evaluate(TPlantRandom& random, float t) const
{
    // Operations 2 and 21 give a fraction of the way from Start to Ende, while the others
    // transform the ramp's value itself. With Start 2, Ende 6 and t 0.5, operation 8 gives 4 * 4 =
    // 16, but a curve value of 0.25 gives 2 + 0.25 * 4 = 3.
    float base;
    if (m_operation == 2)
        base = m_start + evaluateKnotCurve(m_items, t) * (m_ende - m_start);
    else if (m_operation == 21)
        base = m_start + random.draw() * (m_ende - m_start);
    else
        base = applyValueOperation(random, m_operation, m_start + t * (m_ende - m_start), m_items);
    // Factors of 0 do not save the draw of operation 21: the counter has already moved.
    return base * (m_startScal + t * (m_endeScal - m_startScal));
}

CVectorDefinition::CVectorDefinition()
    : m_x(new CValueDefinition()), m_y(new CValueDefinition()), m_z(new CValueDefinition())
{
}

CVectorDefinition::CVectorDefinition(const CVector3& value)
    : m_x(new CValueDefinition(value.x)), m_y(new CValueDefinition(value.y)), m_z(new CValueDefinition(value.z))
{
}

void CVectorDefinition::freezeAll()
{
    freeze();
    for (CValueDefinition* part : {m_x.get(), m_y.get(), m_z.get()})
        if (part)
            part->freezeAll();
}

CVector3 CVectorDefinition::evaluate(TPlantRandom& random, float t) const
{
    // Separate statements fix the order, which C++ leaves open for constructor arguments. If all
    // three parts draw and the counter is 0, z takes draw 0, y draw 1 and x draw 2.
    const float z = evaluateOrZero(m_z.get(), random, t);
    const float y = evaluateOrZero(m_y.get(), random, t);
    const float x = evaluateOrZero(m_x.get(), random, t);
    return CVector3(x, y, z);
}

float evaluateOrZero(const CValueDefinition* definition, TPlantRandom& random, float t)
{
    return definition ? definition->evaluate(random, t) : 0.0f;
}

CVector3 evaluateOrZero(const CVectorDefinition* definition, TPlantRandom& random, float t)
{
    return definition ? definition->evaluate(random, t) : CVector3(0.0f, 0.0f, 0.0f);
}

float applyValueOperation(TPlantRandom& random, int operation, float v, const CReferenceList<CAnimatedSpline>& knots)
{
    switch (operation) {
    case 0:
    case 1:
        return v;
    // CValueDefinition::evaluate handles 2 and 21 itself, so these two cases serve direct calls.
    case 2:
        return evaluateKnotCurve(knots, v);
    case 3:
        return std::ceil(v);
    case 4:
        return std::floor(v);
    case 5:
        return roundedSin(v);
    case 6:
        return roundedCos(v);
    case 7:
        return std::tan(v);
    case 8:
        return v * v;
    case 9:
        return std::sqrt(v);
    case 10:
        return std::exp(v);
    case 11:
        return std::exp(v * v);
    case 12:
        return std::log(v);
    case 13:
        // The sign goes first, then the fraction: -2.7 gives 2.
        return float(saturatedToInt(std::fabs(v)));
    case 14:
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    case 15:
        return std::asin(v);
    case 16:
        return std::acos(v);
    case 17:
        return std::atan(v);
    case 18:
        return std::sinh(v);
    case 19:
        return std::cosh(v);
    case 20:
        return std::tanh(v);
    case 21:
        return random.draw();
    default:
        return 0.0f;
    }
}

float evaluateKnotCurve(const CReferenceList<CAnimatedSpline>& knots, float t)
{
    const int n = knots.getCount();
    if (n < 2)
        return t;
    const CAnimatedSpline* first = knots.get(0);
    if (!first)
        return t;
    // Index of the knot that closes the segment. With knots at x = 0, 1 and 3, t = 2 picks 2, t =
    // -1 keeps 1 and t = 3.5 is returned as it is.
    int end = 1;
    if (!(t <= first->getPosition().x)) {
        end = -1;
        for (int i = 1; i < n; ++i) {
            const CAnimatedSpline* knot = knots.get(i);
            if (!knot)
                return t;
            // The first match wins, which is why the knots must ascend; a t exactly on a knot uses
            // the segment arriving there. A NaN matches none and is returned.
            if (t <= knot->getPosition().x) {
                end = i;
                break;
            }
        }
        // Beyond the last knot the curve is the identity.
        if (end < 0)
            return t;
    }
    const CAnimatedSpline* a = knots.get(end - 1);
    const CAnimatedSpline* b = knots.get(end);
    // Knot 1 has not been checked yet when t lies at or before the first knot.
    if (!a || !b)
        return t;
    const float x0 = a->getPosition().x, y0 = a->getPosition().y, m0 = a->getNextM();
    const float x1 = b->getPosition().x, y1 = b->getPosition().y, m1 = b->getLastM();
    float d = x1 - x0;
    // Reached only at or before the first knot, when the first two share an x; a segment found by
    // the loop has t past its start and so a positive length.
    if (d == 0.0f)
        d = 0.0001f;
    const float u = t - x0;
    // p(u) = y0 + m0 u + c3 u^3 + c4 u^4 + c5 u^5 with the values and slopes
    // of both knots and no curvature at either.
    const float dd = d * d;
    // D is the height left after following m0 across the segment, and E what the end slope still
    // needs. c4 builds on c3, and c5 on both. Knots (0, 0) and (1, 1) with slopes 0 give D = 1, E
    // = -5 and the coefficients 10, -15, 6, so t = 0.5 yields 0.5, while t = -1 extrapolates to
    // -31.
    const float D = (y1 - y0) - m0 * d;
    const float E = m1 - m0 - 5.0f * D / d;
    const float c3 = (-20.0f * D / dd - 8.0f * E / d) / (2.0f * d);
    const float c4 = (E + 2.0f * c3 * dd) / (-(dd * d));
    const float c5 = D / (dd * dd * d) - c4 / d - c3 / dd;
    const float u3 = u * u * u;
    return y0 + m0 * u + c3 * u3 + c4 * u3 * u + c5 * u3 * u * u;
}
