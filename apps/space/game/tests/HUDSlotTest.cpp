// HUD slots: per entity an element borrowed from another entity's HUD,
// filled and emptied through the HUD manager and its events, and kept over
// saving and loading.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDManager.h"
#include "hud/HUDManagerEvents.h"
#include "hud/HUDSlot.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "modul/Value.h"
#include "support/EntityNodes.h"
#include "support/GameFixture.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Sets up two classes with a HUD each: the player's has an empty slot, the pistol's has the two
// items that can be shown in it. Slots and items belong to the classes and are shared by all their
// entities; which entity and item name a slot holds is kept per player entity. Names are set
// before compile(), because compiling enters the elements in their manager's index under those
// names.
struct HUDSlotTest : ::testing::Test, gametest::GameFixture {
    HUDSlotTest()
    {
        auto* manager = new HUDManager(player);
        player->setHUDManager(manager);
        slot = new HUDSlot(player, manager);
        slot->setName(u"weaponslot");
        player->compile();

        auto* toolHUD = new HUDManager(pistol);
        pistol->setHUDManager(toolHUD);
        auto* panel = new HUDContainer(pistol, toolHUD);
        ammo = new HUDItem(pistol, panel); // found through the tree's root
        ammo->setName(u"PISTOLEAMMO");
        crosshair = new HUDItem(pistol, toolHUD);
        crosshair->setName(u"CROSSHAIR");
        pistol->compile();
    }
    // Lets the entities go first, while the classes and the server they were made with still
    // exist.
    ~HUDSlotTest() override { instances.clear(); }

    // The list holds the reference, so the plain pointer handed out is good until instances is
    // cleared. Growth of the vector moves only the references, not the entities.
    EntityInstance* make(EntityClass* cls)
    {
        instances.emplace_back(new EntityInstance(server.get(), cls));
        instances.back()->create();
        return instances.back().get();
    }
    HUDManager* managerOf(GameEntity* cls) { return cls->getHUDManager(); }

    // These initializers run before the constructor body, which can therefore hang the HUDs on
    // finished class objects.
    GameEntity* player = makeGameClass(u"Player");
    GameEntity* pistol = makeGameClass(u"Pistol");
    HUDSlot* slot = nullptr;
    HUDItem* ammo = nullptr;
    HUDItem* crosshair = nullptr;
    std::vector<qel_refptr<EntityInstance>> instances;
};

// Lookup is by exact name, with upper and lower case kept apart, and covers the whole tree below
// the manager.
TEST_F(HUDSlotTest, ElementsAreIndexedByModuleNameWhenTheirClassIsCompiled)
{
    HUDManager* hud = managerOf(player);
    EXPECT_EQ(hud->getHUDManager(), hud);
    EXPECT_EQ(slot->getHUDManager(), hud);
    EXPECT_EQ(hud->getSlot(u"weaponslot"), slot);
    EXPECT_EQ(hud->getSlot(u"WEAPONSLOT"), nullptr);
    EXPECT_EQ(hud->getSlotCount(), 1);
    EXPECT_EQ(managerOf(pistol)->getItem(u"PISTOLEAMMO"), ammo);
    EXPECT_EQ(managerOf(pistol)->getItem(u"CROSSHAIR"), crosshair);
    // Both items count, though one sits inside a container; the container itself does not.
    EXPECT_EQ(managerOf(pistol)->getItemCount(), 2);
    // The slot keeps two values per entity, under its own name followed by slotitem and slotname.
    // Two slots of different names in one class thus do not share their contents.
    EXPECT_EQ(toUtf8(slot->getSlotEntityItem()->getName()), "weaponslotslotitem");
    EXPECT_TRUE(slot->getSlotEntityItem()->isOwning());
    EXPECT_EQ(toUtf8(slot->getSlotNameItem()->getName()), "weaponslotslotname");

    // Two of one name: both kept, the first found.
    GameEntity* twins = makeGameClass(u"Twins");
    auto* root = new HUDManager(twins);
    twins->setHUDManager(root);
    auto* first = new HUDSlot(twins, root);
    auto* second = new HUDSlot(twins, root);
    first->setName(u"same");
    second->setName(u"same");
    // Compiled twice on purpose: the second pass must not enter the slots again, so the count
    // stays 2 and not 4.
    twins->compile();
    twins->compile();
    EXPECT_EQ(root->getSlotCount(), 2);
    EXPECT_EQ(root->getSlot(u"same"), first);
}

