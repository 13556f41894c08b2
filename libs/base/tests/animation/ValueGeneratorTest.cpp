/*
 * Checks how value generators and animation sources deliver values when read through a
 * CalcContext. A source takes the time and the code from the CAnimationContext attached to the
 * calc context, evaluates the matching curve and converts the result to its own type; with no
 * matching curve or no animation context it gives its stored value. The tests also cover type
 * codes, the flag effect of equal and changed stores, and the context's depth count, which has to
 * be back at 0 after a read, even a throwing one.
 */
#include <gtest/gtest.h>

#include "animation/ValueGenerators.h"
#include "core/LogCapture.h"

namespace {

using testsupport::QuietLog;

template <class Src>
void setCurve(Src& src, std::initializer_list<std::pair<double, float>> keys)
{
    // The cast is unchecked, so the source's current animation must hold point data.
    auto* pts = static_cast<CAnimationDataPoints*>(src.getAnimatedValue()->getCurrentAnimation()->getData());
    // Points left from before would otherwise take part in the interpolation.
    pts->clearPoints();
    for (auto [t, v] : keys) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = t;
        p->Value = v;
        pts->addPoint(p.get());
    }
}

} // namespace

TEST(ValueGenerators, DescriptionsCodesAndZeros)
{
    QuietLog quiet;
    initValueGeneratorDescriptions();
    ClassDescription* d = CFloatGenerator::getStaticClassDescription();
    ASSERT_EQ(d->getPropertyCount(), 1);
    EXPECT_TRUE(d->getPropertyDescription(0)->m_name == CQelString(u"Value"));
    EXPECT_EQ(CAnimationSource_float::getStaticClassDescription()->getPropertyCount(), 1);

    qel_refptr<CVector4Generator> g4 = new CVector4Generator();
    CalcContext calc;
    CVector4 v = g4->getValue(&calc);
    // A fresh four-component value is not all zeros: w starts at 1.
    EXPECT_EQ(v.w, 1.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(calc.m_depth, 0);
    qel_refptr<CIntGenerator> gi = new CIntGenerator();
    EXPECT_EQ(gi->getValue(&calc), 0);
    EXPECT_TRUE(gi->getClassName() == CQelString(u"CIntGenerator"));

    struct {
        SCode code;
        int expected;
    } rows[] = {{CIntGenerator::typeCode(), 9109},          {CBoolGenerator::typeCode(), 9094},
                {CFloatGenerator::typeCode(), 9121},        {CVector2Generator::typeCode(), 6706},
                {CVector3Generator::typeCode(), 9834},      {CVector4Generator::typeCode(), 6345},
                {CAnimationSource_float::typeCode(), 8961}, {CAnimationSource_bool::typeCode(), 5436},
                {CAnimationSource_int::typeCode(), 83435},  {CAnimationSource_CVector2::typeCode(), 8962},
                {CAnimationSource_CVector3::typeCode(), 8963}, {CAnimationSource_CVector4::typeCode(), 8964}};
    // Just the first word of each code is compared.
    for (auto r : rows)
        EXPECT_EQ(r.code.word0, r.expected);
}

TEST(ValueGenerators, SourceFollowsCurveOfContextCode)
{
    QuietLog quiet;
    qel_refptr<CAnimationSource_float> src = new CAnimationSource_float();
    CAnimation* a = src->getAnimatedValue()->getCurrentAnimation();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->TimeUsed, 10.0);
    EXPECT_TRUE(a->Code.isNull());

    CAnimationContext ctx;
    CalcContext calc;
    calc.setContext(&ctx);
    // No keys are set yet, so the result is 0 throughout, also at 25.0, beyond the TimeUsed of
    // 10.0.
    for (double t : {0.0, 3.0, 25.0}) {
        ctx.time = t;
        EXPECT_EQ(src->getValue(&calc), 0.0f) << t;
    }
    // The line rises by 2 per unit of time: 1.0 gives 2.0 and 1.5 gives 3.0.
    setCurve(*src, {{0.0, 0.0f}, {2.0, 4.0f}});
    ctx.time = 1.0;
    EXPECT_EQ(src->getValue(&calc), 2.0f);
    ctx.time = 1.5;
    EXPECT_EQ(src->getValue(&calc), 3.0f);

    // An unknown code, or no animation context, gives the stored value.
    src->getAnimatedValue()->setValue(7.5f);
    // The time is still 1.5, where the curve gave 3.0, so 7.5 shows that the curve was bypassed.
    ctx.code = qel_anim::codeFromWords(5, 0, 0, 0);
    EXPECT_EQ(src->getValue(&calc), 7.5f);
    CalcContext bare;
    EXPECT_EQ(src->getValue(&bare), 7.5f);

    // The null code selects the source's own animation again, whose Code is null.
    ctx.code = SCode();
    // Replaces both the curve, which gave 1.0 at time 0.5, and the stored value.
    src->setConstantValue(9.0f);
    ctx.time = 0.5;
    EXPECT_EQ(src->getValue(&calc), 9.0f);
    EXPECT_EQ(src->getAnimatedValue()->getValue(), 9.0f);
}

