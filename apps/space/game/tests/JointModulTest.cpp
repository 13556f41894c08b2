// The joint module: building the physics joint, switching and breaking it,
// its motors and measurements, saving and loading, and its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "joint/JointEvents.h"
#include "joint/JointModul.h"
#include "math/Matrix.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "movement/NoneMovementModul.h"
#include "support/EntityFixture.h"
#include "support/EntityNodes.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::RecordingNetJoint;
using gametest::FixedValue;
using Calls = std::vector<std::string>;

namespace {

// A joint class "Hinge" whose module "joint" makes ball joints by default
// and joins the door (a placed entity of class "Door") to the world; breaks
// are logged.
struct JointTest : ::testing::Test, gametest::GameFixture {
    // The hinge class is left uncompiled so that a test can still change the joint's inputs, and
    // made() compiles it. The door class is compiled at once because the door is placed right
    // here. The second entity stays unset, and that is no error: the joint then has only one body.
    JointTest()
    {
        cls = makeGameClass(u"Hinge");
        cls->setMovement(new NoneMovementModul(cls)); // the position is the world object's
        joint = new JointModul(cls);
        joint->setName(u"joint");
        joint->setJointType(jtBall);
        cls->registerModul(joint);
        // Only the module's own break event is watched, so the number of firings in the log is the
        // number of breaks.
        log.watch(joint->getBreakEvent(), joint, "break");
        doors = makeClass(u"Door");
        doors->compile();
        door = makePlacedEntity(doors, CVector3(7, 0, 0));
        first.value = door;
        joint->setEntity1(&first);
    }
    // A new joint entity with a world object at the position, set up as
    // new.
    EntityInstance* made(const CVector3& position = CVector3(0, 0, 0))
    {
        // Compiling comes with every call, since some tests change the inputs and then make
        // another entity of the same class.
        cls->compile();
        EntityInstance* e = makeInstance(cls);
        e->create();
        // The world object must exist before the position is set, because the position is kept
        // there. The position in turn must be set before init, which builds the joint and reads
        // its anchor and axes from it.
        e->createNetEntity();
        e->ei_setPosition(position);
        e->init();
        return e;
    }
    // The net keeps a joint in its list even after it was destroyed. The last one is therefore the
    // newest built, and a pointer taken earlier can still be asked for its calls and its destroy
    // count.
    RecordingNetJoint* lastJoint() { return net->joints.empty() ? nullptr : net->joints.back().get(); }
    int breaks() const { return static_cast<int>(log.firings.size()); }

