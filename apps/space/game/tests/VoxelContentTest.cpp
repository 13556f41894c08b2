// The voxel content definition on a server with its classes over voxels in
// memory: the block tables it leaves, its steps in order with the mods'
// hooks in their places, what digging the woods yields, and the object
// catalogue with its paintings, part families, shapes, recipes and start
// items.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "content/ContentDescriptions.h"
#include "content/VoxelMeshDescription.h"
#include "content/items/RecipeTable.h"
#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "plant/PlantLifeCycle.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/EntityFactory.h"
#include "server/MaterialIDCache.h"
#include "support/ContentWorld.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"
#include "item/ItemRecipe.h"

namespace {

using namespace QelGame;

// Engine strings are compared as UTF-8 std::string, so a failed check prints readable names
// instead of raw UTF-16 units.
std::string text(const CQelString& s) { return toUtf8(s); }

// Boxes become text such as "(-2,0,-3)-(2,5,3)", minimum corner first, so the four orientations of
// an object can be compared as one list of strings and a mismatch shows both boxes in full.
std::string boxText(const CIntBox& b)
{
    return "(" + std::to_string(b.m_min.x) + "," + std::to_string(b.m_min.y) + "," + std::to_string(b.m_min.z) +
           ")-(" + std::to_string(b.m_max.x) + "," + std::to_string(b.m_max.y) + "," + std::to_string(b.m_max.z) +
           ")";
}

// The server with its whole content; the two painting ingredients stand in
// until the built-in items name them.
struct VoxelContentTest : gametest::ContentWorld {
    void SetUp() override
    {
        // The base set-up has to come first, because the loop below already asks content() for
        // classes.
        ContentWorld::SetUp();
        for (const char16_t* name : {u"Item_Paper", u"Item_Glue"})
            if (!content()->getEntityClassByName(CQelString(name))) {
                GameEntity* cls = content()->createSimpleInventoryItem(
                    CQelString(name), CQelString(name), CQelString(), CQelString(name), 4, CQelString(), 0.01f, 1.0f,
                    0.0f, nullptr);
                // A fatal failure in SetUp makes the test framework skip the test body, so no test
                // runs with an ingredient missing.
                ASSERT_NE(cls, nullptr);
                cls->compile();
                cls->precache();
            }
    }
    // Loading is a separate step and not part of SetUp, because some tests must act first:
    // register a mod server, install the step listener or remember which models were precached
    // before.
    void load()
    {
        // This has to be read before the content is defined, since the definition appends to the
        // same list. The catalogue test uses it as the index of the first entry the content added.
        startItemsBefore = content()->getStartItemCount();
        content()->loadVoxelContent();
    }
    // A type without a class gives "none", so a table check fails with a readable mismatch instead
    // of dereferencing null.
    std::string blockName(int type) const
    {
        EntityClass* cls = content()->getBlockEntityClass(type);
        return cls ? text(cls->getEntityName()) : std::string("none");
    }
    // Gives null for an unknown name and also for a class that isn't a GameEntity, since the
    // dynamic_cast passes both on as null.
    GameEntity* object(const char16_t* name) const
    {
        return dynamic_cast<GameEntity*>(content()->getEntityFactory()->findEntityClass(CQelString(name)));
    }
    // Null comes back if the class, its mesh module or a description of this type is missing; a
    // caller that dereferences the result directly relies on the object being in the catalogue.
    CVoxelMeshDescription* described(const char16_t* name) const
    {
        GameEntity* cls = object(name);
        VoxelMeshModul* mesh = cls ? cls->getVoxelMeshModul() : nullptr;
        return mesh ? dynamic_cast<CVoxelMeshDescription*>(mesh->getDescription()) : nullptr;
    }
    // Lists box 0 of every orientation in index order. An object without a mesh module gives an
    // empty list, so a comparison with expected boxes fails without a crash.
    std::vector<std::string> boxes(const char16_t* name) const
    {
        std::vector<std::string> out;
        GameEntity* cls = object(name);
        VoxelMeshModul* mesh = cls ? cls->getVoxelMeshModul() : nullptr;
        for (int i = 0; mesh && i < mesh->getOrientationCount(); ++i)
            out.push_back(boxText(mesh->getOrientation(i)->getBox(0)->getBox()));
        return out;
    }
    // The recipe of the result as (ingredient, amount), its experience and tool.
    std::vector<std::pair<std::string, int>> recipe(const std::string& result, int* experience = nullptr,
                                                    std::string* tool = nullptr) const
    {
        std::vector<std::pair<std::string, int>> out;
        auto* cls = dynamic_cast<GameEntity*>(content()->getEntityClassByName(toQel(result + "_Recipe")));
        // The recipe is a class of its own, found under the name of the result plus "_Recipe". If
        // it is missing the returned list is empty and experience and tool keep their old values,
        // so checks on those two mean something only next to a check of the cells.
        COstrelRecipe* r = cls && cls->getItemModul() ? cls->getItemModul()->getRecipe() : nullptr;
        if (!r)
            return out;
        // Cells are read row by row, and empty ones aren't skipped. An expected list therefore
        // fixes the size of the grid as well: a single pair means a grid of one cell.
        for (int y = 0; y < r->getHeight(); ++y)
            for (int x = 0; x < r->getWidth(); ++x)
                out.emplace_back(text(r->getCell(x, y).getEntityClass()), r->getCell(x, y).getCount());
        // Both out parameters are optional; a call that leaves one out doesn't touch the value an
        // earlier call stored in the caller's variable.
        if (experience)
            *experience = r->getExperiencePoints();
        if (tool)
            *tool = text(r->getTool());
        return out;
    }
    // The reverse of text(), for names that a test puts together from std::string parts.
    static CQelString toQel(const std::string& s) { return CQelString(fromUtf8(s)); }
    // Length of the start list just before the content was defined; it stays 0 until load() runs.
    int startItemsBefore = 0;
};

// Samples the finished tables from two sides, the controller's block and material infos and the
// server's block classes and modules, because the same block type is described in both and the two
// can differ on purpose.
TEST_F(VoxelContentTest, TheBlockTablesAndTheControllerHoldTheDefinedContent)
{
    load();
    // Pairs of block type and class name. Type 0 is among them: air has a class of its own too, so
    // a null class means an undefined type and not an empty voxel.
    const std::pair<int, const char*> classes[] = {{17, "Brick"},        {189, "CoalUser"},   {115, "PlasterYellow"},
                                                   {116, "PotteryWhite"}, {220, "GlassBlack"}, {234, "GlassYellow"},
                                                   {43, "Leafs"},        {95, "WoodUser"},    {0, "Air"},
                                                   {9, "EntityPlaceHolder"}, {185, "Electronic_Wire"},
                                                   {218, "Electronic_Contact_Read"}, {38, "TempWater"},
                                                   {134, "WaterInfinite"}};
    for (const auto& [type, name] : classes)
        EXPECT_EQ(blockName(type), name) << type;
    {
        // The capture has to exist before the lookup that logs. Its own scope ends it right after
        // the two missing types have been checked.
        testsupport::LogCapture log;
        EXPECT_EQ(content()->getBlockEntityClass(37), nullptr);
        EXPECT_TRUE(log.contains("BlockType not found: 37"));
        EXPECT_EQ(content()->getBlockEntityClass(219), nullptr) << "no coloured twin of the plain glass";
    }
    // The controller names 43 after the leaf node type, the class after the leaves.
    EXPECT_EQ(controller->findBlockType(u"LeafCloud"), 43);
    // Infinite water borrows the brick's material without defining it.
    VoxelBlock* water = content()->getVoxelBlock(134);
    ASSERT_NE(water, nullptr);
    // Borrowing shows in two values together: the index points to material 10, while the register
    // flag is off, so this block doesn't define the material itself.
    EXPECT_EQ(water->getMaterialIndex(), 10);
    EXPECT_FALSE(water->getRegisterMaterial());
    EXPECT_NE(content()->getVoxelBlock(38), water);
    // The coloured glass: its class name joins the colour, its item name
    // puts it in brackets.
    EXPECT_EQ(text(dynamic_cast<GameEntity*>(content()->getBlockEntityClass(220))->getItemModul()->getItemName()),
              "Glass (Black)");
    // The dead shrubs: material 86 in the controller, 3 in their modules.
    EXPECT_EQ(controller->getBlockInfo(82)->material, 86);
    EXPECT_EQ(content()->getVoxelBlock(82)->getMaterialIndex(), 3);
    // Snow wins over dirt; the railing's layer flag; the gates' uniform
    // mapping, the wire and the black housing keep theirs.
    EXPECT_EQ(controller->getMaterialInfo(97)->priority, 10);
    EXPECT_EQ(controller->getMaterialInfo(1)->priority, 1);
    EXPECT_TRUE(controller->getMaterialInfo(208)->layerFlags[1]);
    for (int m : {176, 177, 178, 186, 187, 188, 174, 213, 185})
        EXPECT_EQ(controller->getMaterialInfo(m)->globalRepeat, 1) << m;
    for (int m : {184, 175})
        EXPECT_EQ(controller->getMaterialInfo(m)->globalRepeat, 8) << m;
    // The leaves' yields and the cactus's seed chance.
    VoxelBlock* leafs = content()->getVoxelBlock(43);
    // Exactly one yield is required before entry 0 is read: between 2 and 6 pieces of block type
    // 61.
    ASSERT_EQ(leafs->getPickUpCount(), 1);
    EXPECT_EQ(leafs->getPickUp(0)->getBlockType(), 61);
    EXPECT_EQ(leafs->getPickUp(0)->getMinCount(), 2);
    EXPECT_EQ(leafs->getPickUp(0)->getMaxCount(), 6);
    VoxelBlock* cactus = content()->getVoxelBlock(53);
    // At least one entry must exist, because the seed is read at count - 1, which would be -1 for
    // an empty list. Reading the last entry keeps the check independent of how many yields stand
    // before it.
    ASSERT_GE(cactus->getPickUpCount(), 1);
    EXPECT_FLOAT_EQ(cactus->getPickUp(cactus->getPickUpCount() - 1)->getProbability(), 0.1f);
    EXPECT_EQ(cactus->getPickUp(cactus->getPickUpCount() - 1)->getBlockType(), 60);
    // Dirt carries its own material; Air, the place holder and the
    // temporary water and lava carry material 3.
    EXPECT_EQ(content()->getVoxelBlock(1)->getMaterialIndex(), 1);
    for (int blockType : {0, 9, 38, 39})
        EXPECT_EQ(content()->getVoxelBlock(blockType)->getMaterialIndex(), 3) << blockType;
    // Dirt watches the voxel above it, the woods the one below.
    EXPECT_TRUE(content()->getVoxelBlock(1)->getTriggerAboveOpen());
    EXPECT_TRUE(content()->getVoxelBlock(1)->getTriggerAboveOpened());
    EXPECT_TRUE(content()->getVoxelBlock(6)->getTriggerBelowOpen());
    EXPECT_TRUE(content()->getVoxelBlock(192)->getDeleteOnPickUp());
}

// Two different block types, 6 and 192, must both end up in the inventory as the class of type 95,
// and not as the class of the voxel that was dug.
TEST_F(VoxelContentTest, DiggingEitherWoodYieldsTheWoodOfTheUser)
{
    load();
    EntityClass* woodUser = content()->getBlockEntityClass(95);
    ASSERT_NE(woodUser, nullptr);
    kind.value = 9; // takes at once
    pen.value = 0;
    EntityInstance* t = heldTool();
    // The inventory isn't emptied between the rounds, so the expected count runs on: 1 after type
    // 6 and 2 after type 192. A wood that yields nothing, or two pieces, breaks the count.
    int expected = 0;
    for (uint32_t type : {6u, 192u}) {
        // The target is filled again in each round, since the dig before it has left the cell as
        // air.
        fill(CIntBox(4, 3, 4, 5, 4, 5), type);
        tool->useTool(t, hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0)));
        EXPECT_EQ(cell(4, 3, 4).getType(), 0u) << type;
        EXPECT_EQ(countOf(woodUser), ++expected) << type;
        EXPECT_EQ(countOf(content()->getBlockEntityClass(int(type))), 0) << "never the natural wood " << type;
    }
}

