// Doors, breakables with their debris, and pushable objects, placed as a
// map places them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioClass.h"
#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "model/StaticModel.h"
#include "movement/PushableMovement.h"
#include "movement/SolidMovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "property/GameBoolProperty.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "support/MapWorld.h"
#include "support/RecordingNet.h"
#include "support/SenseFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The cast gives null when the class has rules of another kind, and callers use the result
// unchecked, so pass only entities whose class runs first person rules.
FirstPersonGameRules* rulesOf(Entity* entity)
{
    return dynamic_cast<FirstPersonGameRules*>(gameClassOf(entity)->getGameRules());
}

// A door at the origin that opens to the named spot (0, 10, 0); a listener
// at the origin keeps the door's sound triggers while they last.
struct DoorClassTest : ::testing::Test {
    DoorClassTest()
    {
        // The button serves only as a named point. A door's "destination" text is matched to its
        // name, so it is placed before any door is initialised.
        world.place(u"Button", {{u"name", u"up"}}, CVector3(0, 10, 0));
        listener = std::make_unique<sensetest::RecordingReceiver>(0, CVector3(0, 0, 0));
        listener->accepts = world.server->getAudioTriggerClass();
        // Holding a reference keeps the trigger readable after its connection has ended, so a test
        // can still ask for its data and entity.
        listener->onBegin = [this](QelGraph::TriggerConnection* c) { sounds.emplace_back(c->getTrigger()); };
        world.server->getSenseManager()->addSenseReceiver(listener.get());
    }
    ~DoorClassTest() override
    {
        // The manager was handed a bare pointer. The listener is declared after the world and so
        // is freed before it, which means it has to be unregistered here while both still exist.
        world.server->getSenseManager()->removeSenseReceiver(listener.get());
        sounds.clear();
    }
    // The map is taken by value, so the caller's copy stays as it was. The two keys written below
    // replace any "name" or "destination" the caller passed. The door is then initialised by hand
    // once it is placed.
    EntityInstance* placeDoor(gametest::MapProperties properties)
    {
        properties[u"name"] = u"door";
        properties[u"destination"] = u"up";
        EntityInstance* door = world.place(u"Door", properties);
        door->init();
        return door;
    }
    int state(Entity* door) { return world.movementState(door); }
    void arriveAt(Entity* door, const CVector3& at) { world.arriveAt(door, at); }
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
    EntityInstance* walker = world.walker();
    std::unique_ptr<sensetest::RecordingReceiver> listener;
    std::vector<qel_refptr<QelGraph::Trigger>> sounds;
};