    GameEntity* cls;
    JointModul* joint;
    EntityClass* doors;
    entitytest::TestEntity* door;
    // The module keeps the address of a value source and asks it when the joint is built, so a
    // source has to live at least until made() returns. Changing the value in place is enough to
    // change the input.
    FixedValue<Entity*> first{nullptr};
    gametest::FiringLog log;
};

TEST_F(JointTest, ABallJointIsBuiltInTheTwelveStepsWithTheDefaultsOfEveryAxis)
{
    joint->setJointType(jtBall);
    EntityInstance* e = made(CVector3(1, 2, 3));
    RecordingNetJoint* j = lastJoint();
    ASSERT_NE(j, nullptr);
    // The whole list is compared, so an additional, missing or reordered call fails. There is no
    // entity2 call because the second entity is unset, and no axis call because a ball joint has
    // none. The side positions are zero although the door stands at (7, 0, 0): an unset placement
    // input is not filled from the entity. The first number of a rotation is its type, followed by
    // the four values.
    EXPECT_EQ(j->calls, (Calls{"entity1",
                               "data",
                               "info",
                               "forcefeedback false",
                               "type 2",
                               "entity1position 0 0 0",
                               "entity1rotation 0 0 0 0 0",
                               "entity2position 0 0 0",
                               "entity2rotation 0 0 0 0 0",
                               "anchor 1 2 3",
                               "lowstop 0 -400",
                               "highstop 0 400",
                               "velocity 0 0",
                               "force 0 0",
                               "parameter 0 ''",
                               "lowstop 1 -400",
                               "highstop 1 400",
                               "velocity 1 0",
                               "force 1 0",
                               "parameter 1 ''",
                               "lowstop 2 -400",
                               "highstop 2 400",
                               "velocity 2 0",
                               "force 2 0",
                               "parameter 2 ''",
                               "enabled true"}));
    EXPECT_EQ(j->entity1, door->getEntity());
    // The module is the info object for the joints of all its entities, so the data pointer is
    // what tells them apart. It has to be the entity itself, as the think requests are passed on
    // through it.
    EXPECT_EQ(j->getData(), e);
    EXPECT_EQ(j->info, static_cast<NetJointInfo*>(joint));
    EXPECT_EQ(joint->getCurrentJoint(e), j);
}

TEST_F(JointTest, EachKindGetsItsAnchorAxesAndSliderStops)
{
    // One row per kind of joint. A false point1 or point2 leaves that axis point unset, and the
    // module then takes the origin in its place.
    struct Row {
        const char* what;
        int type;
        CVector3 position;
        bool point1, point2;
        Calls placed; // anchor, axes and the stops of axis 0
    };
    // For the hinge kinds an axis is the joint's position minus the axis point: (1, 2, 3) - (0, 3,
    // 4) gives 1 -1 -1, and (1, 2, 3) - (-1, 0, 0) gives 2 2 3. The slider goes the other way,
    // from the position to the point: (0, 3, 4) - (0, 0, 0) gives 0 3 4. Its high stop is the
    // length of that axis, here 5, and its low stop is 0. Slider, upright and unknown kinds get no
    // anchor.
    const Row rows[] = {
        {"hinge", jtHinge, CVector3(1, 2, 3), true, false,
         {"anchor 1 2 3", "axis1 1 -1 -1", "lowstop 0 -400", "highstop 0 400"}},
        {"hinge, no axis point", jtHinge, CVector3(1, 2, 3), false, false,
         {"anchor 1 2 3", "axis1 1 2 3", "lowstop 0 -400", "highstop 0 400"}},
        {"slider", jtSlider, CVector3(0, 0, 0), true, false, {"axis1 0 3 4", "lowstop 0 0", "highstop 0 5"}},
        {"universal", jtUniversal, CVector3(1, 2, 3), true, true,
         {"anchor 1 2 3", "axis1 1 -1 -1", "axis2 2 2 3", "lowstop 0 -400", "highstop 0 400"}},
        {"none", jtNone, CVector3(1, 2, 3), true, true,
         {"anchor 1 2 3", "axis1 1 -1 -1", "axis2 2 2 3", "lowstop 0 -400", "highstop 0 400"}},
        {"double hinge", jtHinge2, CVector3(1, 2, 3), true, true,
         {"anchor 1 2 3", "axis1 1 -1 -1", "axis2 2 2 3", "lowstop 0 -400", "highstop 0 400"}},
        {"upright", jtUpright, CVector3(1, 2, 3), true, true, {"lowstop 0 -400", "highstop 0 400"}},
        {"unknown kind", 9, CVector3(1, 2, 3), true, true, {"lowstop 0 -400", "highstop 0 400"}},
    };
    FixedValue<CVector3> p1(CVector3(0, 3, 4)), p2(CVector3(-1, 0, 0));
    // The slider's own stops win over the inputs of axis 0.
    FixedValue<float> low(-1), high(1);
    // With these inputs, -1 and 1, the slider row would show other stops than 0 and 5 if the
    // inputs were used.
    joint->setLowStop(0, &low);
    joint->setHighStop(0, &high);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        joint->setJointType(row.type);
        joint->setAxisPoint1(row.point1 ? &p1 : nullptr);
        joint->setAxisPoint2(row.point2 ? &p2 : nullptr);
        if (row.type != jtSlider) {
            // with the inputs unset the other kinds get the defaults
            joint->setLowStop(0, nullptr);
            joint->setHighStop(0, nullptr);
        }
        made(row.position);
        Calls placed;
        // A find from the end that may only start at position 0 is a test for a prefix. "axis"
        // takes in both axes, while "lowstop 0" and "highstop 0" leave out the stops of axes 1 and
        // 2, which get their defaults for every kind.
        for (const std::string& call : lastJoint()->calls)
            if (call.rfind("anchor", 0) == 0 || call.rfind("axis", 0) == 0 || call.rfind("lowstop 0", 0) == 0 ||
                call.rfind("highstop 0", 0) == 0)
                placed.push_back(call);
        EXPECT_EQ(placed, row.placed);
        // The inputs go back in after each row, because the rows of other kinds cleared them and
        // the slider row has to find them set.
        joint->setLowStop(0, &low);
        joint->setHighStop(0, &high);
    }
}

