/*
 * Checks the moduls that compute positions from an entity's world object. The generator fires its
 * output once per point, either at random inside a shrunken box or at named model groups, and a
 * firing log catches the results. Two value moduls store a point when aftercreate runs and return
 * it from then on. The transform modul converts its input anew on each query, by mode, through the
 * world object of the entity or of its holder. Inputs are plain value sources attached by pointer,
 * and moduls are registered before their class is compiled.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "math/Box.h"
#include "modul/Value.h"
#include "position/PositionModuls.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"

using namespace QelGame;
using gametest::FixedValue;
using gametest::expectNear;

namespace {

// One class carries all three moduls, and one placed entity supplies the world object whose
// position, box and groups the tests overwrite. The log watches only the generator's output.
struct PositionModulsTest : ::testing::Test, gametest::GameFixture {
    PositionModulsTest()
    {
        cls = makeClass(u"Breakables");
        generator = new PositionGenerator(cls);
        cls->registerModul(generator);
        vector = new PositionVectorModul(cls);
        vector->setName(u"top");
        cls->registerModul(vector);
        fromGroup = new PositionFromGroupModul(cls);
        fromGroup->setName(u"start");
        cls->registerModul(fromGroup);
        cls->compile();
        outputs.watch(generator->getOutput(), generator, "position");
        thing = makePlacedEntity(cls, CVector3(0, 0, 0));
    }

    entitytest::RecordingNetSystem& netSystem = *net;
    EntityClass* cls;
    PositionGenerator* generator;
    PositionVectorModul* vector;
    PositionFromGroupModul* fromGroup;
    gametest::FiringLog outputs;
    entitytest::TestEntity* thing;
};

TEST(PositionGeneratorCount, RoundsUpAndIsCapped)
{
    struct Case {
        int minimum;
        int maximum;
        float draw;
        int count;
    };
    // A draw of 0.5 between 3 and 6 gives 3 + 0.5 x 3 = 4.5, rounded up to 5. Negative bounds give
    // 0, and a range up to INT_MAX ends at the cap instead of overflowing.
    const Case cases[] = {{3, 6, 0, 3},   {3, 6, 0.5f, 5}, {3, 6, 1, 6},          {0, 0, 0.7f, 0},
                          {-5, -1, 0.5f, 0}, {2, 2, 0.3f, 2}, {0, INT_MAX, 1, PositionGenerator::maxRandomCount}};
    for (const Case& c : cases)
        EXPECT_EQ(PositionGenerator::randomCount(c.minimum, c.maximum, c.draw), c.count)
            << c.minimum << " " << c.maximum << " " << c.draw;
}

TEST_F(PositionModulsTest, RandomPointsLieInTheShrunkBox)
{
    // A fixed seed keeps the random points the same on each run.
    qelSrand(7);
    netOf(thing)->box = CBox(-0.2f, -1, 2, 0.2f, 1, 4); // 0.4 wide on x
    // With minimum and maximum equal, the count is 4 whatever the draw.
    FixedValue<int> four(4);
    generator->setMinimumCountInput(&four);
    generator->setMaximumCountInput(&four);
    FixedValue<CQelString> text(CQelString(u"shard"));
    generator->setTextInput(&text);
    generator->generate(thing);
    ASSERT_EQ(outputs.firings.size(), 4u);
    for (const gametest::Firing& f : outputs.firings) {
        ASSERT_EQ(f.vectors.size(), 2u);
        const CVector3 p = f.vectors[0];
        // The default margin of 0.25 on both sides needs 0.5, but x is only 0.4 wide, so it
        // collapses to the centre. On z, 2 to 4 becomes 2.25 to 3.75.
        EXPECT_EQ(p.x, 0); // the box's centre
        EXPECT_GE(p.y, -0.75f);
        EXPECT_LE(p.y, 0.75f);
        EXPECT_GE(p.z, 2.25f);
        EXPECT_LE(p.z, 3.75f);
        for (float angle : {f.vectors[1].x, f.vectors[1].y, f.vectors[1].z}) {
            EXPECT_GE(angle, 0);
            EXPECT_LE(angle, 360);
        }
        ASSERT_EQ(f.texts.size(), 1u);
        EXPECT_EQ(f.texts[0], CQelString(u"shard"));
        EXPECT_EQ(f.entity, thing);
    }

    // A margin that is no number is the default one.
    outputs.firings.clear();
    FixedValue<float> margin(std::numeric_limits<float>::quiet_NaN());
    generator->setMarginInput(&margin);
    generator->generate(thing);
    ASSERT_EQ(outputs.firings.size(), 4u);
    EXPECT_GE(outputs.firings[0].vectors[0].z, 2.25f);
    EXPECT_LE(outputs.firings[0].vectors[0].z, 3.75f);
}

TEST_F(PositionModulsTest, ShrinkingPerAxis)
{
    // One axis of each kind: x shrinks to 0.25 to 0.75, y is exactly two margins wide and ends in
    // the single point 0.25, and z is narrower and falls to its centre 0.2.
    const CBox box = PositionGenerator::shrunkBox(CBox(0, 0, 0, 1, 0.5f, 0.4f), 0.25f);
    EXPECT_EQ(box, CBox(0.25f, 0.25f, 0.2f, 0.75f, 0.25f, 0.2f));
}

TEST_F(PositionModulsTest, GroupModeEmitsTheNamedGroupsInModelOrder)
{
    entitytest::RecordingNetGroup first, other, second;
    first.position = CVector3(1, 2, 3);
    first.rotation.angles = CVector3(10, 20, 30);
    first.properties[CQelString()] = u"left";
    second.position = CVector3(4, 5, 6);
    // No group name input is set yet, so the default name picks the first and the third group and
    // passes over the one between them.
    netOf(thing)->groups = {{u"BREAKPOSITION", &first}, {u"HANDLE", &other}, {u"BREAKPOSITION", &second}};
    FixedValue<bool> useGroups(true);
    generator->setUseGroupsInput(&useGroups);
    generator->generate(thing);
    ASSERT_EQ(outputs.firings.size(), 2u);
    EXPECT_EQ(outputs.firings[0].vectors, (std::vector<CVector3>{CVector3(1, 2, 3), CVector3(10, 20, 30)}));
    EXPECT_EQ(outputs.firings[0].texts[0], CQelString(u"left"));
    EXPECT_EQ(outputs.firings[1].vectors[0], CVector3(4, 5, 6));
    EXPECT_EQ(outputs.firings[1].texts[0], CQelString());

    // Another name; and no world object: nothing.
    outputs.firings.clear();
    FixedValue<CQelString> name(CQelString(u"NONE"));
    generator->setGroupNameInput(&name);
    generator->generate(thing);
    // Back to the default name, so that for the loose entity the missing world object, not an
    // unmatched name, is what yields nothing.
    generator->setGroupNameInput(nullptr);
    entitytest::TestEntity* loose = makeEntity(cls);
    generator->generate(loose);
    EXPECT_TRUE(outputs.firings.empty());
}

TEST_F(PositionModulsTest, TheGenerateEvent)
{
    std::unique_ptr<Event> event = gametest::registeredEvent("Event_PositionGenerator_generate", 2026);
    ASSERT_NE(event, nullptr);
    // The event accepts only a generator as its caller, so the vector modul of the same class is
    // refused.
    EXPECT_FALSE(event->isDirectCaller(thing, vector));
    FixedValue<int> one(1);
    generator->setMinimumCountInput(&one);
    generator->setMaximumCountInput(&one);
    event->directCall(thing, nullptr, generator);
    EXPECT_EQ(outputs.firings.size(), 1u);
}

TEST_F(PositionModulsTest, PositionVectorModesMoveToAFaceOrAcrossTheBox)
{
    netOf(thing)->position = CVector3(10, 20, 30);
    netOf(thing)->box = CBox(-1, -2, -3, 1, 2, 3);
    FixedValue<float> offset(0.5f);
    vector->setOffsetSource(&offset);
    // Modes 0 to 5 go to a face of the box, less the offset: 30 + 3 - 0.5 = 32.5 on z. Modes 6 to
    // 11 go the full size of the box: 30 + 6 - 0.5 = 35.5. The x pair runs minus first, unlike z
    // and y. Mode 12 is out of range and gives the zero vector.
    const CVector3 expected[] = {
        {10, 20, 32.5f}, {10, 20, 27.5f}, {10, 21.5f, 30}, {10, 18.5f, 30}, {9.5f, 20, 30}, {10.5f, 20, 30},
        {10, 20, 35.5f}, {10, 20, 24.5f}, {10, 23.5f, 30}, {10, 16.5f, 30}, {8.5f, 20, 30}, {11.5f, 20, 30},
        {0, 0, 0}};
    for (int mode = 0; mode <= 12; ++mode) {
        SCOPED_TRACE(mode);
        vector->setMode(mode);
        expectNear(vector->computePosition(thing), expected[mode]);
    }
    // The mode input replaces the fixed mode.
    FixedValue<int> two(2);
    // The fixed mode is still 12 from the loop, so getting the result of mode 2 shows that the
    // input wins.
    vector->setModeSource(&two);
    expectNear(vector->computePosition(thing), expected[2]);
}

TEST_F(PositionModulsTest, PositionVectorStoresItsPointOnAfterCreate)
{
    EXPECT_EQ(vector->getValue(thing), CVector3(1, 0, 0)); // before
    netOf(thing)->position = CVector3(0, 5, 0);
    netOf(thing)->box = CBox(-0.5f, -1, -0.5f, 0.5f, 1, 0.5f);
    FixedValue<float> offset(0.1f);
    vector->setOffsetSource(&offset);
    vector->setMode(2);
    // Mode 2 goes to the upper face less the offset: 5 + 1 - 0.1 = 5.9. The value is stored here,
    // which is why moving the entity afterwards does not change it.
    vector->aftercreate(thing);
    expectNear(vector->getValue(thing), CVector3(0, 5.9f, 0));
    netOf(thing)->position = CVector3(0, 0, 0); // not computed again
    expectNear(vector->getValue(thing), CVector3(0, 5.9f, 0));

    // An inverted axis counts as 0; without a world object the position.
    netOf(thing)->box = CBox(0, 3, 0, 0, 1, 0);
    // The upper y of 1 lies below the lower y of 3, so the extent is 0 and only the offset
    // remains, giving -0.1.
    expectNear(vector->computePosition(thing), CVector3(0, -0.1f, 0));
    entitytest::TestEntity* loose = makeEntity(cls);
    vector->setMode(3);
    expectNear(vector->computePosition(loose), CVector3(0, 0.1f, 0));
    EXPECT_EQ(vector->getOffset(loose), 0.1f);
    vector->setOffsetSource(nullptr);
    EXPECT_EQ(vector->getOffset(loose), 0);
}

TEST_F(PositionModulsTest, PositionFromGroupKeepsTheCreationPosition)
{
    netOf(thing)->position = CVector3(3, 4, 5);
    fromGroup->aftercreate(thing);
    netOf(thing)->position = CVector3(0, 0, 0);
    // The value is the position held when aftercreate ran, not the current one.
    EXPECT_EQ(fromGroup->getValue(thing), CVector3(3, 4, 5));
}

struct TransformTest : ::testing::Test, gametest::GameFixture {
    TransformTest()
    {
        cls = makeClass(u"Viewers");
        transform = new TransformModul(cls);
        cls->registerModul(transform);
        cls->compile();
        transform->setInput(&input);
        viewer = makePlacedEntity(cls, CVector3(10, 0, 0));
        netOf(viewer)->groupOrigin = CVector3(0, 100, 0);
        // Each stub moves the axes in its own way, so a mode that used the wrong transform would
        // give a visibly different vector.
        netOf(viewer)->turn = [](const CVector3& v) { return CVector3(v.z, v.y, -v.x); };
        netOf(viewer)->viewTurn = [](const CVector3& v) { return CVector3(v.x, v.z, v.y); };
        // The eye 1.5 above the body; looking straight up.
        netOf(viewer)->viewPoint = [](const CVector3& v) { return CVector3(10 + v.x, 1.5f + v.z, v.y); };
    }
    FixedValue<CVector3> input{CVector3(1, 2, 3)};
    EntityClass* cls;
    TransformModul* transform;
    entitytest::TestEntity* viewer;
};

TEST_F(TransformTest, EveryModeUsesItsTransform)
{
    EXPECT_EQ(transform->getMode(), 1u);
    const CVector3 expected[] = {
        {11, 2, 3},   // to world
        {11, 4.5f, 2}, // from the view
        {11, 2 + 1.5f + 1.3416408f, 3}, // view-following: raised by the slope 3 / sqrt(5)
        {-1, 102, -3}, // to the group
        {3, 2, -1},    // direction to world
        {1, 3, 2},     // direction from the view
        {-1, 2, -3},   // direction to the group
        {1, 2, 3},     // unchanged
        {1, 2, 3},
        {1, 2, 3},
    };
    for (unsigned mode = 0; mode <= 9; ++mode) {
        SCOPED_TRACE(mode);
        transform->setMode(mode);
        expectNear(transform->getTransformed(viewer), expected[mode]);
        expectNear(transform->getOutput()->getValue(viewer), expected[mode]);
    }
    // Looking straight up raises the point by exactly its length.
    transform->setMode(TransformModul::viewFollowing);
    // Changing the source is enough, since the modul reads it on each query. The horizontal
    // distance is 0 here, so the rise is limited to the input's length of 2.
    input.value = CVector3(0, 0, 2);
    expectNear(transform->getTransformed(viewer), CVector3(10, 1.5f + 2, 2));
}

TEST_F(TransformTest, ViewFollowingAtZeroLengthAndWithoutWorldObject)
{
    transform->setMode(TransformModul::viewFollowing);
    // The view maps everything onto the eye: no horizontal distance.
    netOf(viewer)->viewPoint = [](const CVector3&) { return CVector3(10, 1.5f, 0); };
    // Rise and horizontal distance are both 0, and a plain division would give a value that is not
    // a number.
    input.value = CVector3(0, 0, 0);
    const CVector3 p = transform->getTransformed(viewer);
    EXPECT_TRUE(std::isfinite(p.y));
    expectNear(p, CVector3(10, 1.5f, 0));

    // A level view: the rise is the slope, limited to the length.
    netOf(viewer)->viewPoint = [](const CVector3& v) { return CVector3(10 + v.x, 1.5f + v.y, v.z); };
    input.value = CVector3(0, 0.5f, 1);
    // The rise of 0.5 over a distance of 1 adds 0.5 to the input's height 0.5 and the eye's 1.5.
    expectNear(transform->getTransformed(viewer), CVector3(10, 0.5f + 1.5f + 0.5f, 1));

    // An entity without world object gets its input back, one held uses
    // its holder's.
    entitytest::TestEntity* loose = makeEntity(cls);
    EXPECT_EQ(transform->getTransformed(loose), input.value);
    // Once held, the entity resolves to the viewer's world object, so the same input is moved by
    // the viewer's position of 10 on x.
    loose->setInventoryParent(viewer);
    transform->setMode(TransformModul::toWorld);
    EXPECT_EQ(transform->getTransformed(loose), CVector3(10, 0.5f, 1));
    transform->setInput(nullptr);
    // Without an input the modul works on the zero vector.
    EXPECT_EQ(transform->evaluateInput(loose), CVector3(0, 0, 0));
}

} // namespace