TEST_F(DoorClassTest, ADoorOpensOnlyWhileClosedAndUnlockedWithATwoSecondDoorSound)
{
    // Use is switched on here so that the lock alone explains why the use event has no effect.
    EntityInstance* door = placeDoor({{u"locked", u"1"}, {u"useActivates", u"1"}});
    world.send(u"door.open");
    rulesOf(door)->getUseEventSource()->sendEvents(door);
    rulesOf(door)->touch(door, walker);
    // The tick gives a sound started by one of the three attempts time to reach the listener, so
    // the empty list below means that none was started.
    world.tick(0.1);
    EXPECT_EQ(state(door), SolidMovementModul::atSource);
    EXPECT_TRUE(sounds.empty());

    world.send(u"door.unlock");
    world.send(u"door.open");
    EXPECT_EQ(state(door), SolidMovementModul::movingToDest);
    world.tick(0.1);
    ASSERT_EQ(sounds.size(), 1u);
    // The trigger carries its sound as plain data, so the cast also proves that it is an audio
    // object before the file name is read.
    auto* sound = dynamic_cast<AudioClass*>(sounds[0]->getData());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(toUtf8(sound->soundFile), "sound/objects/doormove.wav");
    EXPECT_EQ(sounds[0]->getEntity(), door);
    // Moving, and then open: use, touch and "open" are ignored.
    rulesOf(door)->getUseEventSource()->sendEvents(door);
    arriveAt(door, CVector3(0, 10, 0));
    EXPECT_EQ(state(door), SolidMovementModul::atDest);
    rulesOf(door)->touch(door, walker);
    world.send(u"door.open");
    world.tick(0.1);
    // Still one sound: neither the arrival nor the ignored commands started another.
    EXPECT_EQ(sounds.size(), 1u);
    // The sound trigger lasts two seconds.
    EXPECT_EQ(listener->ends, 0);
    // The ticks made here since the sound began come to 0.1 + 0.1 = 0.2 s, so it is still running.
    // This one takes them to 2.2 s, past its end.
    world.tick(2.0);
    EXPECT_EQ(listener->ends, 1);

    // Ten seconds after arriving it closes; closed, a touch opens it again.
    world.tick(7.5);
    // Ticks since the arrival add up to 0.1 + 2.0 + 7.5 = 9.6 s, just short of the ten.
    EXPECT_EQ(state(door), SolidMovementModul::atDest);
    // The sum is now 10.1 s, so the stay-open time has run out and the door starts back by itself.
    world.tick(0.5);
    EXPECT_EQ(state(door), SolidMovementModul::movingToSource);
    arriveAt(door, CVector3(0, 0, 0));
    EXPECT_EQ(state(door), SolidMovementModul::atSource);
    rulesOf(door)->touch(door, walker);
    EXPECT_EQ(state(door), SolidMovementModul::movingToDest);
}

TEST_F(DoorClassTest, ANegativeStayOpenTimeKeepsTheDoorOpenAndZeroClosesAtOnce)
{
    EntityInstance* open = placeDoor({{u"stayOpenTime", u"-1"}});
    world.send(u"door.open");
    arriveAt(open, CVector3(0, 10, 0));
    // A hundred seconds is ten times the stay used when the map sets none, so a door that merely
    // waited longer than usual would have to be very slow to pass.
    world.tick(100);
    EXPECT_EQ(state(open), SolidMovementModul::atDest);

    // Both doors carry the name "door". The first leaves the world before the second is placed, so
    // that the next "door.open" concerns the new one.
    open->setEntityState(esNone);
    EntityInstance* quick = placeDoor({{u"stayOpenTime", u"0"}});
    world.send(u"door.open");
    arriveAt(quick, CVector3(0, 10, 0));
    // No tick lies between the arrival and this check: with a stay of 0 the door turns round as
    // part of arriving.
    EXPECT_EQ(state(quick), SolidMovementModul::movingToSource);
}

TEST_F(DoorClassTest, ADoorUsedOnlyByUseWhenItSaysSoAndTouchedOnlyWhenItSaysSo)
{
    // Only touch is switched off. "useActivates" is left unset, and the next check shows that use
    // is then off as well, so neither way moves the door.
    EntityInstance* door = placeDoor({{u"touchActivates", u"0"}});
    EXPECT_FALSE(rulesOf(door)->getUseAbleValue(door));
    rulesOf(door)->getUseEventSource()->sendEvents(door);
    rulesOf(door)->touch(door, walker);
    EXPECT_EQ(state(door), SolidMovementModul::atSource);
    ASSERT_FALSE(world.netOf(door)->solidPaths.empty());
    EXPECT_FALSE(world.netOf(door)->solidPaths.back().flag);
    // The name "up" has been resolved to the button's position and handed on as the end of the
    // path.
    EXPECT_EQ(world.netOf(door)->solidPaths.back().destination, CVector3(0, 10, 0));
    // Swapping the lock of an unlocked door locks it, so the "open" that follows does nothing.
    world.send(u"door.swaplock");
    world.send(u"door.open");
    EXPECT_EQ(state(door), SolidMovementModul::atSource);
}

