// The voxel content definition: everything a voxel game defines before its
// world is generated or loaded, in one fixed order (later definitions of a
// block type or material overwrite earlier ones, and the block tables keep
// the class registered last). Steps:
//   1 plant life cycles          2 map marker classes
//   3 terrain layers             4 natural materials
//   5 default node rules         6 building blocks
//   7 the railing's layer flag   8 the fence
//   9 infinite water            10 dirt
//  11 ground and stone          12 wood and its pick-ups
//  13 snow                      14 cactus
//  15 further blocks            16 plaster, pottery and glass colours
//  17 leaf node types           18 dead shrubs
//  19 plant phase node types    20 leaf and shrub classes
//  21 plant phase classes       22 air and the placeholder
//  23 electronic parts          24 uniform mapping
//  25 temporary liquids         26 the mods' content hook
//  27 additional block textures 28 population, objects, recipes, shapes
#include <string>

#include "content/blocks/BlockCatalogue.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "ModHooks.h"
#include "plant/PlantLifeCycle.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/MaterialIDCache.h"
#include "server/Server.h"
#include "io/FileSystem.h"
#include "text/TextConvert.h"
#include "voxel/mesh/ColourCallbacks.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"

namespace QelGame {

namespace voxelcontent {

// Picks which of the server's four global materials a row is registered under; globalOf in
// loadVoxelContent does the mapping: T the texture layer, F its flat variant, A the alpha test
// layer, G the transparent layer. The rows keep the letter and not the material itself, since the
// tables are constants and the materials are members of the server.
enum Global { T, F, A, G };

// One block registration as data, read by the block lambda of loadVoxelContent. A twinType of 0 or
// more sends the row down the resource path, where defineMaterial and materialName are not read:
// Coal registers type 21 with twin 189 and material 6. Block types and materials are separate
// number ranges, so the same number in both columns means nothing.
struct SBlockRow {
    const char16_t* name;
    CVoxelBlockDescription* (*build)();
    int blockType;
    int material;
    Global global;
    bool defineMaterial;
    const char16_t* materialName; // null: none
    int twinType;                 // a resource's twin; -1 for a plain block
};

// Step 6.
const SBlockRow kBuildingBlocks[] = {
    {u"Brick", &createBlockBrick, 17, 10, F, true, nullptr, -1},
    {u"BrickStone", &createBlockBrickStone, 48, 90, F, true, nullptr, -1},
    {u"BrickRound", &createBlockBrickRound, 47, 89, F, true, nullptr, -1},
    {u"Planks", &createBlockPlanks, 46, 91, F, true, nullptr, -1},
    {u"Glass", &createBlockGlass, 210, 204, G, true, nullptr, -1},
    {u"Grid", &createBlockGrid, 132, 212, A, true, nullptr, -1},
    {u"GridCoarse", &createBlockGridCoarse, 216, 210, A, true, nullptr, -1},
    {u"Grate", &createBlockGrate, 213, 207, A, true, nullptr, -1},
    {u"GrateCoarse", &createBlockGrateCoarse, 217, 211, A, true, nullptr, -1},
    {u"Railing", &createBlockRailing, 214, 208, A, true, nullptr, -1},
};

// Step 11.
const SBlockRow kGroundAndStone[] = {
    {u"Concrete", &createBlockConcrete, 18, 11, F, true, nullptr, -1},
    {u"Stone", &createBlockStone, 2, 0, T, false, nullptr, -1},
    {u"Stones", &createBlockStones, 44, 87, T, true, nullptr, -1},
    {u"Street", &createBlockStreet, 4, 75, T, true, nullptr, -1},
    {u"Sand", &createBlockSand, 5, 2, T, true, nullptr, -1},
    {u"RedSand", &createBlockRedSand, 206, 203, T, true, nullptr, -1},
};

// Step 15.
const SBlockRow kFurtherBlocks[] = {
    {u"Ice", &createBlockIce, 8, 74, T, true, nullptr, -1},
    {u"Gravel", &createBlockGravel, 14, 5, T, true, nullptr, -1},
    {u"Clay", &createBlockClay, 15, 4, T, true, nullptr, -1},
    {u"CobbleStone", &createBlockCobbleStone, 16, 9, F, true, nullptr, -1},
    {u"SteelConcrete", &createBlockSteelConcrete, 19, 12, F, true, nullptr, -1},
    {u"Neutronium", &createBlockNeutronium, 7, 5, T, false, nullptr, -1},
    {u"VisibleNeutronium", &createBlockVisibleNeutronium, 52, 5, T, false, nullptr, -1},
    {u"Coal", &createBlockCoal, 21, 6, T, true, nullptr, 189},
    {u"RedColor", &createBlockRedColor, 136, 157, F, true, nullptr, -1},
    {u"GreenColor", &createBlockGreenColor, 137, 158, F, true, nullptr, -1},
    {u"BlueColor", &createBlockBlueColor, 138, 159, F, true, nullptr, -1},
    {u"BlackColor", &createBlockBlackColor, 139, 160, F, true, nullptr, -1},
    {u"Indigo", &createBlockIndigo, 166, 170, T, true, nullptr, -1},
    {u"Cotton", &createBlockCotton, 168, 171, T, true, nullptr, -1},
    {u"Lime", &createBlockLime, 144, 161, T, true, nullptr, -1},
    {u"Limestone", &createBlockLimestone, 145, 162, T, true, nullptr, -1},
    {u"Sulfur", &createBlockSulfur, 146, 163, T, true, nullptr, 163},
    {u"Iron", &createBlockIron, 149, 164, F, true, nullptr, -1},
    {u"Gold", &createBlockGold, 150, 165, F, true, nullptr, -1},
    {u"Copper", &createBlockCopper, 151, 166, F, true, nullptr, -1},
    {u"Titan", &createBlockTitan, 152, 167, F, true, nullptr, -1},
    {u"Carbon", &createBlockCarbon, 153, 168, F, true, nullptr, -1},
    {u"IronOre", &createBlockIronOre, 22, 7, T, true, nullptr, 142},
    {u"GoldOre", &createBlockGoldOre, 23, 73, T, true, nullptr, 143},
    {u"DiamondOre", &createBlockDiamondOre, 24, 78, T, true, nullptr, 147},
    {u"Petroleum", &createBlockPetroleum, 25, 82, T, true, nullptr, 148},
    {u"LithiumOre", &createBlockLithiumOre, 26, 83, T, true, nullptr, 156},
    {u"ChromOre", &createBlockChromOre, 27, 85, T, true, nullptr, 157},
    {u"CopperOre", &createBlockCopperOre, 28, 79, T, true, nullptr, 158},
    {u"AluOre", &createBlockAluOre, 29, 81, T, true, nullptr, 159},
    {u"SiliconOre", &createBlockSiliconOre, 30, 84, T, true, nullptr, 160},
    {u"TitanOre", &createBlockTitanOre, 31, 80, T, true, nullptr, 161},
    {u"Sandwall", &createBlockSandwall, 32, 77, F, true, nullptr, -1},
    {u"Granite", &createBlockGranite, 33, 8, T, true, nullptr, 164},
    {u"GraniteWall", &createBlockGraniteWall, 207, 8, F, false, nullptr, -1},
    {u"Sandstone", &createBlockSandstone, 34, 14, F, false, nullptr, -1},
    {u"SandstoneWall", &createBlockSandstoneWall, 205, 14, F, false, nullptr, -1},
    {u"Barkdust", &createBlockBarkdust, 10, 72, T, true, nullptr, -1},
    {u"StoneWall", &createBlockStoneWall, 45, 88, F, true, u"Stone", -1},
    {u"ClayWall", &createBlockClayWall, 20, 13, F, true, u"Clay", -1},
    {u"Ivy", &createBlockIvy, 51, 94, T, true, nullptr, -1},
    {u"MetalFloor", &createBlockMetalFloor, 49, 92, F, true, nullptr, -1},
    {u"Tiles", &createBlockTiles, 50, 93, F, true, nullptr, -1},
};

// Step 16: the controller's sixteen colours, by colour index.
const CVector3 kColours[16] = {
    {1, 1, 1},
    {0, 0, 0},
    {0, 1, 1},
    {0, 0, 1},
    {1, 0, 1},
    {0.5f, 0.5f, 0.5f},
    {0, 1, 0},
    {0, 1, 0},
    {128 / 255.0f, 0, 0},
    {0, 0, 128 / 255.0f},
    {128 / 255.0f, 128 / 255.0f, 0},
    {128 / 255.0f, 0, 128 / 255.0f},
    {1, 0, 0},
    {192 / 255.0f, 192 / 255.0f, 192 / 255.0f},
    {0, 128 / 255.0f, 128 / 255.0f},
    {1, 1, 0},
};

// Indexed by the same colour index as kColours and blockColourName, so the order of the sixteen
// entries has to match both; an entry moved here alone would pair a description with another
// colour's name.
CVoxelBlockDescription* (*const kPlasterBuilders[16])() = {
    &createBlockPlasterWhite,  &createBlockPlasterBlack,  &createBlockPlasterAqua,  &createBlockPlasterBlue,
    &createBlockPlasterFuchsia, &createBlockPlasterGray,  &createBlockPlasterGreen, &createBlockPlasterLime,
    &createBlockPlasterMaroon, &createBlockPlasterNavy,   &createBlockPlasterOlive, &createBlockPlasterPurple,
    &createBlockPlasterRed,    &createBlockPlasterSilver, &createBlockPlasterTeal,  &createBlockPlasterYellow,
};
// In the same colour order as kPlasterBuilders: step 16 reads both with one index, and names the
// plaster of that index as the pottery's material name.
CVoxelBlockDescription* (*const kPotteryBuilders[16])() = {
    &createBlockPotteryWhite,  &createBlockPotteryBlack,  &createBlockPotteryAqua,  &createBlockPotteryBlue,
    &createBlockPotteryFuchsia, &createBlockPotteryGray,  &createBlockPotteryGreen, &createBlockPotteryLime,
    &createBlockPotteryMaroon, &createBlockPotteryNavy,   &createBlockPotteryOlive, &createBlockPotteryPurple,
    &createBlockPotteryRed,    &createBlockPotterySilver, &createBlockPotteryTeal,  &createBlockPotteryYellow,
};

// Step 17: the leaf node types (paint material; the big leaves' card
// values: scale, count, spread, size).
struct SLeafRow {
    const char16_t* name;
    // Has to be the type the matching row of kLeafClasses uses, because node rules and class meet
    // by this number and not by name: type 43 is "LeafCloud" here and "Leafs" there.
    int blockType;
    // Goes into the node info only; the block itself is defined with material 3, the wood's.
    // LeafOak is thus type 55 of material 3, painted with 199.
    int material;
    int kind; // 0 CLeafNodeInfo, 1 the savanna card cloud, 2 the big card clouds
};
const SLeafRow kLeafRows[] = {
    {u"Leaf", 35, 86, 0},        {u"Leaf1_2", 41, 86, 0},    {u"Leaf1_3", 40, 86, 0},
    {u"LeafFir", 54, 86, 0},     {u"LeafCloud", 43, 200, 0}, {u"LeafBeech", 56, 200, 0},
    {u"LeafOak", 55, 199, 0},    {u"LeafSavanna", 208, 200, 1}, {u"LeafBigOak", 211, 199, 2},
    {u"LeafBigBeech", 212, 200, 2},
};

// Step 20: the leaf and shrub classes with their yields (minimum, maximum,
// block type; no yield for a type of 0).
struct SLeafClassRow {
    const char16_t* name;
    // Called once per row in step 20; blockClass takes the result straight into a reference
    // pointer.
    CVoxelBlockDescription* (*build)();
    int blockType;
    int minCount;
    int maxCount;
    // Doubles as the switch for the yield: at 0 no pick-up is added and the two counts are not
    // read.
    int yieldType;
};
// Each type here has had its node rules defined before its class is registered: 82 and 90 in step
// 18, the others in step 17. A new leaf needs a row in both places.
const SLeafClassRow kLeafClasses[] = {
    {u"ShrubDead", &createBlockShrubDead, 82, 0, 0, 0},
    {u"ShrubDeadSmall", &createBlockShrubDeadSmall, 90, 0, 0, 0},
    {u"Leaf", &createBlockLeaf, 35, 0, 0, 0},
    {u"Leaf1_2", &createBlockLeaf1_2, 41, 0, 0, 0},
    {u"Leaf1_3", &createBlockLeaf1_3, 40, 0, 0, 0},
    {u"Leafs", &createBlockLeafs, 43, 2, 6, 61},
    {u"LeafOak", &createBlockLeafOak, 55, 1, 6, 63},
    {u"LeafBigOak", &createBlockLeafBigOak, 211, 1, 6, 63},
    {u"LeafSavanna", &createBlockLeafSavanna, 208, 1, 6, 209},
    {u"LeafBeech", &createBlockLeafBeech, 56, 2, 8, 64},
    {u"LeafBigBeech", &createBlockLeafBigBeech, 212, 2, 8, 64},
    {u"LeafFir", &createBlockLeafFir, 54, 2, 4, 62},
};

// Step 23 (the wire first, with its own builder).
struct SElectronicRow {
    const char16_t* name;
    int blockType;
    int material;
};
// Types and materials cross over in two rows: the wire is type 185 with material 184, the outgoing
// contact type 184 with material 185. Check which column a number comes from before using it, as
// kUniformMaterials lists materials and the builder choice in step 23 tests the type.
const SElectronicRow kElectronicRows[] = {
    {u"Electronic_Wire", 185, 184},          {u"Electronic_Contact_In", 171, 174},
    {u"Electronic_Contact_Read", 218, 213},  {u"Electronic_Contact_Out", 184, 185},
    {u"Electronic_Black", 172, 175},         {u"Electronic_Desc_Not", 173, 176},
    {u"Electronic_Desc_Or", 174, 177},       {u"Electronic_Desc_And", 175, 178},
    {u"Electronic_Desc_NAnd", 186, 186},     {u"Electronic_Desc_FlipFlop", 187, 187},
    {u"Electronic_Desc_Clock", 188, 188},
};
// Step 24.
const int kUniformMaterials[] = {176, 177, 178, 186, 187, 188, 174, 213, 185};

// Makes a yield of a block type, without an entity class. The caller gets a bare new object and
// has to put it into a qel_refptr, as steps 14 and 20 do. The default chance of 1.0 is what the
// leaf yields use; the cactus passes 0.1.
VoxelBlock_PickUp* pickUpOf(int blockType, int minCount, int maxCount, float chance = 1.0f)
{
    auto* p = new VoxelBlock_PickUp();
    p->setBlockType(blockType);
    p->setMinCount(minCount);
    p->setMaxCount(maxCount);
    p->setProbability(chance);
    return p;
}

} // namespace voxelcontent

// Runs the 28 steps once per server. Class registration goes on without a voxel controller, while
// node rules, material records and bitmap bindings are skipped, so each use of the controller
// below sits behind a null check. Many steps lean on ids set up by earlier ones, so moving a step
// means checking the block types and materials it names.
void Server::loadVoxelContent()
{
    using namespace voxelcontent;
    // The flag is raised before any work, so a call made while the first is still running, for
    // example out of a mod's hook, returns here as well and does not define everything twice.
    if (m_voxelContentStarted) {
        qelLogLine("loadVoxelContent: the voxel content is defined already; nothing done");
        return;
    }
    m_voxelContentStarted = true;
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller)
        qelLogLine("loadVoxelContent: the game has no voxel world; only the classes are defined");
    // The listener is optional and hears the number before the step's work begins, so hearing n
    // means that the steps up to n - 1 are through.
    auto step = [this](int n) {
        if (m_contentStepListener)
            m_contentStepListener(n);
    };
    // Reads the members at the time of the call, so a row gets the global material the server
    // holds when its step runs.
    auto globalOf = [this](Global g) {
        switch (g) {
        case T:
            return m_textureLayerMaterial;
        case F:
            return m_textureLayerFlatMaterial;
        case A:
            return m_alphaTestLayerMaterial;
        case G:
            return m_transparentLayerMaterial;
        }
        // Reached only by a value outside the enumerators; it is treated like T.
        return m_textureLayerMaterial;
    };
    // A block registration with the description of the row's builder; the
    // class answered (null when none was made).
    auto block = [&](const SBlockRow& row) -> EntityClass* {
        // The builder runs here, not when the table is set up, and the reference is held until the
        // registration has returned.
        qel_refptr<CVoxelBlockDescription> d(row.build());
        if (row.twinType >= 0) {
            registerResourceBlock(row.blockType, row.twinType, row.material, CQelString(row.name),
                                  globalOf(row.global), d.get());
            // The resource path does not use a result of the registration; the class is looked up
            // by the row's name instead, so that callers get a class from either path. The name
            // therefore has to be the one just registered.
            return getEntityClassByName(CQelString(row.name));
        }
        // A null material name becomes an empty string. StoneWall is a row that gives one: it
        // registers type 45 with material 88 and passes "Stone".
        return registerBlock(row.blockType, row.material, CQelString(row.name), globalOf(row.global), d.get(),
                             row.defineMaterial, row.materialName ? CQelString(row.materialName) : CQelString());
    };
    // For block types whose node rules are defined separately or which need none from here: it
    // registers the class under the texture layer, with material 3 unless told otherwise. It takes
    // over the description passed in, so hand it a fresh builder result and not a borrowed
    // pointer.
    auto blockClass = [&](const char16_t* name, CVoxelBlockDescription* described, int blockType,
                          int material = 3) -> EntityClass* {
        qel_refptr<CVoxelBlockDescription> d(described);
        return registerBlockClass(blockType, material, CQelString(name), m_textureLayerMaterial, d.get(), false,
                                  CQelString());
    };
    // Accepts null, since dynamic_cast of a null pointer gives null, so a registration can be
    // passed in directly. It also answers null for a class that is no GameEntity or has no block
    // module; callers test the result.
    auto moduleOf = [](EntityClass* cls) -> VoxelBlock* {
        auto* game = dynamic_cast<GameEntity*>(cls);
        return game ? game->getVoxelBlock() : nullptr;
    };

