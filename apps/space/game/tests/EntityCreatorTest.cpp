// The entity creator: its event with creator and archive, entities of its
// class (a projectile's direction and owner, the text for a value module,
// placement) and entities the server's factory makes by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "creator/EntityCreatorEvents.h"
#include "creator/EntityCreatorModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "modul/Value.h"
#include "movement/LineMovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// Four classes, one player and one blaster form the common stage. The raw pointers are filled by
// the callbacks passed to registerClass, and the tests use them without a null check, so every
// registration has to be complete when the constructor ends.
struct EntityCreatorTest : ::testing::Test, gametest::ServerWorld {
    EntityCreatorTest()
    {
        // A shot and a piece of a broken crate, each with a label.
        shot = registerClass(u"Shot", u"", nullptr, nullptr, [&](GameEntity* cls) {
            // The movement module belongs to the class and not to one shot. The tests therefore
            // keep it and pass it the shot whose direction or ignored entity they want to know.
            line = new LineMovementModul(cls);
            cls->setMovement(line);
            shotLabel = addLabel(cls);
        });
        piece = registerClass(u"Piece", u"", nullptr, nullptr, [&](GameEntity* cls) { pieceLabel = addLabel(cls); });
        registerClass(u"Hero", u"", nullptr, nullptr, [&](GameEntity* cls) {
            // The hero needs an inventory of his own because the projectile test picks the blaster
            // up through this module.
            inventory = new ComplexInventoryModul(cls);
            cls->setInventory(inventory);
        });
        // A weapon whose creator module makes the entities.
        registerClass(u"Blaster", u"", nullptr, nullptr, [&](GameEntity* cls) {
            // One creator serves the whole Blaster class, which is why createInstance also takes
            // the blaster it is to act for.
            creator = new EntityCreatorModul(cls);
            creator->setName(u"shotcreator");
            cls->registerModul(creator);
        });
        // Spawning goes by class name, so it has to follow the registrations above.
        hero = spawnPlayer(u"Hero", netPlayer(), CVector3(0, 0, 0));
        blaster = spawn(u"Blaster", CVector3(2, 0, 2));
    }
    // Makes a new property for the class it is given. Shot and Piece both end up with a property
    // named "label", but these are two distinct modules, and the test with a foreign value module
    // relies on that.
    static EntityInstanceStringProperty* addLabel(GameEntity* cls)
    {
        auto* label = new EntityInstanceStringProperty(cls);
        label->setName(u"label");
        cls->registerModul(label);
        return label;
    }

    // Nothing in the fixture or the tests deletes what these pointers refer to.
    GameEntity* shot = nullptr;
    GameEntity* piece = nullptr;
    LineMovementModul* line = nullptr;
    EntityInstanceStringProperty* shotLabel = nullptr;
    EntityInstanceStringProperty* pieceLabel = nullptr;
    ComplexInventoryModul* inventory = nullptr;
    EntityCreatorModul* creator = nullptr;
    EntityInstance* hero = nullptr;
    EntityInstance* blaster = nullptr;
};

