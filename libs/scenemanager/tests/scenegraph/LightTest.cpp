// Lights: the render light they update (kind rules, placement through the
// parent groups, style start), their binary form across versions, and the
// evaluation operations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "engine/Engine3D.h"
#include "engine/IntLight.h"
#include "io/MemoryStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/World.h"

namespace {

// The engine is declared before the world because the world's constructor takes its pointer and
// members are built in the order of declaration. Destruction runs the other way round, so the
// world goes while the engine still exists.
struct LightWorld {
    LightWorld() : engine(new C3DEngine(nullptr)), world(nullptr, 0, engine.get(), nullptr, nullptr, nullptr) {}
    // Hangs the light into the given group, or into the world's main group when there is none, so
    // that it always has a parent to be placed through. The tests do not delete the lights they
    // get here.
    CLight* light(CGroup* parent = nullptr)
    {
        auto* l = new CLight(nullptr, &world);
        l->setGroup(parent ? parent : world.getMainGroup());
        return l;
    }
    qel_refptr<C3DEngine> engine;
    CWorld world;
};

std::vector<uint8_t> bytesOf(CMemoryStream& s) { return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize()); }

} // namespace

// The w of the position decides first: 0.5 still counts as a position, while 0.49 makes the light
// directional whatever its cutoff is. Only for positional lights does the cutoff matter: 90
// degrees is still a spot, 91 already a point light.
TEST(LightUpdate, KindFollowsPositionWAndCutoff)
{
    struct Case {
        float w, cutoff;
        int32_t kind;
    } cases[] = {
        {1.0f, 45.0f, IntLight::kSpot},  {1.0f, 90.0f, IntLight::kSpot}, {1.0f, 180.0f, IntLight::kPoint},
        {0.5f, 91.0f, IntLight::kPoint}, {0.0f, 45.0f, IntLight::kDirectional},
        {0.49f, 180.0f, IntLight::kDirectional},
    };
    LightWorld w;
    for (const Case& c : cases) {
        CLight* light = w.light();
        // setPosition() stores w = 1 and setDirection() stores w = 0. Values in between, such as
        // 0.49 and 0.5, can only be set through the member itself.
        light->positionMember().setComponents(1, 2, 3, c.w);
        light->setSpotCutoff(c.cutoff);
        light->update();
        ASSERT_NE(light->getRenderLight(), nullptr);
        EXPECT_EQ(light->getRenderLight()->getType(), c.kind) << c.w << " " << c.cutoff;
    }
}