TEST_F(JointTest, TheInputsOfTheAxesAndTheRotationsReachTheJoint)
{
    // Each input goes to a different axis or setter with a value of its own, so a value that lands
    // on the wrong axis or in the wrong call is noticed.
    FixedValue<float> values[5] = {FixedValue<float>(-10), FixedValue<float>(20), FixedValue<float>(1.5f),
                                   FixedValue<float>(30), FixedValue<float>(0)};
    FixedValue<CQelString> parameter(u"stiff");
    joint->setLowStop(1, &values[0]);
    joint->setHighStop(1, &values[1]);
    joint->setVelocity(2, &values[2]);
    joint->setForce(2, &values[3]);
    joint->setParameter(0, &parameter);
    joint->setLowStop(3, &values[4]); // no such axis: nothing
    NetRotationInfo quaternion;
    // Type 1 marks a quaternion. The second rotation keeps the default type 0, so its values are
    // angles and the fourth is not used by them, though it is still passed on.
    quaternion.rotationType = 1;
    quaternion.setValues(CVector4(1, 0.5f, 0.25f, 0.75f));
    NetRotationInfo euler;
    euler.setValues(CVector4(10, 20, 30, 0));
    FixedValue<NetRotationInfo> r1(quaternion), r2(euler);
    FixedValue<CVector3> at1(CVector3(1, 0, 0)), at2(CVector3(0, -1, 0));
    joint->setEntity1Rotation(&r1);
    joint->setEntity2Rotation(&r2);
    joint->setEntity1Position(&at1);
    joint->setEntity2Position(&at2);

    EntityInstance* e = made();
    const Calls& calls = lastJoint()->calls;
    // The calls are looked up one by one, so their order and the calls for unset inputs do not
    // matter here.
    for (const char* expected : {"entity1position 1 0 0", "entity1rotation 1 1 0.5 0.25 0.75",
                                 "entity2position 0 -1 0", "entity2rotation 0 10 20 30 0", "lowstop 1 -10",
                                 "highstop 1 20", "velocity 2 1.5", "force 2 30", "parameter 0 'stiff'"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;

    // The rotations are kept in two vectors each: (a, b, c) and (d, 1 for a
    // quaternion else 0, 0).
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(e, doc)->getNodeByName(u"propertynode");
    ASSERT_NE(node, nullptr);
    // The default (9, 9, 9) differs from every expected vector, so a property that was not written
    // fails the check. This matters most for the second vector of the angle rotation, which is
    // rightly all zero. The quaternion (1, 0.5, 0.25, 0.75) splits into (1, 0.5, 0.25) and (0.75,
    // 1, 0).
    gametest::expectNear(node->getPropVector(u"jointInstEntity1Rotation", CVector3(9, 9, 9)), CVector3(1, 0.5f, 0.25f));
    gametest::expectNear(node->getPropVector(u"jointInstEntity1Rotation2", CVector3(9, 9, 9)), CVector3(0.75f, 1, 0));
    gametest::expectNear(node->getPropVector(u"jointInstEntity2Rotation2", CVector3(9, 9, 9)), CVector3(0, 0, 0));
    gametest::expectNear(node->getPropVector(u"jointInstEntity2Position", CVector3(9, 9, 9)), CVector3(0, -1, 0));
}

TEST_F(JointTest, FailedPartsAreReportedToTheEntityAndCreationGoesOn)
{
    // This door is an entity without a world object, unlike the placed one of the fixture. It is a
    // valid entity for the input but has no body to join.
    entitytest::TestEntity* bodiless = makeEntity(doors);
    FixedValue<Entity*> none(nullptr), withoutBody(bodiless);
    struct Row {
        const char* what;
        IValue<Entity*>* entity1;
        IValue<Entity*>* entity2;
        int type;
        std::vector<std::string> reports;
        Calls joined; // the entity and axis calls
    };
    // An entity that is missing altogether makes no entity call, while one without a body still
    // makes the call, with a null body. The entities stand at the origin, so an unset axis point
    // gives an axis of length 0, which is reported and not set. In the last row the first axis is
    // (0, 0, 0) - (1, 2, 3), so it is set before the second one fails.
    const Row rows[] = {
        {"first unset", nullptr, nullptr, jtBall, {"The first entity for the joint is invalid."}, {}},
        {"first gives none", &none, nullptr, jtBall, {"The first entity for the joint is invalid."}, {}},
        {"first without body", &withoutBody, nullptr, jtBall, {"The first entity has no physic entity."},
         {"entity1"}},
        {"second without body", &first, &withoutBody, jtBall, {"The second entity has no physic entity."},
         {"entity1", "entity2"}},
        {"hinge axis of no length", &first, nullptr, jtHinge, {"The joint axis has no length."}, {"entity1"}},
        {"double hinge, second axis of no length", &first, nullptr, jtHinge2,
         {"The second joint axis has no length."}, {"entity1", "axis1 -1 -2 -3"}},
    };
    FixedValue<CVector3> p1(CVector3(1, 2, 3));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new capture for each row keeps the reports of earlier rows out of the comparison.
        testsupport::MessageBoxCapture shown;
        joint->setEntity1(row.entity1);
        joint->setEntity2(row.entity2);
        joint->setJointType(row.type);
        joint->setAxisPoint1(row.type == jtHinge2 ? &p1 : nullptr);
        made();
        EXPECT_EQ(shown.texts, row.reports);
        Calls joined;
        for (const std::string& call : lastJoint()->calls)
            if (call == "entity1" || call == "entity2" || call.rfind("axis", 0) == 0)
                joined.push_back(call);
        EXPECT_EQ(joined, row.joined);
        // The body is null in two different cases: the call was never made, or it was made for an
        // entity without a body. The list of calls above tells them apart.
        EXPECT_EQ(lastJoint()->entity1, row.entity1 == &first ? door->getEntity() : nullptr);
        EXPECT_EQ(lastJoint()->callsOf("enabled"), Calls{"enabled true"}); // built to the end
    }
}

TEST_F(JointTest, ThinkBreaksAnEnabledJointOnceWhenAForceOrTorqueExceedsItsLimit)
{
    // The forces and torques are what the joint reports for its two sides. Feedback tells whether
    // the joint is asked to measure them at all.
    struct Row {
        const char* what;
        float forceLimit, torqueLimit; // 0: unset
        CVector3 force1, force2, torque1, torque2;
        bool startEnabled;
        bool feedback;
        int breaks;
    };
    const CVector3 zero(0, 0, 0);
    // A limit is compared with the length of each vector, and only a greater length breaks: (6, 8,
    // 0) has length 10 and holds at limit 10, while 10.5 on either side breaks. In the third row
    // the force of 100 does not count because only the torque is limited. The last row shows that
    // feedback depends on the limits and not on the enabled state.
    const Row rows[] = {
        {"force equal to the limit", 10, 0, CVector3(6, 8, 0), CVector3(0, 0, 10), zero, zero, true, true, 0},
        {"force above it", 10, 0, zero, CVector3(0, 0, 10.5f), zero, zero, true, true, 1},
        {"torque above it", 0, 10, CVector3(0, 100, 0), zero, CVector3(10.5f, 0, 0), zero, true, true, 1},
        {"torque equal to it", 0, 10, zero, zero, zero, CVector3(0, 6, 8), true, true, 0},
        {"both above", 10, 10, CVector3(11, 0, 0), zero, zero, CVector3(0, 11, 0), true, true, 1},
        {"no limits", 0, 0, CVector3(1e6f, 0, 0), zero, CVector3(1e6f, 0, 0), zero, true, false, 0},
        {"switched off", 10, 10, CVector3(11, 0, 0), zero, CVector3(11, 0, 0), zero, false, true, 0},
    };
    FixedValue<bool> off(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FixedValue<float> force(row.forceLimit), torque(row.torqueLimit);
        // Here 0 leaves the input unset, which is a different case from a source that answers 0;
        // that one follows after the loop.
        joint->setForceToBreak(row.forceLimit != 0 ? &force : nullptr);
        joint->setTorqueToBreak(row.torqueLimit != 0 ? &torque : nullptr);
        joint->setInitialEnabled(row.startEnabled ? nullptr : &off);
        // The log belongs to the fixture and would otherwise carry the breaks of earlier rows
        // along.
        log.firings.clear();
        EntityInstance* e = made();
        e->setEntityState(esWorld);
        RecordingNetJoint* j = lastJoint();
        EXPECT_EQ(j->callsOf("forcefeedback"), Calls{row.feedback ? "forcefeedback true" : "forcefeedback false"});
        j->force1 = row.force1;
        j->force2 = row.force2;
        j->torque1 = row.torque1;
        j->torque2 = row.torque2;
        // The calls of the building are dropped, so that what remains was caused by thinking
        // alone.
        j->calls.clear();
        e->think(0.1); // through the class's think list
        // The excess force is still there in the second think. A joint that broke in the first is
        // now disabled and must neither be switched nor reported again.
        e->think(0.1);
        EXPECT_EQ(breaks(), row.breaks);
        EXPECT_EQ(j->calls, row.breaks ? Calls{"enabled false"} : Calls{});
        EXPECT_EQ(joint->getEnabledValue(e), row.startEnabled && row.breaks == 0);
        if (row.breaks) {
            EXPECT_EQ(log.firings[0].entity, e);
        }
    }
    // A limit of 0 given by a source counts as none; one that is no number
    // asks for force feedback.
    FixedValue<float> zeroLimit(0), noNumber(std::numeric_limits<float>::quiet_NaN());
    joint->setForceToBreak(&zeroLimit);
    joint->setTorqueToBreak(&zeroLimit);
    made();
    EXPECT_EQ(lastJoint()->callsOf("forcefeedback"), Calls{"forcefeedback false"});
    // The force limit is still 0, so the torque limit alone has to bring the feedback.
    // Not-a-number is unequal to 0 but not greater than 0, so a plain test for a positive limit
    // would miss it.
    joint->setTorqueToBreak(&noNumber);
    made();
    EXPECT_EQ(lastJoint()->callsOf("forcefeedback"), Calls{"forcefeedback true"});
}

TEST_F(JointTest, SwitchingBreakingAndTheMotorsOfEachAxis)
{
    // Six different values, so that a mixed-up axis or a force sent as a velocity shows in the
    // calls.
    FixedValue<float> forces[3] = {FixedValue<float>(1), FixedValue<float>(2), FixedValue<float>(3)};
    FixedValue<float> speeds[3] = {FixedValue<float>(4), FixedValue<float>(5), FixedValue<float>(6)};
    for (int axis = 0; axis < 3; ++axis) {
        joint->setForce(axis, &forces[axis]);
        joint->setVelocity(axis, &speeds[axis]);
    }
    EntityInstance* e = made();
    RecordingNetJoint* j = lastJoint();
    j->calls.clear();
    joint->swapState(e);
    joint->swapState(e);
    joint->doBreak(e);
    joint->doBreak(e); // already off: nothing, no break
    joint->setEnabled(e);
    joint->setEnabled(e);
    joint->setDisabled(e);
    // Two swaps give off and on, and the first break gives off. The second break finds the joint
    // off and makes no call. Enabling does not look at the current state, so calling it twice
    // passes "enabled true" on twice.
    EXPECT_EQ(j->calls, (Calls{"enabled false", "enabled true", "enabled false", "enabled true", "enabled true",
                               "enabled false"}));
    // Only the first break fired the event; switching off by swapState or setDisabled is not a
    // break.
    EXPECT_EQ(breaks(), 1);
    EXPECT_FALSE(joint->getEnabledValue(e));

    j->calls.clear();
    // Each update reads one input again and passes it to one axis of the existing joint, without
    // building it anew.
    joint->updateForce0(e);
    joint->updateVelocity0(e);
    joint->updateForce1(e);
    joint->updateVelocity1(e);
    joint->updateForce2(e);
    joint->updateVelocity2(e);
    EXPECT_EQ(j->calls,
              (Calls{"force 0 1", "velocity 0 4", "force 1 2", "velocity 1 5", "force 2 3", "velocity 2 6"}));
}

TEST_F(JointTest, TheRateSourcesMeasureTheCurrentJointAndAnswerZeroWithoutOne)
{
    EntityInstance* e = made();
    RecordingNetJoint* j = lastJoint();
    // The values 1 to 5 follow the order of the sources below, so source i has to answer i + 1.
    j->sliderRate = 1;
    j->sliderPosition = 2;
    j->angleRates[0] = 3;
    j->angleRates[1] = 4;
    j->angleRates[2] = 5;
    IValue<float>* sources[] = {&joint->sliderRate, &joint->sliderPosition, &joint->angle1Rate, &joint->angle2Rate,
                                &joint->angle3Rate};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sources[i]->getValue(e), static_cast<float>(i + 1)) << i;

    // The joint goes with the entity's removal; what needs it does nothing.
    cls->destroy(e);
    // The joint is destroyed once and the module forgets it, while the recorded joint and the
    // entity can still be used by the checks below.
    EXPECT_EQ(j->destroys, 1);
    EXPECT_EQ(joint->getCurrentJoint(e), nullptr);
    for (IValue<float>* source : sources)
        EXPECT_EQ(source->getValue(e), 0.0f);
    j->calls.clear();
    // The force lies far above the limit set below, so thinking would break the joint if the
    // module still reached it.
    j->force1 = CVector3(1e6f, 0, 0);
    FixedValue<float> limit(1);
    joint->setForceToBreak(&limit);
    joint->think(e, 0.1);
    joint->updateForce2(e);
    joint->updateVelocity1(e);
    joint->setDisabled(e);
    EXPECT_TRUE(j->calls.empty());
    EXPECT_EQ(breaks(), 0);
    // Removing the entity again finds no joint, so the destroy count stays at 1.
    cls->destroy(e);
    EXPECT_EQ(j->destroys, 1);
}

