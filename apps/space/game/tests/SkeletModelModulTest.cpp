// The skeletal model: what a character's world object gets on entering the
// world, the view mode of players, precaching, and what the figure and
// first-person operations send.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/MainAnimationStateModul.h"
#include "collision/CollisionModuls.h"
#include "collision/CollisionObject.h"
#include "core/RefPtr.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "support/AnimationWorld.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/ModelWorld.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;
using Calls = std::vector<std::string>;

namespace {

// The model belongs to the class and is added before any entity exists. Tests configure it first
// and then call enter(), which makes an entity and records what it sends on entering the world.
struct SkeletModelTest : ::testing::Test, gametest::ModelWorld {
    SkeletModelTest() { model = add(new SkeletModelModul(cls), u"model"); }
    SkeletModelModul* model;
};

TEST_F(SkeletModelTest, AnUnconfiguredModelSendsSkeletonSkinAndBox)
{
    add(new CapsuleZCollisionModul(cls), u"body");
    entitytest::TestEntity* e = enter();
    // The double space after "skelet" is the empty skeleton name: nothing is held back because a
    // name is missing. The numbers after "mesh" are the three values of the mesh description.
    EXPECT_EQ(figureCalls(e), (Calls{"skelet  mesh 2 -1 -1 pos 0 0 0 rot 0 0 0 scal 1 1 1", "skin 0 ",
                                     "boxnode -0.5 -1 -0.5 to 0.5 1 0.5"}));
    // One entry that is null: the skeleton was sent, but there is no animation module to give it a
    // trace controller.
    EXPECT_EQ(netOf(e)->modelLog.traces, (std::vector<CTraceController*>{nullptr}));
    // The collision module in the class leads to a single collision system, and the world object
    // must receive that very one.
    ASSERT_EQ(net->collisionSystems.size(), 1u);
    EXPECT_EQ(netOf(e)->modelLog.collisions, (std::vector<CCollisionSystem*>{net->collisionSystems[0].get()}));
}

TEST_F(SkeletModelTest, TheConfiguredPlacementAndMeshReachTheSkeleton)
{
    // Everything is set before enter(), because the values are sent at the moment the entity
    // enters.
    model->setSkelet(u"monsters/wolf.qel3d");
    model->setSkin(u"monsters/wolf_skin.qel3d", TMeshDescription{bmNoShadow, 3, 80.0f});
    model->setInternPosition(CVector3(0, -1, 0));
    model->setInternRotation(CVector3(0, 180, 0));
    model->setInternScal(CVector3(2, 2, 2));
    model->setBounds(CBox(-1, 0, -1, 1, 2, 1));
    entitytest::TestEntity* e = enter();
    EXPECT_EQ(figureCalls(e), (Calls{"skelet monsters/wolf.qel3d mesh 5 3 80 pos 0 -1 0 rot 0 180 0 scal 2 2 2",
                                     "skin 0 monsters/wolf_skin.qel3d", "boxnode -1 0 -1 to 1 2 1"}));
    // Without a mesh description the skin brings the monster's back.
    model->setSkin(u"other.qel3d");
    // The earlier description with 3 and 80 does not survive a call that leaves it out. The mode
    // and both -1 values are the defaults again.
    EXPECT_EQ(model->getMeshDescription(), (TMeshDescription{bmMonster, -1, -1.0f}));
}

TEST_F(SkeletModelTest, OnlyPlayersGetAViewMode)
{
    // The two link flags decide whether the model is given a value at all, so a missing link can
    // be told from a linked value of false.
    struct Row {
        const char* what;
        bool linked;
        bool firstPerson;
        bool linkDistance;
        Calls calls;
    };
    // An unlinked view counts as first person, and an unlinked distance as 4. The first person row
    // links a distance as well, yet none is sent, since it matters only in third person.
    const Row rows[] = {
        {"unset", false, false, false, {"viewmode 0"}},
        {"first person", true, true, true, {"viewmode 0"}},
        {"third person", true, false, false, {"viewmode 1", "distance 4"}},
        {"third person far", true, false, true, {"viewmode 1", "distance 9.5"}},
    };
    // The model is given pointers to these two values, so they are declared outside the loop and
    // stay alive for all the rows.
    FixedValue<bool> firstPerson(true);
    FixedValue<float> distance(9.5f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The value is set before enter(true), which reads it for the new player.
        firstPerson.value = row.firstPerson;
        model->setFirstPersonView(row.linked ? &firstPerson : nullptr);
        model->setThirdPersonViewDistance(row.linkDistance ? &distance : nullptr);
        EXPECT_EQ(playerCalls(enter(true)), row.calls);
    }
    entitytest::TestEntity* monster = enter();
    model->updateViewMode(monster);
    // The three calls are the skeleton, skin and box from entering. The update adds nothing for an
    // entity without a player.
    EXPECT_EQ(figureCalls(monster).size(), 3u);
}

TEST_F(SkeletModelTest, PrecacheAsksForSkeletonAndSkinEvenWhenEmpty)
{
    // The child only counts its calls. It stays at 0 because this model does not pass precache()
    // on to its own modules.
    auto* child = new entitytest::CountingModul(cls);
    model->registerModul(child);
    model->precache();
    ASSERT_EQ(net->precached.size(), 2u);
    // The entries are sent with nothing after the colon, and the skin is listed under "model:".
    EXPECT_EQ(toUtf8(net->precached[0]), "skelet:");
    EXPECT_EQ(toUtf8(net->precached[1]), "model:");
    EXPECT_EQ(child->precaches, 0);
}

// Each operation with what it sends: the figure ones to the world object,
// the first-person ones to the player; a monster (no player) gets only the
// figure ones, an entity without a world object none.
TEST_F(SkeletModelTest, TheModelOperationsSendWhatTheClientNeeds)
{
    const CVector3 p(1, 2, 3), r(0, 90, 0), s(2, 2, 2);
    // Each row's text serves three times: as the trace shown on failure, as the expected entry and
    // as the description of the operation.
    struct Row {
        const char* call;
        bool figure;
        std::function<void(SkeletModelModul&, EntityInterface*)> send;
    };
    // Only the rows that use p, r and s capture them, and they do so by reference, so the three
    // vectors have to outlive the table. The hang-ins show the default description 4 -1 -1, which
    // differs from the skeleton's own mode 2.
    const Row rows[] = {
        {"hangin hand sword.qel3d mesh 4 -1 -1", true,
         [](SkeletModelModul& m, EntityInterface* e) { m.setItemHangIn(e, u"hand", u"sword.qel3d"); }},
        {"hangincoords hand axe.qel3d mesh 4 -1 -1 pos 1 2 3 rot 0 90 0 scal 2 2 2", true,
         [&](SkeletModelModul& m, EntityInterface* e) { m.setItemHangInCoordinates(e, u"hand", u"axe.qel3d", p, r, s); }},
        {"resethangin hand", true, [](SkeletModelModul& m, EntityInterface* e) { m.resetItemHangIn(e, u"hand"); }},
        {"play 0 RUN 1 0 1", true, [](SkeletModelModul& m, EntityInterface* e) { m.playItemAnimation(e, u"RUN"); }},
        {"resetanimation 0", true, [](SkeletModelModul& m, EntityInterface* e) { m.resetItemAnimation(e); }},
        {"skin 2 helmet.qel3d", true,
         [](SkeletModelModul& m, EntityInterface* e) { m.setItemModel(e, 2, u"helmet.qel3d"); }},
        {"resetmodel 2", true, [](SkeletModelModul& m, EntityInterface* e) { m.resetItemModel(e, 2); }},
        {"skelet arms.qel3d mesh 4 -1 -1 pos 0 0 0 rot 0 0 0 scal 1 1 1", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.setFirstPersonSkelet(e, u"arms.qel3d"); }},
        {"skin 1 glove.qel3d", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.setFirstPersonModel(e, 1, u"glove.qel3d"); }},
        {"resetmodel 1", false, [](SkeletModelModul& m, EntityInterface* e) { m.resetFirstPersonModel(e, 1); }},
        {"hangin hand pick.qel3d mesh 4 -1 -1", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.setFirstPersonHangIn(e, u"hand", u"pick.qel3d"); }},
        {"hangincoords hand pick.qel3d mesh 4 -1 -1 pos 1 2 3 rot 0 90 0 scal 2 2 2", false,
         [&](SkeletModelModul& m, EntityInterface* e) {
             m.setFirstPersonHangInCoordinates(e, u"hand", u"pick.qel3d", p, r, s);
         }},
        {"resethangin hand", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.resetFirstPersonHangIn(e, u"hand"); }},
        {"play 0 LOAD 1 0 1", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.playFirstPersonAnimation(e, u"LOAD"); }},
        {"play 0 LOAD 2.5 0 1", false,
         [](SkeletModelModul& m, EntityInterface* e) { m.playFirstPersonAnimationSpeed(e, u"LOAD", 2.5f); }},
        {"resetanimation 0", false, [](SkeletModelModul& m, EntityInterface* e) { m.resetFirstPersonAnimation(e); }},
        {"none", false, [](SkeletModelModul& m, EntityInterface* e) { m.setFirstPersonNone(e); }},
    };
    entitytest::TestEntity* player = enter(true);
    entitytest::TestEntity* monster = enter();
    // Made without entering the world, so it has neither a world object nor a player. Operations
    // on it have to pass without effect.
    entitytest::TestEntity* bare = makeEntity(cls);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        for (entitytest::TestEntity* e : {player, monster}) {
            // Entering the world and the previous row have left entries, so both logs are emptied
            // before each operation. Only an entity with a player has the second log.
            figureCalls(e).clear();
            if (e->player)
                playerCalls(e).clear();
        }
        row.send(*model, player);
        row.send(*model, monster);
        row.send(*model, bare);
        // The expected text must be in one log and the other must be empty, so an operation that
        // reached both sides would fail.
        EXPECT_EQ(figureCalls(player), row.figure ? Calls{row.call} : Calls{});
        EXPECT_EQ(playerCalls(player), row.figure ? Calls{} : Calls{row.call});
        EXPECT_EQ(figureCalls(monster), row.figure ? Calls{row.call} : Calls{});
    }
    // Changed hang-in descriptions travel with the hang-ins.
    model->setItemMeshDescription(TMeshDescription{bmSmallObject, 1, 10.0f});
    // Items and first-person hang-ins have separate descriptions. Different numbers in each show
    // that neither is used for the other: 3 1 10 goes to the figure and 5 2 20 to the player.
    model->setFirstPersonMeshDescription(TMeshDescription{bmNoShadow, 2, 20.0f});
    figureCalls(player).clear();
    playerCalls(player).clear();
    model->setItemHangIn(player, u"back", u"bow.qel3d");
    model->setFirstPersonHangIn(player, u"hand", u"bow.qel3d");
    EXPECT_EQ(figureCalls(player), (Calls{"hangin back bow.qel3d mesh 3 1 10"}));
    EXPECT_EQ(playerCalls(player), (Calls{"hangin hand bow.qel3d mesh 5 2 20"}));
}

