// Block registration on a server with content over voxels: the block item
// class with its sixteen modules and their wiring, what registering does
// to the voxel world's tables and the server's block tables, resources and
// their twins dug with the real tool, and the blocks mods make.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/blocks/BlockCatalogue.h"
#include "content/blocks/OstrelBlockInfo.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "hud/HUDManagerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "logic/LogicEvents.h"
#include "model/ItemModel.h"
#include "movement/BaseMovementModul.h"
#include "property/IntPropertyEvents.h"
#include "support/CrosshairCells.h"
#include "support/ContentWorld.h"
#include "support/FixedValue.h"
#include "text/TextConvert.h"
#include "server/MaterialIDCache.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"
#include "voxeltool/VoxelToolPenState.h"

namespace {

using namespace QelGame;

std::string text(const CQelString& s) { return toUtf8(s); }

// A null module becomes "(none)", so a failed cast shows up as a readable mismatch in the
// comparisons below instead of a crash.
std::string moduleName(EntityModul* m) { return m ? text(m->getName()) : "(none)"; }

// Null has two meanings here: no module bears the name, or the first one that does is not an M.
// The search stops at the first name match and does not look further for one of the right type.
template <class M>
M* modulNamed(EntityClass* cls, const char* name)
{
    for (int i = 0; i < cls->getEntityModulCount(); ++i)
        if (moduleName(cls->getEntityModulByIndex(i)) == name)
            return dynamic_cast<M*>(cls->getEntityModulByIndex(i));
    return nullptr;
}

// "<target> <event>" for each entry of the source.
std::vector<std::string> eventsOf(EventSource* source)
{
    std::vector<std::string> out;
    for (int i = 0; i < source->getEventCount(); ++i) {
        const EventSource::OneEvent& e = source->getEvent(i);
        EventCreator* c = e.creator.get();
        // The creator's dynamic type tells the event kind. A creator outside this chain yields
        // "?", so an unexpected event still takes its place in the list and fails the comparison
        // with its target visible.
        std::string kind = dynamic_cast<Event_HelpModul_showCreator*>(c)                         ? "help"
                           : dynamic_cast<Event_HUDManager_loadSlotCreator*>(c)                  ? "load"
                           : dynamic_cast<Event_HUDManager_unloadSlotCreator*>(c)                ? "unload"
                           : dynamic_cast<Event_VoxelModul_disablePaintBoxCreator*>(c)           ? "disablePaintBox"
                           : dynamic_cast<Event_AktuatorModul_activateCreator*>(c)               ? "activate"
                           : dynamic_cast<Event_ReadForeignPropertyInt_incrementCreator*>(c)     ? "increment"
                           : dynamic_cast<Event_ReadForeignPropertyInt_decrementCreator*>(c)     ? "decrement"
                                                                                                 : "?";
        // Only entries aimed at a module have a module name to print. Other targets print the
        // numeric kind, which is where strings such as "kind 12 load" in the expectations come
        // from.
        const std::string target =
            e.kind == EventSource::tkModul ? moduleName(e.targetModul) : "kind " + std::to_string(e.kind);
        // Checked here for each entry, so a test that compares an event list also checks that its
        // events fire without delay or reload time.
        EXPECT_EQ(e.delay, 0);
        EXPECT_EQ(e.reloadTime, 0);
        out.push_back(target + " " + kind);
    }
    return out;
}

struct BlockRegistrationTest : gametest::ContentWorld {
    // The cast is unchecked: pass only classes that really are a GameEntity, such as those the
    // block registration returns.
    GameEntity* registered(EntityClass* cls) { return static_cast<GameEntity*>(cls); }
    COstrelController* voxels() { return controller.get(); }
};

TEST_F(BlockRegistrationTest, ABlockItemClassHasItsSixteenModulesInOrder)
{
    qel_refptr<CVoxelBlockDescription> d(createBlockBrick());
    // The type 17, the material index 10 and the name are read back from the modules below. The
    // health and the tool info are not among the arguments; they come from the description.
    GameEntity* cls = content()->createBlockItemClass(17, 0, 10, u"Brick", d.get(), true, 0, true, true, u"");
    ASSERT_NE(cls, nullptr);
    // The creation call hands back a raw pointer. Holding it in a reference from here on covers
    // the early returns of the ASSERT lines below as well.
    qel_refptr<EntityClass> held(cls);
    EXPECT_EQ(text(cls->getEntityName()), "Brick");
    EXPECT_EQ(cls->getClassDescription(), content()->getClassGroup(Server::groupItems));
    EXPECT_NE(dynamic_cast<ItemModel*>(cls->getModel()), nullptr);
    EXPECT_NE(dynamic_cast<RigidBodyMovement*>(cls->getMovement()), nullptr);
    ASSERT_NE(cls->getVoxelBlock(), nullptr);
    ASSERT_NE(cls->getItemModul(), nullptr);
    ASSERT_NE(cls->getHUDManager(), nullptr);
    std::vector<std::string> named;
    // The names are collected first and compared as one list, so a failure prints the whole build
    // order and not just the first difference.
    for (int i = 0; i < cls->getEntityModulCount(); ++i)
        named.push_back(moduleName(cls->getEntityModulByIndex(i)));
    // The slot modules registered under their slots' names, in build order;
    // the player's pen map links Brick to one of its properties, so the
    // class reads its material from there.
    EXPECT_EQ(named, (std::vector<std::string>{"default_model", "default_voxelblock", "default_movement",
                                               "default_itemmodul", "helpplaceobject", "iec", "penstate", "inparent",
                                               "materialid", "voxelmodul", "placeeffect", "hiteffect",
                                               "noplaceeffect", "default_hudmanager", "shieldstring3"}));

    VoxelBlock* block = cls->getVoxelBlock();
    EXPECT_EQ(block->getBlockType(), 17);
    EXPECT_EQ(block->getMaterialIndex(), 10);
    EXPECT_EQ(block->getMaterialGroup(), 0);
    EXPECT_EQ(text(block->getBlockTypeName()), "Brick");
    EXPECT_EQ(text(block->getTextureName()), "Brick") << "an empty material name: the block's own";
    EXPECT_TRUE(block->getRegisterBlockType());
    EXPECT_TRUE(block->getRegisterMaterial());
    EXPECT_EQ(block->getHealth(), 200);
    EXPECT_EQ(block->getToolInfo(), d->getToolInfo());
    EXPECT_NE(block->getPhysicsMaterial(), nullptr) << "\"!stone\"";

    ItemModul* item = cls->getItemModul();
    EXPECT_EQ(item->getOzeBlockType(), 17);
    EXPECT_EQ(item->getInventoryMode(), 2);
    EXPECT_EQ(item->getPriority(), 1);
    EXPECT_TRUE(item->getGroupAble());
    EXPECT_TRUE(item->getUseAble());
    // This is an exact comparison of doubles. It holds only while the time is kept as a double:
    // 0.3 that had passed through a float would no longer equal the literal.
    EXPECT_EQ(item->getUseTime(), 0.3);
    EXPECT_EQ(item->getUnUseTime(), 0.3);
    EXPECT_EQ(item->getItemVisibilityCount(), 1);
    ASSERT_EQ(item->getSlotGroupCount(), 1);
    EXPECT_EQ(item->getSlotGroup(0), content()->getPrimarySlotIndex());
    EXPECT_EQ(eventsOf(item->getOnUseSource()),
              (std::vector<std::string>{"helpplaceobject help", "kind 12 load", "kind 12 load"}));
    // Taking the item out of use mirrors the use list: the two slot loads are answered by two
    // unloads, and the paint box is closed last.
    EXPECT_EQ(eventsOf(item->getOnUnUseSource()),
              (std::vector<std::string>{"kind 12 unload", "kind 12 unload", "voxelmodul disablePaintBox"}));
    // The commands in their build order: place, then the pen down and up,
    // then the second pen-up key.
    ASSERT_EQ(item->getCommandCount(), 4);
    // The ids are listed by position, and the two differ: position 1 holds id 3 and position 3
    // holds id 1. Swapping the build order changes this row even if no id changes.
    const int order[] = {0, 3, 4, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(item->getCommand(i), nullptr) << i;
        EXPECT_EQ(item->getCommand(i)->getCommandId(), order[i]) << i;
        // getCommand takes a position and findCommand an id. Both must lead to the same object, or
        // a change made through one would be lost to the other.
        EXPECT_EQ(item->getCommand(i), item->findCommand(order[i]));
        EXPECT_TRUE(item->getCommand(i)->isSingle());
    }
    // Positions run from 0 to 3. One past the end and a negative one both answer null.
    EXPECT_EQ(item->getCommand(4), nullptr);
    EXPECT_EQ(item->getCommand(-1), nullptr);
    EXPECT_EQ(eventsOf(item->getCommandSource(0)), std::vector<std::string>{"voxelmodul activate"});
    // Ids 1 and 4 both raise the pen state and id 3 lowers it, so two commands share one effect
    // while only one goes the other way.
    EXPECT_EQ(eventsOf(item->getCommandSource(3)), std::vector<std::string>{"penstate decrement"});
    EXPECT_EQ(eventsOf(item->getCommandSource(4)), std::vector<std::string>{"penstate increment"});
    EXPECT_EQ(eventsOf(item->getCommandSource(1)), std::vector<std::string>{"penstate increment"});
    EXPECT_EQ(item->findCommand(0)->getInterval(), 0.3);

    auto* tool = modulNamed<VoxelModul>(cls, "voxelmodul");
    ASSERT_NE(tool, nullptr);
    // The sources are asked with a null entity, which works for values that do not depend on an
    // instance. A source that read from its holder could not be checked this way.
    EXPECT_EQ(tool->getRayLengthSource()->getValue(nullptr), 4.0f);
    EXPECT_EQ(tool->getBlockTypeSource()->getValue(nullptr), 17);
    EXPECT_EQ(tool->getToolKindSource()->getValue(nullptr), 0);
    EXPECT_TRUE(tool->getPlaceModeSource()->getValue(nullptr));
    EXPECT_FALSE(tool->getPlaceSingleSource()->getValue(nullptr));
    // The tool knows its pen state only as a value source. The cast across to EntityModul recovers
    // the module behind it, and a source that is no module would give "(none)".
    EXPECT_EQ(moduleName(dynamic_cast<EntityModul*>(tool->getPenStateSource())), "penstate");
    EXPECT_EQ(moduleName(tool->getMaterialController()), "iec");
    auto* pen = modulNamed<ReadForeignPropertyInt_VoxelTool>(cls, "penstate");
    ASSERT_NE(pen, nullptr);
    // These bounds limit what the increment and decrement commands can reach: ten pen states, 0 to
    // 9, kept in property 2 of the entity that "inparent" leads to. The number lives with the
    // holder and not in the item.
    EXPECT_EQ(pen->getMinValue(), 0);
    EXPECT_EQ(pen->getMaxValue(), 9);
    EXPECT_EQ(pen->getPropertyID(), 2);
    EXPECT_EQ(moduleName(dynamic_cast<EntityModul*>(pen->getForeignEntity())), "inparent");
    auto* iec = modulNamed<InventoryEntityController>(cls, "iec");
    ASSERT_NE(iec, nullptr);
    // The controller refers back to the class it is part of, so the inventory it looks after is
    // that of this very block.
    EXPECT_EQ(iec->itemClass, cls);
    auto* help = modulNamed<HelpModul>(cls, "helpplaceobject");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getHelpNumberSource()->getValue(nullptr), 9);
    EXPECT_EQ(text(help->getTextSource()->getValue(nullptr)),
              text(content()->getHelpText(Server::helpPlaceObject)));
}

