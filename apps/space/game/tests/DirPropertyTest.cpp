/*
 * Checks that a direction property turns an angle in degrees into a vector in the ground plane,
 * takes that angle from the map or from its default, and is registered with its described members.
 * A last test covers direction and sensor modules that answer with zero or with their base's
 * behaviour. Entities are placed only after the class has its properties and defaults, and the
 * values are then read per entity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/GameEntityEditor.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "property/DirProperty.h"
#include "support/DescribedMembers.h"
#include "support/EntityFixture.h"
#include "support/GameFixture.h"
#include "support/PropertyWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(DirProperty, AnglesGiveUnitVectorsInTheGroundPlane)
{
    struct Case {
        float degrees;
        float x, z;
    };
    // The cosine of 90 degrees computed in double is not zero but about 6e-17, and a float can
    // still hold that. The comparisons are exact, so the property has to reach the same value;
    // cosine in float precision would give about -4e-8 and fail.
    const float tiny = static_cast<float>(std::cos(90.0 * 0.017453292519943295));
    ASSERT_NE(tiny, 0.0f);
    // x is the cosine and z the sine of the angle, so 90 degrees points along positive z and -90
    // along negative z. At 180 the sine again leaves a tiny remainder instead of 0.
    const Case cases[] = {{0, 1, 0}, {90, tiny, 1}, {-90, tiny, -1}, {180, -1, static_cast<float>(std::sin(M_PI))}};
    for (const Case& c : cases) {
        gametest::GamePropertyWorld w;
        auto* dir = w.add<DirProperty>(w.f.makeClass(u"Arrow"), u"dir", u"Heading");
        dir->setDefaultValue(c.degrees);
        // Placed with false, the entity takes no angle from the map, so the default set above
        // decides.
        CVector3 v = dir->getValue(w.place(dir->getEntityClass(), false));
        EXPECT_EQ(v.x, c.x) << c.degrees;
        EXPECT_EQ(v.y, 0.0f) << c.degrees;
        EXPECT_EQ(v.z, c.z) << c.degrees;
    }
}

TEST(DirProperty, TakesTheMapAngleUnderThePropertyNameAndDeclaresItOnce)
{
    gametest::GamePropertyWorld w;
    SlotClass* cls = w.f.makeSlotClass(u"Signpost");
    auto* first = w.add<DirProperty>(cls, u"arrow", u"Heading");
    first->setDefaultValue(90);
    // Both properties share the map name Heading but keep separate defaults. The class declares
    // the name once, with the first one's 90, while the second still answers 45 for an entity
    // without map values.
    auto* second = w.add<DirProperty>(cls, u"other", u"Heading");
    second->setDefaultValue(45);
    // This value is a decoy under the module's name. The angle must come from Heading, so -90 is
    // expected and not 10.
    w.setGroup(u"arrow", u"10");
    w.setGroup(u"Heading", u"-90");
    TestEntity* placed = w.place(cls, true);
    TestEntity* loose = w.place(cls, false);
    EXPECT_EQ(toUtf8(first->getItem()->getName()), "arrow_property");
    EXPECT_EQ(first->getAngle(placed), -90.0f);
    EXPECT_EQ(first->getValue(placed).z, -1.0f);
    EXPECT_EQ(first->getAngle(loose), 90.0f);
    EXPECT_EQ(second->getAngle(loose), 45.0f);
    EXPECT_EQ(toUtf8(cls->editor->getDeclarations()), "string name;\nfloat Heading=90.000000;\n");
}

TEST(DirProperty, IsRegisteredAndDescribed)
{
    CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(DirProperty::classNumber));
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(toUtf8(creator->getClassName()), "DirProperty");
    EXPECT_EQ(gametest::describedKeys(DirProperty::classNumber),
              (std::vector<std::string>{"PropertyName", "Result", "Default"}));
    // The default is described as text with six decimals, the same form the declaration above uses
    // for 90.
    EXPECT_EQ(gametest::describedDefault(DirProperty::classNumber, "Default"), "0.000000");
}

TEST(DirectionStubs, AnswerZeroAndBehaveAsTheirBases)
{
    gametest::GameFixture f;
    EntityClass* cls = f.makeClass(u"Stubs");
    auto* disturbance = new DirDisturbanceModul(cls);
    auto* around = new FreePositionAroundModul(cls);
    auto* ear = new EarSensor(cls);
    auto* child = new CountingModul(cls, true);
    // The child hangs below the sensor and is not registered with the class itself. Its single
    // create therefore shows that creating the entity reaches nested modules, and reaches them
    // once.
    ear->registerModul(child);
    cls->registerModul(disturbance);
    cls->registerModul(around);
    cls->registerModul(ear);
    cls->compile();
    TestEntity* e = f.makeEntity(cls);
    e->create();
    EXPECT_EQ(disturbance->getValue(e), CVector3(0, 0, 0));
    EXPECT_EQ(around->getValue(e), CVector3(0, 0, 0));
    EXPECT_EQ(disturbance->getFactor(), 5.0f);
    EXPECT_EQ(around->getBoxMin(), CVector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(around->getBoxMax(), CVector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(child->creates, 1);
    // The sensor holds a child here and needs to think, while the distance sensor below has none
    // and does not.
    EXPECT_TRUE(ear->needThink());
    EXPECT_EQ(toUtf8(ear->getClassName()), "EntityModul");
    EXPECT_EQ(toUtf8(disturbance->getClassName()), "EntityModul");
    // No class registers this sensor, so a reference pointer holds it for the rest of the test.
    qel_refptr<DistanceSensor> distance(new DistanceSensor(nullptr));
    EXPECT_FALSE(distance->needThink());
}

} // namespace