    step(1);
    // Has to come before steps 19 and 21, which both walk the life cycles: the first for the node
    // types, the second for the classes.
    createPlantLifeCycles();
    step(2);
    createSpecialDescriptions();
    step(3);
    createTerrainMaterials();
    step(4);
    defineNaturalMaterials();

    step(5);
    if (controller) {
        qel_refptr<COstrelNodeInfo> fast(new COstrelGeneralFastInfo(controller));
        controller->setDefaultFastNodeInfo(fast.get());
        qel_refptr<COstrelNodeInfo> slow(new COstrelBurnableInfo(controller));
        controller->setDefaultSlowNodeInfo(slow.get());
    }

    step(6);
    for (const SBlockRow& row : kBuildingBlocks)
        block(row);
    step(7);
    // 208 is the railing's material, not its block type, which is 214. The record comes from the
    // railing's row in step 6, so this cannot move ahead of it; a missing record is passed over.
    if (controller)
        if (COstrelMaterialInfo* railing = controller->getMaterialInfo(208))
            railing->setTableB(1, 1);
    step(8);
    block({u"Fence", &createBlockFence, 215, 209, A, true, nullptr, -1});

    step(9);
    {
        // Built from the temporary water's description, with name and icon replaced before
        // registration; step 25 calls the same builder again for type 38. Material 10 is the one
        // Brick's row defines in step 6, and the registration passes false for defining it.
        qel_refptr<CVoxelBlockDescription> water(createBlockTempWater());
        water->setName(CQelString(u"WaterInfinite"));
        water->setPrimaryIcon(CQelString(u"WaterInfinite"));
        registerBlock(134, 10, CQelString(u"WaterInfinite"), m_textureLayerFlatMaterial, water.get(), false,
                      CQelString());
    }