// The slot stores an entity and an item name, and getSlotItem looks the name up in the HUD of that
// entity's class at each call. A stored pair may therefore lead to no item at all.
TEST_F(HUDSlotTest, EachEntityHasItsOwnSlotContents)
{
    HUDManager* hud = managerOf(player);
    EntityInstance* anna = make(player);
    EntityInstance* ben = make(player);
    EntityInstance* gun = make(pistol);

    EXPECT_EQ(slot->getSlotEntity(anna), nullptr);
    EXPECT_TRUE(slot->getSlotName(anna).isEmpty());
    EXPECT_EQ(slot->getSlotItem(anna), nullptr);

    hud->loadSlot(anna, u"weaponslot", gun, u"PISTOLEAMMO");
    EXPECT_EQ(slot->getSlotEntity(anna), gun);
    EXPECT_EQ(slot->getSlotItem(anna), ammo);
    EXPECT_EQ(slot->getSlotEntity(ben), nullptr);
    EXPECT_TRUE(slot->getSlotName(ben).isEmpty());
    EXPECT_EQ(slot->getSlotItem(ben), nullptr);

    hud->loadSlot(ben, u"weaponslot", gun, u"CROSSHAIR");
    EXPECT_EQ(slot->getSlotItem(ben), crosshair);
    EXPECT_EQ(slot->getSlotItem(anna), ammo);

    // An item the slot entity's HUD lacks is stored and shows nothing,
    // until the name matches.
    hud->loadSlot(anna, u"weaponslot", gun, u"RIFLEAMMO");
    EXPECT_EQ(toUtf8(slot->getSlotName(anna)), "RIFLEAMMO");
    EXPECT_EQ(slot->getSlotEntity(anna), gun);
    EXPECT_EQ(slot->getSlotItem(anna), nullptr);
    // Writes through the slot itself, without the manager's lookup by slot name.
    slot->setSlot(anna, gun, u"PISTOLEAMMO");
    EXPECT_EQ(slot->getSlotItem(anna), ammo);

    // A slot entity whose class has no HUD, or is no game class.
    EntityInstance* plainThing = make(makeGameClass(u"Stone"));
    hud->loadSlot(anna, u"weaponslot", plainThing, u"PISTOLEAMMO");
    EXPECT_EQ(slot->getSlotItem(anna), nullptr);
    entitytest::TestEntity* foreign = makeEntity(makeClass(u"Plain"));
    // The entity is stored all the same; only the search for its item comes to nothing.
    hud->loadSlot(anna, u"weaponslot", foreign, u"PISTOLEAMMO");
    EXPECT_EQ(slot->getSlotEntity(anna), foreign);
    EXPECT_EQ(slot->getSlotItem(anna), nullptr);

    // Unknown slots change nothing.
    hud->loadSlot(ben, u"helmetslot", plainThing, u"X");
    hud->unloadSlot(ben, u"helmetslot");
    EXPECT_EQ(slot->getSlotItem(ben), crosshair);

    // Measured just before the unload, since the fixture's list holds a reference as well. Only
    // the difference of one belongs to the slot.
    const int held = gun->getRefCount();
    hud->unloadSlot(ben, u"weaponslot");
    EXPECT_EQ(slot->getSlotEntity(ben), nullptr);
    EXPECT_TRUE(slot->getSlotName(ben).isEmpty());
    EXPECT_EQ(slot->getSlotItem(ben), nullptr);
    EXPECT_EQ(gun->getRefCount(), held - 1); // the slot let go of it

    // An entity of a class without the slot's items reads nothing.
    EntityInstance* stranger = make(pistol);
    // The slot is part of the player class, so a pistol entity has no place for its values, and
    // the write is dropped.
    slot->setSlot(stranger, gun, u"PISTOLEAMMO");
    EXPECT_EQ(slot->getSlotItem(stranger), nullptr);
    EXPECT_EQ(slot->getSlotItem(nullptr), nullptr);
}