TEST_F(BlockRegistrationTest, ABlockTypeLinkedToAPropertyTakesItsMaterialFromTheHolder)
{
    // Types the player's pen map leaves alone.
    content()->addIntLink(300, 7);
    // Type 300 was linked to property 7 before its class is built and type 301 was not. Everything
    // else that matters is equal, so the link alone explains the differences below.
    for (int type : {300, 301}) {
        SCOPED_TRACE(type);
        qel_refptr<CVoxelBlockDescription> d(createBlockTiles());
        GameEntity* cls = content()->createBlockItemClass(type, 0, 93, type == 300 ? u"TilesLinked" : u"TilesPlain",
                                                          d.get(), true, 0, true, false, u"");
        qel_refptr<EntityClass> held(cls);
        auto* material = modulNamed<ReadForeignPropertyInt>(cls, "materialid");
        auto* tool = modulNamed<VoxelModul>(cls, "voxelmodul");
        if (type == 300) {
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->getPropertyID(), 7);
            EXPECT_EQ(material->getMinValue(), 0);
            EXPECT_EQ(material->getMaxValue(), 4096);
            EXPECT_EQ(moduleName(dynamic_cast<EntityModul*>(material->getForeignEntity())), "inparent");
            // It is not enough that the module exists: the tool must read from this same module,
            // or the holder's property would have no effect on what is placed.
            EXPECT_EQ(tool->getMaterialSource(), material);
        } else {
            // Without a link there is neither a module nor a source. Code that reads the material
            // source of a tool has to expect null.
            EXPECT_EQ(material, nullptr);
            EXPECT_EQ(tool->getMaterialSource(), nullptr);
        }
    }
}