    step(10);
    if (controller) {
        // Dirt gets its own node info, so it is defined in two halves, the node type here and the
        // class below. Both have to name type 1 and material 1.
        qel_refptr<COstrelNodeInfo> dirt(new COstrelDirtInfo(controller));
        controller->defineTerrainBlock(CQelString(u"Dirt"), 1, 1, dirt.get());
    }
    if (VoxelBlock* dirt = moduleOf(blockClass(u"Dirt", createBlockDirt(), 1, 1))) {
        dirt->setTriggerAboveOpen(true);
        dirt->setTriggerAboveOpened(true);
    }

    step(11);
    for (const SBlockRow& row : kGroundAndStone)
        block(row);

    step(12);
    // Defines a wood in two halves, the node type with wood rules if there is a controller, then
    // the class. The answer is the class's own block module, borrowed and possibly null, which
    // lets the caller add yields once both woods exist.
    auto woodBlock = [&](const char16_t* name, CVoxelBlockDescription* described, int blockType,
                         int material) -> VoxelBlock* {
        if (controller) {
            qel_refptr<COstrelNodeInfo> wood(new COstrelWoodInfo(controller));
            controller->defineTerrainBlock(CQelString(name), blockType, material, wood.get());
        }
        qel_refptr<CVoxelBlockDescription> d(described);
        VoxelBlock* module = moduleOf(
            registerBlockClass(blockType, material, CQelString(name), m_textureLayerMaterial, d.get(), true, CQelString()));
        if (module) {
            module->setTriggerBelowOpen(true);
            module->setDeleteOnPickUp(true);
        }
        return module;
    };
    VoxelBlock* wood = woodBlock(u"Wood", createBlockWood(), 6, 3);
    // Registered before the loop below, which needs the class for the yields. It shares material 3
    // with the natural wood and so does not define it again.
    EntityClass* woodUser = block({u"WoodUser", &createBlockWoodUser, 95, 3, T, false, nullptr, -1});
    VoxelBlock* palm = woodBlock(u"PalmTreeWood", createBlockPalmTreeWood(), 192, 189);
    // Digging either wood yields the placeable wood.
    for (VoxelBlock* module : {wood, palm}) {
        // Without the placeable class neither wood gets a yield; a missing module skips only its
        // own wood.
        if (!module || !woodUser)
            continue;
        // Each wood gets a pick-up object of its own. Only the class and block type 95 are set;
        // counts and probability stay as the constructor leaves them.
        qel_refptr<VoxelBlock_PickUp> yield(new VoxelBlock_PickUp());
        yield->setEntityClass(woodUser);
        yield->setBlockType(95);
        module->addPickUp(yield.get());
    }