TEST(LightUpdate, QueuedSettersReachTheRenderLightThroughTheParentsUpdate)
{
    LightWorld w;
    CGroup* group = new CGroup(nullptr, &w.world);
    group->setGroup(w.world.getMainGroup());
    group->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    CLight* lamp = w.light(group);
    CLight* sun = w.light(group);
    // New objects may already wait for an update. Painting once empties the queue, so that the
    // isQueued() check below can only be answered by the setters that follow.
    w.world.getMainGroup()->paint(); // settle the first queue
    lamp->setPosition(CVector3(1, 2, 3));
    lamp->setSpotDirection(CVector3(0, 0, 1));
    lamp->setAttenuation(CVector3(1, 0.5f, 0.25f));
    sun->setDirection(CVector3(0, -1, 0));
    // A setter only queues the light; the render light gets the new values when the parent is
    // painted. The stored w, in contrast, is 0 at once.
    EXPECT_TRUE(sun->isQueued());
    EXPECT_EQ(sun->getPosition4().w, 0.0f);

    w.world.getMainGroup()->paint();
    // The positional light is placed through its group; the directional one
    // keeps its stored vector as direction.
    const IntLight* r = lamp->getRenderLight();
    EXPECT_EQ(r->getType(), IntLight::kPoint);
    // The group stands at x = 10 and the light at x = 1 within it, which gives 11. The spot
    // direction is handed on as well, although the untouched cutoff makes this a point light.
    EXPECT_EQ(lamp->getRenderPosition(), CVector3(11, 2, 3));
    EXPECT_EQ(r->getDirection(), CVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(r->getLinearAttenuation(), 0.5f);
    EXPECT_FLOAT_EQ(r->getQuadraticAttenuation(), 0.25f);
    // No range was set, so this is the default, which a record without a range also ends up with.
    EXPECT_FLOAT_EQ(r->getRadius(), 256.0f);
    EXPECT_EQ(r->getColor(), CVector3(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(sun->getRenderLight()->getType(), IntLight::kDirectional);
    EXPECT_EQ(sun->getRenderLight()->getDirection(), CVector3(0, -1, 0));
}

TEST(LightUpdate, StyleStartIsRandomOnlyWithTheRandomPhase)
{
    LightWorld w;
    CLight* light = w.light();
    light->setStyle(CQelString(u"abcdefghij"));
    // Ten letters at 0.1 each make a style of length 1.0, and a random start has to fall within
    // it. The bound below allows 1e-6 more, because 0.1f is slightly larger than 0.1 and the
    // product therefore lies just above 1.
    light->setStyleStep(0.1f);
    light->update();
    EXPECT_EQ(light->getRenderLight()->getAppearanceStart(), 0.0);

    light->setRandomStylePhase(1);
    bool sawLaterStart = false;
    // Fixed seeds keep the test repeatable. One of them alone could happen to draw a start of 0,
    // so it is enough that some seed gives a later one.
    for (uint32_t seed : {1u, 7u, 12345u, 99u}) {
        qelSrand(seed);
        light->update();
        const double start = light->getRenderLight()->getAppearanceStart();
        EXPECT_GE(start, 0.0);
        EXPECT_LE(start, 1.0 + 1e-6);
        sawLaterStart |= start > 0.0;
    }
    EXPECT_TRUE(sawLaterStart);
    EXPECT_EQ(light->getRenderLight()->getAppearance(), CQelString(u"abcdefghij"));
    EXPECT_NEAR(light->getRenderLight()->getAppearanceStep(), 0.1, 1e-7);
}

TEST(LightRecord, RoundTripAndTheRangeOnlyFromVersion14)
{
    LightWorld w;
    CLight* source = w.light();
    source->setName(CQelString(u"Lamp"));
    source->setPosition(CVector3(4, 5, 6));
    // These values, like the attenuation below, are sums of powers of two and exact in binary.
    // They come back bit for bit and can be compared with EXPECT_EQ.
    source->setDiffuse(CVector4(0.25f, 0.5f, 0.75f, 1));
    source->setSpotCutoff(30);
    source->setSpotExponent(2);
    source->setAttenuation(CVector3(1, 0.125f, 0.0625f));
    source->setRange(100);

    CMemoryStream full;
    source->write(&full, 0, 18);
    CMemoryStream old;
    // The same light at version 13, so that the difference in size is the range alone: 1 + 8 = 9
    // bytes. A record must be read with the version it was written with, since the version
    // argument decides whether those nine bytes are expected.
    source->write(&old, 0, 13);
    // The range is one animated float record: a flag byte and a float64.
    EXPECT_EQ(full.getSize() - old.getSize(), 9);

    CLight* copy = w.light();
    CMemoryStream in(full.getData(), full.getSize(), false);
    ASSERT_EQ(copy->read(&in, 0, 18), kSceneReadOk);
    EXPECT_EQ(copy->getName(), CQelString(u"Lamp"));
    EXPECT_EQ(copy->getPosition4(), CVector4(4, 5, 6, 1));
    EXPECT_EQ(copy->getDiffuse(), CVector4(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy->getSpotCutoff(), 30.0f);
    EXPECT_EQ(copy->getSpotExponent(), 2.0f);
    EXPECT_EQ(copy->getAttenuation(), CVector3(1, 0.125f, 0.0625f));
    EXPECT_EQ(copy->getRange(), 100.0f);
    EXPECT_FALSE(copy->isDynamic());
    // Reading runs the update.
    EXPECT_EQ(copy->getRenderLight()->getType(), IntLight::kSpot);
    EXPECT_EQ(copy->getRenderPosition(), CVector3(4, 5, 6));

    CLight* older = w.light();
    CMemoryStream oldIn(old.getData(), old.getSize(), false);
    ASSERT_EQ(older->read(&oldIn, 0, 13), kSceneReadOk);
    // The source had a range of 100, but the old form does not carry it, so the default stays. The
    // end-of-stream check then shows that the rest of the record was read completely.
    EXPECT_EQ(older->getRange(), 256.0f);
    EXPECT_TRUE(oldIn.eof());
}

TEST(LightRecord, DynamicByNameAndShortRecordsAreReported)
{
    LightWorld w;
    CLight* source = w.light();
    // The record is an ordinary one; the name alone makes the light dynamic when it is read. The
    // light named "Lamp" in the test above stays static.
    source->setName(CQelString(u"DYNAMIC"));
    CMemoryStream out;
    source->write(&out, 0, 18);
    const std::vector<uint8_t> bytes = bytesOf(out);

    CLight* dynamic = w.light();
    CMemoryStream in(const_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false);
    ASSERT_EQ(dynamic->read(&in, 0, 18), kSceneReadOk);
    EXPECT_TRUE(dynamic->isDynamic());

    // One cut near the start, one further inside and one that lacks only the last byte. Each must
    // be reported as a short stream, not as some other error.
    for (size_t cut : {size_t(3), size_t(40), bytes.size() - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        CMemoryStream shortIn(part.data(), static_cast<int>(part.size()), false);
        CLight* light = w.light();
        EXPECT_EQ(light->read(&shortIn, 0, 18), kSceneReadShort) << cut;
    }
}

// The estimate looks for the distance at which the attenuation falls to a tenth, that is where the
// polynomial reaches 10, and divides it by 1.2. For (1, 0, 1) this is 1 + 9 = 10 at distance 3, so
// 2.5. The first row is limited to 937.5, which gives about 781.25; the second falls back to 4,
// which gives 3.33.
TEST(LightEvaluation, RangeEstimateAndClipVolume)
{
    struct Case {
        CVector3 attenuation;
        float range;
    } cases[] = {
        {{1, 0, 0}, 781.24994f},  // the quadratic term falls back to 1e-7: beyond 937.5
        {{20, 0, 0}, 3.3333333f}, // no distance reaches a tenth
        {{1, 0, 1}, 2.5f},        // (sqrt(36) - 1e-7) / 2 / 1.2
    };
    LightWorld w;
    CLight* light = w.light();
    for (const Case& c : cases) {
        light->setAttenuation(c.attenuation);
        EXPECT_FLOAT_EQ(light->estimateRange(), c.range);
    }

    light->setAttenuation(CVector3(1, 0, 0));
    light->setPosition(CVector3(1, 2, 3));
    SLightClipVolume volume;
    light->computeClipVolume(volume);
    // Half the edge of the box around the light, four fifths of the estimated 781.25. The planes
    // have outward normals and w is the bound along them: plane 0 faces -y with -(2 - h), plane 1
    // faces -x with -(1 - h), and plane 4 faces +x with 1 + h.
    const float h = 624.99994f;
    EXPECT_EQ(volume.valid, 1);
    EXPECT_EQ(volume.planeCount, 6);
    EXPECT_EQ(volume.centre, CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(volume.planes[0].w, -(2 - h));
    EXPECT_FLOAT_EQ(volume.planes[1].w, -(1 - h));
    EXPECT_FLOAT_EQ(volume.planes[4].w, 1 + h);
    EXPECT_EQ(CVector3(volume.planes[5].x, volume.planes[5].y, volume.planes[5].z), CVector3(0, 0, 1));
    CLight::clearClipVolume(volume);
    EXPECT_EQ(volume.planeCount, 0);
}

TEST(LightEvaluation, SpotAttenuationAndDirections)
{
    LightWorld w;
    CLight* light = w.light();
    light->setPosition(CVector3(0, 0, 0));
    light->setSpotDirection(CVector3(0, 0, 1));
    // A cutoff slightly above 180 still means that there is no cone: a point at right angles to
    // the axis gets the full factor.
    light->setSpotCutoff(180.7f);
    EXPECT_EQ(light->spotFactor(CVector3(5, 0, 0)), 1.0f);

    light->setSpotCutoff(45);
    light->setSpotExponent(2);
    EXPECT_FLOAT_EQ(light->spotFactor(CVector3(0, 0, 5)), 1.0f);
    EXPECT_EQ(light->spotFactor(CVector3(5, 0, 0.1f)), 0.0f);
    const float s = std::cos(30.0f * 0.017453292f);
    // The point lies 30 degrees off the axis, inside the cone of 45. The factor is the cosine of
    // that angle raised to the exponent: cos(30)^2 = 0.75. The point before it lies almost 89
    // degrees off and gets exactly 0.
    EXPECT_NEAR(light->spotFactor(CVector3(std::tan(30.0f * 0.017453292f) * 4, 0, 4)), s * s, 1e-5f);

    light->setAttenuation(CVector3(1, 1, 0));
    // At distance 3 the factor is 1 / (1 + 1 * 3) = 0.25. setDirection() then turns the same light
    // into a directional one, which does not fade with distance even though the attenuation values
    // are still set.
    EXPECT_FLOAT_EQ(light->attenuationAt(CVector3(0, 3, 0)), 0.25f);
    light->setDirection(CVector3(0, -1, 0));
    EXPECT_EQ(light->attenuationAt(CVector3(0, 3, 0)), 1.0f);

    struct DirectionCase {
        bool aPositional, bPositional;
        CVector3 expected;
    } directions[] = {
        {true, true, CVector3(0, 0, -1)}, // a - b, normalised
        {false, false, CVector3(0, 0, 1)},
        {true, false, CVector3(0, 0, 5)}, // b as it is
        {false, true, CVector3(-0, -0, -1)},
    };
    for (const DirectionCase& c : directions) {
        CVector3 out;
        // a is (0, 0, 1) and b is (0, 0, 5). With two positions a - b is (0, 0, -4), normalised to
        // -1. With b alone directional, b comes back with its length of 5, so a caller cannot rely
        // on a unit vector.
        lightDirection(CVector3(0, 0, 1), c.aPositional, CVector3(0, 0, 5), c.bPositional, out);
        EXPECT_EQ(out, c.expected) << c.aPositional << c.bPositional;
    }
    CVector3 tiny;
    lightDirection(CVector3(0, 0, 0.000001f), true, CVector3(), true, tiny);
    // A difference this short is returned as it is, because dividing by a length close to zero
    // would blow up rounding errors.
    EXPECT_EQ(tiny, CVector3(0, 0, 0.000001f));
}

TEST(LightEvaluation, BoxPlanesAndDistanceTest)
{
    CVector4 planes[6];
    boxToPlanes(planes, CBox(CVector3(-1, -2, -3), CVector3(4, 5, 6)));
    // The normals point out of the box, and a point is inside when its product with each normal
    // does not exceed w. The lower y bound of -2 becomes -y <= 2, hence (0, -1, 0, 2). The order
    // of the sides is the one the clip volume uses.
    EXPECT_EQ(planes[0], CVector4(0, -1, 0, 2));
    EXPECT_EQ(planes[2], CVector4(0, 0, -1, 3));
    EXPECT_EQ(planes[3], CVector4(0, 1, 0, 5));
    EXPECT_EQ(planes[4], CVector4(1, 0, 0, 4));

    const CVector3 points[] = {{0, 0, 0}, {10, 0, 0}};
    // (5, 0, 0) is five units from both points. (9, 0, 0) is only one unit from the second, and a
    // single near point is enough to make the answer false.
    EXPECT_TRUE(isFarFromAll(points, 2, 2, CVector3(5, 0, 0)));
    EXPECT_FALSE(isFarFromAll(points, 2, 2, CVector3(9, 0, 0)));
    EXPECT_TRUE(isFarFromAll(points, 2, 1, CVector3(9, 0, 0)));
    EXPECT_TRUE(isFarFromAll(points, 2, 0, CVector3()));
}