TEST_F(BlockRegistrationTest, IconModeSixtyFourDividesCostAndWeight)
{
    // The conditionals on mode below rely on icNormal being zero. In the other mode both values
    // are divided by 64: cost 64 / 64 = 1 and weight 128 / 64 = 2.
    for (int mode : {ItemModul::icNormal, ItemModul::icNormal64}) {
        SCOPED_TRACE(mode);
        qel_refptr<CVoxelBlockDescription> d(createBlockStone());
        // Mode, cost and weight are set on the description before the class is created, since the
        // item module takes its numbers from there during creation.
        d->setIconMode(mode);
        d->setCost(64);
        d->setWeight(128);
        GameEntity* cls = content()->createBlockItemClass(2, 0, 0, mode ? u"Stone64" : u"Stone1", d.get(), true, 0,
                                                          true, false, u"");
        qel_refptr<EntityClass> held(cls);
        ItemModul* item = cls->getItemModul();
        EXPECT_EQ(item->getCost(), mode ? 1.0f : 64.0f);
        EXPECT_EQ(item->getWeight(), mode ? 2.0f : 128.0f);
    }
}

TEST_F(BlockRegistrationTest, TheHUDShowsThePenStateUnlessTheBlockIsPlacedWhole)
{
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        qel_refptr<CVoxelBlockDescription> d(createBlockSand());
        // One flag drives three results below: the slot display of the label, its size source and
        // the tool's single placing. They have to agree, or the HUD would show a pen that the tool
        // does not use.
        d->setNoPenShape(whole);
        GameEntity* cls = content()->createBlockItemClass(5, 0, 2, whole ? u"SandWhole" : u"SandPen", d.get(), true,
                                                          0, true, false, u"");
        qel_refptr<EntityClass> held(cls);
        cls->compile();
        auto* ammo = dynamic_cast<HUDItem*>(cls->getHUDManager()->getItem(u"PISTOLEAMMO"));
        ASSERT_NE(ammo, nullptr);
        EXPECT_EQ(ammo->getWidth(), 224);
        EXPECT_EQ(ammo->getHeight(), 52);
        ASSERT_EQ(ammo->getModulCount(), 1);
        auto* label = dynamic_cast<HUDWeaponLabel*>(ammo->getModul(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getWidth(), 224);
        // The label shows the pen only when there is one to choose, hence the negation.
        EXPECT_EQ(label->getShowSlotItem(nullptr), !whole);
        EXPECT_EQ(text(label->getTextValue(nullptr)), "Sand");
        EXPECT_EQ(label->getDisplayMode(nullptr), 1);
        EXPECT_EQ(moduleName(dynamic_cast<EntityModul*>(label->getSecondaryValueSource())), "iec");
        EXPECT_EQ(label->getPrimaryValueSource(), nullptr);
        // A block placed whole has no size source at all, not one that answers zero. GoogleTest's
        // macros are built so that the unbraced else still belongs to this if.
        if (whole)
            EXPECT_EQ(label->getSizeIndexSource(), nullptr);
        else
            EXPECT_EQ(moduleName(dynamic_cast<EntityModul*>(label->getSizeIndexSource())), "penstate");
        auto* tool = modulNamed<VoxelModul>(cls, "voxelmodul");
        EXPECT_EQ(tool->getPlaceSingleSource()->getValue(nullptr), whole);
    }
}