// A breakable at the origin on a world object of the box (-16 .. 16).
struct BreakAbleTest : ::testing::Test {
    // A null material leaves the property out of the map altogether, so the class default applies.
    // The case table below expects that to be wood.
    EntityInstance* placeBreakable(const char16_t* material, const CVector3& at = CVector3(0, 0, 0))
    {
        gametest::MapProperties properties;
        // The enum property reads the map under its module name.
        if (material)
            properties[u"material_type"] = material;
        return world.place(u"BreakAble", properties, at);
    }
    // The pointers are borrowed from the server and go stale once the entities are removed, so ask
    // for a new list after each removal.
    std::vector<Entity*> debris()
    {
        std::vector<Entity*> pieces;
        world.server->getEntitiesOfClass(world.mapClass(u"BreakAbleEntity"), &pieces);
        return pieces;
    }
    // A set drops repeats: five pieces showing two different models give two names.
    std::set<std::string> modelsOf(const std::vector<Entity*>& pieces)
    {
        std::set<std::string> models;
        for (Entity* piece : pieces)
            models.insert(toUtf8(world.server->getBreakAbleModelType()->getValue(piece)));
        return models;
    }
    // Names run from 1 to 6. For "METAL" they are "models/breakables.qel3d$METAL1" up to
    // "models/breakables.qel3d$METAL6".
    static std::set<std::string> allPieces(const std::string& material)
    {
        std::set<std::string> names;
        for (int i = 1; i <= 6; ++i)
            names.insert("models/breakables.qel3d$" + material + std::to_string(i));
        return names;
    }
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

TEST_F(BreakAbleTest, ADestroyedBreakableHidesAndScattersThreeToSixPiecesOfItsMaterial)
{
    struct Case {
        const char16_t* material;
        std::string pieces;
    };
    // Two rows are not one to one: no material at all and "plastic" both end up with the wood
    // pieces.
    const Case cases[] = {{u"metal", "METAL"}, {u"stone", "STONE"}, {nullptr, "WOOD"}, {u"glass", "GLASS"},
                          {u"computer", "COMPUTER"}, {u"plastic", "WOOD"}};
    // Gathered over all materials and rounds, 6 x 12 = 72 breakables, unlike the set of seen
    // models, which starts afresh for each material.
    std::set<size_t> counts;
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (int round = 0; round < 12; ++round) {
            // Pieces of the round before would otherwise be counted with the new ones and break
            // the limit of six.
            world.server->removeEntities(true);
            EntityInstance* breakable = placeBreakable(c.material, CVector3(100, 0, 0));
            auto* model = dynamic_cast<StaticModel*>(gameClassOf(breakable)->getModel());
            EXPECT_TRUE(model->isVisible(breakable));
            rulesOf(breakable)->hurt(breakable, nullptr, 1000, 0);
            EXPECT_FALSE(model->isVisible(breakable));
            const std::vector<Entity*> pieces = debris();
            counts.insert(pieces.size());
            EXPECT_GE(pieces.size(), 3u);
            EXPECT_LE(pieces.size(), 6u);
            for (Entity* piece : pieces) {
                const CVector3 p = piece->ei_getPosition();
                // The box reaches 16 to each side, and pieces start at least 0.25 inside it.
                // Around x = 100 that gives 100 - 16 + 0.25 = 84.25 up to 115.75. The same margin
                // around y = 0 gives -15.75 to 15.75. Height is not checked.
                EXPECT_TRUE(p.x >= 84.25f && p.x <= 115.75f && p.y >= -15.75f && p.y <= 15.75f) << p.x;
            }
            const std::set<std::string> models = modelsOf(pieces);
            seen.insert(models.begin(), models.end());
        }
        const std::set<std::string> expected = allPieces(c.pieces);
        for (const std::string& model : seen)
            EXPECT_EQ(expected.count(model), 1u) << model;
        // Twelve rounds of three or more pieces make at least 36 draws from six models, so even
        // draws will hardly ever show fewer than four.
        EXPECT_GE(seen.size(), 4u) << c.pieces; // each piece drawn anew
    }
    // Three of the four possible counts (3, 4, 5, 6) must turn up, which a fixed number of pieces
    // could not do.
    EXPECT_GE(counts.size(), 3u);
}