TEST_F(EntityCreatorTest, TheEventsCreatorReportsThreeParametersAndFillsThemFromItsSources)
{
    gametest::expectRegisteredEvent(2027, "Event_EntityCreatorModul_createInstance");
    qel_refptr<Event_EntityCreatorModul_createInstanceCreator> maker(
        new Event_EntityCreatorModul_createInstanceCreator());
    ASSERT_EQ(maker->getParamCount(), 3);
    const struct {
        int index;
        const char* name;
        // Type 6 goes with the two vector parameters and type 4 with the string. The indices 3 and
        // -1 lie just outside the valid range 0 to 2 and must answer with an empty name and type
        // 0.
        int type;
    } params[] = {{0, "pos", 6}, {1, "rot", 6}, {2, "strvalue", 4}, {3, "", 0}, {-1, "", 0}};
    for (const auto& p : params) {
        EXPECT_EQ(toUtf8(maker->getParamName(p.index)), p.name) << p.index;
        EXPECT_EQ(maker->getParamType(p.index), p.type) << p.index;
    }

    using Made = Event_EntityCreatorModul_createInstance;
    // createEvent hands back a raw pointer that the test has to free. With no source set, the
    // event carries its defaults, where the rotation is (1, 1, 1) and not zero.
    std::unique_ptr<Made> bare(static_cast<Made*>(maker->createEvent(blaster)));
    EXPECT_EQ(bare->position, CVector3(0, 0, 0));
    EXPECT_EQ(bare->rotation, CVector3(1, 1, 1));
    EXPECT_TRUE(bare->text.isEmpty());

    // Sources as content binds them: fixed modules.
    qel_refptr<FixedModul<CVector3>> where(new FixedModul<CVector3>(nullptr)), turn(new FixedModul<CVector3>(nullptr));
    qel_refptr<FixedModul<CQelString>> text(new FixedModul<CQelString>(nullptr));
    where->setValue(CVector3(4, 5, 6));
    turn->setValue(CVector3(0, 90, 0));
    text->setValue(u"splinter");
    // The indices follow the table above: 0 is pos, 1 is rot and 2 is strvalue.
    maker->setParamSource(0, where.get());
    maker->setParamSource(1, turn.get());
    maker->setParamSource(2, text.get());
    maker->setParamSource(3, where.get()); // no such parameter: nothing changes
    // The same maker is used again, so any difference from the bare event comes from the sources
    // set in between.
    std::unique_ptr<Made> bound(static_cast<Made*>(maker->createEvent(blaster)));
    EXPECT_EQ(bound->position, CVector3(4, 5, 6));
    EXPECT_EQ(bound->rotation, CVector3(0, 90, 0));
    EXPECT_EQ(toUtf8(bound->text), "splinter");
}

TEST_F(EntityCreatorTest, TheEventArchivesPosRotAndStrvalue)
{
    Event_EntityCreatorModul_createInstance event;
    event.position = CVector3(1, 2, 3);
    event.rotation = CVector3(0, 45, 0);
    event.text = u"shard";
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"event");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    event.xwrite(node, write.get());
    // The keys are read straight from the node before the event reads itself back. A round trip
    // alone would still pass if writing and reading both used a wrong key.
    EXPECT_EQ(node->getPropVector(u"pos", CVector3()), CVector3(1, 2, 3));
    EXPECT_EQ(node->getPropVector(u"rot", CVector3()), CVector3(0, 45, 0));
    EXPECT_EQ(toUtf8(node->getPropString(u"strvalue", CQelString())), "shard");

    qel_refptr<CReadInfo> read(new CReadInfo());
    Event_EntityCreatorModul_createInstance back;
    back.xread(node, read.get());
    EXPECT_EQ(back.position, CVector3(1, 2, 3));
    EXPECT_EQ(back.rotation, CVector3(0, 45, 0));
    EXPECT_EQ(toUtf8(back.text), "shard");
    // Keys that are not there read the defaults.
    Event_EntityCreatorModul_createInstance empty;
    // The position starts at a value that is not the default. A read that merely skipped missing
    // keys would leave (9, 9, 9) here and fail the check.
    empty.position = CVector3(9, 9, 9);
    empty.xread(doc.getRoot()->addNode(u"bare"), read.get());
    EXPECT_EQ(empty.position, CVector3(0, 0, 0));
    EXPECT_EQ(empty.rotation, CVector3(1, 1, 1));
}

// The player fires the blaster he carries: the shot flies in the direction
// asked for and belongs to him, so its ray passes him by.
TEST_F(EntityCreatorTest, AProjectileOfAnItemInAPlayersInventoryBelongsToThePlayer)
{
    // The blaster has to be in the inventory before it fires, because the owner of the shot is
    // found through its carrier.
    ASSERT_TRUE(inventory->addItemFromWorld(hero, blaster));
    FixedValue<CVector3> aim(CVector3(0, 0, -1));
    creator->setEntityClass(shot);
    creator->setDirectionSource(&aim);
    creator->setValueModul(shotLabel);
    // The rotation passed here does not steer the shot: the start direction expected below is (0,
    // 0, -1) from aim, not (0, 90, 0).
    Entity* made = creator->createInstance(blaster, CVector3(1, 2, 3), CVector3(0, 90, 0), u"bolt");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getEntityClass(), shot);
    EXPECT_EQ(made->getEntityState(), esWorld);
    EXPECT_EQ(line->getIgnoredEntity(made), hero);
    EXPECT_EQ(line->getStartDirection(made), CVector3(0, 0, -1));
    EXPECT_EQ(toUtf8(shotLabel->getValue(made)), "bolt");

    // Lying on the ground the blaster is its shots' owner; without a source
    // they fly along (1, 1, 1).
    qel_refptr<Entity> hold(blaster);
    // The counted reference in hold keeps the blaster alive across the removal, whatever the
    // inventory lets go of, since the calls below still use it.
    ASSERT_TRUE(inventory->removeItem(hero, blaster));
    creator->setDirectionSource(nullptr);
    Entity* loose = creator->createInstance(blaster, CVector3(0, 0, 0), CVector3(1, 1, 1), u"");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(line->getIgnoredEntity(loose), blaster);
    EXPECT_EQ(line->getStartDirection(loose), CVector3(1, 1, 1));
}

