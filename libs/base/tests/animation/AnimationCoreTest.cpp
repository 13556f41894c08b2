/*
 * Tests key points, the curves made of them, animated values and their binary and document forms.
 * A value takes numbered commands through receiveCommand, which select, advance, stop, count or
 * queue its animations; a curve finds the points around a time and lets the earlier one
 * interpolate towards the later. The binary tests write to a memory stream, copy the bytes out and
 * read them into a fresh object, in places after damaging them. Points, curves and values are
 * reference counted, so the tests hold them in qel_refptr or give them to an owner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "io/BinaryDocument.h"

namespace {

// Returns an owning reference. Callers may pass get() of the temporary straight to addPoint,
// because the curve takes a reference of its own before the temporary goes away.
template <class P, class V>
qel_refptr<P> makePoint(double t, V v)
{
    qel_refptr<P> p = new P();
    p->Time = t;
    p->Value = v;
    return p;
}

using testsupport::LogCapture;

// Copies the bytes, so a test can change or cut them without touching the stream.
std::vector<uint8_t> bytesOf(CMemoryStream& s) { return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize()); }

} // namespace

// ----------------------------------------------------------------- key points

TEST(AnimationPoints, LinearAndStepInterpolation)
{
    auto a = makePoint<CLinearInterpolationPoint_float>(1.0, 2.0f);
    auto b = makePoint<CLinearInterpolationPoint_float>(3.0, 6.0f);
    // The first argument is the time since the point's own Time, not a position on the curve. Here
    // 1.0 of the span 3.0 - 1.0 gives the factor 0.5, and 2 + 0.5 * (6 - 2) = 4.
    EXPECT_EQ(a->interpolate(1.0, b.get()), 4.0f);

    auto f = makePoint<CFixedPoint_float>(0.0, 5.0f);
    auto g = makePoint<CFixedPoint_float>(1.0, 9.0f);
    // A fixed point holds its value right up to the next point's time, so 0.999 of the way still
    // gives 5.
    EXPECT_EQ(f->interpolate(0.999, g.get()), 5.0f);

    auto bez = makePoint<CBezierInterpolationPointNoWatch_float>(1.0, 2.0f);
    // The tangents get values far off the straight line to show that they have no effect on the
    // result: with the same ends, this kind must match the linear point exactly.
    bez->TangentTime1 = 0.3;
    bez->TangentValue1 = 17.0f;
    bez->TangentTime2 = -2.0;
    bez->TangentValue2 = -4.0f;
    for (double dt : {0.1, 0.7, 1.3, 1.99})
        EXPECT_EQ(bez->interpolate(dt, b.get()), a->interpolate(dt, b.get())) << dt;
}

TEST(AnimationPoints, NextNotLaterGivesOwnValue)
{
    auto a = makePoint<CLinearInterpolationPoint_CVector3>(2.0, CVector3(1, 2, 3));
    auto same = makePoint<CLinearInterpolationPoint_CVector3>(2.0, CVector3(9, 9, 9));
    auto earlier = makePoint<CLinearInterpolationPoint_CVector3>(1.0, CVector3(9, 9, 9));
    // The spans here are 0 and -1. Dividing by them would give infinity or run backwards past the
    // value, so the point answers with its own value when the next one is not later.
    for (auto* next : {same.get(), earlier.get()}) {
        CVector3 v = a->interpolate(0.5, next);
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_EQ(v.y, 2.0f);
        EXPECT_EQ(v.z, 3.0f);
    }
    auto fa = makePoint<CLinearInterpolationPointNoWatch_float>(1.0, 3.0f);
    auto fb = makePoint<CLinearInterpolationPointNoWatch_float>(1.0, 8.0f);
    EXPECT_EQ(fa->interpolate(0.25, fb.get()), 3.0f);
}

TEST(AnimationPoints, MixedKindsUseNextValue)
{
    auto a = makePoint<CLinearInterpolationPoint_CVector2>(0.0, CVector2(0, 0));
    auto b = makePoint<CFixedPoint_CVector2>(2.0, CVector2(4, -8));
    // The earlier point decides how to blend and the later one supplies just its value. With 0.5
    // of a span of 2.0 the factor is 0.25, giving 4 * 0.25 = 1 and -8 * 0.25 = -2.
    CVector2 v = a->interpolate(0.5, b.get());
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, -2.0f);
}

TEST(AnimationPoints, NamesCodesAndZeros)
{
    CLinearInterpolationPoint_CVector3 p;
    EXPECT_TRUE(p.getClassName() == CQelString(u"CAniPoint"));
    // The class name is the same for different point kinds; it is the type code that tells them
    // apart. An order point shares even the code of the plain point, so telling those two apart
    // takes a dynamic_cast.
    EXPECT_EQ(p.GetTypeCode().word0, 2103);
    CAniDoublePoint d;
    EXPECT_TRUE(d.getClassName() == CQelString(u"CAniDoublePoint"));
    EXPECT_EQ(d.GetTypeCode().word0, 2002);
    CAniPoint base;
    EXPECT_EQ(base.GetTypeCode().word0, 2003);
    CAniOrderPoint o;
    EXPECT_EQ(o.Order, 0);
    EXPECT_EQ(o.Time, 0.0);
    EXPECT_EQ(o.GetTypeCode().word0, 2003);
    EXPECT_TRUE(o.getClassName() == CQelString(u"CAniPoint"));

    // Each named class has a code of its own for its kind and value type. The bare template in the
    // last row keeps the base class's 2003, although the named float class in the first row has
    // 2100.
    struct Row {
        SCode code;
        int expected;
    } rows[] = {
        {CLinearInterpolationPoint_float().GetTypeCode(), 2100},
        {CLinearInterpolationPoint_CVector4().GetTypeCode(), 2104},
        {CLinearInterpolationPointNoWatch_CVector2().GetTypeCode(), 12112},
        {CFixedPoint_CVector3().GetTypeCode(), 12123},
        {CFixedPointNoWatch_float().GetTypeCode(), 12130},
        {CBezierInterpolationPointNoWatch_CVector4().GetTypeCode(), 12144},
        {CLinearInterpolationPoint<float>().GetTypeCode(), 2003},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.code.word0, r.expected);
    // The registered name is the full class name, unlike the short one that getClassName gives for
    // the points above.
    EXPECT_TRUE(CBezierInterpolationPointNoWatch_CVector3::registeredName() ==
                CQelString(u"CBezierInterpolationPointNoWatch_CVector3"));

    CFixedPointNoWatch_CVector4 z;
    CVector4 zv = z.getZero();
    EXPECT_EQ(zv.x + zv.y + zv.z + zv.w, 0.0f);
    EXPECT_EQ(CBezierInterpolationPointNoWatch_float().getZero(), 0.0f);
}

TEST(AnimationPoints, FloatBlendRoundsOnce)
{
    // The blend at extended precision, rounded once, for awkward values.
    auto a = makePoint<CLinearInterpolationPoint_float>(0.0, 0.1f);
    auto b = makePoint<CLinearInterpolationPoint_float>(3.0, 1e7f);
    double f = 1.0 / 3.0;
    // The factor is formed in double and then widened, and both products and their sum stay wide
    // until the final cast. Rounding each product to float first could change the last bit, and
    // the comparison is exact.
    long double exact = (1.0L - static_cast<long double>(f)) * 0.1f + static_cast<long double>(f) * 1e7f;
    EXPECT_EQ(a->interpolate(1.0, b.get()), static_cast<float>(exact));
}

// ----------------------------------------------------------------- curves

TEST(AnimationCurves, EmptyAndSinglePoint)
{
    // An empty curve writes zero over the caller's value. That differs from a request of the wrong
    // type, which leaves the value as it was.
    CAnimationDataTemplate_CVector3 empty;
    CVector3 v(5, 5, 5);
    empty.evaluate(3.0, v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    CAnimationDataTemplate_float one;
    one.addPoint(makePoint<CLinearInterpolationPoint_float>(2.0, 7.0f).get());
    // One point makes a constant curve: the times lie before, on and after it.
    for (double t : {0.0, 2.0, 100.0})
        EXPECT_EQ(one.valueAt(t), 7.0f);
}

TEST(AnimationCurves, EvaluationTable)
{
    CAnimationDataTemplate_float c;
    c.addPoint(makePoint<CLinearInterpolationPoint_float>(0.0, 0.0f).get());
    c.addPoint(makePoint<CLinearInterpolationPoint_float>(1.0, 10.0f).get());
    c.addPoint(makePoint<CLinearInterpolationPoint_float>(3.0, 30.0f).get());
    // At 2.0 the point at 1 is 1.0 into a span of 2.0, so 10 + 0.5 * 20 = 20. Times before the
    // first or after the last point take that end's value, as -1.0 and 3.5 show. The start value
    // -99 reveals an evaluate that writes nothing.
    struct {
        double t;
        float v;
    } rows[] = {{2.0, 20.0f}, {1.0, 10.0f}, {3.5, 30.0f}, {-1.0, 0.0f}, {0.5, 5.0f}, {3.0, 30.0f}};
    for (auto r : rows) {
        float out = -99.0f;
        c.evaluate(r.t, out);
        EXPECT_EQ(out, r.v) << r.t;
    }

    // At exactly 1.0 the second point takes over from the fixed one.
    CAnimationDataTemplate_float step;
    step.addPoint(makePoint<CFixedPoint_float>(0.0, 4.0f).get());
    step.addPoint(makePoint<CLinearInterpolationPoint_float>(1.0, 8.0f).get());
    EXPECT_EQ(step.valueAt(0.5), 4.0f);
    EXPECT_EQ(step.valueAt(1.0), 8.0f);

    // Two points share the time 1.0. The first of them answers there, since its next point is not
    // later.
    CAnimationDataTemplate_float dup;
    dup.addPoint(makePoint<CLinearInterpolationPoint_float>(1.0, 1.0f).get());
    dup.addPoint(makePoint<CLinearInterpolationPoint_float>(1.0, 2.0f).get());
    dup.addPoint(makePoint<CLinearInterpolationPoint_float>(2.0, 3.0f).get());
    EXPECT_EQ(dup.valueAt(1.0), 1.0f);
}

TEST(AnimationCurves, TypedCurvesRefuseOtherKinds)
{
    // A typed curve takes points of its own value type. A refused addPoint returns null, while a
    // refused insertPoint has no result, so the count is checked instead. The plain CAniPoint is
    // refused because it holds no value at all.
    CAnimationDataTemplate_float c;
    qel_refptr<CAniPoint> v4 = new CLinearInterpolationPoint_CVector4();
    EXPECT_EQ(c.addPoint(v4.get()), nullptr);
    qel_refptr<CAniPoint> plain = new CAniPoint();
    EXPECT_EQ(c.addPoint(plain.get()), nullptr);
    qel_refptr<CAniPoint> v2 = new CFixedPoint_CVector2();
    c.insertPoint(0, v2.get());
    EXPECT_EQ(c.getPointCount(), 0);

    // Asking a float curve for a vector leaves the caller's value as it was.
    c.addPoint(makePoint<CLinearInterpolationPoint_float>(0.0, 3.0f).get());
    CVector4 v(1, 2, 3, 4);
    c.evaluate(0.0, v);
    EXPECT_EQ(v.w, 4.0f);
    EXPECT_EQ(v.x, 1.0f);
}

TEST(AnimationCurves, SubPartWindowAndTypeAndCycles)
{
    qel_refptr<CAnimationDataTemplate_float> curve = new CAnimationDataTemplate_float();
    // The curve's value is ten times its time, which makes the window's mapping easy to read from
    // the results.
    for (int i = 0; i <= 4; ++i)
        curve->addPoint(makePoint<CLinearInterpolationPoint_float>(i, 10.0f * i).get());
    qel_refptr<CAnimationSubPart> sub = new CAnimationSubPart();
    sub->Data = curve.get();
    sub->Start = 2.0;
    sub->Length = 3.0;
    // The window subtracts Start and keeps the result within 0 and Length. Time 1 gives -1, kept
    // at 0; time 4 gives 2 and the value 20; time 10 gives 8, kept at 3 and so 30, where the curve
    // itself would go on to 40.
    struct {
        double t;
        float v;
    } rows[] = {{1.0, 0.0f}, {4.0, 20.0f}, {10.0, 30.0f}};
    for (auto r : rows) {
        float out = -1.0f;
        sub->evaluate(r.t, out);
        EXPECT_EQ(out, r.v) << r.t;
    }
    // A vector request through a float window gives nothing.
    CVector3 v(7, 7, 7);
    sub->evaluate(1.0, v);
    EXPECT_EQ(v.x, 7.0f);

    // Without Data the result is untouched; a window over itself gives nothing.
    qel_refptr<CAnimationSubPart> loop = new CAnimationSubPart();
    float out = 42.0f;
    loop->evaluate(0.5, out);
    EXPECT_EQ(out, 42.0f);
    // Each window has the other as its Data, so following them without a check for cycles would
    // not end. Evaluation has to give up and leave 42 in place, and the value kind comes back as
    // 0.
    qel_refptr<CAnimationSubPart> other = new CAnimationSubPart();
    loop->Data = other.get();
    other->Data = loop.get();
    loop->evaluate(0.5, out);
    EXPECT_EQ(out, 42.0f);
    EXPECT_EQ(loop->valueKind(), 0);
    other->Data = nullptr; // break the cycle so both are freed
}

TEST(AnimationCurves, ListOperationsAndIndexChecks)
{
    CAnimationDataPoints c;
    qel_refptr<CAniPoint> a = new CAniPoint(), b = new CAniPoint();
    a->Time = 0.75;
    b->Time = 1.25;
    c.addPoint(a.get());
    c.addPoint(b.get());
    // Both points lie 0.25 from 1.0. The range 0.5 finds them and the earlier in the list is
    // returned; with the range 0.25 neither counts, so a distance equal to the range is outside
    // it.
    EXPECT_EQ(c.findPoint(1.0, 0.5), a.get());
    EXPECT_EQ(c.findPoint(1.0, 0.25), nullptr);
    EXPECT_EQ(c.getPoint(2), nullptr);
    EXPECT_EQ(c.getPoint(-1), nullptr);
    qel_refptr<CAniPoint> extra = new CAniPoint();
    // With two points in the list, index 5 is refused rather than cut down to the end. Index 2,
    // equal to the count, is accepted further down and appends.
    c.insertPoint(5, extra.get());
    c.removePointAt(7);
    c.removePointAt(-1);
    EXPECT_EQ(c.getPointCount(), 2);
    qel_refptr<CAniPoint> stranger = new CAniPoint();
    c.removePoint(stranger.get());
    EXPECT_EQ(c.indexOfPoint(stranger.get()), -1);
    c.insertPoint(2, stranger.get());
    EXPECT_EQ(c.indexOfPoint(stranger.get()), 2);
    c.removePoint(a.get());
    EXPECT_EQ(c.getPoint(0), b.get());
    c.clearPoints();
    EXPECT_EQ(c.getPointCount(), 0);
    // The test's own reference is the one left, which shows that the list gave up its reference
    // when the point was removed.
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(AnimationCurves, RepositionAndClamp)
{
    // Each row names a point by its first index, its new time and the times expected in list
    // order. Moving point 1 to 2.5 turns 0, 2.5, 2, 3 into 0, 2, 2.5, 3. The last row keeps the
    // old time and must change nothing.
    struct Move {
        int index;
        double to;
        std::vector<double> expected;
    } moves[] = {{3, -1.0, {-1, 0, 1, 2}}, {1, 2.5, {0, 2, 2.5, 3}}, {0, 1.5, {1, 1.5, 2, 3}}, {2, 2.0, {0, 1, 2, 3}}};
    for (const auto& m : moves) {
        CAnimationDataPoints c;
        // This second list keeps the original order, so m.index still finds the same point after
        // the curve has moved it.
        std::vector<qel_refptr<CAniPoint>> pts;
        for (int i = 0; i < 4; ++i) {
            pts.emplace_back(new CAniPoint());
            pts.back()->Time = i;
            c.addPoint(pts.back().get());
        }
        // The time is changed first and the list is out of order until repositionPoint runs.
        // Evaluation depends on ascending times, so the two steps belong together.
        pts[static_cast<size_t>(m.index)]->Time = m.to;
        c.repositionPoint(pts[static_cast<size_t>(m.index)].get());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.getPoint(i)->Time, m.expected[static_cast<size_t>(i)]) << m.index << " " << i;
    }

    CAnimationDataPoints c;
    qel_refptr<CAniPoint> p[3] = {new CAniPoint(), new CAniPoint(), new CAniPoint()};
    for (int i = 0; i < 3; ++i) {
        p[i]->Time = i;
        c.addPoint(p[i].get());
    }
    // Clamping keeps the point in its place and limits its time to its neighbours' instead: 5.0
    // becomes the next point's 2.0 and -5.0 the previous point's 0.0.
    p[1]->Time = 5.0;
    c.clampPointTime(p[1].get());
    EXPECT_EQ(p[1]->Time, 2.0);
    p[1]->Time = -5.0;
    c.clampPointTime(p[1].get());
    EXPECT_EQ(p[1]->Time, 0.0);
}

// ----------------------------------------------------------------- animations

namespace {

// Records every setTime call.
class RecordingValue : public CAnimationValueClass_float {
public:
    // Pairs of the time and the apply flag, in call order.
    std::vector<std::pair<double, bool>> calls;
    void setTime(double t, bool apply) override
    {
        calls.emplace_back(t, apply);
        // The base method is not called, so nothing is evaluated. The position still has to be
        // stored here, because the next advance starts from it.
        if (CAnimation* a = getCurrentAnimation())
            a->CurrentPosition = t;
    }
};

} // namespace

TEST(Animations, CreateAnimation)
{
    qel_refptr<RecordingValue> v = new RecordingValue();
    v->setBaseValue(2.5f);
    // The first argument is the length, the next four are the words of the code, and the last one
    // selects the new animation at once.
    CAnimation* a = v->createAnimation(3.0, 1, 2, 3, 4, true);
    ASSERT_NE(v->getAnimationInfo(), nullptr);
    EXPECT_EQ(v->getAnimationInfo()->AnimationClass, v.get());
    EXPECT_EQ(v->getAnimationInfo()->getAnimationCount(), 1);
    EXPECT_EQ(a->TimeUsed, 3.0);
    EXPECT_TRUE(a->Code == qel_anim::codeFromWords(1, 2, 3, 4));
    // The four words lie one after another, 4 bytes each with the low byte first, so the second
    // starts at byte 4 and the fourth at byte 12.
    uint8_t raw[16];
    a->Code.toBytes(raw);
    EXPECT_EQ(raw[4], 2);
    EXPECT_EQ(raw[12], 4);
    EXPECT_EQ(v->getCurrentAnimation(), a);
    ASSERT_EQ(v->calls.size(), 1u);
    // Selecting the animation sets the time to 0 without applying it, so the value itself is not
    // changed yet.
    EXPECT_EQ(v->calls[0], std::make_pair(0.0, false));
    // The default animation: two points holding the base value at 0 and the length.
    auto* pts = dynamic_cast<CAnimationDataTemplate_float*>(a->getData());
    ASSERT_NE(pts, nullptr);
    ASSERT_EQ(pts->getPointCount(), 2);
    EXPECT_EQ(pts->getPoint(1)->Time, 3.0);
    EXPECT_EQ(pts->valueAt(1.0), 2.5f);
    EXPECT_EQ(pts->getPoint(0)->GetTypeCode().word0, 2100);
}

TEST(Animations, AdvanceAndSetTime)
{
    // Code 0 adds to the position 1.5: 2.5 is past the length 2.0, so it stops at 2.0 and the
    // animation ends, or wraps to 0.5 when looping. Code 1 sets the position: 5.0 when looping
    // becomes 3.0, one length taken off once. An expected time of -1 marks messages that must be
    // dropped, which are those with a time that is not finite.
    struct Case {
        bool loop;
        int code;
        double time;
        double expectTime;
        bool stillActive;
    } cases[] = {
        {false, 0, 1.0, 2.0, false}, {true, 0, 1.0, 0.5, true}, {true, 1, 5.0, 3.0, true},
        {false, 1, 1.999, 1.999, true}, {false, 0, NAN, -1, true}, {false, 1, INFINITY, -1, true},
    };
    for (const auto& c : cases) {
        qel_refptr<RecordingValue> v = new RecordingValue();
        CAnimation* a = v->createAnimation(2.0, 0, 0, 0, 0, true);
        a->CurrentPosition = 1.5;
        a->setLooping(c.loop);
        // createAnimation has already recorded its own setTime(0, false), which must not be
        // counted with the message's call.
        v->calls.clear();
        SAnimationMessage m;
        m.code = c.code;
        m.time = c.time;
        v->receiveCommand(m);
        if (c.expectTime < 0) {
            EXPECT_TRUE(v->calls.empty());
        } else {
            ASSERT_EQ(v->calls.size(), 1u);
            EXPECT_DOUBLE_EQ(v->calls[0].first, c.expectTime);
            EXPECT_TRUE(v->calls[0].second);
        }
        EXPECT_EQ(v->getCurrentAnimation() != nullptr, c.stillActive) << c.code << " " << c.time;
    }
}

TEST(Animations, LoopWithoutLengthStandsAtZero)
{
    qel_refptr<RecordingValue> v = new RecordingValue();
    // Taking off a length of 0 can never bring 123 into range, so the position has to be set to 0
    // instead of wrapped.
    CAnimation* a = v->createAnimation(0.0, 0, 0, 0, 0, true);
    a->setLooping(true);
    v->calls.clear();
    SAnimationMessage m;
    m.code = 0;
    m.time = 123.0;
    v->receiveCommand(m);
    ASSERT_EQ(v->calls.size(), 1u);
    EXPECT_EQ(v->calls[0].first, 0.0);
}

TEST(Animations, StartStopCountQueue)
{
    qel_refptr<RecordingValue> v = new RecordingValue();
    SAnimationMessage m;
    // Code 4 adds the number of animations to count and does not overwrite it, so one message can
    // sum over several values. Without animations 5 stays 5; with two it becomes 7.
    m.code = 4;
    m.count = 5;
    v->receiveCommand(m);
    EXPECT_EQ(m.count, 5);

    CAnimation* first = v->createAnimation(2.0, 1, 0, 0, 0, false);
    CAnimation* second = v->createAnimation(2.0, 2, 0, 0, 0, false);
    v->receiveCommand(m);
    EXPECT_EQ(m.count, 7);

    // A fresh message carries no animationCode, and code 2 then starts the first animation.
    m = SAnimationMessage();
    m.code = 2;
    v->receiveCommand(m);
    EXPECT_EQ(v->getCurrentAnimation(), first);
    v->calls.clear();
    v->receiveCommand(m); // restart
    EXPECT_EQ(v->calls.size(), 1u);
    // 0.0005 before the length of 2.0 counts as the end. Starting a finished animation again does
    // nothing, whereas the one still near its beginning was restarted above.
    first->CurrentPosition = 1.9995;
    v->calls.clear();
    v->receiveCommand(m); // at its end: not restarted
    EXPECT_TRUE(v->calls.empty());

    // The message stores a pointer to the code, so this variable has to live as long as m uses it.
    // A code that matches no animation leaves the current one running.
    SCode unknown = qel_anim::codeFromWords(99, 0, 0, 0);
    m.animationCode = &unknown;
    v->receiveCommand(m);
    EXPECT_EQ(v->getCurrentAnimation(), first);
    SCode two = second->Code;
    m.animationCode = &two;
    v->receiveCommand(m);
    EXPECT_EQ(v->getCurrentAnimation(), second);

    m.code = 5;
    v->receiveCommand(m);
    EXPECT_EQ(v->getCurrentAnimation(), second);

    m.code = 9; // queue: known code, then an unknown one gives a null entry
    v->receiveCommand(m);
    m.animationCode = &unknown;
    v->receiveCommand(m);
    ASSERT_EQ(v->getAnimationInfo()->queue.size(), 2u);
    EXPECT_EQ(v->getAnimationInfo()->queue[0].get(), second);
    EXPECT_EQ(v->getAnimationInfo()->queue[1].get(), nullptr);

    m.code = 3;
    v->receiveCommand(m);
    EXPECT_EQ(v->getCurrentAnimation(), nullptr);
    // selectAnimation with an unknown code returns null, and with a known one it selects the
    // animation again after the stop.
    EXPECT_EQ(v->selectAnimation(&unknown), nullptr);
    EXPECT_EQ(v->selectAnimation(&two), second);
    // Switching animation off also takes the list of animations away, so even the known code finds
    // nothing afterwards.
    v->setAnimated(false);
    EXPECT_EQ(v->getCurrentAnimation(), nullptr);
    EXPECT_EQ(v->findAnimation(&two), nullptr);
}

// ----------------------------------------------------------------- binary form

TEST(AnimationBinary, MillisecondRounding)
{
    // Halves round away from zero: 1.0625 s is exactly 1062.5 ms and gives 1063, and -62.5 gives
    // -63. Both are exact in binary, so these are true halves. Values beyond 32 bits stop at the
    // limits and NaN gives 0.
    struct {
        double s;
        int32_t ms;
    } rows[] = {{1.0625, 1063}, {-0.0625, -63}, {2.0004, 2000}, {0.0005, 1}, {1e300, INT32_MAX},
                {-1e300, INT32_MIN}, {NAN, 0}, {INFINITY, INT32_MAX}};
    for (auto r : rows)
        EXPECT_EQ(qel_anim::secondsToMs(r.s), r.ms) << r.s;
    EXPECT_EQ(qel_anim::msToSeconds(1001), 1.001);
}

TEST(AnimationBinary, LinearFloatEntryAndLongRecords)
{
    // Bit 0 asks for looping and bit 1 for the long point records, so the four values cover each
    // combination.
    for (int flags : {0, 1, 2, 3}) {
        qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float();
        v->setAnimated(true);
        CAnimation* a = v->getAnimationInfo()->addAnimation(1.0, 0, 0, 0, 0);
        qel_refptr<CAnimationDataTemplate_float> d = new CAnimationDataTemplate_float();
        d->addPoint(makePoint<CLinearInterpolationPoint_float>(0.25, 3.0f).get());
        a->Data = d.get();
        a->Flags = flags;
        CMemoryStream s;
        a->write(&s, 0, 11);
        auto b = bytesOf(s);
        // In version 11 the animation's head is 16 bytes of code followed by 16 more that include
        // the length and the point count.
        const size_t head = 16 + 16;
        // A short record is 8 bytes of value and 4 of time, 12 in all. The long form adds 20
        // bytes, which are written as zeros.
        ASSERT_EQ(b.size(), head + 12 + ((flags & 2) ? 20 : 0)) << flags;
        const uint8_t three[8] = {0, 0, 0, 0, 0, 0, 8, 0x40};
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + head, b.begin() + head + 8), std::vector<uint8_t>(three, three + 8));
        // The time is stored in whole milliseconds, low byte first: 0.25 s is 250.
        EXPECT_EQ(b[head + 8], 250);
        EXPECT_EQ(b[head + 9], 0);
        for (size_t i = head + 12; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0);
        // Flags 3 does not loop: the long-record bit switches looping off even when bit 0 is set.
        EXPECT_EQ(a->isLooping(), flags == 1);

        CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
        qel_refptr<CAnimation> r = new CAnimation();
        // The owner must be set before read, because it decides which type of curve is created for
        // the points.
        r->AnimationClass = v.get();
        ASSERT_EQ(r->read(&in, 0, 11), 0);
        auto* rd = dynamic_cast<CAnimationDataTemplate_float*>(r->getData());
        ASSERT_NE(rd, nullptr);
        ASSERT_EQ(rd->getPointCount(), 1);
        EXPECT_EQ(rd->getPoint(0)->Time, 0.25);
        EXPECT_EQ(rd->valueAt(0.0), 3.0f);
        EXPECT_EQ(r->Flags, flags);
    }
}

TEST(AnimationBinary, CodeLengthByVersionAndOtherPoints)
{
    qel_refptr<CAnimationValueClass_CVector3> v = new CAnimationValueClass_CVector3();
    CAnimation* a = v->createAnimation(2.0, 7, 8, 9, 10, false);
    auto* d = static_cast<CAnimationDataPoints*>(a->getData());
    static_cast<CLinearInterpolationPoint_CVector3*>(d->getPoint(1))->Value = CVector3(1, 2, 3);
    for (int version : {10, 11}) {
        CMemoryStream s;
        a->write(&s, 0, version);
        // Version 11 stores all four words of the code. Version 10 stores the first two, so 7, 8,
        // 9, 10 comes back as 7, 8, 0, 0.
        const int codeBytes = version > 10 ? 16 : 8;
        // Each of the two points takes 4 bytes, the time alone. This is why the vector set above
        // reads back as zero.
        EXPECT_EQ(s.getSize(), codeBytes + 16 + 2 * 4) << version;
        auto b = bytesOf(s);
        CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
        qel_refptr<CAnimation> r = new CAnimation();
        r->AnimationClass = v.get();
        ASSERT_EQ(r->read(&in, 0, version), 0);
        EXPECT_TRUE(r->Code == (version > 10 ? a->Code : qel_anim::codeFromWords(7, 8, 0, 0)));
        EXPECT_EQ(r->TimeUsed, 2.0);
        auto* rd = static_cast<CAnimationDataTemplate_CVector3*>(r->getData());
        ASSERT_EQ(rd->getPointCount(), 2);
        EXPECT_EQ(rd->getPoint(1)->Time, 2.0);
        EXPECT_EQ(rd->valueAt(2.0).z, 0.0f); // vector values are not carried
    }
}

TEST(AnimationBinary, MissingOrWindowDataWritesNoPoints)
{
    CAnimation a;
    CMemoryStream s1;
    a.write(&s1, 0, 11);
    // The head alone, 16 + 16 bytes, with no points after it. A window is written in the same way,
    // so its Data, Start and Length are not kept.
    EXPECT_EQ(s1.getSize(), 32);
    a.Data = new CAnimationSubPart();
    CMemoryStream s2;
    a.write(&s2, 0, 11);
    EXPECT_EQ(bytesOf(s2), bytesOf(s1));
    // Reading without an owner still gives a point list.
    auto b = bytesOf(s1);
    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    CAnimation r;
    EXPECT_EQ(r.read(&in, 0, 11), 0);
    EXPECT_NE(dynamic_cast<CAnimationDataPoints*>(r.getData()), nullptr);
}

TEST(AnimationBinary, InfoRecordKeepsActive)
{
    qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float(1.5f);
    // Animation i gets the length 1 + i, so the 2.0 checked at the end identifies the one at index
    // 1.
    for (int i = 0; i < 3; ++i)
        v->createAnimation(1.0 + i, i, 0, 0, 0, false);
    v->startAnimation(v->getAnimationInfo()->getAnimation(1));
    CMemoryStream s;
    v->getAnimationInfo()->write(&s, 0, 11);
    auto b = bytesOf(s);
    // In the 17-byte head of an info record the active index starts at byte 9 and the count at
    // byte 13.
    EXPECT_EQ(b[9], 1);
    EXPECT_EQ(b[13], 3);

    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    qel_refptr<CAnimationValueClass_float> r = new CAnimationValueClass_float();
    r->createAnimationInfo();
    ASSERT_EQ(r->getAnimationInfo()->read(&in, 0, 11), 0);
    ASSERT_EQ(r->getAnimationInfo()->getAnimationCount(), 3);
    EXPECT_EQ(r->getCurrentAnimation(), r->getAnimationInfo()->getAnimation(1));
    EXPECT_EQ(r->getCurrentAnimation()->TimeUsed, 2.0);
}

TEST(AnimationBinary, FloatValueRecord)
{
    qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float(4.25f);
    CMemoryStream s;
    v->write(&s, 0, 11);
    // Without an info record a float value takes 9 bytes. The offsets in the damaged-input test
    // start from this number.
    EXPECT_EQ(s.getSize(), 9);
    v->createAnimation(1.0, 0, 0, 0, 0, true);
    CMemoryStream s2;
    v->write(&s2, 0, 11);
    auto b = bytesOf(s2);
    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    qel_refptr<CAnimationValueClass_float> r = new CAnimationValueClass_float();
    ASSERT_EQ(r->read(&in, 0, 11), 0);
    EXPECT_TRUE(r->isAnimated());
    EXPECT_EQ(r->getValue(), 4.25f);
    EXPECT_EQ(r->getBaseValue(), 4.25f);
    // The stream holds the active animation as an index, so the reader has to point back into its
    // own list.
    EXPECT_EQ(r->getCurrentAnimation(), r->getAnimationInfo()->getAnimation(0));

    CAnimationValueClass_CVector3 vec(CVector3(1, 2, 3));
    CMemoryStream s3;
    vec.write(&s3, 0, 11);
    // A vector value writes nothing at all, not even its plain value.
    EXPECT_EQ(s3.getSize(), 0);
}

TEST(AnimationBinary, DamagedInputFailsWithLogLine)
{
    // Header of an info record claiming a huge count, an animation with a
    // huge point count, a bad active index, and truncations of a good record.
    qel_refptr<CAnimationValueClass_float> v = new CAnimationValueClass_float(1.0f);
    v->createAnimation(1.0, 0, 0, 0, 0, true);
    v->createAnimation(2.0, 1, 0, 0, 0, false);
    CMemoryStream s;
    v->write(&s, 0, 11);
    auto good = bytesOf(s);

    std::vector<std::vector<uint8_t>> bad;
    // Cuts the good record at every third length, starting at 1 byte, so the reader runs out of
    // data in many different fields.
    for (size_t cut = 1; cut < good.size(); cut += 3)
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    auto hugeCount = good;
    hugeCount[9 + 13] = 0x7f; // animation count high byte
    bad.push_back(hugeCount);
    auto hugePoints = good;
    // The offset skips the value's 9 bytes, the info head's 17, the code's 16 and three 4-byte
    // fields, then goes to the count's highest byte. The count 2 becomes 0x40000002, over a
    // thousand million points, which must be refused and not allocated.
    hugePoints[9 + 17 + 16 + 12 + 3] = 0x40; // first animation's point count
    bad.push_back(hugePoints);
    for (const auto& bytes : bad) {
        LogCapture log;
        std::vector<uint8_t> copy(bytes);
        CMemoryStream in(copy.data(), static_cast<int>(copy.size()), false);
        qel_refptr<CAnimationValueClass_float> r = new CAnimationValueClass_float();
        EXPECT_NE(r->read(&in, 0, 11), 0) << bytes.size();
        EXPECT_FALSE(log.lines.empty());
    }

    auto badActive = good;
    // Unlike the records above, this one is still usable. The read succeeds and keeps both
    // animations, but selects none and logs one line.
    badActive[9 + 9] = 9; // active index 9 of 2
    CMemoryStream in(badActive.data(), static_cast<int>(badActive.size()), false);
    LogCapture log;
    qel_refptr<CAnimationValueClass_float> r = new CAnimationValueClass_float();
    EXPECT_EQ(r->read(&in, 0, 11), 0);
    EXPECT_EQ(r->getCurrentAnimation(), nullptr);
    EXPECT_EQ(r->getAnimationInfo()->getAnimationCount(), 2);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AnimationDocumentForm, OnlyValueGivesBaseValueZero)
{
    CXQelDocument doc;
    doc.getRoot()->setPropFloat(u"Value", 3.0f);
    CAnimationValueClass_float value;
    value.setValue(1.0f);
    value.setBaseValue(7.0f);
    // The document has no base value. Reading does not keep the old 7.0 but resets it to 0, while
    // Value replaces the 1.0.
    value.xread(doc.getRoot(), nullptr);
    EXPECT_EQ(value.getValue(), 3.0f);
    EXPECT_EQ(value.getBaseValue(), 0.0f);
}