    step(13);
    block({u"Snow", &createBlockSnow, 80, 97, T, true, nullptr, -1});
    // Both numbers are materials: 97 is snow, whose block type is 80, and 1 is dirt. The higher
    // priority wins, here 10 over 1, so the pair has to be changed together.
    if (controller) {
        // Where smoothed snow and dirt meet, snow wins.
        controller->setMaterialPriority(97, 10);
        controller->setMaterialPriority(1, 1);
    }

    step(14);
    if (VoxelBlock* cactus = moduleOf(block({u"Cactus", &createBlockCactus, 53, 96, T, true, nullptr, -1}))) {
        // Minimum and maximum are both 1, so the amount is fixed and only the probability of 0.1
        // varies the outcome: about one cactus in ten gives a block of type 60.
        qel_refptr<VoxelBlock_PickUp> seed(pickUpOf(60, 1, 1, 0.1f));
        cactus->addPickUp(seed.get());
    }

    step(15);
    for (const SBlockRow& row : kFurtherBlocks)
        block(row);

    step(16);
    // Each colour index yields fixed ids: plaster type and material 100 + i, pottery type 116 + i
    // with material 140 + i, glass type 219 + i with material 214 + i. For i = 5 that is 105 and
    // 105, 121 and 145, 224 and 219. The ranges are packed tightly: pottery ends at type 131 and
    // Grid holds 132, so a seventeenth colour would collide.
    for (int i = 0; i < 16; ++i) {
        const CQelString colour(blockColourName(i));
        // The row points into a temporary string. That holds because the temporary lives until the
        // end of the full expression, and block copies the name into a string of its own before
        // then; such a row must not be stored.
        block({(CQelString(u"Plaster") + colour).c_str(), kPlasterBuilders[i], 100 + i, 100 + i, F, true, nullptr,
               -1});
        // Kept in a named variable, and spelled exactly as the plaster registered just above,
        // because the pottery's row refers to it by pointer as its material name.
        const CQelString plaster = CQelString(u"Plaster") + colour;
        block({(CQelString(u"Pottery") + colour).c_str(), kPotteryBuilders[i], 116 + i, 140 + i, T, true,
               plaster.c_str(), -1});
        if (i == 0)
            continue; // the plain glass of step 6 has no coloured twin
        if (controller) {
            // The coloured glasses share the material name "Glass" and differ by id and by this
            // callback's colour. As the material is defined here, the registration below passes
            // false.
            qel_refptr<COstrelMaterialCallback> tint(new CFlatColorMaterialCallback(controller, kColours[i]));
            controller->defineMaterial(m_transparentLayerMaterial, 214 + i, CQelString(u"Glass"), tint.get(),
                                       getPhysicsMaterialByID(QEL_MAT_GLASS));
        }
        qel_refptr<CVoxelBlockDescription> glass(createBlockGlass());
        // Renamed first, because the icon two lines on is read back from the changed name and so
        // carries the colour too.
        glass->setName(glass->getName() + colour);
        glass->setItemName(glass->getItemName() + CQelString(u" (") + colour + CQelString(u")"));
        glass->setPrimaryIcon(glass->getName());
        registerBlock(219 + i, 214 + i, CQelString(u"Glass") + colour, m_transparentLayerMaterial, glass.get(), false,
                      CQelString());
    }

