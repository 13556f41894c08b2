// Value definitions: the two ramps, the 22 operations (with the integer
// conversion of operation 13 held for NaN and infinities), the knot curve
// against the smooth step and a quintic with slopes, coincident knots and
// the identity outside, and the random draws with their order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "containers/GrowList.h"
#include "core/NoiseSeedScope.h"
#include "math/Noise.h"
#include "support/PlantFixtures.h"
#include "voxel/generate/plants/PlantValues.h"

namespace {

using scenetest::ramp;

TEST(PlantValues, RampsAndOperations)
{
    TPlantRandom random;
    qel_refptr<CValueDefinition> d(ramp(2, 4));
    EXPECT_FLOAT_EQ(d->evaluate(random, 0.5f), 3.0f);
    d->setOperation(8);
    EXPECT_FLOAT_EQ(d->evaluate(random, 0.5f), 9.0f);
    d->setOperation(0);
    d->setStartScal(0);
    d->setEndeScal(2);
    EXPECT_FLOAT_EQ(d->evaluate(random, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(d->evaluate(random, 1.0f), 8.0f);
    qel_refptr<CValueDefinition> five(new CValueDefinition(5.0f));
    EXPECT_EQ(five->evaluate(random, 0.3f), 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CReferenceList<CAnimatedSpline> none;
    struct Case {
        int operation;
        float v;
        float expected;
    } cases[] = {
        {0, 1.5f, 1.5f},   {1, -2.0f, -2.0f},         {2, 0.3f, 0.3f},       {3, 1.2f, 2.0f},
        {4, -1.2f, -2.0f}, {5, 0.5f, std::sin(0.5f)}, {6, 0.5f, std::cos(0.5f)},
        {7, 0.5f, std::tan(0.5f)}, {8, -3.0f, 9.0f},   {9, 16.0f, 4.0f},      {10, 1.0f, std::exp(1.0f)},
        {11, 2.0f, std::exp(4.0f)}, {12, std::exp(2.0f), 2.0f}, {13, -2.7f, 2.0f}, {13, 2.7f, 2.0f},
        {13, nan, 0.0f},   {13, inf, 2147483647.0f},  {13, -1e20f, 2147483647.0f},
        {14, 1.5f, 1.0f},  {14, -0.5f, 0.0f},         {14, 0.25f, 0.25f},    {15, 0.5f, std::asin(0.5f)},
        {16, 0.5f, std::acos(0.5f)}, {17, 1.0f, std::atan(1.0f)}, {18, 1.0f, std::sinh(1.0f)},
        {19, 1.0f, std::cosh(1.0f)}, {20, 1.0f, std::tanh(1.0f)}, {22, 5.0f, 0.0f},
        {-1, 5.0f, 0.0f},  {1000, 5.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(applyValueOperation(random, c.operation, c.v, none), c.expected)
            << c.operation << " of " << c.v;
    EXPECT_TRUE(std::isnan(applyValueOperation(random, 14, nan, none)));
    EXPECT_TRUE(std::isnan(applyValueOperation(random, 9, -1.0f, none)));
    EXPECT_TRUE(std::isnan(applyValueOperation(random, 16, 2.0f, none)));
    EXPECT_EQ(applyValueOperation(random, 12, 0.0f, none), -inf);
    EXPECT_EQ(random.counter, 0);
}

CAnimatedSpline* knot(float x, float y, float lastM = 0, float nextM = 0)
{
    auto* k = new CAnimatedSpline();
    k->setPosition(CVector2(x, y));
    k->setLastM(lastM);
    k->setNextM(nextM);
    return k;
}

TEST(PlantValues, KnotCurve)
{
    CReferenceList<CAnimatedSpline> knots;
    EXPECT_EQ(evaluateKnotCurve(knots, 0.7f), 0.7f);
    knots.pushBack(knot(0, 0));
    EXPECT_EQ(evaluateKnotCurve(knots, 0.7f), 0.7f); // one knot: the identity
    knots.pushBack(knot(1, 1));
    for (float s : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(evaluateKnotCurve(knots, s), 10 * s * s * s - 15 * s * s * s * s + 6 * s * s * s * s * s, 1e-6f);
    EXPECT_EQ(evaluateKnotCurve(knots, 2.0f), 2.0f); // beyond the last knot

    // Operation 2 blends Start and Ende by the curve.
    TPlantRandom random;
    qel_refptr<CValueDefinition> d(ramp(2, 6, 2));
    d->addItems(knot(0, 0));
    d->addItems(knot(1, 1));
    EXPECT_FLOAT_EQ(d->evaluate(random, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(d->evaluate(random, 2.0f), 10.0f);
    qel_refptr<CValueDefinition> lone(ramp(2, 6, 2));
    lone->addItems(knot(0.5f, 9));
    EXPECT_FLOAT_EQ(lone->evaluate(random, 0.25f), 3.0f);

    // With slopes: p(0) = y0, p'(0) = m0, p(d) = y1, p'(d) = m1, no curvature
    // at either end (checked by differences).
    CReferenceList<CAnimatedSpline> sloped;
    sloped.pushBack(knot(1, 2, 0, 0.5f));
    sloped.pushBack(knot(3, -1, -2, 0));
    auto p = [&](double u) { return double(evaluateKnotCurve(sloped, float(u))); };
    const double h = 1e-2;
    EXPECT_NEAR(p(1), 2, 1e-5);
    EXPECT_NEAR(p(3), -1, 1e-4);
    EXPECT_NEAR((p(1 + h) - p(1 - h)) / (2 * h), 0.5, 1e-2); // extrapolated before the first knot
    EXPECT_NEAR((p(3) - p(3 - h)) / h, -2, 5e-2);
    EXPECT_NEAR((p(1 + h) - 2 * p(1) + p(1 - h)) / (h * h), 0, 2e-1);

    // Knots at one x act 0.0001 apart: the curve jumps from y0 to y1 there.
    CReferenceList<CAnimatedSpline> step;
    step.pushBack(knot(1, 0));
    step.pushBack(knot(1, 5));
    step.pushBack(knot(2, 5));
    EXPECT_NEAR(evaluateKnotCurve(step, 1.0f), 0.0f, 1e-4f);
    // Half that gap before them: the smooth step of s = -0.5, times 5.
    EXPECT_NEAR(evaluateKnotCurve(step, 1.0f - 0.00005f), -11.875f, 0.1f);
    EXPECT_NEAR(evaluateKnotCurve(step, 1.5f), 5.0f, 1e-4f);
    step.set(0, nullptr);
    EXPECT_EQ(evaluateKnotCurve(step, 1.5f), 1.5f);
}

TEST(PlantValues, RandomDrawsAdvanceTheCounterInVectorOrderZYX)
{
    testsupport::NoiseSeedScope seed(99);
    TPlantRandom random;
    random.seedX = 100;
    random.seedY = -7;
    random.seedZ = 3;
    qel_refptr<CValueDefinition> r(ramp(0, 1, 21));
    const float first = r->evaluate(random, 0.9f);
    const float second = r->evaluate(random, 0.1f);
    EXPECT_EQ(first, noise3D(CIVector3(100, -7, 3)));
    EXPECT_EQ(second, noise3D(CIVector3(101, -7, 3)));
    EXPECT_EQ(random.counter, 2);
    random.counter = 0;
    EXPECT_EQ(r->evaluate(random, 0.5f), first);

    // Start + draw * (Ende - Start), times the factor ramp.
    qel_refptr<CValueDefinition> scaled(ramp(10, 20, 21));
    scaled->setEndeScal(3);
    random.counter = 5;
    EXPECT_FLOAT_EQ(scaled->evaluate(random, 1.0f), (10 + noise3D(CIVector3(105, -7, 3)) * 10) * 3);

    qel_refptr<CVectorDefinition> v(new CVectorDefinition());
    v->setX(ramp(0, 1, 21));
    v->setY(ramp(0, 1, 21));
    v->setZ(ramp(0, 1, 21));
    random.counter = 0;
    const CVector3 drawn = v->evaluate(random, 0.0f);
    EXPECT_EQ(drawn.z, noise3D(CIVector3(100, -7, 3)));
    EXPECT_EQ(drawn.y, noise3D(CIVector3(101, -7, 3)));
    EXPECT_EQ(drawn.x, noise3D(CIVector3(102, -7, 3)));
    EXPECT_EQ(random.counter, 3);

    // A missing component is 0 and draws nothing.
    v->setY(nullptr);
    random.counter = 0;
    EXPECT_EQ(v->evaluate(random, 0.0f).y, 0.0f);
    EXPECT_EQ(random.counter, 2);
    EXPECT_EQ(evaluateOrZero(static_cast<CValueDefinition*>(nullptr), random, 1.0f), 0.0f);

    // The counter wraps instead of overflowing.
    random.seedX = INT32_MAX;
    random.counter = INT32_MAX;
    r->evaluate(random, 0.0f);
    EXPECT_EQ(random.counter, INT32_MIN);
}

} // namespace