// Step numbers and hook names go into one list in the order they arrive, so a single comparison
// proves both the order of the steps and the place of every hook between them.
TEST_F(VoxelContentTest, TheStepsRunInOrderWithTheModsHooksInTheirPlaces)
{
    std::vector<std::string> seen;
    content()->setContentStepListener([&](int step) { seen.push_back(std::to_string(step)); });
    qel_refptr<gametest::RecordingModServer> mod(new gametest::RecordingModServer());
    // Both flags start with the opposite of what is expected at the end. If loadOzeEntities were
    // never called, the two checks below would fail instead of passing by accident.
    bool blocksThere = false, objectsThere = true;
    mod->onHook = [&](const std::string& hook) {
        // These two hooks are kept out of the list, so the comparison says nothing about when they
        // are called.
        if (hook == "init" || hook == "loadNormalEntities")
            return;
        seen.push_back(hook);
        // This hook is the moment to look at the half-built content: block types 234 and 188 must
        // have classes by now, while the boat of the object catalogue and the box shape must still
        // be unknown.
        if (hook == "loadOzeEntities") {
            // A mod's content sees every block type, but nothing after it.
            blocksThere = content()->getBlockEntityClass(234) && content()->getBlockEntityClass(188);
            objectsThere = content()->getEntityFactory()->isEntity(u"Voxel_Boat") ||
                           content()->getEntityFactory()->isEntity(u"Shape_Box");
        }
    };
    // The listener and the callback are both in place before the mod is added and the content is
    // loaded; whatever was reported earlier would be missing from the list.
    content()->addModServer(mod.get());
    load();
    std::vector<std::string> expected;
    // Builds the expected list from the step count: 1, 2, 3, loadGlobalMaterials, 4 and so on to
    // 26, loadOzeEntities, 27, 28, loadGenerateEntities, then the remaining steps. Inserting a
    // step before one of these places shifts the numbers here.
    for (int step = 1; step <= Server::kContentStepCount; ++step) {
        expected.push_back(std::to_string(step));
        if (step == 3)
            expected.push_back("loadGlobalMaterials");
        if (step == 26)
            expected.push_back("loadOzeEntities");
        if (step == 28)
            expected.push_back("loadGenerateEntities");
    }
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(blocksThere);
    EXPECT_FALSE(objectsThere);

    // Once per server: a second call defines nothing and calls no hook.
    testsupport::LogCapture log;
    // The class count is taken between the two calls, so equality afterwards shows that the second
    // call added no class.
    const int classes = content()->getUserEntityClassCount();
    content()->loadVoxelContent();
    EXPECT_EQ(content()->getUserEntityClassCount(), classes);
    EXPECT_EQ(mod->count("loadOzeEntities"), 1);
    EXPECT_TRUE(log.contains("loadVoxelContent: the voxel content is defined already; nothing done"));
    // Both callbacks capture locals of this test by reference. They are detached here because the
    // content belongs to the fixture and outlives those locals.
    mod->onHook = nullptr;
    content()->setContentStepListener(nullptr);
}