// The engine side's trace controllers are made by the description fakes.
struct SkeletAnimationTest : gametest::TraceFactoryHolder, SkeletModelTest {
    // The holder is the first base, so the factory exists before the world that is given a pointer
    // to it and is destroyed after that world.
    SkeletAnimationTest() { net->traceFactory = &factory; }
};

TEST_F(SkeletAnimationTest, TheMainAnimationModulesTraceControllerTravelsWithTheSkeletons)
{
    auto* animation = add(new MainAnimationStateModul(cls), u"animation");
    // The link is made before the player enters, because the skeleton sent on entering already
    // carries the controller.
    model->setMainAnimation(animation);
    entitytest::TestEntity* player = enter(true);
    ASSERT_NE(animation->getTraceController(), nullptr);
    EXPECT_EQ(model->getTraceController(), animation->getTraceController());
    model->setFirstPersonSkelet(player, u"arms.qel3d");
    // The recorded traces are kept only by the recording player, so the cast is needed to reach
    // them. The figure and the first-person arms must share one controller, the one of the
    // animation module.
    const auto& players = static_cast<entitytest::RecordingNetPlayer*>(player->player)->modelLog.traces;
    EXPECT_EQ(netOf(player)->modelLog.traces, (std::vector<CTraceController*>{animation->getTraceController()}));
    EXPECT_EQ(players, (std::vector<CTraceController*>{animation->getTraceController()}));
}

