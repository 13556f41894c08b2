/*
 * Tests order tracks, which report the points passed by the last advance, values built from
 * several animated floats, and the filter that scales a message's time. Tracks and composites are
 * driven by numbered messages through receiveCommand. The stream tests write an object, copy the
 * bytes out and read them into a fresh object with the same version number, because the layout
 * depends on it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "animation/CompositeValues.h"
#include "core/Log.h"
#include "io/MemoryStream.h"

namespace {

// A looping order track of length 4 with order points 0..3 at times 0..3.
struct OrderTrackFixture : ::testing::Test {
    qel_refptr<COrderClass> track = new COrderClass();
    CAnimation* anim = nullptr;
    void SetUp() override
    {
        anim = track->createAnimation(4.0, 0, 0, 0, 0, true);
        qel_refptr<CAnimationDataPoints> pts = new CAnimationDataPoints();
        for (int i = 0; i < 4; ++i) {
            // The cast relies on the track's createPoint making order points; addPoint hands back
            // the point it stored, so time and order can be set afterwards.
            auto* p = static_cast<CAniOrderPoint*>(pts->addPoint(track->createPoint()));
            p->Time = i;
            p->Order = 10 + i;
        }
        anim->Data = pts.get();
        anim->setLooping(true);
    }
    std::vector<double> passed() const
    {
        std::vector<double> out;
        for (int i = 0; i < track->getPassedCount(); ++i)
            out.push_back(track->getPassedPoint(i)->Time);
        return out;
    }
    void advance(double dt)
    {
        // Code 0 moves the current animation on by time seconds; it is not a position.
        SAnimationMessage m;
        m.code = 0;
        m.time = dt;
        track->receiveCommand(m);
    }
};

} // namespace

TEST_F(OrderTrackFixture, PassesPointsAcrossLoop)
{
    EXPECT_FALSE(track->isAnimatable());
    EXPECT_EQ(track->createDataSource(), nullptr);
    // 1.5 + 1.0 ends at 2.5 and passes the point at 2. Then 2.5 + 2.0 = 4.5 wraps by the length 4
    // to 0.5, passing 3 before the end and 0 after it, so the list is in playing order, not sorted
    // by time.
    anim->CurrentPosition = 1.5;
    advance(1.0);
    EXPECT_EQ(passed(), std::vector<double>({2.0}));
    advance(2.0);
    EXPECT_DOUBLE_EQ(anim->CurrentPosition, 0.5);
    EXPECT_EQ(passed(), std::vector<double>({3.0, 0.0}));
}

TEST_F(OrderTrackFixture, OldPositionIncludedNewExcluded)
{
    // The step covers 1.0 up to but not including 2.0. A point lying exactly where two frames meet
    // is therefore reported once, by the frame that starts on it.
    anim->CurrentPosition = 1.0;
    advance(1.0);
    EXPECT_EQ(passed(), std::vector<double>({1.0}));
    track->startAnimation(anim); // without apply: only empties and moves
    EXPECT_TRUE(passed().empty());
    EXPECT_EQ(anim->CurrentPosition, 0.0);
}

TEST_F(OrderTrackFixture, RecordReadsBackOrderPoints)
{
    anim->Flags = 3; // long records, not looping
    CMemoryStream s;
    track->write(&s, 0, 11);
    std::vector<uint8_t> b(s.getData(), s.getData() + s.getSize());
    EXPECT_EQ(b[0], 1);
    // byte, info head 17, animation head 32, four points of 8 + 20 bytes
    EXPECT_EQ(b.size(), 1u + 17u + 32u + 4u * 28u);
    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    qel_refptr<COrderClass> r = new COrderClass();
    ASSERT_EQ(r->read(&in, 0, 11), 0);
    CAnimation* ra = r->getCurrentAnimation();
    ASSERT_NE(ra, nullptr);
    auto* pts = dynamic_cast<CAnimationDataPoints*>(ra->getData());
    ASSERT_NE(pts, nullptr);
    ASSERT_EQ(pts->getPointCount(), 4);
    auto* p3 = dynamic_cast<CAniOrderPoint*>(pts->getPoint(3));
    ASSERT_NE(p3, nullptr);
    // The fixture gave point i the order 10 + i, so the last one must come back as 13.
    EXPECT_EQ(p3->Order, 13);
    EXPECT_EQ(p3->Time, 3.0);

    // A track without any animation writes a single byte and no info record.
    CMemoryStream none;
    qel_refptr<COrderClass> plain = new COrderClass();
    plain->write(&none, 0, 11);
    EXPECT_EQ(none.getSize(), 1);
}

TEST(CompositeValues, Vector4Class)
{
    qel_refptr<CVector4Class> c = new CVector4Class();
    EXPECT_TRUE(c->x.isAnimated());
    EXPECT_FALSE(c->animated);
    // The top byte 0x80 becomes w as 128/255 and the next byte 0xFF becomes z as 1.0; the two zero
    // bytes give x and y.
    c->setPackedColor(0x80FF0000u);
    CVector4 v = c->getValue();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.w, 128.0f / 255.0f);

    c->x.createAnimation(1.0, 0, 0, 0, 0, true);
    // Code 3 clears the current animation. The composite hands it to its components when its own
    // animated flag is set, whatever the components say of themselves.
    SAnimationMessage stop;
    stop.code = 3;
    c->receiveCommand(stop); // not animated: ignored
    EXPECT_NE(c->x.getCurrentAnimation(), nullptr);
    c->animated = true;
    c->receiveCommand(stop);
    EXPECT_EQ(c->x.getCurrentAnimation(), nullptr);

    CMemoryStream s0;
    c->write(&s0, 0, 0);
    EXPECT_EQ(s0.getSize(), 17);
    std::vector<uint8_t> b(s0.getData(), s0.getData() + s0.getSize());
    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    qel_refptr<CVector4Class> r = new CVector4Class();
    ASSERT_EQ(r->read(&in, 0, 0), 0);
    EXPECT_EQ(r->getValue().w, 128.0f / 255.0f);
    EXPECT_TRUE(r->animated); // its components have infos

    CMemoryStream s11;
    c->write(&s11, 0, 11);
    std::vector<uint8_t> b11(s11.getData(), s11.getData() + s11.getSize());
    CMemoryStream in11(b11.data(), static_cast<int>(b11.size()), false);
    qel_refptr<CVector4Class> r11 = new CVector4Class();
    ASSERT_EQ(r11->read(&in11, 0, 11), 0);
    EXPECT_EQ(r11->getValue().z, 1.0f);
    // The stop cleared x's current animation but left it in the list, so version 11 still carries
    // it.
    EXPECT_EQ(r11->x.getAnimationInfo()->getAnimationCount(), 1);

    c->setValueInfo(nullptr, 100);
    EXPECT_EQ(c->w.getValueInfo(), 100);
}

TEST(CompositeValues, TripleDirection)
{
    struct {
        float dx, dy, dz;
        float ax, ay;
    } rows[] = {{0, 0, 1, 0, 0}, {1, 0, 0, -90, 90}, {0, 0, -1, -90, 180}};
    for (auto r : rows) {
        C3DTriple t;
        t.setDirection(r.dx, r.dy, r.dz);
        // The y angle is in degrees, measured from +z: +x gives 90 and -z gives 180.
        EXPECT_NEAR(t.y.getValue(), r.ay, 1e-3) << r.dx << r.dz;
        EXPECT_EQ(t.z.getValue(), 0.0f);
    }
    C3DTriple t;
    t.setDirection(0, 0, 1);
    EXPECT_EQ(t.x.getValue(), 0.0f);
    EXPECT_EQ(t.y.getValue(), 0.0f);
    // A direction straight up or a zero vector gives finite angles.
    for (CVector3 d : {CVector3(0, 1, 0), CVector3(0, 0, 0), CVector3(1e-30f, 1, 1e30f)}) {
        // 1e30 squared is beyond the float range of about 3.4e38, so a length computed in float
        // would be infinite, and a zero vector has no length to divide by.
        t.setDirection(d.x, d.y, d.z);
        EXPECT_TRUE(std::isfinite(t.x.getValue()));
        EXPECT_TRUE(std::isfinite(t.y.getValue()));
    }

    C3DTriple a;
    a.setComponents(1, 2, 3);
    // The animation in y adds its record to the stream, so z comes back as 3 if the components are
    // read from the right places.
    a.y.createAnimation(2.0, 0, 0, 0, 0, false);
    CMemoryStream s;
    a.write(&s, 0, 11);
    std::vector<uint8_t> b(s.getData(), s.getData() + s.getSize());
    CMemoryStream in(b.data(), static_cast<int>(b.size()), false);
    C3DTriple r;
    ASSERT_EQ(r.read(&in, 0, 11), 0);
    EXPECT_TRUE(r.animated);
    EXPECT_EQ(r.getValue().z, 3.0f);
}

TEST(CompositeValues, FilterScalesTime)
{
    CAnimationFilter f;
    f.Factor = 0.5f;
    SCode keep;
    SAnimationMessage src, out;
    src.code = 1;
    src.count = 4;
    src.time = 3.0;
    out.animationCode = &keep;
    // Code and count are copied and the time becomes 3.0 * 0.5 = 1.5. The animationCode already in
    // out must survive, as the check on keep shows.
    f.filterMessage(out, src);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.count, 4);
    EXPECT_EQ(out.time, 1.5);
    EXPECT_EQ(out.animationCode, &keep);
}