// Here the content is complete before the mod server appears, the reverse order of the step test,
// so the hooks have to be made up for at the moment the mod is added.
TEST_F(VoxelContentTest, ALateModsMaterialsAreFiledWhenItGetsItsHooks)
{
    load();
    qel_refptr<gametest::RecordingModServer> late(new gametest::RecordingModServer());
    late->onHook = [&](const std::string& hook) {
        // The recorder calls this for every hook, but the material may be added just once, in the
        // hook meant for it.
        if (hook != "loadGlobalMaterials")
            return;
        qel_refptr<CAdditionalVoxelMaterial> m(
            new CAdditionalVoxelMaterial(u"late_marble", u"material/office/ground2.jpg", 50));
        content()->ostrel_addAdditionalVoxelMaterial(m.get());
    };
    content()->addModServer(late.get());
    // Checked right after adding the mod, without another load call: addModServer itself has to
    // run the hooks, and each of these exactly once.
    EXPECT_EQ(late->count("loadGlobalMaterials"), 1);
    EXPECT_EQ(late->count("loadOzeEntities"), 1);
    // The material of a mod must get an id of 1024 or higher.
    EXPECT_GE(content()->getMaterialID(u"late_marble"), 1024);
    // Looks up the id list under 50, the same number the material was constructed with above, and
    // expects its name to be filed there.
    CMaterialIDCache* slots = content()->getAdditionalMaterialIDs(50);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->getEntries().count(CQelString(u"late_marble")), 1u);
    late->onHook = nullptr;
}