TEST_F(EntityCreatorTest, AnEntityOfTheClassStandsWhereTheEventSaysWithTheText)
{
    // The class is set directly, so no class name source is needed on this path.
    creator->setEntityClass(piece);
    creator->setValueModul(pieceLabel);
    Event_EntityCreatorModul_createInstance event;
    event.position = CVector3(7, 8, 9);
    event.rotation = CVector3(0, 30, 0);
    event.text = u"lid";
    // A new entity is expected at the end of the world list. If two entities were there before,
    // the count becomes 3 and the new one is read at index 2.
    const int before = server->getWorldCount();
    // The event has to accept the creator as its target before directCall runs. That call then
    // passes position, rotation and text on to the creator.
    ASSERT_TRUE(event.isDirectCaller(blaster, creator));
    event.directCall(blaster, blaster, creator);
    ASSERT_EQ(server->getWorldCount(), before + 1);
    Entity* made = server->getWorldEntity(before);
    EXPECT_EQ(made->getEntityClass(), piece);
    EXPECT_EQ(made->ei_getPosition(), CVector3(7, 8, 9));
    EXPECT_EQ(made->ei_getRotation().angles, CVector3(0, 30, 0));
    // The event carries angles only, and the flag of the entity's rotation stays unset.
    EXPECT_FALSE(made->ei_getRotation().flag);
    EXPECT_EQ(toUtf8(pieceLabel->getValue(made)), "lid");

    // A value module of another class never writes into the new entity.
    creator->setValueModul(shotLabel);
    // The creator still makes a Piece while its value module is the label of Shot. The entity is
    // made all the same, and only the text is dropped.
    Entity* other = creator->createInstance(blaster, CVector3(0, 0, 0), CVector3(1, 1, 1), u"lost");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(pieceLabel->getValue(other).isEmpty());
}

// No test step here calls setEntityClass, so createInstance has to go through the class name and
// the server's factory.
TEST_F(EntityCreatorTest, WithoutAClassTheFactoryMakesTheEntityOfTheNamedClass)
{
    // Nothing set: the factory is asked for the empty name.
    GameEntity* unnamed = registerClass(u"");
    Entity* made = creator->createInstance(blaster, CVector3(1, 0, 1), CVector3(0, 10, 0), u"");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getEntityClass(), unnamed);
    EXPECT_EQ(made->ei_getPosition(), CVector3(1, 0, 1));
    EXPECT_EQ(made->ei_getRotation().angles, CVector3(0, 10, 0));

    // The creator reads this source anew on each call: name.value is changed further down without
    // binding it again, and the next call already looks for the new name.
    FixedValue<CQelString> name(CQelString(u"Piece"));
    creator->setClassNameSource(&name);
    made = creator->createInstance(blaster, CVector3(3, 0, 3), CVector3(1, 1, 1), u"ignored");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getEntityClass(), piece);
    EXPECT_EQ(made->ei_getPosition(), CVector3(3, 0, 3));

    // A name the factory does not know makes nothing.
    name.value = u"Nowhere";
    testsupport::LogCapture log;
    EXPECT_EQ(creator->createInstance(blaster, CVector3(0, 0, 0), CVector3(1, 1, 1), u""), nullptr);
    EXPECT_TRUE(log.contains("Nowhere"));
    // The source is a local object, while the creator lives on in the fixture after the test body
    // ends, so the binding is taken back first.
    creator->setClassNameSource(nullptr);
}

} // namespace
