/*
 * Casts rays with a line activator on a recording net system and checks what its targets and its
 * hit report receive. An activation reads its inputs from value sources, works out origin and
 * direction, sends a query per ray and then passes the result on to the targets and the report.
 * With a target entity set, a cone test comes first and the entity's box decides about the hit
 * instead of the query alone. Tests steer the query through the net system's hitRay callback and
 * change inputs after the class is compiled, just before activate. Without such changes one ray of
 * length 3 goes from the user along +z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "logic/LineAktivatorModul.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"
#include "support/DescribedMembers.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingLineAktivator.h"
#include "support/RecordingModifier.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::RecordingLineAktivator;

namespace {

class LineAktivatorTest : public ::testing::Test, protected gametest::GameFixture {
protected:
    // The target is added before the class is compiled, and the user entity is made after it. The
    // fixed random seed makes the spread of the rays the same in each run.
    LineAktivatorTest()
    {
        cls = makeClass(u"Tool");
        line = new RecordingLineAktivator(cls);
        cls->registerModul(line);
        line->addTarget(&target, u"target");
        cls->compile();
        user = makePlacedEntity(cls, CVector3(0, 0, 0));
        qelSrand(11);
    }
    // Wraps a constant as an input for the activator. The returned pointer does not own anything:
    // held keeps the module alive until the fixture is destroyed, so tests can pass the result
    // straight to a setter.
    template <class T>
    IValue<T>* fixed(const T& value)
    {
        auto* modul = new FixedModul<T>(cls);
        modul->setValue(value);
        held.emplace_back(modul);
        return modul;
    }
    // An entity with a world object whose box is the given one in world
    // coordinates (placed at the box's centre).
    entitytest::TestEntity* boxEntity(const CBox& box)
    {
        // The world object keeps its box relative to its position. A box from (4, -1, -1) to (6,
        // 1, 1) has its centre at (5, 0, 0) and is stored as (-1, -1, -1) to (1, 1, 1).
        const CVector3 centre((box.m_min.x + box.m_max.x) / 2, (box.m_min.y + box.m_max.y) / 2,
                              (box.m_min.z + box.m_max.z) / 2);
        // The targets share one class that is created on first use and is separate from the class
        // of the activator's user.
        if (!targetClass)
            targetClass = makeClass(u"Target");
        entitytest::TestEntity* e = makePlacedEntity(targetClass, centre);
        netOf(e)->box = CBox(box.m_min - centre, box.m_max - centre);
        // The world object is tied to its entity both in the server and through its user data, so
        // that a query result naming the object can be reported as this entity.
        server->registerNetEntity(netOf(e), e);
        netOf(e)->setUserData(e);
        return e;
    }
    // Rays along +x in world coordinates, 10 long.
    void castAlongX()
    {
        line->setRaySpaceMode(0);
        line->setRayDirectionSource(fixed(CVector3(1, 0, 0)));
        line->setRayLengthSource(fixed(10.0f));
    }

    EntityClass* cls = nullptr;
    EntityClass* targetClass = nullptr;
    RecordingLineAktivator* line = nullptr;
    entitytest::TestEntity* user = nullptr;
    gametest::RecordingModifier target{"target", false};
    std::vector<qel_refptr<EntityModul>> held;
};

TEST_F(LineAktivatorTest, RayCountZeroReportsOneHitAtTheFullLengthWithoutCasting)
{
    line->setRayCount(fixed(0));
    // A count of zero still gives a report, a hit at the end of the default ray: direction +z
    // times length 3 gives (0, 0, 3), and the normal is the reversed direction. The targets are
    // not called, and no voxel is named.
    line->activate(user);
    EXPECT_TRUE(net->rays.empty());
    EXPECT_TRUE(target.calls.empty());
    ASSERT_EQ(line->reports.size(), 1u);
    const auto& r = line->reports[0];
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.entity, nullptr);
    EXPECT_EQ(r.direction, CVector3(0, 0, 1));
    EXPECT_EQ(r.normal, CVector3(0, 0, -1));
    EXPECT_EQ(r.position, CVector3(0, 0, 3));
    EXPECT_EQ(r.voxel, CIVector3(0, 0, 0));
    EXPECT_EQ(r.voxelOrientation, -1);
    EXPECT_FLOAT_EQ(r.distance, 3.0f);
    EXPECT_FALSE(r.withResult);
}

TEST_F(LineAktivatorTest, NegativeRayCountDoesNothing)
{
    // Only zero has the special meaning of a hit without casting. A negative count gives no report
    // either.
    line->setRayCount(fixed(-2));
    line->activate(user);
    EXPECT_TRUE(net->rays.empty());
    EXPECT_TRUE(line->reports.empty());
}

// The query's distance decides: equal to the ray's length (or untouched) is
// a miss whatever entity the result names; shorter is a hit, unless the
// use-activator flag is set and no entity was hit.
TEST_F(LineAktivatorTest, TheReportFollowsTheResultDistanceAndTheUseActivatorFlag)
{
    entitytest::TestEntity* other = boxEntity(CBox(4, -1, -1, 6, 1, 1));
    struct Row {
        const char* name;
        float distance; // < 0: the query writes nothing
        bool entity;
        bool useActivator;
        bool hit;
    };
    // All rows use a ray of length 10. Distance 10 is a miss even with an entity named, and
    // distance 4 is a hit unless the flag is set and only a voxel was found.
    const Row rows[] = {
        {"nothing hit", -1, false, false, false},       {"distance equals length", 10, true, false, false},
        {"entity within length", 4, true, false, true}, {"voxel within length", 4, false, false, true},
        {"voxel, use activator", 4, false, true, false}, {"entity, use activator", 4, true, true, true},
    };
    castAlongX();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        line->reports.clear();
        target.calls.clear();
        line->setUseActivatorFlag(row.useActivator);
        net->hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
            // Returning without writing leaves the result as the activator prepared it. The checks
            // below rely on its distance being preset to the full length of 10.
            if (row.distance < 0)
                return;
            result.distance = row.distance;
            result.entity = row.entity ? netOf(other) : nullptr;
            result.position = CVector3(row.distance, 0, 0);
        };
        line->activate(user);
        ASSERT_EQ(line->reports.size(), 1u);
        EXPECT_EQ(line->reports[0].hit, row.hit);
        // The targets are called once for the ray whether or not it counts as a hit, and they get
        // the entity named by the result even when the report says miss.
        ASSERT_EQ(target.calls.size(), 1u);
        EXPECT_EQ(target.calls[0].target, row.entity ? other : nullptr);
        // A miss reaches the targets at the end of the ray.
        if (row.distance < 0) {
            EXPECT_FLOAT_EQ(target.calls[0].hit->distance, 10.0f);
            EXPECT_EQ(target.calls[0].hit->position, CVector3(10, 0, 0));
        }
        if (row.hit) {
            EXPECT_EQ(line->reports[0].entity, row.entity ? other : nullptr);
            EXPECT_FLOAT_EQ(line->reports[0].distance, row.distance);
            EXPECT_TRUE(line->reports[0].withResult);
        }
    }
}

TEST_F(LineAktivatorTest, StopOnHitEndsTheActivationAtTheFirstHit)
{
    castAlongX();
    line->setRayCount(fixed(3));
    int cast = 0;
    net->hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
        // Only the second ray gets a distance shorter than 10. The first is reported as a miss,
        // the second as a hit, and the third is not cast because stopping on a hit is the default.
        if (++cast == 2)
            result.distance = 2;
    };
    line->activate(user);
    ASSERT_EQ(net->rays.size(), 2u);
    ASSERT_EQ(line->reports.size(), 2u);
    EXPECT_FALSE(line->reports[0].hit);
    EXPECT_TRUE(line->reports[1].hit);
    EXPECT_EQ(target.calls.size(), 2u);

    line->reports.clear();
    // The counter starts again so that the second ray hits once more. Now it does not end the
    // activation, and all three rays are reported.
    cast = 0;
    line->setRayStopOnHit(fixed(false));
    line->activate(user);
    EXPECT_EQ(line->reports.size(), 3u);
}

// The rays' control: voxel mode from wantsAllHits, every object, cast from
// the reference world object.
TEST_F(LineAktivatorTest, TheQueryIsCastFromTheReferenceWorldObjectWithTheVoxelMode)
{
    line->allHits = true;
    line->activate(user);
    ASSERT_EQ(net->rays.size(), 1u);
    EXPECT_EQ(net->rays[0].from, netOf(user));
    EXPECT_TRUE(net->rays[0].control.voxelMode);
    // A mask of -1 lets the query consider all objects. It changes to 0 once a target entity is
    // set, as the cone test shows.
    EXPECT_EQ(net->rays[0].control.objectMask, -1);
    EXPECT_EQ(net->rays[0].control.ignoredCount, 0);
    EXPECT_FLOAT_EQ(net->rays[0].length, 3.0f);

    entitytest::TestEntity* source = makePlacedEntity(cls, CVector3(0, 0, 0));
    // The type is spelled out because the input expects a value of type Entity*, while the
    // argument alone would give a source of TestEntity*. The source entity replaces the user only
    // as the object the ray starts from.
    line->setSourceEntity(fixed<Entity*>(source));
    line->activate(user);
    EXPECT_EQ(net->rays.back().from, netOf(source));
}

// Space mode 1 reads origin and direction in the view frame, 2 in the body
// frame, any other mode in world coordinates.
TEST_F(LineAktivatorTest, TheSpaceModeChoosesTheFrame)
{
    netOf(user)->position = CVector3(5, 0, 0);
    netOf(user)->eyeHeight = 2;
    // The two turns differ so that each frame leaves its own trace: the default direction (0, 0,
    // 1) becomes (1, 0, 0) through turn and (0, 1, 0) through viewTurn.
    netOf(user)->turn = [](const CVector3& v) { return CVector3(v.z, v.y, -v.x); };
    netOf(user)->viewTurn = [](const CVector3& v) { return CVector3(v.x, v.z, -v.y); };
    line->setRayOriginSource(fixed(CVector3(0, 1, 0)));
    struct Row {
        int mode;
        CVector3 origin;
        CVector3 direction;
    };
    // Mode 1 adds the eye height: 2 plus the offset 1 gives y = 3 at the user's x of 5. Mode 2
    // starts from the position without the eye height, so y is 1. Mode 0 ignores the user's place
    // and turn and takes both vectors as they are.
    const Row rows[] = {{1, {5, 3, 0}, {0, 1, 0}}, {2, {5, 1, 0}, {1, 0, 0}}, {0, {0, 1, 0}, {0, 0, 1}}};
    for (const Row& row : rows) {
        line->setRaySpaceMode(row.mode);
        line->activate(user);
        EXPECT_EQ(net->rays.back().origin, row.origin) << row.mode;
        EXPECT_EQ(net->rays.back().direction, row.direction) << row.mode;
    }
}

TEST_F(LineAktivatorTest, RayExponentZeroSendsEveryRayAtFortyFiveDegrees)
{
    line->setRayCount(fixed(6));
    line->setRayVariance(fixed(0.3f));
    // Any spread raised to the power 0 is 1, so the sideways part is as long as the forward part
    // whatever the variance. After normalising, z is the square root of 0.5, about 0.7071, for
    // each of the random rays.
    line->setRayExponent(fixed(0.0f));
    line->activate(user);
    ASSERT_EQ(net->rays.size(), 6u);
    for (const auto& ray : net->rays)
        EXPECT_NEAR(ray.direction.z, std::sqrt(0.5f), 1e-5f);
}

TEST_F(LineAktivatorTest, ADirectionSourceTakesThePlaceOfTheSpread)
{
    line->setRayCount(fixed(3));
    line->setRayVariance(fixed(5.0f));
    line->setRaySpaceMode(0);
    // The source vector has length 4 and is normalised to (0, 1, 0). The variance of 5 would
    // scatter the rays, but it has no effect once a direction source is set.
    line->setRayDirectionSource(fixed(CVector3(0, 4, 0)));
    line->activate(user);
    for (const auto& ray : net->rays)
        EXPECT_EQ(ray.direction, CVector3(0, 1, 0));
}

// A negative variance under a fractional exponent is no number: nothing is
// cast and nothing reported.
TEST_F(LineAktivatorTest, ASpreadThatIsNoNumberCastsNothing)
{
    line->setRayCount(fixed(3));
    line->setRayVariance(fixed(-1.0f));
    line->setRayExponent(fixed(0.5f));
    line->activate(user);
    EXPECT_TRUE(net->rays.empty());
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(line->reports.empty());
}

TEST_F(LineAktivatorTest, RayCountIsCutPerActivationWithALogLine)
{
    line->setRayCount(fixed(100000));
    line->setRayStopOnHit(fixed(false));
    // The capture must exist before the activation, because the line is logged while the ray count
    // is being read.
    testsupport::LogCapture log;
    line->activate(user);
    // The limit is checked through the constant, while the log text below spells out 256, so
    // changing the limit means changing that text as well.
    EXPECT_EQ(static_cast<int>(net->rays.size()), LineAktivatorModul::maxRayCount);
    EXPECT_TRUE(log.contains("RayCount 100000 cut to 256"));
}

// RayAngle goes to the cosine as radians: 70 accepts targets up to about
// 50.7 degrees off the forward axis.
TEST_F(LineAktivatorTest, TheTargetConeTakesRayAngleAsRadians)
{
    struct Row {
        double degrees;
        bool accepted;
    };
    // The cosine of 70 radians is about 0.633. A target at 45 degrees has a cosine of 0.707 and
    // passes, one at 60 degrees has 0.5 and is refused.
    for (const Row row : {Row{45, true}, Row{60, false}}) {
        SCOPED_TRACE(row.degrees);
        line->reports.clear();
        target.calls.clear();
        const double a = row.degrees * 0.017453292519943295;
        // The target is placed 5 units away in the x-z plane, with the angle measured from +z, the
        // default forward axis. At 45 degrees that is about (3.54, 0, 3.54).
        const CVector3 at(static_cast<float>(5 * std::sin(a)), 0, static_cast<float>(5 * std::cos(a)));
        entitytest::TestEntity* goal = boxEntity(CBox(at.x - 0.5f, -1, at.z - 0.5f, at.x + 0.5f, 1, at.z + 0.5f));
        line->setEntityTarget(fixed<Entity*>(goal));
        // The default length of 3 would end before the box, whose centre is 5 away, so even an
        // accepted target would not be reached.
        line->setRayLengthSource(fixed(10.0f));
        line->activate(user);
        EXPECT_EQ(line->reports.size(), row.accepted ? 1u : 0u);
        EXPECT_EQ(target.calls.size(), row.accepted ? 1u : 0u);
        if (row.accepted) {
            EXPECT_EQ(line->reports[0].entity, goal);
            // With a target entity the query does not look for objects. No hitRay callback is set
            // here, so the reported entity comes from the activator's own box test.
            EXPECT_EQ(net->rays.back().control.objectMask, 0);
        }
        // A target outside the cone is refused before any query is sent, so not even a miss is
        // reported.
        EXPECT_EQ(net->rays.size(), row.accepted ? 1u : 0u);
        net->rays.clear();
    }
}

// A hit on the target's box: the entry distance, the face normal pointing
// back at the origin, no ray material.
TEST_F(LineAktivatorTest, ATargetBoxHitFromMinusXHasTheNormalMinusX)
{
    castAlongX();
    entitytest::TestEntity* goal = boxEntity(CBox(2, -1, -1, 4, 1, 1));
    line->setEntityTarget(fixed<Entity*>(goal));
    // The query claims distance 7, behind the box face at x = 2. The report takes distance, normal
    // and position from the box, but keeps the voxel and its orientation from the query.
    net->hitRay = [](const CVector3&, const CVector3&, float, NetRayResult& result) {
        result.distance = 7;
        result.voxelPosition = CIVector3(1, 2, 3);
        result.voxelOrientation = 4;
    };
    line->activate(user);
    ASSERT_EQ(line->reports.size(), 1u);
    const auto& r = line->reports[0];
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.entity, goal);
    EXPECT_FLOAT_EQ(r.distance, 2.0f);
    EXPECT_EQ(r.normal, CVector3(-1, 0, 0));
    EXPECT_EQ(r.position, CVector3(2, 0, 0));
    EXPECT_EQ(r.voxel, CIVector3(1, 2, 3));
    EXPECT_EQ(r.voxelOrientation, 4);
    EXPECT_FALSE(r.withResult);
}

TEST_F(LineAktivatorTest, AnOriginInsideTheTargetBoxGivesDistanceZero)
{
    castAlongX();
    // The box's centre lies ahead, so the cone lets the ray through.
    entitytest::TestEntity* goal = boxEntity(CBox(-1, -1, -1, 3, 1, 1));
    line->setEntityTarget(fixed<Entity*>(goal));
    line->activate(user);
    ASSERT_EQ(line->reports.size(), 1u);
    // An origin inside the box enters through no face, so the distance is 0 and the normal is
    // simply the reversed ray direction.
    EXPECT_FLOAT_EQ(line->reports[0].distance, 0.0f);
    EXPECT_EQ(line->reports[0].normal * -1.0f, line->reports[0].direction);
}

TEST_F(LineAktivatorTest, ATargetBoxBeyondTheRayLengthGivesNothing)
{
    castAlongX();
    // The box begins at x = 2, beyond the length of 1.5. Unlike an ordinary miss, a missed target
    // entity gives neither a report nor a call to the targets.
    line->setRayLengthSource(fixed(1.5f));
    line->setEntityTarget(fixed<Entity*>(boxEntity(CBox(2, -1, -1, 4, 1, 1))));
    line->activate(user);
    EXPECT_TRUE(line->reports.empty());
    EXPECT_TRUE(target.calls.empty());
}

// The target point keeps the origin's height an eighth of the box inside;
// a flat box puts it at the box's height.
TEST_F(LineAktivatorTest, TheTargetPointKeepsTheOriginsHeightInsideTheBox)
{
    castAlongX();
    line->setRayOriginSource(fixed(CVector3(0, 10, 0)));
    line->setRayAngle(fixed(-1.0f)); // cos(-1) is about 0.54: any target well ahead
    // The box is 8 high, so an eighth is 1 and the target point may lie between y = 1 and y = 7.
    // The origin's height of 10 is cut to 7, and with the centre at x = 21 the slope is (7 - 10) /
    // 21, about -0.143.
    entitytest::TestEntity* goal = boxEntity(CBox(20, 0, -1, 22, 8, 1));
    line->setEntityTarget(fixed<Entity*>(goal));
    // The box is more than 20 units away, so the length of 10 set by castAlongX would not reach
    // it.
    line->setRayLengthSource(fixed(50.0f));
    line->activate(user);
    ASSERT_EQ(net->rays.size(), 1u);
    const CVector3 d = net->rays[0].direction;
    EXPECT_NEAR(d.y / d.x, (7.0f - 10.0f) / 21.0f, 1e-5f);
}

TEST_F(LineAktivatorTest, TheBaseHitReportFiresTheHitOutput)
{
    RecordingLineAktivator* base = line;
    gametest::FiringLog log;
    // The watch has to be in place before the activation, since the log records firings as they
    // happen.
    log.watch(base->getHitEventSource(), base, "hit");
    entitytest::TestEntity* other = boxEntity(CBox(4, -1, -1, 6, 1, 1));
    castAlongX();
    net->hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
        result.distance = 4;
        result.entity = netOf(other);
        result.position = CVector3(4, 0, 0);
        result.normal = CVector3(-1, 0, 0);
    };
    line->activate(user);
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].p1, other);
    // The output fires for the user who activated, while the entity that was hit travels as the
    // first parameter.
    EXPECT_EQ(log.firings[0].entity, user);
    auto* hitSource = line->getHitEventSource();
    // The other parameters are read through their sources for the same user: index 1 is the
    // position, 2 the normal and 3 the distance. Indices count from 0 but names from 1, so index 3
    // is called "P4".
    EXPECT_EQ(dynamic_cast<IValue<CVector3>*>(hitSource->getParamSource(1))->getValue(user), CVector3(4, 0, 0));
    EXPECT_EQ(dynamic_cast<IValue<CVector3>*>(hitSource->getParamSource(2))->getValue(user), CVector3(-1, 0, 0));
    EXPECT_FLOAT_EQ(dynamic_cast<IValue<float>*>(hitSource->getParamSource(3))->getValue(user), 4.0f);
    EXPECT_EQ(toUtf8(dynamic_cast<ReceiverParam<float>*>(hitSource->getParamSource(3))->getName()), "P4");
}

TEST(LineAktivatorDescription, DescribesItsSevenInputsAfterTheActivator)
{
    const std::vector<std::string> keys = gametest::describedKeys(LineAktivatorModul::classNumber);
    const std::vector<std::string> inputs = {"RayCount",    "RayStopOnHit", "RayVariance", "RayExponent",
                                             "EntityTarget", "RayAngle",     "SourceEntity"};
    // Taking the last seven keys below needs a list of at least seven, so a shorter one has to end
    // the test here.
    ASSERT_GE(keys.size(), inputs.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - 7, keys.end()), inputs);
    EXPECT_EQ(toUtf8(gametest::describedClass(LineAktivatorModul::classNumber)->getParent()), "AktuatorModul");
    // The defaults are matched to the inputs by index, so both lists must keep the same order.
    // Other tests build on them, such as one ray, stopping on a hit and the angle of 70.
    const char* defaults[] = {"1", "1", "0", "1", "0", "70", "0"};
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(gametest::describedDefault(LineAktivatorModul::classNumber, inputs[i].c_str()), defaults[i])
            << inputs[i];
}

} // namespace