// Walks every phase of every plant and compares three descriptions of it that must agree: the
// phase, the block class with its modules, and the node type on the controller.
TEST_F(VoxelContentTest, ThePlantsPhasesAreDefinedAndTheirClassesGrow)
{
    load();
    // Without this check an empty plant table would skip the loops and their checks altogether.
    ASSERT_GT(content()->getPlantLifeCycleCount(), 0);
    int growing = 0, phases = 0;
    for (int c = 0; c < content()->getPlantLifeCycleCount(); ++c) {
        PlantLifeCycle* cycle = content()->getPlantLifeCycle(c);
        for (int p = 0; p < cycle->getPhaseCount(); ++p) {
            PlantOneLifeCycle* phase = cycle->getPhase(p);
            ++phases;
            auto* cls = dynamic_cast<GameEntity*>(content()->getBlockEntityClass(phase->getBlockType()));
            ASSERT_NE(cls, nullptr) << text(phase->getDescription()->getName());
            EXPECT_EQ(cls->getItemModul()->getInventoryMode(), 7) << text(cls->getEntityName());
            COstrelInfo* info = controller->getBlockInfo(phase->getBlockType());
            // A phase that doesn't grow still needs its class and inventory mode, which are
            // checked above; the growth checks that follow don't apply to it.
            if (!phase->getGrows())
                continue;
            // Counted before the node type is looked at, so growing phases with another kind of
            // node info are included although their growth fields aren't compared.
            ++growing;
            EXPECT_TRUE(cls->getVoxelBlock()->getTriggerOnChange()) << text(cls->getEntityName());
            // The node type grows into the next phase or builds its tree.
            auto* plant = dynamic_cast<CSmallPlantInfo*>(info->nodeInfo.get());
            if (!plant)
                continue;
            // A phase with a generator ends in mode 2 and hands over that same generator; one
            // without ends in mode 0 and names the block type of the next phase. Mixing the two
            // would leave a plant with a target that its mode doesn't use.
            if (phase->getGenerator()) {
                EXPECT_EQ(plant->getFullGrownMode(), 2);
                EXPECT_EQ(plant->getStructure(), phase->getGenerator());
            } else {
                EXPECT_EQ(plant->getFullGrownMode(), 0);
                EXPECT_EQ(plant->getNextType(), phase->getGrowsIntoType());
            }
        }
    }
    EXPECT_GT(growing, 0);
    // At least one phase must not grow, so the test has really met both kinds.
    EXPECT_GT(phases, growing);
    // The population placed its table on the controller.
    EXPECT_GT(controller->getDistributionLevelsCount(), 0);
}

