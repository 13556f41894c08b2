// The entity factory: registration by name and by editor class name (first
// wins), the declaration text, removal, creating entities, info classes and
// the book of entity names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "entity/GameEntityEditor.h"
#include "movement/NoneMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"

using namespace QelGame;

namespace {

// Each test gets a fresh fixture and with it a fresh server. The absolute counts checked below,
// such as two descriptions or no entities, depend on that.
struct EntityFactoryTest : ::testing::Test, gametest::ServerWorld {
    EntityFactory* factory() { return server->getEntityFactory(); }
    // A game class whose editor declares one property.
    GameEntity* declaredClass(const char16_t* name, const char16_t* declaration)
    {
        // The class is returned unregistered, with its declaration already in the editor. The
        // caller passes it on to addEntityClass, after which the server's declaration text may
        // grow.
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        cls->getEditor()->appendDeclaration(CQelString(declaration, false));
        return cls;
    }
};

TEST_F(EntityFactoryTest, FirstRegistrationOfANameAndOfAClassNameWins)
{
    GameEntity* first = registerClass(u"Door", u"func_door");
    GameEntity* second = registerClass(u"Door", u"func_door");
    // The second registration is not thrown away: it counts as a description, but neither the name
    // nor the class name leads to it.
    EXPECT_EQ(factory()->getDescriptionCount(), 2);
    EXPECT_EQ(factory()->findEntityClass(u"Door"), first);
    Entity* byName = factory()->createEntity(u"Door");
    Entity* byClassName = factory()->createEntityByClassName(u"func_door", CVector3(0, 0, 0), NetRotation(), nullptr);
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byClassName, nullptr);
    EXPECT_EQ(byName->getEntityClass(), first);
    EXPECT_EQ(byClassName->getEntityClass(), first);
    // Shows that two separate classes were registered, without which the checks against first
    // would prove nothing.
    EXPECT_NE(second, first);
}

TEST_F(EntityFactoryTest, DeclarationsComeOnlyFromGameClassesWithAnEditorClassName)
{
    // Later texts are compared with this starting text, so the test does not depend on what the
    // server declares from the outset.
    const CQelString start = server->getEditorDeclarationText();
    // This form takes no editor class name, so the declaration in the class's editor is not
    // published.
    factory()->addEntityClass(u"Lamp", declaredClass(u"Lamp", u"int brightness;\n"));
    EXPECT_EQ(server->getEditorDeclarationText(), start);
    EXPECT_FALSE(factory()->hasClassName(CQelString()));

    qel_refptr<EntityClass> plain(new EntityClass(server.get(), u"Plain"));
    // A class name alone is not enough either. Plain is an EntityClass and no GameEntity, so it
    // can be found by info_plain but adds no text.
    factory()->addEntityClass(u"Plain", u"info_plain", plain.get());
    EXPECT_TRUE(factory()->hasClassName(u"info_plain"));
    EXPECT_EQ(server->getEditorDeclarationText(), start);

    factory()->addEntityClass(u"Button", u"func_button", declaredClass(u"Button", u"float wait;\n"));
    factory()->addEntityClass(u"Button2", u"func_button", declaredClass(u"Button2", u"int speed;\n"));
    // Each declaration is wrapped in a class block that starts with a name property. Both blocks
    // appear under func_button in order of registration, although a lookup by that class name
    // still gives Button.
    EXPECT_EQ(server->getEditorDeclarationText(),
              start + u"class func_button\n{\npublic:\nstring name;\nfloat wait;\n};\n" +
                  u"class func_button\n{\npublic:\nstring name;\nint speed;\n};\n");
    EXPECT_EQ(factory()->findEntityClassByClassName(u"func_button")->getEntityName(), CQelString(u"Button"));
}