// The events carry the same arguments as loadSlot and unloadSlot, taken from parameter sources,
// and act on the manager they are called with.
TEST_F(HUDSlotTest, TheEventsFillAndEmptyTheSlotOfTheEntityTheyReach)
{
    gametest::expectRegisteredEvent(501, "Event_HUDManager_loadSlot");
    gametest::expectRegisteredEvent(502, "Event_HUDManager_unloadSlot");
    HUDManager* hud = managerOf(player);
    EntityInstance* anna = make(player);
    EntityInstance* ben = make(player);
    EntityInstance* gun = make(pistol);

    Event_HUDManager_loadSlotCreator loadCreator;
    EXPECT_EQ(loadCreator.getParamCount(), 3);
    const char* names[] = {"slot", "entity", "item"};
    // The two text parameters share type 4, and the entity between them has type 15.
    const int types[] = {4, 15, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toUtf8(loadCreator.getParamName(i)), names[i]);
        EXPECT_EQ(loadCreator.getParamType(i), types[i]);
    }
    // The reference pointers keep the sources alive for the whole test, as the creators are only
    // given plain pointers.
    qel_refptr<FixedModul<CQelString>> slotName(new FixedModul<CQelString>(player));
    slotName->setValue(u"weaponslot");
    qel_refptr<FixedModul<CQelString>> itemName(new FixedModul<CQelString>(player));
    itemName->setValue(u"PISTOLEAMMO");
    qel_refptr<FixedModul<Entity*>> shown(new FixedModul<Entity*>(player));
    shown->setValue(gun);
    loadCreator.setParamSource(0, slotName.get());
    loadCreator.setParamSource(1, shown.get());
    loadCreator.setParamSource(2, itemName.get());

    std::unique_ptr<Event> load(loadCreator.createEvent(anna));
    EXPECT_FALSE(load->isDirectCaller(anna, slot)); // only the manager takes it
    // Called despite the refusal above, to show that the event checks its target again and leaves
    // the slot empty.
    load->directCall(anna, anna, slot);
    EXPECT_EQ(slot->getSlotEntity(anna), nullptr);
    ASSERT_TRUE(load->isDirectCaller(anna, hud));
    // The first argument decides whose slot is filled: anna's gets the item, while ben, passed
    // second, stays without one.
    load->directCall(anna, ben, hud);
    EXPECT_EQ(slot->getSlotItem(anna), ammo);
    EXPECT_EQ(slot->getSlotItem(ben), nullptr);

    // Archived under the parameter names; an unbound creator leaves them
    // empty.
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    load->xwrite(doc->getRoot(), nullptr);
    EXPECT_EQ(toUtf8(doc->getRoot()->getPropString(u"slot", CQelString())), "weaponslot");
    EXPECT_EQ(toUtf8(doc->getRoot()->getPropString(u"item", CQelString())), "PISTOLEAMMO");
    Event_HUDManager_loadSlot readBack;
    readBack.xread(doc->getRoot(), nullptr);
    // The archive leads back to the very same entity, not to a new one, as the gun is still alive
    // here.
    EXPECT_EQ(readBack.entity.get(), gun);
    EXPECT_EQ(toUtf8(readBack.item), "PISTOLEAMMO");
    // The temporary creator is gone after this line; the event lives on without it.
    std::unique_ptr<Event> empty(Event_HUDManager_loadSlotCreator().createEvent(anna));
    auto* blank = static_cast<Event_HUDManager_loadSlot*>(empty.get());
    EXPECT_TRUE(blank->slot.isEmpty());
    EXPECT_EQ(blank->entity.get(), nullptr);

    Event_HUDManager_unloadSlotCreator unloadCreator;
    EXPECT_EQ(unloadCreator.getParamCount(), 1);
    unloadCreator.setParamSource(0, slotName.get());
    std::unique_ptr<Event> unload(unloadCreator.createEvent(anna));
    unload->directCall(anna, anna, hud);
    EXPECT_EQ(slot->getSlotEntity(anna), nullptr);
    EXPECT_TRUE(slot->getSlotName(anna).isEmpty());
}

// Saves a player whose slot holds a gun, drops both entities and loads the player again, which
// must bring the gun back with it.
TEST_F(HUDSlotTest, ASavedEntityKeepsItsSlotEntityAndItemName)
{
    EntityInstance* anna = make(player);
    EntityInstance* gun = make(pistol);
    managerOf(player)->loadSlot(anna, u"weaponslot", gun, u"PISTOLEAMMO");
    // Taken now, because the gun no longer exists when the loaded one is compared with it.
    const SCode gunCode = gun->getEntityCode();

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(anna, doc);
    instances.clear(); // both go, as when a game ends before the save is loaded
    // A count of 0 shows that the slot's reference to the gun went too. The gun found after
    // loading can then only come from the save.
    EXPECT_EQ(pistol->getInstancedEntityCount(), 0);

    // Made without a class, which it gets from the saved node.
    instances.emplace_back(new EntityInstance());
    EntityInstance* back = instances.back().get();
    entitytest::loadEntityNode(back, node);
    ASSERT_FALSE(back->hasReadFailed());
    ASSERT_EQ(back->getEntityClass(), player);
    EXPECT_EQ(toUtf8(slot->getSlotName(back)), "PISTOLEAMMO");
    Entity* loadedGun = slot->getSlotEntity(back);
    ASSERT_NE(loadedGun, nullptr); // saved with the reference
    EXPECT_EQ(loadedGun->getEntityClass(), pistol);
    EXPECT_TRUE(loadedGun->getEntityCode() == gunCode);
    // Only the item's name was saved. It is looked up again in the pistol class, which outlived
    // its entities, so the same element as before is found.
    EXPECT_EQ(slot->getSlotItem(back), ammo);
}

} // namespace