    step(17);
    if (controller) {
        for (const SLeafRow& row : kLeafRows) {
            // Each leaf info is built over a wood info of its own, for the card clouds as for the
            // plain leaves.
            qel_refptr<COstrelNodeInfo> base(new COstrelWoodInfo(controller));
            qel_refptr<COstrelNodeInfo> info;
            if (row.kind == 0) {
                info = new CLeafNodeInfo(controller, base.get(), row.material);
            } else {
                // The bare pointer is only a typed view for the setters; info takes the reference
                // on the next line and keeps the object alive to the end of the pass.
                auto* cards = new CLeaf2NodeInfo(controller, base.get());
                info = cards;
                if (row.kind == 1) {
                    // The savanna's cloud is pressed to a quarter along the second axis and keeps
                    // the constructor's size, count and spread; only kind 2 sets those.
                    cards->setCardScale(CVector3(1.0f, 0.25f, 1.0f));
                } else {
                    cards->setCardScale(CVector3(1, 1, 1));
                    cards->setCardSize(2.0f);
                    cards->setCardCount(10.0f);
                    cards->setCardSpread(7.0f);
                }
                cards->setType(4);
                cards->setMaterial(row.material);
            }
            // Material 3 is the block's own; the row's material has already gone into the info.
            controller->defineLeafBlock(CQelString(row.name), row.blockType, 3, info.get());
        }
    }

