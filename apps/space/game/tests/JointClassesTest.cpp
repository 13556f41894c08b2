// The joint classes placed as a map places them: the joint each entity
// builds at the net system, the map's remote events that switch and break
// it, and what each kind declares for the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "joint/JointModul.h"
#include "support/MapWorld.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using Calls = std::vector<std::string>;

struct JointClassTest : ::testing::Test {
    // Two joined walkers "a" at (0, 0, 0) and "b" at (200, 0, 0), and a
    // joint of the class at (100, 0, 0) with the properties, set up as the
    // server sets up a loaded map; answers the joint the entity built.
    entitytest::RecordingNetJoint* placeJoint(const char16_t* className, gametest::MapProperties properties)
    {
        properties[u"name"] = u"j";
        properties.emplace(u"entity1", u"a");
        properties.emplace(u"entity2", u"b");
        const size_t before = world.net->joints.size();
        joint = world.place(className, properties, CVector3(100, 0, 0));
        EXPECT_NE(joint, nullptr);
        world.server->afterLoad();
        return world.net->joints.size() == before + 1 ? world.net->joints.back().get() : nullptr;
    }
    JointModul* modulOf(Entity* entity)
    {
        return dynamic_cast<JointModul*>(entity->getEntityClass()->getEntityModulByName(CQelString(u"joint")));
    }
    // The declaration of the class in the editor text.
    std::string declarationOf(const char* className)
    {
        const std::string text = toUtf8(world.server->getEditorDeclarationText());
        const size_t start = text.find(std::string("class ") + className + "\n");
        return start == std::string::npos ? std::string() : text.substr(start, text.find("};", start) - start);
    }

    testsupport::QuietLog quiet;
    gametest::MapWorld world;
    EntityInstance* a = world.place(u"Walker", {{u"name", u"a"}}, CVector3(0, 0, 0));
    EntityInstance* b = world.place(u"Walker", {{u"name", u"b"}}, CVector3(200, 0, 0));
    EntityInstance* axis = world.place(u"Probe", {{u"name", u"axis"}}, CVector3(100, 0, 50));
    EntityInstance* joint = nullptr;
};

TEST_F(JointClassTest, APlacedHingeJoinsItsEntitiesAtItsPositionWithTheMapsValues)
{
    entitytest::RecordingNetJoint* j = placeJoint(
        u"HingeJoint", {{u"axisEntity", u"axis"}, {u"lowStop", u"-30"}, {u"velocity", u"2"},
                        {u"jointparameter", u"soft"}, {u"initialEnabled", u"0"}});
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->callsOf("type"), Calls{"type 0"});
    EXPECT_EQ(j->entity1, world.netOf(a));
    EXPECT_EQ(j->entity2, world.netOf(b));
    EXPECT_EQ(j->info, static_cast<NetJointInfo*>(modulOf(joint)));
    EXPECT_EQ(j->callsOf("anchor"), Calls{"anchor 100 0 0"});
    // From the axis point towards the joint.
    EXPECT_EQ(j->callsOf("axis1"), Calls{"axis1 0 0 -50"});
    // Without orientation entities each side is anchored at its own entity.
    EXPECT_EQ(j->callsOf("entity1position"), Calls{"entity1position 0 0 0"});
    EXPECT_EQ(j->callsOf("entity2position"), Calls{"entity2position 200 0 0"});
    EXPECT_EQ(j->callsOf("lowstop").front(), "lowstop 0 -30");
    EXPECT_EQ(j->callsOf("highstop").front(), "highstop 0 400");
    EXPECT_EQ(j->callsOf("velocity").front(), "velocity 0 2");
    EXPECT_EQ(j->callsOf("parameter").front(), "parameter 0 'soft'");
    EXPECT_EQ(j->callsOf("enabled"), Calls{"enabled false"});
    // Both break limits 0: no force feedback.
    EXPECT_EQ(j->callsOf("forcefeedback"), Calls{"forcefeedback false"});
}

TEST_F(JointClassTest, TheJointIsBuiltWhenTheMapIsSetUpSoItMayNameEntitiesPlacedAfterIt)
{
    EntityInstance* early = world.place(u"BallJoint", {{u"entity1", u"later"}}, CVector3(1, 2, 3));
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(world.net->joints.empty());
    EntityInstance* later = world.place(u"Walker", {{u"name", u"later"}}, CVector3(4, 5, 6));
    world.server->afterLoad();
    ASSERT_EQ(world.net->joints.size(), 1u);
    EXPECT_EQ(world.net->joints[0]->entity1, world.netOf(later));
    EXPECT_EQ(world.net->joints[0]->callsOf("anchor"), Calls{"anchor 1 2 3"});
    // Setting the map up again keeps the joint.
    world.server->afterLoad();
    EXPECT_EQ(world.net->joints.size(), 1u);
    EXPECT_EQ(world.net->joints[0]->destroys, 0);
}