TEST_F(VoxelContentTest, TheCatalogueRegistersItsNinetyObjectsWithSixtyRecipesAndTheShapesLast)
{
    load();
    // An object counts here if it is a user class with a mesh module; adding one to the catalogue
    // means raising the expected 90.
    int objects = 0;
    std::set<std::string> names;
    for (int i = 0; i < content()->getUserEntityClassCount(); ++i) {
        auto* cls = dynamic_cast<GameEntity*>(content()->getUserEntityClass(i));
        if (cls && cls->getVoxelMeshModul())
            ++objects;
    }
    EXPECT_EQ(objects, 90);
    // Every class name is unique.
    for (int i = 0; i < content()->getTrackedClassCount(); ++i) {
        const std::string name = text(content()->getTrackedClass(i)->getEntityName());
        // Classes without a name are left out, because two of them would collide in the set
        // although they share no real name.
        if (!name.empty()) {
            EXPECT_TRUE(names.insert(name).second) << name;
        }
    }
    EntityFactory* factory = content()->getEntityFactory();
    // One class answers to two names: it is registered as Voxel_Construction_Table, while its
    // entity name is Voxel_Construction_Set. Both lookups must return the same pointer.
    EntityClass* set = factory->findEntityClass(u"Voxel_Construction_Table");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(factory->findEntityClassByClassName(u"Voxel_Construction_Table"), set);
    EXPECT_EQ(text(set->getEntityName()), "Voxel_Construction_Set");
    EXPECT_EQ(factory->findEntityClass(u"Voxel_Construction_Set"), set) << "saved sets come back by their name";
    // This lookup takes the name without its "Voxel_" prefix and knows just some of the objects:
    // the ladder is in the catalogue, yet it gives null.
    EXPECT_EQ(content()->getVoxelObjectClass(u"Construction_Set"), set);
    EXPECT_NE(content()->getVoxelObjectClass(u"Origin"), nullptr);
    EXPECT_EQ(content()->getVoxelObjectClass(u"Ladder_1m"), nullptr) << "no member keeps a ladder";

    // The start list: the catalogue's 60 recipes, the recipe table's start
    // items and recipes, then the 17 shapes.
    const char* shapes[] = {"Shape_Box", "Shape_Flat_Box", "Shape_Wall", "Shape_Bar", "Shape_Horizontal_Bar",
                            "Shape_Cylinder", "Shape_Pillar", "Shape_Pillar_Quarter", "Shape_Cylinder_Complement",
                            "Shape_Complement_Pillar", "Shape_Quarter_Complement_Pillar", "Shape_Ramp",
                            "Shape_Ramp_Low_Slope", "Shape_Ramp_High_Slope", "Shape_Stairs",
                            "Shape_Stairs_Low_Slope", "Shape_Stairs_High_Slope"};
    const int total = content()->getStartItemCount();
    const auto recipes = recipeTable();
    // The middle part is counted from the same tables the content uses, the start items plus those
    // recipes marked as given at the start, so a new row there doesn't break this test.
    const int table = static_cast<int>(startInventoryTable().size() +
                                       std::count_if(recipes.begin(), recipes.end(),
                                                     [](const SRecipeRow& row) { return row.givenAtStart; }));
    // The exact total is a precondition of the loops below, which address the first 60 and the
    // last 17 entries by position.
    ASSERT_EQ(total - startItemsBefore, 60 + table + 17);
    for (int i = startItemsBefore; i < startItemsBefore + 60; ++i) {
        const std::string name = text(content()->getStartItem(i).first->getEntityName());
        // "_Recipe" has seven characters, so the last seven of each name are compared.
        EXPECT_EQ(name.substr(name.size() - 7), "_Recipe") << name;
        EXPECT_EQ(content()->getStartItem(i).second, 1);
    }
    EXPECT_EQ(text(content()->getStartItem(startItemsBefore).first->getEntityName()), "Voxel_CampFire_Recipe");
    for (int s = 0; s < 17; ++s) {
        // Counts back from the end of the list: s = 0 is the entry at total - 17 and must be the
        // box, s = 16 is the very last entry and must be the steep stairs.
        EntityClass* shape = content()->getStartItem(total - 17 + s).first;
        EXPECT_EQ(text(shape->getEntityName()), shapes[s]);
        EXPECT_EQ(factory->findEntityClass(toQel(shapes[s])), shape);
    }
    // The two markers are real objects of the catalogue but can't be crafted, so they have a class
    // and no recipe.
    for (const char* marker : {"Voxel_Origin", "Voxel_Target"}) {
        EXPECT_NE(factory->findEntityClass(toQel(marker)), nullptr);
        EXPECT_EQ(content()->getEntityClassByName(toQel(std::string(marker) + "_Recipe")), nullptr);
    }
}

// Spot checks over the different ways a recipe comes about. The order of the pairs matters, as it
// is the order of the cells in the grid.
TEST_F(VoxelContentTest, RecipesAskForTheirTablesAmounts)
{
    load();
    int experience = 0;
    std::string tool;
    using Cells = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(recipe("Voxel_CampFire", &experience, &tool), (Cells{{"WoodUser", 64}, {"Stone", 64}, {"CoalUser", 48}}));
    EXPECT_EQ(experience, 40);
    EXPECT_EQ(tool, "CONSTRUCTIONSET");
    EXPECT_EQ(recipe("Voxel_Painting_Landscape", &experience),
              (Cells{{"Planks", 36}, {"RedColor", 23}, {"BlueColor", 23}, {"GreenColor", 23}, {"BlackColor", 23},
                     {"Item_Paper", 4}, {"Item_Glue", 4}}));
    EXPECT_EQ(experience, 100);
    // Index 1 is the second cell, the red colour: the duck needs 18 where the landscape needs 23,
    // so the paintings don't share one list of amounts.
    EXPECT_EQ(recipe("Voxel_Painting_Duck")[1], (std::pair<std::string, int>{"RedColor", 18}));
    EXPECT_FLOAT_EQ(object(u"Voxel_Painting_Landscape")->getItemModul()->getWeight(), 0.4f);
    // Each painting shows its own picture in the inventory.
    EXPECT_EQ(text(object(u"Voxel_Painting_Duck")->getItemModul()->getItem_Icon_Primary()), "Voxel_Painting_Duck");
    // The two ladders keep the same ratio of experience to iron: 5 for 4 pieces and 40 for 32.
    EXPECT_EQ(recipe("Voxel_Ladder_1_4m", &experience), (Cells{{"Iron", 4}}));
    EXPECT_EQ(experience, 5);
    EXPECT_EQ(recipe("Voxel_Ladder_2m", &experience), (Cells{{"Iron", 32}}));
    EXPECT_EQ(experience, 40);
    EXPECT_EQ(recipe("Voxel_Electronic_Wooden_Door", &experience, &tool), (Cells{{"Planks", 128}, {"Iron", 16}}));
    EXPECT_EQ(tool, "3DPRINTER");
    EXPECT_EQ(recipe("Voxel_Electronic_FlipFlop", &experience), (Cells{{"Iron", 24}, {"PetroleumUser", 26}}));
    EXPECT_EQ(recipe("Voxel_BarFramework2m"), (Cells{{"Planks", 192}}));
    EXPECT_EQ(recipe("Voxel_Fence2m"), (Cells{{"Planks", 128}}));
    // The catalogue gives signs no recipe; theirs come from the recipe table.
    EXPECT_EQ(recipe("Voxel_Wall_Sign"), (Cells{{"Planks", 64}, {"Item_Nail", 4}}));
}