TEST_F(SkeletModelTest, DescribedPropertiesAndTheViewModeEvent)
{
    // The list is compared in order, and "updateViewMode" stands among the properties because the
    // event is described there too.
    EXPECT_EQ(gametest::describedKeys(SkeletModelModul::classNumber),
              (std::vector<std::string>{"Skin", "Skelet", "BoundingBox", "InternPosition", "InternRotation",
                                        "InternScal", "MainAnimation", "MaxDistance", "MeshMode", "updateViewMode",
                                        "FirstPersonView", "ThirdPersonViewDistance"}));
    // These defaults are the text form of what the view mode test sees without links: first
    // person, and a distance of 4.
    EXPECT_EQ(gametest::describedDefault(SkeletModelModul::classNumber, "FirstPersonView"), "1");
    EXPECT_EQ(gametest::describedDefault(SkeletModelModul::classNumber, "ThirdPersonViewDistance"), "4");

    gametest::expectRegisteredEvent(2753, "Event_SkeletModelModul_updateViewMode");
    entitytest::TestEntity* player = enter(true);
    // Entering has already sent a view mode, which must not be taken for the event's.
    playerCalls(player).clear();
    qel_refptr<Event> event(new Event_SkeletModelModul_updateViewMode());
    // A plain model module is not of the type the event belongs to. It is refused as a caller, and
    // a direct call on it does nothing, so the event checks the module's type before using it.
    qel_refptr<ModelModul> plain(new ModelModul(cls));
    EXPECT_FALSE(event->isDirectCaller(player, plain.get()));
    event->directCall(player, nullptr, plain.get());
    EXPECT_TRUE(playerCalls(player).empty());
    // The same event object with the right module now sends the view mode, so the silence before
    // came from the module and not from the event or the player.
    event->directCall(player, nullptr, model);
    EXPECT_EQ(playerCalls(player), (Calls{"viewmode 0"}));
}

} // namespace