    step(18);
    if (controller) {
        struct SShrub {
            const char16_t* name;
            int blockType;
            float radius, xMin, xSize;
            CVector3 origin;
        };
        // In both rows xMin is minus half of xSize, which centres the range on zero: -0.75 with
        // 1.5 ends at 0.75, -0.375 with 0.75 at 0.375. Change the two together.
        const SShrub shrubs[] = {{u"ShrubDead", 82, 0.75f, -0.75f, 1.5f, CVector3(0.5f, 2.0f, 0.5f)},
                                 {u"ShrubDeadSmall", 90, 0.25f, -0.375f, 0.75f, CVector3(0.5f, 1.0f, 0.5f)}};
        for (const SShrub& s : shrubs) {
            qel_refptr<CSmallPlantInfo> info(new CSmallPlantInfo(controller));
            info->setParamA(0.25f);
            info->setParamB(0.0f);
            info->setParamC(1.0f);
            qel_refptr<CSmallPlantLeafCloud> twigs(new CSmallPlantLeafCloud());
            twigs->setAmount(3);
            twigs->setRadius(s.radius);
            twigs->setXMin(s.xMin);
            twigs->setXSize(s.xSize);
            twigs->setRandomBaseColor(CVector4(-0.3f, -0.3f, -0.3f, 0.0f));
            // The twigs carry material 130, while the block around them is defined with 86.
            twigs->setMaterial(130);
            info->addChildren(twigs.get());
            info->setRandomRotation(true);
            info->setOrigin(s.origin);
            controller->definePlantBlock(CQelString(s.name), s.blockType, 86, info.get());
        }
    }