// The part families: cost rounded half away from zero, weight and recipe
// amounts by the share (0.4 and 0.7 as doubles), amounts truncated.
TEST_F(VoxelContentTest, ConstructionPartsScaleCostsWeightsAndAmountsBySizeAndShare)
{
    load();
    // Both arrays follow the order of the names built below: full panel, edge, end, three corners.
    struct Row {
        const char* size;
        int costs[4];
        int amounts[4];
    };
    // For the 1m fence the full panel costs 32 and takes 64 iron. The end part at 0.4 gives 12.8,
    // rounded to 13, and 25.6, cut to 25; the three-corner part at 0.7 gives 22.4, rounded to 22,
    // and 44.8, cut to 44. Rounding the amounts or cutting the costs would therefore show up here.
    const Row rows[] = {{"1m", {32, 16, 13, 22}, {64, 32, 25, 44}},
                        {"2m", {64, 32, 26, 45}, {128, 64, 51, 89}},
                        {"05m", {16, 8, 6, 11}, {32, 16, 12, 22}}};
    for (const Row& r : rows) {
        const std::string s = r.size;
        const std::string names[4] = {"Voxel_IronFence_" + s + "_x_" + s, "Voxel_IronFence_" + s + "_Edge",
                                      "Voxel_IronFence_" + s + "_End", "Voxel_IronFence_" + s + "_3Corners"};
        for (int p = 0; p < 4; ++p) {
            GameEntity* cls = object(toQel(names[p]).c_str());
            ASSERT_NE(cls, nullptr) << names[p];
            EXPECT_FLOAT_EQ(cls->getItemModul()->getCost(), float(r.costs[p])) << names[p];
            EXPECT_EQ(recipe(names[p]), (std::vector<std::pair<std::string, int>>{{"Iron", r.amounts[p]}}))
                << names[p];
        }
    }
    GameEntity* panel = object(u"Voxel_IronFence_1m_x_1m");
    EXPECT_EQ(text(panel->getItemModul()->getItemName()), "Iron Fence 1m x 1m");
    EXPECT_EQ(text(panel->getItemModul()->getItem_Icon_Primary()), "IronFence1m_x_1m");
    EXPECT_FLOAT_EQ(panel->getItemModul()->getWeight(), 0.5f);
    EXPECT_EQ(text(described(u"Voxel_IronFence_05m_3Corners")->getWorldMesh()),
              "models/items/voxelentitiesB.qel3d$IRONFENCEHALFMETER3PARTFINISH");
    // The "05m" of the class name has to read "0.5m" in the name shown to the player.
    EXPECT_EQ(text(object(u"Voxel_IronFence_05m_3Corners")->getItemModul()->getItemName()),
              "Iron Fence 0.5m 3 Corners");
    GameEntity* wood = object(u"Voxel_WoodFence_05m_3Corners");
    EXPECT_FLOAT_EQ(wood->getItemModul()->getCost(), 6.0f);
    // Unlike costs and amounts the weight keeps its fraction: 0.04375 is 0.0625 times the share
    // 0.7.
    EXPECT_FLOAT_EQ(wood->getItemModul()->getWeight(), 0.04375f);
    // An end post turns by two; the three-way post's flags.
    auto* end = dynamic_cast<CPlaceGroundCeil*>(described(u"Voxel_IronFence_1m_End")->getPlaceMode());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->getAddToOrientation(), 2);
    EXPECT_EQ(end->getBoxFlags(), 2u);
    // As bits, 11 is 8 + 2 + 1, so the three-way post has three flags set where the end post above
    // has one.
    EXPECT_EQ(dynamic_cast<CPlaceGroundCeil*>(described(u"Voxel_IronFence_1m_3Corners")->getPlaceMode())->getBoxFlags(),
              11u);
}