TEST_F(JointClassTest, AHingeWithoutAxisEntityUsesThePointOnTheSideItsDirectionNames)
{
    struct Row {
        const char16_t* direction; // none: the class value
        const char* axis;
    };
    // A joint entity has no box: the point lies 64 units from the joint,
    // on the -x side for the class value "-x", on the +x side for "+x" and
    // on the -z side for "+z" (the box is narrower than the distance).
    for (const Row& row : {Row{nullptr, "axis1 64 0 0"}, Row{u"+x", "axis1 -64 0 0"}, Row{u"+z", "axis1 0 0 64"}}) {
        gametest::MapProperties properties;
        if (row.direction)
            properties[u"direction_property"] = row.direction;
        entitytest::RecordingNetJoint* j = placeJoint(u"HingeJoint", properties);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->callsOf("axis1"), Calls{row.axis}) << row.axis;
    }
}

TEST_F(JointClassTest, ASliderTakesItsAxisEntityFromOtherEntityOnly)
{
    entitytest::RecordingNetJoint* j = placeJoint(u"SliderJoint", {{u"otherEntity", u"axis"}});
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->callsOf("type"), Calls{"type 1"});
    EXPECT_EQ(j->callsOf("axis1"), Calls{"axis1 0 0 50"});
    EXPECT_EQ(j->callsOf("highstop").front(), "highstop 0 50");

    j = placeJoint(u"SliderJoint", {{u"axisEntity", u"axis"}});
    ASSERT_NE(j, nullptr);
    // No axis entity: the axis point is the origin.
    EXPECT_EQ(j->callsOf("axis1"), Calls{"axis1 -100 0 0"});
}

TEST_F(JointClassTest, OrientationEntitiesGiveTheAnchorFramesAndBallAndUprightKeepTheirKinds)
{
    EntityInstance* frame = world.place(u"Probe", {{u"name", u"frame"}}, CVector3(7, 8, 9));
    ASSERT_NE(frame, nullptr);
    entitytest::RecordingNetJoint* j = placeJoint(u"BallJoint", {{u"entity2Orientation", u"frame"}});
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->callsOf("type"), Calls{"type 2"});
    EXPECT_EQ(j->callsOf("anchor"), Calls{"anchor 100 0 0"});
    EXPECT_EQ(j->callsOf("entity1position"), Calls{"entity1position 0 0 0"});
    EXPECT_EQ(j->callsOf("entity2position"), Calls{"entity2position 7 8 9"});

    j = placeJoint(u"UprightJoint", {});
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->callsOf("type"), Calls{"type 4"});
    EXPECT_TRUE(j->callsOf("anchor").empty());
}

TEST_F(JointClassTest, TheRemoteEventsSwitchTheJointInTheMapsPairingAndBreakReportsOnce)
{
    world.place(u"Probe", {{u"name", u"probe2"}});
    entitytest::RecordingNetJoint* j =
        placeJoint(u"HingeJoint", {{u"initialEnabled", u"0"}, {u"breakEvent", u"probe.hit"}, {u"axisEntity", u"axis"}});
    ASSERT_NE(j, nullptr);
    JointModul* m = modulOf(joint);
    ASSERT_NE(m, nullptr);
    // "disable" switches a disabled joint on, "enable" switches it off.
    world.send(u"j.disable");
    EXPECT_TRUE(m->getEnabledValue(joint));
    world.send(u"j.enable");
    EXPECT_FALSE(m->getEnabledValue(joint));
    world.send(u"j.swap");
    EXPECT_TRUE(m->getEnabledValue(joint));
    EXPECT_EQ(j->callsOf("enabled"), (Calls{"enabled false", "enabled true", "enabled false", "enabled true"}));

    world.send(u"j.break");
    EXPECT_FALSE(m->getEnabledValue(joint));
    EXPECT_EQ(world.heardCount("hit"), 1);
    world.send(u"j.break");
    EXPECT_EQ(world.heardCount("hit"), 1);
}

TEST_F(JointClassTest, EachKindDeclaresOnlyItsOwnProperties)
{
    const std::string hinge = declarationOf("HingeJoint");
    for (const char* row : {"bool initialEnabled=true;", "float forceToBreak=0", "float velocity=0", "lowStop=-400",
                            "highStop=400", "axisEntity", "axisdirection", "entity1Orientation", "event breakEvent;"})
        EXPECT_NE(hinge.find(row), std::string::npos) << row;
    const std::string slider = declarationOf("SliderJoint");
    EXPECT_NE(slider.find("otherEntity"), std::string::npos);
    EXPECT_NE(slider.find("velocity"), std::string::npos);
    for (const char* absent : {"axisEntity", "lowStop", "highStop", "axisdirection"})
        EXPECT_EQ(slider.find(absent), std::string::npos) << absent;
    for (const char* name : {"BallJoint", "UprightJoint"}) {
        const std::string text = declarationOf(name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_NE(text.find("entity2Orientation"), std::string::npos) << name;
        EXPECT_NE(text.find("jointparameter"), std::string::npos) << name;
        for (const char* absent : {"velocity", "force=", "lowStop", "highStop", "axisEntity", "otherEntity",
                                   "axisdirection"})
            EXPECT_EQ(text.find(absent), std::string::npos) << name << " " << absent;
    }
}

} // namespace