TEST_F(BlockRegistrationTest, TheCrosshairIsTheIconOrThePlainOne)
{
    struct Case {
        const char16_t* name;
        const char16_t* icon;
    };
    // The first icon name is one no icon has and the second is a known one. Block type and
    // description are the same in both rounds, so the crosshair depends on the icon lookup.
    for (const Case& c : {Case{u"Pebbles", u"NoSuchIcon"}, Case{u"AppleBlock", u"Apple"}}) {
        SCOPED_TRACE(text(CQelString(c.name)));
        qel_refptr<CVoxelBlockDescription> d(createBlockStones());
        d->setPrimaryIcon(c.icon);
        GameEntity* cls = content()->createBlockItemClass(44, 0, 87, c.name, d.get(), true, 0, true, false, u"");
        qel_refptr<EntityClass> held(cls);
        cls->compile();
        auto* cross = dynamic_cast<HUDItem*>(cls->getHUDManager()->getItem(u"DIRTCROSS"));
        ASSERT_NE(cross, nullptr);
        auto* bitmap = dynamic_cast<HUDBitmap*>(cross->getModul(0));
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->getRectCount(), 2);
        const ItemModul* item = cls->getItemModul();
        // A source that answers 1 selects the second of the two rectangles. Without a source the
        // bitmap uses the first, which is why each branch reads the rectangle twice.
        gametest::FixedValue<int> second(1);
        // The branch follows what the item found and not the row of the table. An empty file name
        // means that the icon was not resolved.
        if (item->getBitmapFileName().isEmpty()) {
            EXPECT_EQ(text(bitmap->getImageName()), "hud/crosshairs1.png");
            EXPECT_EQ(bitmap->getKind(), 4);
            EXPECT_EQ(bitmap->getSourceRect(nullptr), gametest::crosshairRect(0));
            bitmap->setRectIndexSource(&second);
            // The plain crosshair has two different cells, so switching the index to 1 must move
            // the source rectangle to the second cell.
            EXPECT_EQ(bitmap->getSourceRect(nullptr), gametest::crosshairRect(1));
        } else {
            // Only the known icon may end up here. Had the unknown name been resolved to some
            // picture, this line would fail.
            EXPECT_EQ(text(CQelString(c.icon)), "Apple");
            EXPECT_EQ(bitmap->getImageName(), item->getBitmapFileName());
            EXPECT_EQ(bitmap->getKind(), 1);
            const CRect r = item->getBitmapRect();
            // The item keeps its rectangle in another type than the bitmap, so each edge is
            // converted to int, which drops a fraction if there is one.
            const CIntRect expected{int(r.m_min.x), int(r.m_min.y), int(r.m_max.x), int(r.m_max.y)};
            EXPECT_EQ(bitmap->getSourceRect(nullptr), expected);
            bitmap->setRectIndexSource(&second);
            // For an icon both rectangles are equal, so the picture stays the same whatever index
            // the source gives.
            EXPECT_EQ(bitmap->getSourceRect(nullptr), expected);
        }
    }
}