TEST_F(VoxelContentTest, OrientationsFollowTheirBoxesShiftsAndContacts)
{
    load();
    using Boxes = std::vector<std::string>;
    // Every quarter turn takes (x, z) to (z, -x). The chest is centred on the origin, so its third
    // box equals the first and the fourth equals the second.
    EXPECT_EQ(boxes(u"Voxel_Chest"),
              (Boxes{"(-2,0,-3)-(2,5,3)", "(-3,0,-2)-(3,5,2)", "(-2,0,-3)-(2,5,3)", "(-3,0,-2)-(3,5,2)"}));
    // Off the origin all four boxes differ. The torch starts with x from 0 to 1 and z from -2 to
    // 0; after one turn x runs from -2 to 0 and z from -1 to 0. Minimum and maximum are put in
    // order again after the sign change.
    EXPECT_EQ(boxes(u"Voxel_Torch"),
              (Boxes{"(0,0,-2)-(1,3,0)", "(-2,0,-1)-(0,3,0)", "(-1,0,0)-(0,3,2)", "(0,0,0)-(2,3,1)"}));
    EXPECT_EQ(boxes(u"Voxel_Ladder_1_4m"),
              (Boxes{"(0,0,0)-(1,1,4)", "(0,0,-1)-(4,1,0)", "(-1,0,-4)-(0,1,0)", "(-4,0,0)-(0,1,1)"}));
    // An object that looks the same from all sides may do with a single orientation instead of
    // four equal ones.
    EXPECT_EQ(boxes(u"Voxel_Stool").size(), 1u);
    EXPECT_EQ(boxes(u"Voxel_Framework2m"), boxes(u"Voxel_Framework2mB"));
    // The construction set's model shift turns with it.
    VoxelMeshModul* set = object(u"Voxel_Construction_Table")->getVoxelMeshModul();
    // The shift follows the same rule as the boxes: (-0.75, -1) in x and z becomes (-1, 0.75),
    // then (0.75, 1), then (1, -0.75). A shift that stayed fixed would move the model out of its
    // turned box.
    const CVector3 shifts[] = {{-0.75f, 0, -1}, {-1, 0, 0.75f}, {0.75f, 0, 1}, {1, 0, -0.75f}};
    for (int k = 0; k < 4; ++k) {
        const CVector3 s = set->getOrientation(k)->getModelShift();
        // Compared with a tolerance, since turning a float vector can leave small rounding errors.
        EXPECT_NEAR(s.x, shifts[k].x, 1e-5f) << k;
        EXPECT_NEAR(s.y, shifts[k].y, 1e-5f) << k;
        EXPECT_NEAR(s.z, shifts[k].z, 1e-5f) << k;
    }
    // The And gate at 90 degrees: box, contacts on their cells.
    VoxelMeshBoxOrientation* gate = object(u"Voxel_Electronic_And")->getVoxelMeshModul()->getOrientation(1);
    EXPECT_EQ(boxText(gate->getBox(0)->getBox()), "(0,0,-3)-(3,1,0)");
    ASSERT_EQ(gate->getWireBoxCount(), 3);
    EXPECT_EQ(boxText(gate->getWireBox(0)->getBox()), "(0,0,-1)-(1,1,0)");
    EXPECT_EQ(boxText(gate->getWireBox(1)->getBox()), "(2,0,-1)-(3,1,0)");
    EXPECT_EQ(boxText(gate->getWireBox(2)->getBox()), "(1,0,-3)-(2,1,-2)");
    Array3DYContainer<TOstrelData>* cells = gate->getVoxelTemplate();
    ASSERT_NE(cells, nullptr);
    // A cell is named by its minimum corner, so the contact box (0,0,-1)-(1,1,0) is the single
    // cell (0, 0, -1). The first two contacts hold type 171, the third holds 184 and the centre
    // cell 175.
    EXPECT_EQ(cells->getData(CIVector3(0, 0, -1)).getType(), 171u);
    EXPECT_EQ(cells->getData(CIVector3(2, 0, -1)).getType(), 171u);
    EXPECT_EQ(cells->getData(CIVector3(1, 0, -2)).getType(), 175u);
    EXPECT_EQ(cells->getData(CIVector3(1, 0, -3)).getType(), 184u);
    // The FlipFlop holds one read contact, at (0, 0, 2) before it turns.
    Array3DYContainer<TOstrelData>* flipFlop =
        object(u"Voxel_Electronic_FlipFlop")->getVoxelMeshModul()->getOrientation(0)->getVoxelTemplate();
    ASSERT_NE(flipFlop, nullptr);
    int reads = 0;
    // Goes over the whole 3 by 3 layer and adds 1 for every read contact, so a second one anywhere
    // would be noticed, not just a missing one at the expected cell.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            reads += flipFlop->getData(CIVector3(x, 0, z)).getType() == 218u;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(flipFlop->getData(CIVector3(0, 0, 2)).getType(), 218u);
    // The place systems written field-first keep Ground, Ceil, then
    // AddToOrientation before the flags: the wood ramp turns by one.
    for (const char16_t* turned : {u"Voxel_WoodRamp1m", u"Voxel_WoodRamp2m", u"Voxel_WoodenStairs",
                                   u"Voxel_WoodenStairsRailing"}) {
        auto* ramp = dynamic_cast<CPlaceGroundCeil*>(described(turned)->getPlaceMode());
        ASSERT_NE(ramp, nullptr);
        EXPECT_EQ(ramp->getAddToOrientation(), 1) << text(CQelString(turned));
        EXPECT_EQ(ramp->getBoxFlags(), 0u);
        EXPECT_TRUE(ramp->getGround());
        EXPECT_FALSE(ramp->getCeil());
        EXPECT_TRUE(ramp->getFlatSurface());
    }
    // The framework is the counterpart to the ramps: the same kind of place mode, but with no
    // added turn.
    auto* framework = dynamic_cast<CPlaceGroundCeil*>(described(u"Voxel_Framework1m")->getPlaceMode());
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->getAddToOrientation(), 0);
    EXPECT_FALSE(dynamic_cast<CPlaceGroundCeil*>(described(u"Voxel_Boat")->getPlaceMode())->getFlatSurface());
    // The "1/4 m" ladder.
    auto* ladder = dynamic_cast<CVoxelMeshDescription_Ladder*>(described(u"Voxel_Ladder_1_4m"));
    ASSERT_NE(ladder, nullptr);
    EXPECT_FLOAT_EQ(ladder->getCost(), 4.0f);
    EXPECT_FLOAT_EQ(ladder->getWeight(), 0.125f);
    // The upper end lies at 0.25, which is the quarter metre in the name.
    EXPECT_FLOAT_EQ(ladder->getLadder_End().y, 0.25f);
    EXPECT_FLOAT_EQ(ladder->getLadder_End().x, 1.0f);
    EXPECT_FLOAT_EQ(ladder->getLadder_End().z, 0.5f);
    EXPECT_EQ(text(ladder->getItemName()), "Ladder 1/4 m");
}