TEST_F(EntityFactoryTest, RemovingANameFreesItsClassNameAndUnknownNamesAreLogged)
{
    GameEntity* old = registerClass(u"Door", u"func_door");
    // Removal takes only the entity name, yet func_door must become free as well, so that Door2
    // can take it over below.
    factory()->removeEntityClass(u"Door");
    EXPECT_FALSE(factory()->isEntity(u"Door"));
    EXPECT_FALSE(factory()->hasClassName(u"func_door"));
    EXPECT_EQ(factory()->getDescriptionCount(), 0);
    GameEntity* renewed = registerClass(u"Door2", u"func_door");
    EXPECT_EQ(factory()->findEntityClassByClassName(u"func_door"), renewed);
    EXPECT_NE(renewed, old);

    testsupport::LogCapture log;
    // Three misses follow, each logging one line: removing a name already gone, creating by an
    // unknown name and creating by an unknown class name.
    factory()->removeEntityClass(u"Door");
    EXPECT_EQ(factory()->createEntity(u"Nothing"), nullptr);
    EXPECT_EQ(factory()->createEntityByClassName(u"func_nothing", CVector3(0, 0, 0), NetRotation(), nullptr),
              nullptr);
    EXPECT_EQ(log.countContaining("no entity class is registered as"), 3);
    // The failed creations must not leave an entity behind in the server.
    EXPECT_EQ(server->getEntityCount(), 0);
}

TEST_F(EntityFactoryTest, CreatedEntitiesArePlacedInTheWorldWithTheirMapGroup)
{
    registerClass(u"Door", u"func_door");
    auto group = std::make_unique<entitytest::RecordingNetGroup>();
    NetRotation turn;
    turn.flag = true;
    turn.angles = CVector3(0, 90, 0);
    // The server's createEntity takes the editor class name func_door, not the entity name Door.
    // The two hasEntityClass checks at the end draw the same line.
    auto* made = dynamic_cast<EntityInstance*>(
        server->createEntity(CQelString(u"func_door"), CVector3(1, 2, 3), turn, group.get()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getNetGroup(), group.get());
    EXPECT_EQ(made->getEntityState(), esWorld);
    // The world index stored in the entity has to lead back to that same entity.
    EXPECT_EQ(server->getEntity(made->getWorldIndex()), made);
    EXPECT_FLOAT_EQ(made->ei_getPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(made->ei_getRotation().angles.y, 90.0f);
    EXPECT_TRUE(server->hasEntityClass(u"func_door"));
    EXPECT_FALSE(server->hasEntityClass(u"Door"));
}

TEST_F(EntityFactoryTest, InfoClassesAreUnregisteredUnsavedAndStandStill)
{
    qel_refptr<GameClassDescription> info(new GameClassDescription(u"Info"));
    // The group has to be set before createInfoEntity, because the new class takes its description
    // from it.
    server->setClassGroup(Server::groupInfo, info.get());
    EntityClass* made = server->createInfoEntity(u"ModMarker");
    auto* cls = dynamic_cast<GameEntity*>(made);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->getEntityName(), CQelString(u"ModMarker"));
    EXPECT_EQ(cls->getClassDescription(), info.get());
    EXPECT_FALSE(cls->getSerialize());
    EXPECT_FALSE(cls->getNeedEntity());
    EXPECT_NE(dynamic_cast<NoneMovementModul*>(cls->getMovement()), nullptr);
    EXPECT_FALSE(cls->isCompiled());
    EXPECT_FALSE(factory()->isEntity(u"ModMarker"));
    // The class is absent from the factory but can still be found by name through the server.
    EXPECT_EQ(server->getEntityClassByName(u"ModMarker"), cls);
}

TEST_F(EntityFactoryTest, EntityNamesAreLoggedAndKeptOncePerEntity)
{
    registerClass(u"Relay");
    Entity* relay = spawn(u"Relay", CVector3(0, 0, 0));
    testsupport::LogCapture log;
    server->addEntityName(u"gate", relay);
    server->addEntityName(u"gate", relay);
    EXPECT_EQ(log.countContaining("Add EntityName: gate EntityClass: Relay"), 2);
    std::vector<Entity*> named;
    server->getEntitiesByName(u"gate", &named);
    // The log has a line for each of the two calls, but the book holds the relay once, so the
    // single removal below empties it.
    EXPECT_EQ(named, std::vector<Entity*>{relay});
    server->removeEntityName(u"gate", relay);
    EXPECT_EQ(log.countContaining("Remove EntityName: gate EntityClass: Relay"), 1);
    EXPECT_EQ(server->getEntityByName(u"gate"), nullptr);
    EXPECT_EQ(server->getEntityNameCount(), 0);
}

} // namespace
