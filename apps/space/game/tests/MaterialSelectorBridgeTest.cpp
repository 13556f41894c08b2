// The material selector bridge: the block's own material first, then its
// alternatives; hidden for no block, for a block without alternatives and
// for a block type outside the controller's table; a click stores the
// entity's choice.
#include <gtest/gtest.h>

#include <climits>

#include "core/RefPtr.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "hud/HUDMaterialSelector.h"
#include "hudbridge/MaterialSelectorBridge.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "property/PublicProperties.h"
#include "server/Server.h"
#include "support/ClientWorld.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "window/Window.h"

using namespace QelGame;

namespace {

// Sets up a client world with a voxel controller, an inventory and a material selector, then
// checks the box that the selector's bridge fills. A test binds an entity, sets its block type in
// the inventory and lets the client think once, after which the box lists the material names of
// that block. Events sent to the bridge carry the box selection back to the selector, which keeps
// it for the entity. Block 5 has materials 3, 7 and 9, block 6 just its own.
struct MaterialSelectorBridgeTest : ::testing::Test, gametest::ClientWorld {
    MaterialSelectorBridgeTest()
    {
        const int32_t cell[2] = {128, 128};
        voxels = new COstrelController(nullptr, nullptr, nullptr, cell);
        net->voxels = voxels.get();
        auto* choice = new PublicWriteAbleIntProperty(cls);
        choice->setName(CQelString(u"stone_materialid"));
        choice->setPropertyID(70);
        // The default picks the cell selected before the player chooses: index 1 is "marble", the
        // first alternative.
        choice->setDefault(1);
        cls->registerModul(choice);
        // Links block type 5 to property 70, so the id here must match the one set on the property
        // above.
        gameServer()->addIntLink(5, 70);
        inventory = element<HUDInventory>(u"inventory");
        holder = form(u"tools", false);
        holder->setPosition(0, 0, 400, 300);
        selector = element<HUDMaterialSelector>(u"material", holder);
        selector->setPosition(0, 0, 200, 100);
        selector->setHUDInventory(inventory);
        material(3, u"granite");
        material(7, u"marble");
        material(9, u"slate");
        COstrelInfo* info = voxels->getBlockInfo(5);
        info->material = 3;
        info->additionalMaterials = {7, 9};
        voxels->getBlockInfo(6)->material = 7; // no alternatives
    }
    // Clears the plain pointer while the controller still lives; the owning member is released
    // after this body.
    ~MaterialSelectorBridgeTest() override { net->voxels = nullptr; }

    void material(int index, const char16_t* name) { voxels->getMaterialInfo(index)->name = CQelString(name); }
    // Looks the box up anew on each call and gives null as long as the form has no bridge or the
    // bridge no child. names() does not test for that, so tests assert the box first.
    CEInventoryBox* box()
    {
        BaseHUDBridge* form = bridge(0);
        return form && form->getChildCount() > 0 ? dynamic_cast<CEInventoryBox*>(form->getChild(0)->getWidget())
                                                 : nullptr;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < box()->getElementCount(); ++i)
            out.push_back(toUtf8(box()->getElement(i)->getItemName()));
        return out;
    }

    qel_refptr<COstrelController> voxels;
    HUDInventory* inventory = nullptr;
    HUDForm* holder = nullptr;
    HUDMaterialSelector* selector = nullptr;
};

TEST_F(MaterialSelectorBridgeTest, ListsTheOwnMaterialFirstAndSelectsTheEntitysChoice)
{
    EntityInstance* p = bind();
    inventory->setBlockType(p, 5);
    // The box is filled during this step, so it must follow setBlockType.
    client->think(0.1);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(toUtf8(bridge(0)->getChild(0)->getClassName()), "MaterialSelectorHUDBridge");
    EXPECT_EQ(names(), (std::vector<std::string>{"granite", "marble", "slate"}));
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->getSelected(), 1);
    const auto* first = dynamic_cast<CEInventoryBoxString*>(box()->getElement(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cost, 0.0f);
    EXPECT_EQ(first->weight, 0.0f);
    EXPECT_EQ(first->count, 1);

    // The player picks slate: the choice is the box index, kept per entity.
    box()->setSelected(2);
    bool handled = false;
    // The event hands over the selected index, 2 for "slate", not the material number 9.
    bridge(0)->getChild(0)->receiveEvent(box(), GuiEventAction, 1, nullptr, &handled);
    EXPECT_EQ(selector->getMaterial(p), 2);
    // Other events choose nothing.
    box()->setSelected(0);
    // The box now stands on 0, so a drop event that stored the selection would change the 2.
    bridge(0)->getChild(0)->receiveEvent(box(), GuiEventDrop, 0, nullptr, &handled);
    EXPECT_EQ(selector->getMaterial(p), 2);
}

TEST_F(MaterialSelectorBridgeTest, IsHiddenWithoutABlockOrAlternativesAndForTypesOutsideTheTable)
{
    EntityInstance* p = bind();
    inventory->setBlockType(p, 5);
    client->think(0.1);
    ASSERT_NE(box(), nullptr);
    ASSERT_TRUE(box()->isVisible());
    // The type count is one past the last valid type, and 6 is valid but has no alternatives. The
    // closing 5 shows that a hidden box is filled and shown again.
    for (int type : {-1, 6, -7, voxels->getBlockTypeCount(), INT_MAX, 5}) {
        SCOPED_TRACE(type);
        inventory->setBlockType(p, type);
        client->think(0.1);
        if (type == 5) {
            EXPECT_TRUE(box()->isVisible());
            EXPECT_EQ(box()->getElementCount(), 3);
        } else {
            EXPECT_FALSE(box()->isVisible());
            EXPECT_EQ(box()->getElementCount(), 0);
        }
    }
}

TEST_F(MaterialSelectorBridgeTest, AnAlternativeOutsideTheMaterialTableKeepsAnEmptyCell)
{
    // Both ends lie outside the table. Their cells stay, with empty names, so "marble" keeps index
    // 2 and a stored choice still points at the right alternative.
    voxels->getBlockInfo(5)->additionalMaterials = {-1, 7, COstrelController::kMaterialCount};
    EntityInstance* p = bind();
    inventory->setBlockType(p, 5);
    client->think(0.1);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"granite", "", "marble", ""}));
}

} // namespace