TEST_F(BlockRegistrationTest, OnlyRegisterBlockDefinesTheBlockTypeWithTheVoxelWorld)
{
    const int type = 45;
    qel_refptr<CVoxelBlockDescription> d(createBlockStoneWall());
    d->setElectronicContact(true);
    // The record of an undefined type says true here, so false is the value that reveals whether
    // the description has been copied into it.
    d->setTotalFilled(false);
    // This call files the class in the server's table but leaves the voxel world's record
    // undefined. The second call with the same type then does both.
    EntityClass* first = content()->registerBlockClass(type, 88, u"StoneWallClass", 0, d.get(), true, u"Stone");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(voxels()->getBlockInfo(type)->defined);
    EXPECT_TRUE(voxels()->getBlockInfo(type)->totalFilled) << "the record's own value";
    EXPECT_FALSE(voxels()->getBlockInfo(type)->objectVoxel);
    EXPECT_EQ(content()->getBlockEntityClass(type), first);

    // Counted after the first registration, so the number is also the index the next class will
    // get: with 5 classes on the list the new one sits at index 5 and the count becomes 6.
    const int before = content()->getUserEntityClassCount();
    EntityClass* second = content()->registerBlock(type, 88, u"StoneWall", 0, d.get(), true, u"Stone");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(voxels()->getBlockInfo(type)->defined);
    EXPECT_FALSE(voxels()->getBlockInfo(type)->totalFilled);
    EXPECT_TRUE(voxels()->getBlockInfo(type)->objectVoxel);
    // The fire values reach the record either way.
    EXPECT_EQ(voxels()->getBlockInfo(type)->heatLoss, 4);
    // The later class wins the tables; both stay on the user list.
    EXPECT_EQ(content()->getBlockEntityClass(type), second);
    EXPECT_EQ(content()->getVoxelBlock(type), registered(second)->getVoxelBlock());
    EXPECT_EQ(content()->getUserEntityClassCount(), before + 1);
    EXPECT_EQ(content()->getUserEntityClass(before), second);
    // The given material name wins over the block's own. An empty one would have made this
    // "StoneWall".
    EXPECT_EQ(text(registered(second)->getVoxelBlock()->getTextureName()), "Stone");
}