    step(19);
    if (controller) {
        for (int c = 0; c < getPlantLifeCycleCount(); ++c) {
            PlantLifeCycle* cycle = getPlantLifeCycle(c);
            // The test of cycle in the loop condition lets a null cycle end the inner loop at
            // once, without a separate check.
            for (int p = 0; cycle && p < cycle->getPhaseCount(); ++p) {
                PlantOneLifeCycle* phase = cycle->getPhase(p);
                if (!phase || !phase->getDescription())
                    continue;
                // May come back null: the growth settings are then left out, but the node type is
                // still defined, with a null info.
                qel_refptr<CSmallPlantInfo> info(cycle->createPlantInfo(controller, phase));
                if (info && phase->getGrows()) {
                    // Two ways of growing up: a phase with a generator is given that structure in
                    // mode 2, any other turns into its next block type in mode 0. A phase that
                    // does not grow keeps what createPlantInfo set.
                    if (phase->getGenerator()) {
                        info->setFullGrownMode(2);
                        info->setStructure(phase->getGenerator());
                    } else {
                        info->setFullGrownMode(0);
                        info->setNextType(phase->getGrowsIntoType());
                    }
                }
                const CQelString name = phase->getDescription()->getName();
                // kPlantNoMaterial is a marker and must not reach the controller as an id. Such
                // phases become plant blocks with the default material; the others become leaf
                // blocks with their own.
                if (phase->getMaterial() == kPlantNoMaterial)
                    controller->definePlantBlock(name, phase->getBlockType(), kPlantDefaultMaterial, info.get());
                else
                    controller->defineLeafBlock(name, phase->getBlockType(), phase->getMaterial(), info.get());
            }
        }
    }

    step(20);
    for (const SLeafClassRow& row : kLeafClasses) {
        // The name and type register the class, and material 3 is the default. LeafBeech then gets
        // a yield of 2 to 8 blocks of type 64, while Leaf, with a yield type of 0, gets none.
        VoxelBlock* module = moduleOf(blockClass(row.name, row.build(), row.blockType));
        if (module && row.yieldType > 0) {
            qel_refptr<VoxelBlock_PickUp> yield(pickUpOf(row.yieldType, row.minCount, row.maxCount));
            module->addPickUp(yield.get());
        }
    }

    step(21);
    for (int c = 0; c < getPlantLifeCycleCount(); ++c) {
        PlantLifeCycle* cycle = getPlantLifeCycle(c);
        for (int p = 0; cycle && p < cycle->getPhaseCount(); ++p) {
            PlantOneLifeCycle* phase = cycle->getPhase(p);
            // The same phases are skipped as in step 19, so node types and classes stay paired.
            if (!phase || !phase->getDescription())
                continue;
            // Borrowed from the phase, which goes on using it; unlike the builders' results it is
            // not put into a local reference pointer.
            CVoxelBlockDescription* d = phase->getDescription();
            // The cast also covers a failed registration, since a null class stays null and the
            // phase is left.
            auto* cls = dynamic_cast<GameEntity*>(registerBlockClass(
                phase->getBlockType(), 3, d->getName(), m_textureLayerMaterial, d, false, CQelString()));
            if (!cls)
                continue;
            if (ItemModul* item = cls->getItemModul())
                item->setInventoryMode(7);
            VoxelBlock* module = cls->getVoxelBlock();
            if (!module)
                continue;
            if (phase->getGrows())
                module->setTriggerOnChange(true);
            module->setDeleteOnPickUp(phase->getDeleteOnPickUp());
            // The phase's own pick-up objects are passed to the module, not rebuilt, so a later
            // change to one through the phase may show in the class too.
            for (int k = 0; k < phase->getPickUpCount(); ++k)
                if (VoxelBlock_PickUp* yield = phase->getPickUp(k))
                    module->addPickUp(yield);
            module->setReplacementType(phase->getAfterPickUpType());
        }
    }