TEST_F(JointTest, TheJointsThinkRequestsGoToItsEntity)
{
    EntityInstance* e = made();
    RecordingNetJoint* j = lastJoint();
    // The count is taken after the entity was made, since it need not be 0 by then.
    const int before = e->getThinkCount();
    // Requests are counted, not just noted: two of them need two withdrawals before the entity is
    // back at its earlier count.
    j->info->addThink(j);
    j->info->addThink(j);
    EXPECT_EQ(e->getThinkCount(), before + 2);
    j->info->decThink(j);
    EXPECT_EQ(e->getThinkCount(), before + 1);
    // A joint that carries no entity asks for nothing.
    qel_refptr<RecordingNetJoint> stray(new RecordingNetJoint());
    // The entity is looked up through the joint's data, which was never set on this one. No joint
    // at all is accepted as well.
    joint->addThink(stray.get());
    joint->decThink(nullptr);
    EXPECT_EQ(e->getThinkCount(), before + 1);
}

TEST_F(JointTest, ALoadedJointIsRebuiltFromTheStoredPlacementsAndEnabledState)
{
    FixedValue<CVector3> at(CVector3(1, 2, 3));
    joint->setEntity1Position(&at);
    EntityInstance* original = made();
    // A new joint is enabled unless told otherwise, so only a disabled one can show that the state
    // comes from the save.
    joint->setDisabled(original);
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(original, doc);

    // The inputs give other values now.
    at.value = CVector3(9, 9, 9);
    const size_t before = net->joints.size();
    // The instance starts without a class and gets it from the node it reads.
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    // The server sets a read entity up, and every world entity after a
    // whole game was read.
    back->setLoaded(true);
    back->init();
    back->setLoaded(false);
    back->init();
    // Reading already builds the joint, as the second read below shows, where no init follows.
    // Neither of the two inits may therefore add another.
    ASSERT_EQ(net->joints.size(), before + 1);
    RecordingNetJoint* j = lastJoint();
    EXPECT_EQ(joint->getCurrentJoint(back), j);
    // The stored (1, 2, 3) is used, although the input answers (9, 9, 9) by now.
    EXPECT_EQ(j->callsOf("entity1position"), Calls{"entity1position 1 2 3"});
    EXPECT_EQ(j->callsOf("enabled"), Calls{"enabled false"});

    // A second read of the same entity replaces its joint.
    entitytest::loadEntityNode(back, node);
    ASSERT_EQ(net->joints.size(), before + 2);
    // The old joint is destroyed when the new one takes its place, so the entity does not hold on
    // to two.
    EXPECT_EQ(j->destroys, 1);
    EXPECT_EQ(joint->getCurrentJoint(back), lastJoint());
}