TEST_F(BreakAbleTest, AMaterialBeyondTheListScattersGlassAsCaseZero)
{
    EntityInstance* breakable = placeBreakable(nullptr);
    auto* material = dynamic_cast<EnumProperty*>(gameClassOf(breakable)->getEntityModulByName(u"material_type"));
    ASSERT_NE(material, nullptr);
    // The number is written straight into the property, past the names a map can give, to reach a
    // value that has no entry in the list.
    material->setEntityValue(breakable, 9);
    rulesOf(breakable)->hurt(breakable, nullptr, 1000, 0);
    const std::vector<Entity*> pieces = debris();
    ASSERT_FALSE(pieces.empty());
    for (const std::string& model : modelsOf(pieces))
        EXPECT_EQ(allPieces("GLASS").count(model), 1u) << model;
}

TEST_F(BreakAbleTest, PoisonAcidParalyseNoAirAndUnderwaterDamageLeaveItIntact)
{
    EntityInstance* breakable = placeBreakable(u"wood");
    // Each hit of 1000 would be ten times the full health of 100, so one type let through would
    // destroy it.
    for (int type = 10; type <= 14; ++type)
        rulesOf(breakable)->hurt(breakable, nullptr, 1000, type);
    EXPECT_FALSE(rulesOf(breakable)->isDead(breakable));
    EXPECT_EQ(rulesOf(breakable)->getHealth(breakable), 100.0f);
    EXPECT_TRUE(debris().empty());
    // Neither hit of 60 is enough against 100, but together they make 120. The death below
    // therefore shows that both types count.
    rulesOf(breakable)->hurt(breakable, nullptr, 60, 8);
    rulesOf(breakable)->hurt(breakable, nullptr, 60, 6);
    EXPECT_TRUE(rulesOf(breakable)->isDead(breakable));
    EXPECT_FALSE(debris().empty());
}

TEST_F(BreakAbleTest, DebrisAndPushableObjectsCannotBePickedUp)
{
    EntityInstance* breakable = placeBreakable(u"stone");
    rulesOf(breakable)->hurt(breakable, nullptr, 1000, 0);
    EntityInstance* crate = world.place(u"PushAble", {});
    ASSERT_FALSE(debris().empty());
    // The crate is cast because both elements of the braced list must have the same type for the
    // loop to deduce it.
    for (Entity* item : {debris()[0], static_cast<Entity*>(crate)}) {
        ItemModul* modul = gameClassOf(item)->getItemModul();
        ASSERT_NE(modul, nullptr);
        // The source has to be present, so that the false read below is a value the class set and
        // not merely the lack of one.
        ASSERT_NE(modul->getAllowPickUp(), nullptr);
        EXPECT_FALSE(modul->getAllowPickUpValue(item));
    }
    EXPECT_EQ(gameClassOf(debris()[0])->getItemModul()->getGravityModifierLevelValue(debris()[0]), 4);
    EXPECT_EQ(gameClassOf(crate)->getItemModul()->getGravityModifierLevelValue(crate), 2);
    EXPECT_NE(dynamic_cast<PushableMovement*>(gameClassOf(crate)->getMovement()), nullptr);
    // A piece shows the model its text names.
    Entity* piece = debris()[0];
    const std::string model = toUtf8(world.server->getBreakAbleModelType()->getValue(piece));
    EXPECT_EQ(allPieces("STONE").count(model), 1u);
    const std::vector<std::string>& calls = world.netOf(piece)->modelLog.calls;
    ASSERT_FALSE(calls.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Whatever the log writes after the model name is ignored.
    EXPECT_EQ(calls.front().rfind("model " + model, 0), 0u) << calls.front();
    EXPECT_EQ(world.mapClass(u"BreakAbleEntity")->getClassDescription(),
              world.server->getClassGroup(Server::groupGarbage));
}

} // namespace