TEST_F(BlockRegistrationTest, AResourceYieldsItsPlaceableTwinAndOnlyItGivesExperience)
{
    qel_refptr<CVoxelBlockDescription> d(createBlockCoal());
    // The capture has to exist before the registration, because the experience line is written
    // while the block is being registered.
    testsupport::LogCapture log;
    // Type 21 is the natural block and 189 its twin; both share material 6. The twin's name is the
    // given one with "User" added.
    content()->registerResourceBlock(21, 189, 6, u"Coal", 0, d.get());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "Experience Points(Coal): 0.1"), log.lines.end());

    VoxelBlock* coal = content()->getVoxelBlock(21);
    VoxelBlock* user = content()->getVoxelBlock(189);
    ASSERT_NE(coal, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(text(content()->getBlockEntityClass(21)->getEntityName()), "Coal");
    EXPECT_EQ(text(content()->getBlockEntityClass(189)->getEntityName()), "CoalUser");
    EXPECT_FALSE(coal->getPlaceable());
    EXPECT_TRUE(coal->getDeleteOnPickUp());
    // 0.1 has no exact binary form, so this is compared with a tolerance. The twin's zero further
    // down is exact and needs none.
    EXPECT_FLOAT_EQ(coal->getExperience(), 0.1f);
    ASSERT_EQ(coal->getPickUpCount(), 1);
    EXPECT_EQ(coal->getPickUp(0)->getBlockType(), 189);
    // A probability of 1 makes the yield certain, which is what allows the digging below to expect
    // exact counts without repeating it.
    EXPECT_EQ(coal->getPickUp(0)->getProbability(), 1.0f);
    EXPECT_TRUE(coal->getRegisterMaterial());
    EXPECT_TRUE(user->getPlaceable());
    // The twin has no pick-up list and is not deleted on pick-up, so digging it returns the block
    // itself. Giving it experience too would let players earn points by placing and digging the
    // same block again.
    EXPECT_FALSE(user->getDeleteOnPickUp());
    EXPECT_EQ(user->getExperience(), 0.0f);
    EXPECT_EQ(user->getPickUpCount(), 0);
    EXPECT_FALSE(user->getRegisterMaterial()) << "the natural block defines the shared material";
    EXPECT_EQ(user->getMaterialIndex(), 6);

    // Dug with the real tool: natural coal gives one CoalUser and no Coal.
    fill(CIntBox(4, 3, 4, 5, 4, 5), 21);
    kind.value = 9; // takes at once
    pen.value = 0;
    EntityInstance* t = heldTool();
    tool->useTool(t, hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0)));
    EXPECT_EQ(cell(4, 3, 4).getType(), 0u);
    EXPECT_EQ(countOf(content()->getBlockEntityClass(189)), 1);
    EXPECT_EQ(countOf(content()->getBlockEntityClass(21)), 0);
    // A placed CoalUser yields itself.
    fill(CIntBox(6, 3, 4, 7, 4, 5), 189);
    tool->useTool(t, hitOn(CIVector3(6, 3, 4), CVector3(0, 1, 0)));
    // The count continues from the 1 that the natural coal gave, so the second dig adds exactly
    // one more of the same class.
    EXPECT_EQ(countOf(content()->getBlockEntityClass(189)), 2);
}

TEST_F(BlockRegistrationTest, TheBlockTablesAnswerNothingOutsideThem)
{
    testsupport::LogCapture log;
    // One below the table, the first type past its end and one far outside. The log line below
    // shows that the middle value is 1024, so the last valid type is 1023.
    for (int type : {-1, Server::kBlockTypeCount, 5000}) {
        EXPECT_EQ(content()->getBlockEntityClass(type), nullptr);
        EXPECT_EQ(content()->getVoxelBlock(type), nullptr);
    }
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "BlockType not found: 1024"), log.lines.end());
    // A registration outside the tables files nothing.
    qel_refptr<CVoxelBlockDescription> d(createBlockTiles());
    // A class is still created and returned for a type the table cannot hold. A non-null result
    // therefore does not prove that the block can be looked up.
    EXPECT_NE(content()->registerBlock(1024, 93, u"TilesFar", 0, d.get(), false, u""), nullptr);
    EXPECT_EQ(content()->getBlockEntityClass(1024), nullptr);
}

