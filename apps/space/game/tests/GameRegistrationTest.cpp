#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "io/ClassRegistry.h"
#include "item/ItemModul.h"
#include "key/KeyToEventModul.h"
#include "logic/LineAktivatorModul.h"
#include "modul/Value.h"
#include "movement/BaseMovementModul.h"
#include "property/BoolInstanceProperty.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"
#include "support/EntityFixture.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct ModulRow {
    int code;
    const char* name;
    const char* category;
};

// The game's creatable module classes: each is made by the class registry
// under its code and name, with a null owner (the store's prototypes), and
// described by the store with its category.
const ModulRow kModulRows[] = {
    {4564643, "ItemModul", "Game"},
    {276498, "BoolInstanceProperty", "Data/Property"},
    {856853, "RigidBodyMovement", "Physic/Movement"},
    {744653, "NoneMovementModul", "Physic/Movement"},
    {5674645, "MovementModul", "Physics/Movement"},
    {846754, "SpecialMovementControl", "Physics/Movement/Control"},
    {7635632, "WalkMovement", "Movement"},
    {764453, "PlayerMovement", "Physic/Movement"},
    {868749, "MonsterMovement", "Physic/Movement"},
    {6346865, "NoneMovementControl", "Physics/Movement/Control"},
    {6845643, "LadderMovementControl", "Physics/Movement/Control"},
    {64564, "BoatMovementControl", "Physics/Movement/Control"},
    {564643, "LineAktivatorModul", "Math"},
    {58473, "PermanentLineAktivatorModul", "Math"},
    {67433, "LineSenderModul", "Effects"},
    {875477, "IntInstanceProperty", "Data/Property"},
    {467433, "ReadForeignPropertyInt", "Data/Property"},
    {46654, "ReadForeignPropertyBool", "Data/Property"},
    {4567555, "SensorMovementModul", "Physic/Movement"},
    {784454, "PushableMovement", "Physic/Movement"},
    {3457995, "GameRulesModul", "Logic/Rules"},
    {37854, "WaterMovementModul", "Physic/Movement"},
    {464565, "LandscapeMarker", "AI/Steering"},
    {937944, "AIController", "AI"},
    {7453323, "GoalAIModul", "none"},
    {557346, "FirstPersonGameRules", "Game/Rules"},
};

TEST(GameRegistration, EveryModulClassIsCreatableDescribedAndUnique)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    EntityGeneralStore* store = entitytest::describedStore();
    for (const ModulRow& row : kModulRows) {
        SCOPED_TRACE(row.name);
        CClassRTTI* creator = registry->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
        qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(row.code), nullptr)));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->GetTypeCode() == SCode(row.code));
        EXPECT_EQ(toUtf8(made->getClassName()), row.name);

        qel_refptr<EntityClassDesc> described = store->findType(SCode(row.code));
        auto* modulDesc = dynamic_cast<EntityModulDesc*>(described.get());
        ASSERT_NE(modulDesc, nullptr);
        EXPECT_EQ(toUtf8(modulDesc->getCategory()), row.category);
    }
    // No other creator of the process shares a code or a name with them.
    for (const ModulRow& row : kModulRows) {
        int sameCode = 0, sameName = 0;
        for (int i = 0; i < registry->getCreatorCount(); ++i) {
            CClassRTTI* creator = registry->getCreator(i);
            sameCode += creator->getObjectCode() == SCode(row.code);
            sameName += toUtf8(creator->getClassName()) == row.name;
        }
        EXPECT_EQ(sameCode, 1) << row.name;
        EXPECT_EQ(sameName, 1) << row.name;
    }
}

} // namespace

namespace {

// The store's prototypes have no owner: made, registered into a class and
// described, their outputs fire for an entity without reaching a class or
// a server.
TEST(GameRegistration, ModulesWithoutOwnerTouchNoClassOrServer)
{
    entitytest::describedStore();
    qel_refptr<ItemModul> item(new ItemModul(nullptr));
    qel_refptr<BoolInstanceProperty> flag(new BoolInstanceProperty(nullptr));
    qel_refptr<RigidBodyMovement> body(new RigidBodyMovement(nullptr));
    qel_refptr<KeyToEventModul> keys(new KeyToEventModul(nullptr));
    qel_refptr<LineAktivatorModul> line(new LineAktivatorModul(nullptr));
    keys->addKeyReaction(NetKey::JUMP);
    EXPECT_EQ(item->getModulCount(), 12);
    EXPECT_EQ(item->getServer(), nullptr);
    gametest::GameFixture world;
    world.server->setNetSystem(nullptr);
    entitytest::TestEntity* e = world.makeEntity(world.makeClass(u"Loose"));
    item->fireStateChange(e, esWorld, esUsed);
    item->fireOnDrop(e, nullptr);
    flag->setFalse(e);
    EXPECT_TRUE(flag->getValue(e));
    body->createEntity(e);
    // Without a net system nothing is cast; the report without rays fires
    // the hit output all the same.
    line->activate(e);
    qel_refptr<FixedModul<int>> noRays(new FixedModul<int>(nullptr));
    line->setRayCount(noRays.get());
    line->activate(e);
    EXPECT_FALSE(keys->needThink());
}

} // namespace