TEST(ValueGenerators, BoolAndIntConversions)
{
    QuietLog quiet;
    CAnimationContext ctx;
    CalcContext calc;
    calc.setContext(&ctx);

    qel_refptr<CAnimationSource_bool> b = new CAnimationSource_bool();
    // True starts at 1.0; a plain C++ conversion would turn 0.999 into true.
    struct {
        float raw;
        bool expected;
    } bools[] = {{1.0f, true}, {1.5f, true}, {0.999f, false}};
    for (auto r : bools) {
        // Going through the float-valued base lets fractions arrive unconverted.
        static_cast<CAnimationSourceOf<CBoolGenerator, CAnimationValueClass_float>&>(*b).setConstantValue(r.raw);
        ctx.time += 1.0;
        EXPECT_EQ(b->getValue(&calc), r.expected) << r.raw;
    }

    qel_refptr<CAnimationSource_int> i = new CAnimationSource_int();
    // Negative fractions go down, -2.5 to -3, yet -2.000001f, a float distinct from -2.0f, still
    // gives -2, so neither truncation nor a plain floor fits the table. NaN gives 0 and values out
    // of range stop at the int limits, where a bare cast would be undefined.
    struct {
        float raw;
        int expected;
    } ints[] = {{2.7f, 2}, {-2.5f, -3}, {-2.0f, -2}, {-2.000001f, -2}, {NAN, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}};
    for (auto r : ints) {
        static_cast<CAnimationSourceOf<CIntGenerator, CAnimationValueClass_float>&>(*i).setConstantValue(r.raw);
        ctx.time += 1.0;
        EXPECT_EQ(i->getValue(&calc), r.expected) << r.raw;
    }
}

TEST(ValueGenerators, EqualStoreMarksNothing)
{
    QuietLog quiet;
    qel_refptr<CFloatGenerator> g = new CFloatGenerator();
    DataContainer* c = g->getDataContainer();
    BaseProperty* p = c->getProperty(CFloatGenerator::staticValueIndex());
    g->setValue(3.0f);
    // Set after the first store, because a store that changes the value clears this flag, as the
    // 4.0 below does.
    p->setFlags(p->getFlags() | 0x100u);
    const uint32_t before = p->getFlags();
    g->setValue(3.0f);
    EXPECT_EQ(p->getFlags(), before);
    g->setValue(4.0f);
    EXPECT_FALSE(p->testFlag0x100());
}

namespace {

// A source whose calculation throws, to check the depth is restored.
class ThrowingSource : public CAnimationSource_float {
public:
    void calculate(DataContainer*, int, bool, CalcContext*) override { throw std::runtime_error("boom"); }
};

} // namespace

TEST(ValueGenerators, DepthRestoredWhenReadThrows)
{
    QuietLog quiet;
    qel_refptr<ThrowingSource> s = new ThrowingSource();
    CalcContext calc;
    EXPECT_THROW(s->getValue(&calc), std::runtime_error);
    EXPECT_EQ(calc.m_depth, 0);
}