TEST_F(BlockRegistrationTest, ModBlocksTakeFreeBlockTypesInsideTheTables)
{
    TOstrelBlockInfo info;
    info.Name = u"ModMarble";
    info.Material = 93;
    info.GeneralMaterial = u"!stone";
    info.ToolInfo = new COstrelToolInfo();
    // 0.5 is exact in binary, so the exact comparison with the block's own entry below is sound.
    info.ToolInfo->setEntry(4, 0.5f);
    const int type = content()->ostrel_createBlock(info);
    // On a fresh server the first mod block gets the lowest type set aside for mods. The checks
    // further down count on from this number.
    EXPECT_EQ(type, Server::kFirstModBlockType);
    EntityClass* cls = content()->getBlockEntityClass(type);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(text(cls->getEntityName()), "ModMarble");
    VoxelBlock* block = registered(cls)->getVoxelBlock();
    EXPECT_FALSE(block->getRegisterMaterial());
    EXPECT_EQ(block->getMaterialIndex(), 93);
    EXPECT_EQ(block->getToolInfo()->getEntry(4).m_breakpropability, 0.5f);
    // Since the block has a record of its own, later changes to info.ToolInfo do not reach it.
    EXPECT_NE(block->getToolInfo(), info.ToolInfo.get()) << "a copy of the mod's record";
    EXPECT_NE(block->getPhysicsMaterial(), nullptr);
    EXPECT_TRUE(voxels()->getBlockInfo(type)->defined);
    EXPECT_EQ(text(registered(cls)->getItemModul()->getItemName()), "ModMarble");
    // The same name again is refused; the cache still knows its type.
    testsupport::LogCapture log;
    // Refusals are reported as -1, so a caller has to test for a negative result before using it
    // as a type.
    EXPECT_EQ(content()->ostrel_createBlock(info), -1);
    EXPECT_EQ(content()->getGlobalMaterialID(u"ModMarble"), type);

    // A record left at its defaults has no name, and a block without a name is refused.
    TOstrelBlockInfo nameless;
    EXPECT_EQ(content()->ostrel_createBlock(nameless), -1);
    TOstrelBlockInfo outside;
    outside.Name = u"ModVoid";
    outside.Material = 4096;
    EXPECT_EQ(content()->ostrel_createBlock(outside), -1);
    EXPECT_EQ(content()->getBlockIDs()->getEntries().count(u"ModVoid"), 0u) << "refused before a type is handed out";

    // Every type up to the last of the tables, then a refusal.
    int last = type;
    // The loop ends at the first refusal. The limit on i only ensures that it ends if none comes,
    // and the test on last skips it when the very first mod block already failed.
    for (int i = 0; last >= 0 && i < Server::kBlockTypeCount; ++i) {
        TOstrelBlockInfo more;
        more.Name = fromUtf8("ModBlock" + std::to_string(i));
        more.Material = 93;
        const int got = content()->ostrel_createBlock(more);
        if (got < 0)
            break;
        // Types are handed out without gaps. The first round expects type + 1 although three
        // requests were refused in between, so a refusal uses up no type.
        EXPECT_EQ(got, last + 1);
        last = got;
    }
    EXPECT_EQ(last, Server::kBlockTypeCount - 1);
    EXPECT_NE(std::find_if(log.lines.begin(), log.lines.end(),
                           [](const std::string& l) { return l.find("no free block type") != std::string::npos; }),
              log.lines.end());
}

// ---- the catalogue's blocks under the real tool, fire and blast rules

struct CatalogueRulesTest : BlockRegistrationTest {
    // The base set-up has to run first, because the burn rule is built on the controller of the
    // fixture.
    void SetUp() override
    {
        BlockRegistrationTest::SetUp();
        burnable = new COstrelBurnableInfo(controller.get());
    }
    // The catalogue row registered as a block (its define-material flag
    // off: the test tables describe no materials).
    VoxelBlock* registerRow(const char16_t* name)
    {
        const SBlockCatalogueEntry* entry = findBlockCatalogueEntry(name);
        EXPECT_NE(entry, nullptr);
        qel_refptr<CVoxelBlockDescription> d(entry->build());
        EntityClass* cls = content()->registerBlock(entry->blockType, entry->material, CQelString(entry->name), 0,
                                                    d.get(), false, CQelString());
        // The returned block belongs to the registered class. Callers get null when the
        // registration yields no class.
        return cls ? registered(cls)->getVoxelBlock() : nullptr;
    }
    qel_refptr<COstrelBurnableInfo> burnable;
};

