/*
 * Activates a line sender and reads back, from a ray receiver, the effect record that arrived. The
 * way is line sender, effect sender, effect manager, receiver; the effect name links the two ends.
 * The fake net decides through hitRay whether the ray meets something, so the tests can compare a
 * miss, a hit, a report without rays and a line with no sender. A last test needs no fixture and
 * checks how the class describes its members.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "core/ReportCapture.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "effect/EffectRecords.h"
#include "effect/EffectSenderModul.h"
#include "effect/LineSenderModul.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"
#include "support/DescribedMembers.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// An effect entity whose ray receiver takes the effect "hit", and a class
// "Gun" with a sender of it and a line sender casting along +x, 10 long, in
// world coordinates.
class LineSenderTest : public ::testing::Test, protected gametest::GameFixture {
protected:
    LineSenderTest()
    {
        EntityClass* effectClass = makeClass(u"EffectEntity");
        receiver = new EffectOnceRay(effectClass);
        receiver->setName(u"hit");
        effectClass->registerModul(receiver);
        effectClass->compile();
        effectEntity = makeEntity(effectClass);
        // The handler is registered under the name that the sender gets below; with different
        // names the record would not reach this receiver.
        server->getEffectManager()->registerHandler(u"hit", u"DEFAULT", effectEntity, receiver);

        gunClass = makeClass(u"Gun");
        sender = new EffectSenderModul(gunClass);
        sender->setName(u"sender");
        sender->setEffectName(u"hit");
        gunClass->registerModul(sender);
        line = new LineSenderModul(gunClass);
        line->setName(u"line");
        gunClass->registerModul(line);
        line->setSenderModul(sender);
        line->setRaySpaceMode(0);
        // fixed() builds its modules with gunClass, so the class must exist before this call.
        line->setRayDirectionSource(fixed(CVector3(1, 0, 0)));
        line->setRayLengthSource(fixed(10.0f));
        line->setRayOriginSource(fixed(CVector3(0, 1, 0)));
        gunClass->compile();
        gun = makePlacedEntity(gunClass, CVector3(0, 0, 0));
        // Nothing received yet: the receiver's target stays a marker.
        receiver->receiveEffect(effectEntity, marker());
    }
    static SOnceRay marker()
    {
        SOnceRay record;
        record.target = CVector3(-99, -99, -99);
        return record;
    }
    template <class T>
    IValue<T>* fixed(const T& value)
    {
        auto* modul = new FixedModul<T>(gunClass);
        modul->setValue(value);
        // The caller gets a plain pointer; this reference keeps the module alive as long as the
        // fixture.
        held.emplace_back(modul);
        return modul;
    }

    EffectOnceRay* receiver = nullptr;
    entitytest::TestEntity* effectEntity = nullptr;
    EntityClass* gunClass = nullptr;
    EffectSenderModul* sender = nullptr;
    LineSenderModul* line = nullptr;
    entitytest::TestEntity* gun = nullptr;
    std::vector<qel_refptr<EntityModul>> held;
};

TEST_F(LineSenderTest, AMissSendsTheWholeRayWithTheDefaultRadius)
{
    line->activate(gun);
    // No hitRay is set, so nothing is met. Target and start are then both the ray's origin, not
    // its far end (10, 1, 0), and both vectors are the ray's direction.
    EXPECT_EQ(receiver->getTarget(effectEntity), CVector3(0, 1, 0));
    EXPECT_EQ(receiver->getStart(effectEntity), CVector3(0, 1, 0));
    EXPECT_EQ(receiver->getWeaponOrigin(effectEntity), CVector3(0, 1, 0));
    EXPECT_EQ(receiver->getTargetVector(effectEntity), CVector3(1, 0, 0));
    EXPECT_EQ(receiver->getStartVector(effectEntity), CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(receiver->getEVRadius(effectEntity), 0.25f);
    // A miss reports 1e10 here, not the ray length of 10.
    EXPECT_FLOAT_EQ(receiver->getEVDistance(effectEntity), 10000000000.0f);
    EXPECT_EQ(receiver->getTargetEntity(effectEntity), nullptr);
    EXPECT_EQ(receiver->getMaterialId(effectEntity), 21);
}

TEST_F(LineSenderTest, AHitSendsThePointTheNormalTheEntityAndTheRaysMaterial)
{
    entitytest::TestEntity* wall = makePlacedEntity(makeClass(u"Wall"), CVector3(4, 1, 0));
    // Lets the sender get from the net entity in the ray result to the wall that the receiver
    // reports.
    netOf(wall)->setUserData(wall);
    net->hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
        result.distance = 4;
        result.entity = netOf(wall);
        result.position = CVector3(4, 1, 0);
        result.normal = CVector3(-1, 0, 0);
        result.materialId = 5;
    };
    line->setRadius(fixed(0.75f));
    line->activate(gun);
    EXPECT_EQ(receiver->getTarget(effectEntity), CVector3(4, 1, 0));
    // On a hit the target vector is the surface normal, pointing back along -x, while the start
    // vector stays the ray's direction.
    EXPECT_EQ(receiver->getTargetVector(effectEntity), CVector3(-1, 0, 0));
    EXPECT_EQ(receiver->getStart(effectEntity), CVector3(0, 1, 0));
    EXPECT_EQ(receiver->getStartVector(effectEntity), CVector3(1, 0, 0));
    // From the origin (0, 1, 0) to the hit point (4, 1, 0).
    EXPECT_FLOAT_EQ(receiver->getEVDistance(effectEntity), 4.0f);
    EXPECT_FLOAT_EQ(receiver->getEVRadius(effectEntity), 0.75f);
    EXPECT_EQ(receiver->getTargetEntity(effectEntity), wall);
    EXPECT_EQ(receiver->getMaterialId(effectEntity), 5);
}

// The report without rays has no ray result: its material is the air.
TEST_F(LineSenderTest, TheReportWithoutRaysSendsAir)
{
    line->setRayCount(fixed(0));
    line->activate(gun);
    // Unlike a miss, this path reports the far end of the line: (0, 1, 0) + 10 * (1, 0, 0) = (10,
    // 1, 0), with the real length 10 as the distance.
    EXPECT_EQ(receiver->getTarget(effectEntity), CVector3(10, 1, 0));
    EXPECT_FLOAT_EQ(receiver->getEVDistance(effectEntity), 10.0f);
    EXPECT_EQ(receiver->getMaterialId(effectEntity), 21);
}

TEST_F(LineSenderTest, WithoutSenderNothingIsSent)
{
    // The sender stays registered with the class; just the link from the line to it is cut. Both
    // ways of reporting are then tried, first with rays, then with a ray count of 0.
    line->setSenderModul(nullptr);
    line->activate(gun);
    line->setRayCount(fixed(0));
    line->activate(gun);
    // The marker set by the fixture is still there, so neither activation sent a record.
    EXPECT_EQ(receiver->getTarget(effectEntity), CVector3(-99, -99, -99));
}

TEST(LineSenderDescription, DescribesTheLineActivatorThenRadiusAndSender)
{
    const std::vector<std::string> keys = gametest::describedKeys(LineSenderModul::classNumber);
    // Stops the test before keys.end() - 3 could point in front of the list.
    ASSERT_GE(keys.size(), 9u);
    // Only the tail is compared: SourceEntity closes the members of the line activator, and the
    // two of this class follow it.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"SourceEntity", "Radius", "SenderModul"}));
    EXPECT_EQ(toUtf8(gametest::describedClass(LineSenderModul::classNumber)->getParent()), "LineAktivatorModul");
    // Defaults are described as text, so the digits count too. The value agrees with the radius
    // 0.25 that a miss sends when no source is linked.
    EXPECT_EQ(gametest::describedDefault(LineSenderModul::classNumber, "Radius"), "0.250000");
    EXPECT_EQ(gametest::describedDefault(LineSenderModul::classNumber, "RayAngle"), "70");
}

} // namespace