    step(22);
    // Type 0 is air, which is also why a yield type of 0 can stand for no yield in step 20.
    blockClass(u"Air", createBlockAir(), 0);
    blockClass(u"EntityPlaceHolder", createBlockEntityPlaceHolder(), 9);

    step(23);
    for (const SElectronicRow& row : kElectronicRows) {
        // The wire is recognised by its block type 185; the other parts share one builder that
        // tells them apart by the type passed in.
        qel_refptr<CVoxelBlockDescription> d(row.blockType == 185 ? createBlockElectronic_Wire()
                                                                  : createBlockElectronic(row.blockType));
        registerBlock(row.blockType, row.material, CQelString(row.name), m_textureLayerMaterial, d.get(), true,
                      CQelString());
    }
    step(24);
    // These are materials of step 23's rows, so the records exist only after it. The list covers
    // each electronic part except the wire (184) and the black block (175).
    if (controller)
        for (int material : kUniformMaterials)
            if (COstrelMaterialInfo* record = controller->getMaterialInfo(material))
                record->setUniformMapping(1);

    step(25);
    blockClass(u"TempWater", createBlockTempWater(), 38);
    blockClass(u"TempLava", createBlockTempLava(), 39);

    step(26);
    // The mods see every built-in block type, but none of what follows.
    for (int i = 0; i < getModServerCount(); ++i) {
        Orbendal::CModServer* mod = getModServer(i);
        if (!mod)
            continue;
        // A mod not met before is entered with 0 by the lookup. The entry is a reference, so
        // setting it to 2 marks the mod as done before its hook runs, and a nested or second visit
        // skips it.
        int& had = m_contentHooks[mod];
        if (had >= 2)
            continue; // a mod listed twice has its hooks once
        had = 2;
        m_globalMaterialHooks.insert(mod);
        mod->loadOzeEntities(nullptr);
    }
    // Raised after the mods' hooks and ahead of the last two steps: a hook still finds it false,
    // while the additional textures, the population and the recipes run with it true.
    m_voxelContentLoaded = true;

    step(27);
    if (controller) {
        // Runs after the hooks, so additional materials filed by then are included. The outer key
        // is the block type, and each entry supplies its slot as m_materialid, in the argument
        // place where bindLateAdditionalMaterials passes the slot from registerMaterial.
        for (const auto& [blockType, cache] : m_additionalMaterialIDs) {
            if (!cache)
                continue;
            for (const auto& [uniqueName, entry] : cache->getEntries()) {
                if (!entry)
                    continue;
                controller->registerLoadedBitmapAsAdditionalMaterial(entry->m_uniquename, blockType,
                                                                     getMaterialID(entry->m_uniquename),
                                                                     entry->m_materialid, entry->m_mapping,
                                                                     entry->m_globalrepeat);
            }
        }
    }

    step(28);
    populateWorld();
    createVoxelMeshObjects();
    createRecipes();
    createShapeClasses();
}

// Does for materials added after loadVoxelContent what step 27 does for the earlier ones. It
// handles the indices from firstNew up to the current count: with firstNew 5 and a count of 7,
// those are 5 and 6. The caller has to pass the first index not handled yet, or materials are
// filed again or left out.
void Server::bindLateAdditionalMaterials(int firstNew)
{
    NetSystem* system = getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    for (int i = firstNew; i < getAdditionalVoxelMaterialCount(); ++i) {
        CAdditionalVoxelMaterial* m = getAdditionalVoxelMaterial(i);
        if (!m)
            continue;
        const int id = getMaterialID(m->getUniqueName());
        // Filed before the checks below, so the material has its slot even when it cannot be
        // bound.
        const int slot = registerMaterial(m->getBlockType(), m->getUniqueName(), m->getFileName(),
                                          m->getBlockMapping(), m->getGlobalRepeat());
        CQelString normalised;
        // Binding needs a controller, a known id and a file name that can be normalised. Only the
        // success of the normalising counts; the calls below get the name as the mod gave it. A
        // failure is logged and the loop goes on with the next material.
        if (!controller || id < 0 || !normaliseContentName(m->getFileName(), normalised)) {
            qelLogLine("The additional material " + toUtf8(m->getUniqueName()) +
                       " of a mod added after the content definition is filed but not bound");
            continue;
        }
        // The order matters: the bitmap is registered and the batch finished before the last call
        // refers to it by its unique name as a loaded bitmap.
        controller->registerTerrainBitmap(m->getUniqueName(), m->getFileName());
        controller->finishTerrainBitmaps();
        controller->registerLoadedBitmapAsAdditionalMaterial(m->getUniqueName(), m->getBlockType(), id, slot,
                                                             m->getBlockMapping(), m->getGlobalRepeat());
    }
}


} // namespace QelGame