TEST_F(CatalogueRulesTest, NeutroniumIsNeverDugAndOtherBlocksAre)
{
    registerRow(u"Neutronium");
    registerRow(u"VisibleNeutronium");
    registerRow(u"Stone");
    EntityInstance* t = heldTool();
    pen.value = 0;
    // Each tool kind gets freshly filled cells, so damage done by one kind cannot carry over to
    // the next.
    for (int k : {0, 1, 4, 9, 11}) {
        SCOPED_TRACE(k);
        kind.value = k;
        // The two types are tried at x = 1 and x = 3, leaving a cell between them so that a hit on
        // one does not touch the other.
        int x = 1;
        for (uint32_t type : {7u, 52u}) {
            VoxelMeshWorld::fill(CIntBox(x, 3, 4, x + 1, 4, 5), type);
            // Three hits in a row also catch a block that only wears down: one that survived the
            // first hit but lost health could break on a later one.
            for (int hit = 0; hit < 3; ++hit)
                tool->useTool(t, hitOn(CIVector3(x, 3, 4), CVector3(0, 1, 0)));
            EXPECT_EQ(cell(x, 3, 4).getType(), type);
            x += 2;
        }
    }
    // Stone goes at once with kind 9.
    kind.value = 9;
    // The counterpart to the loop above: the same held tool does remove stone, so the surviving
    // cells are due to their type and not to a tool that does nothing.
    VoxelMeshWorld::fill(CIntBox(9, 3, 4, 10, 4, 5), 2);
    tool->useTool(t, hitOn(CIVector3(9, 3, 4), CVector3(0, 1, 0)));
    EXPECT_EQ(cell(9, 3, 4).getType(), 0u);
    EXPECT_EQ(countOf(content()->getBlockEntityClass(7)), 0);
    EXPECT_EQ(countOf(content()->getBlockEntityClass(2)), 1);
}

TEST_F(CatalogueRulesTest, BurningLimestoneTurnsIntoLimeHalfTheTime)
{
    registerRow(u"Limestone");
    registerRow(u"Lime");
    EXPECT_TRUE(info(145).smelts);
    EXPECT_EQ(info(145).smeltType, 144);
    const CIVector3 p(5, 5, 5);
    const int steps = 10000;
    int turned = 0;
    for (int i = 0; i < steps; ++i) {
        // The whole volume is reset to air in each round, so the outcome of one trial cannot
        // influence the next and the count stays binomial.
        live->m_array.fill(block(kAir));
        // A burning cell directly below the limestone, which itself starts heated and with fire
        // level 7. Both are put back each round because the run may change them.
        put(CIVector3(5, 4, 5), burning(5));
        TOstrelData stone = block(145, ostrelcell::kSlowUpdate | ostrelcell::kHeated);
        ostrelcell::setFireLevel(stone, 7);
        put(p, stone);
        run(burnable.get(), p);
        turned += at(p).getType() == 144 ? 1 : 0;
    }
    // Binomial(10000, 0.5): five standard deviations are 250.
    EXPECT_GT(turned, steps / 2 - 250);
    EXPECT_LT(turned, steps / 2 + 250);
}

TEST_F(CatalogueRulesTest, SnowAndIceBurnAwayInTheirFirstGrowthStep)
{
    for (const char16_t* name : {u"Snow", u"Ice"}) {
        SCOPED_TRACE(text(CQelString(name)));
        VoxelBlock* block = registerRow(name);
        ASSERT_NE(block, nullptr);
        const uint32_t type = uint32_t(block->getBlockType());
        const CIVector3 p(5, 5, 5);
        // The surroundings consist of the block's own type, with one air cell beside it at
        // (6,5,5). The helper needs its qualified name because the local variable block hides it.
        live->m_array.fill(UpdateRulesFixture::block(type));
        put(CIVector3(6, 5, 5), UpdateRulesFixture::block(kAir));
        put(p, burning(1, type));
        // A single run must be enough. A second one would hide a block that takes longer to burn
        // away.
        run(burnable.get(), p);
        EXPECT_EQ(at(p).getType(), 0u);
        EXPECT_EQ(info(type).fireSpreads, 0);
        EXPECT_EQ(info(type).fireGrowth, 16);
    }
}

TEST_F(CatalogueRulesTest, ABlastRemovesLimestoneOnlyWithSixEnergyLeft)
{
    registerRow(u"Limestone");
    const CVector3 centre(4.125f, 4.125f, 4.125f);
    for (float strength : {5.9f, 6.0f}) {
        SCOPED_TRACE(strength);
        // Refilled for each strength, so the second blast does not start from what the first one
        // left.
        VoxelMeshWorld::fill(CIntBox(14, 14, 14, 19, 19, 19), 145);
        // The middle cell is emptied so that the blast starts in air. With cells a quarter unit
        // wide its centre is at 16.5 * 0.25 = 4.125, the point used above.
        cell(16, 16, 16).setType(0);
        content()->ostrel_detonation(centre, 0.5f, strength);
        // The inner box has 3 * 3 * 3 = 27 cells and one is already empty, so 26 means that the
        // blast removed nothing. At strength 6 at least one more has to be gone.
        const int left = countType(CIntBox(15, 15, 15, 18, 18, 18), 145);
        if (strength < 6)
            EXPECT_EQ(left, 26);
        else
            EXPECT_LT(left, 26);
    }
}

} // namespace