TEST_F(VoxelContentTest, ShapesAreUntradableSlotItemsWithAGeneratorEach)
{
    load();
    // Inserting a pointer a second time reports false, so two shapes sharing one generator would
    // fail below.
    std::set<CShapeGenerator*> generators;
    for (const char16_t* name : {u"Shape_Box", u"Shape_Pillar", u"Shape_Quarter_Complement_Pillar"}) {
        GameEntity* cls = object(name);
        ASSERT_NE(cls, nullptr);
        ItemModul* item = cls->getItemModul();
        EXPECT_EQ(item->getInventoryMode(), 5);
        EXPECT_EQ(item->getCost(), 0.0f);
        EXPECT_EQ(item->getWeight(), 0.0f);
        EXPECT_EQ(item->getListPosition(), 50);
        ASSERT_NE(cls->getShapeModul(), nullptr);
        EXPECT_TRUE(generators.insert(cls->getShapeModul()->getShapeGenerator()).second);
        // The list of user classes is searched by pointer, because a shape must not be in it
        // although the factory finds it by name.
        bool userClass = false;
        for (int i = 0; i < content()->getUserEntityClassCount(); ++i)
            userClass = userClass || content()->getUserEntityClass(i) == cls;
        EXPECT_FALSE(userClass);
    }
    EXPECT_EQ(text(object(u"Shape_Box")->getItemModul()->getItemName()), "Box Shape");
}

// A seed of the defined content, on its ground and under open sky, grows
// into its next phase through the node type the content gave its block
// type (the seeded generator: the same run every time).
TEST_F(VoxelContentTest, ASeedOfTheDefinedContentGrowsIntoItsNextPhase)
{
    load();
    CSmallPlantInfo* seed = nullptr;
    int seedType = -1;
    // Both loops also stop on seed, so the first matching phase wins and a later one can't replace
    // it.
    for (int c = 0; c < content()->getPlantLifeCycleCount() && !seed; ++c) {
        PlantLifeCycle* cycle = content()->getPlantLifeCycle(c);
        for (int p = 0; p < cycle->getPhaseCount() && !seed; ++p) {
            PlantOneLifeCycle* phase = cycle->getPhase(p);
            auto* info = dynamic_cast<CSmallPlantInfo*>(controller->getBlockInfo(phase->getBlockType())->nodeInfo.get());
            // The phase must grow without a generator, so that it turns into another block type
            // and not into a tree, and its node info must be a small plant that is set to grow.
            if (phase->getGrows() && !phase->getGenerator() && info && info->getGrowing()) {
                seed = info;
                seedType = phase->getBlockType();
            }
        }
    }
    ASSERT_NE(seed, nullptr);
    const CIVector3 p(5, 5, 5), below(5, 4, 5), above(5, 6, 5);
    // The ground is taken from the plant's own node type, so the test holds for whichever seed the
    // search found.
    put(below, block(uint32_t(seed->getGroundType())));
    put(above, TOstrelData());
    // The slow-update flag is set on the seed's voxel itself, together with its block type.
    put(p, block(uint32_t(seedType), ostrelcell::kSlowUpdate));
    // Taken after ground, sky and seed are placed, so the snapshot contains all three.
    takeSnapshot();
    qelSrand(4711);
    int pass = 0;
    // Ends as soon as the cell holds another type. The limit of 200000 passes turns a seed that
    // doesn't grow into a failed check instead of an endless loop.
    for (; pass < 200000 && at(p).getType() == uint32_t(seedType); ++pass) {
        TOstrelUpdateContext c = context(p, pass);
        seed->updateVoxel(c);
    }
    EXPECT_EQ(at(p).getType(), uint32_t(seed->getNextType())) << "after " << pass << " passes";
    // Guards the check above: if the next type were the seed's own, the loop would run to its
    // limit and the comparison would still succeed.
    EXPECT_NE(seed->getNextType(), seedType);
}

// Every model the content definition asks for is in the content manifest,
// and every line of the catalogue's part of it is asked for.
TEST_F(VoxelContentTest, EveryModelTheContentAsksForIsInTheManifest)
{
    // Names precached during set-up are remembered, so they aren't put down to the content when
    // the same list is read again after loading.
    std::set<std::string> before;
    for (const CQelString& name : net->precached)
        before.insert(text(name));
    load();
    std::set<std::string> asked;
    for (const CQelString& name : net->precached) {
        const std::string t = text(name);
        // Other kinds of precached names are ignored; just models and skeletons belong to the
        // manifest.
        if ((t.starts_with("model:") || t.starts_with("skelet:")) && !before.count(t))
            asked.insert(t);
    }
    EXPECT_FALSE(asked.empty());
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/models.txt");
    std::map<std::string, std::string> listed;
    // Each line is a name, a tab and who asks for it; blank lines and lines starting with # are
    // skipped. A line without a tab is stored whole as both name and asker, since npos + 1 wraps
    // to 0.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            listed[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    // If the manifest can't be opened the map stays empty and every name the content asked for is
    // reported here.
    for (const std::string& name : asked)
        EXPECT_TRUE(listed.count(name)) << name << " is precached by the content but not in the manifest";
    // The reverse check is limited to lines of the object catalogue, as other lines may have
    // askers that this test doesn't run. A name already precached in set-up counts as asked for,
    // because it was taken out of the asked set above.
    for (const auto& [name, who] : listed)
        if (who.starts_with("object catalogue:")) {
            EXPECT_TRUE(asked.count(name) || before.count(name)) << name << " is listed but nothing asks for it";
        }
}

} // namespace