TEST(JointEvents, TheTenEventsAreRegisteredWithTheirIdsAndNoParameters)
{
    struct Row {
        int id;
        const char* name;
    };
    // The ids run on without gaps. From 9704 the force and velocity updates alternate by axis, so
    // the force of axis n is 9704 + 2n and its velocity is one more; axis 2 gives 9708 and 9709.
    const Row rows[] = {
        {9700, "Event_JointModul_setEnabled"},     {9701, "Event_JointModul_setDisabled"},
        {9702, "Event_JointModul_swapState"},      {9703, "Event_JointModul_doBreak"},
        {9704, "Event_JointModul_updateForce0"},   {9705, "Event_JointModul_updateVelocity0"},
        {9706, "Event_JointModul_updateForce1"},   {9707, "Event_JointModul_updateVelocity1"},
        {9708, "Event_JointModul_updateForce2"},   {9709, "Event_JointModul_updateVelocity2"},
    };
    for (const Row& row : rows)
        gametest::expectRegisteredEvent(row.id, row.name);
}

TEST_F(JointTest, EventsReachTheJointModulItselfAndNotThroughAContainer)
{
    // 9709 = 0x25ED, then 0x1000 twice and eight zero bytes.
    qel_refptr<Event> velocity2(new Event_JointModul_updateVelocity2());
    const SCode code = velocity2->GetTypeCode();
    // The first word of the type code is the id under which the event is registered.
    EXPECT_EQ(code.word0, 9709);
    EXPECT_EQ(code.word1, 0x1000);
    EXPECT_EQ(code.word2, 0x1000);
    for (uint8_t b : code.bytes)
        EXPECT_EQ(b, 0);

    EntityInstance* e = made();
    qel_refptr<Event_JointModul_doBreakCreator> creator(new Event_JointModul_doBreakCreator());
    EXPECT_EQ(creator->getParamCount(), 0);
    // With no parameters, index 0 is already past the end; it answers an empty name and type 0.
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "");
    EXPECT_EQ(creator->getParamType(0), 0);
    qel_refptr<Event> event(creator->createEvent(e));
    // The write adds nothing to the node.
    CXMLDocument doc, bare;
    qel_refptr<CWriteInfo> info(new CWriteInfo());
    event->xwrite(doc.getRoot()->addNode(u"Event"), info.get());
    bare.getRoot()->addNode(u"Event");
    // Both documents hold one empty node of the same name, so equal text means that the event
    // wrote no attribute and no child.
    EXPECT_EQ(doc.saveToText(), bare.saveToText());

    qel_refptr<EntityModulContainer> holder(new EntityModulContainer(cls));
    qel_refptr<JointModul> child(new JointModul(cls));
    holder->registerModul(child.get());
    holder->receiveEvent(e, e, event.get());
    EXPECT_TRUE(joint->getEnabledValue(e));
    EXPECT_EQ(breaks(), 0);
    // Given to the module directly, the event does the same as calling doBreak: the joint goes off
    // and the break is reported once.
    joint->receiveEvent(e, e, event.get());
    EXPECT_FALSE(joint->getEnabledValue(e));
    EXPECT_EQ(breaks(), 1);

    qel_refptr<Event_JointModul_swapStateCreator> swapping(new Event_JointModul_swapStateCreator());
    qel_refptr<Event> swap(swapping->createEvent(e));
    // The break left the joint off, so the swap switches it on again; a broken joint can be used
    // further.
    joint->receiveEvent(e, e, swap.get());
    EXPECT_TRUE(joint->getEnabledValue(e));
}

} // namespace
