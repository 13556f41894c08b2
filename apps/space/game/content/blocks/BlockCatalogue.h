// The block type catalogue: one builder per block type of the game, each
// returning a new description that its caller owns (ground, stone and
// liquids; building blocks with the coloured plaster and pottery; ores,
// metals and dyes; wood, leaves and plants; the electronic parts), and the
// catalogue's list of every builder with the block type, material and kind
// of registration the content gives it.
#pragma once

#include <vector>

#include "text/QelString.h"

namespace QelGame
{

class CVoxelBlockDescription;

CVoxelBlockDescription* createBlockDirt();
CVoxelBlockDescription* createBlockStone();
CVoxelBlockDescription* createBlockStones();
CVoxelBlockDescription* createBlockStreet();
CVoxelBlockDescription* createBlockSand();
CVoxelBlockDescription* createBlockRedSand();
CVoxelBlockDescription* createBlockGravel();
CVoxelBlockDescription* createBlockClay();
CVoxelBlockDescription* createBlockSnow();
CVoxelBlockDescription* createBlockIce();
CVoxelBlockDescription* createBlockBarkdust();
CVoxelBlockDescription* createBlockIvy();
CVoxelBlockDescription* createBlockGranite();
CVoxelBlockDescription* createBlockSandstone();
CVoxelBlockDescription* createBlockLimestone();
CVoxelBlockDescription* createBlockLime();
CVoxelBlockDescription* createBlockNeutronium();
CVoxelBlockDescription* createBlockVisibleNeutronium();
CVoxelBlockDescription* createBlockAir();
CVoxelBlockDescription* createBlockEntityPlaceHolder();
CVoxelBlockDescription* createBlockTempWater();
CVoxelBlockDescription* createBlockTempLava();
CVoxelBlockDescription* createBlockBrick();
CVoxelBlockDescription* createBlockBrickStone();
CVoxelBlockDescription* createBlockBrickRound();
CVoxelBlockDescription* createBlockPlanks();
CVoxelBlockDescription* createBlockGlass();
CVoxelBlockDescription* createBlockGrid();
CVoxelBlockDescription* createBlockGridCoarse();
CVoxelBlockDescription* createBlockGrate();
CVoxelBlockDescription* createBlockGrateCoarse();
CVoxelBlockDescription* createBlockRailing();
CVoxelBlockDescription* createBlockFence();
CVoxelBlockDescription* createBlockConcrete();
CVoxelBlockDescription* createBlockSteelConcrete();
CVoxelBlockDescription* createBlockCobbleStone();
CVoxelBlockDescription* createBlockClayWall();
CVoxelBlockDescription* createBlockStoneWall();
CVoxelBlockDescription* createBlockSandwall();
CVoxelBlockDescription* createBlockGraniteWall();
CVoxelBlockDescription* createBlockSandstoneWall();
CVoxelBlockDescription* createBlockMetalFloor();
CVoxelBlockDescription* createBlockTiles();
CVoxelBlockDescription* createBlockCoal();
CVoxelBlockDescription* createBlockIronOre();
CVoxelBlockDescription* createBlockGoldOre();
CVoxelBlockDescription* createBlockDiamondOre();
CVoxelBlockDescription* createBlockLithiumOre();
CVoxelBlockDescription* createBlockChromOre();
CVoxelBlockDescription* createBlockCopperOre();
CVoxelBlockDescription* createBlockAluOre();
CVoxelBlockDescription* createBlockSiliconOre();
CVoxelBlockDescription* createBlockTitanOre();
CVoxelBlockDescription* createBlockPetroleum();
CVoxelBlockDescription* createBlockSulfur();
CVoxelBlockDescription* createBlockIron();
CVoxelBlockDescription* createBlockGold();
CVoxelBlockDescription* createBlockCopper();
CVoxelBlockDescription* createBlockTitan();
CVoxelBlockDescription* createBlockCarbon();
CVoxelBlockDescription* createBlockRedColor();
CVoxelBlockDescription* createBlockGreenColor();
CVoxelBlockDescription* createBlockBlueColor();
CVoxelBlockDescription* createBlockBlackColor();
CVoxelBlockDescription* createBlockIndigo();
CVoxelBlockDescription* createBlockCotton();
CVoxelBlockDescription* createBlockWood();
CVoxelBlockDescription* createBlockPalmTreeWood();
CVoxelBlockDescription* createBlockWoodUser();
CVoxelBlockDescription* createBlockCactus();
CVoxelBlockDescription* createBlockLeafs();
CVoxelBlockDescription* createBlockLeaf();
CVoxelBlockDescription* createBlockLeaf1_2();
CVoxelBlockDescription* createBlockLeaf1_3();
CVoxelBlockDescription* createBlockLeafOak();
CVoxelBlockDescription* createBlockLeafBigOak();
CVoxelBlockDescription* createBlockLeafBeech();
CVoxelBlockDescription* createBlockLeafBigBeech();
CVoxelBlockDescription* createBlockLeafSavanna();
CVoxelBlockDescription* createBlockLeafFir();
CVoxelBlockDescription* createBlockLeafPalmTree();
CVoxelBlockDescription* createBlockLeafSmallPalmTree();
CVoxelBlockDescription* createBlockShrubDead();
CVoxelBlockDescription* createBlockShrubDeadSmall();
CVoxelBlockDescription* createBlockShrub();
CVoxelBlockDescription* createBlockShrubSmall();
CVoxelBlockDescription* createBlockShrubSmaller();
CVoxelBlockDescription* createBlockShrubBig();
CVoxelBlockDescription* createBlockTropicalPlant1();
CVoxelBlockDescription* createBlockTropicalPlant2();
CVoxelBlockDescription* createBlockTropicalPlant3();
CVoxelBlockDescription* createBlockTropicalPlant4();
CVoxelBlockDescription* createBlockTropicalPlant5();
CVoxelBlockDescription* createBlockFlower();
CVoxelBlockDescription* createBlockFlowerHeal();
CVoxelBlockDescription* createBlockFlowerRed();
CVoxelBlockDescription* createBlockFlowerYellow();
CVoxelBlockDescription* createBlockFern();
CVoxelBlockDescription* createBlockFern2();
CVoxelBlockDescription* createBlockFernSun();
CVoxelBlockDescription* createBlockFernSun2();
CVoxelBlockDescription* createBlockFungus();
CVoxelBlockDescription* createBlockLowWaterPlant();
CVoxelBlockDescription* createBlockWaterPlant();
CVoxelBlockDescription* createBlockHealPlant1();
CVoxelBlockDescription* createBlockHealPlant2();
CVoxelBlockDescription* createBlockHealPlant3();
CVoxelBlockDescription* createBlockBoneCorn();
CVoxelBlockDescription* createBlockFarberwaid();
CVoxelBlockDescription* createBlockSchlehdorn();
CVoxelBlockDescription* createBlockVinePlant();
CVoxelBlockDescription* createBlockCottonPlant();
CVoxelBlockDescription* createBlockElectronic_Wire();
CVoxelBlockDescription* createBlockPlasterWhite();
CVoxelBlockDescription* createBlockPlasterBlack();
CVoxelBlockDescription* createBlockPlasterAqua();
CVoxelBlockDescription* createBlockPlasterBlue();
CVoxelBlockDescription* createBlockPlasterFuchsia();
CVoxelBlockDescription* createBlockPlasterGray();
CVoxelBlockDescription* createBlockPlasterGreen();
CVoxelBlockDescription* createBlockPlasterLime();
CVoxelBlockDescription* createBlockPlasterMaroon();
CVoxelBlockDescription* createBlockPlasterNavy();
CVoxelBlockDescription* createBlockPlasterOlive();
CVoxelBlockDescription* createBlockPlasterPurple();
CVoxelBlockDescription* createBlockPlasterRed();
CVoxelBlockDescription* createBlockPlasterSilver();
CVoxelBlockDescription* createBlockPlasterTeal();
CVoxelBlockDescription* createBlockPlasterYellow();
CVoxelBlockDescription* createBlockPotteryWhite();
CVoxelBlockDescription* createBlockPotteryBlack();
CVoxelBlockDescription* createBlockPotteryAqua();
CVoxelBlockDescription* createBlockPotteryBlue();
CVoxelBlockDescription* createBlockPotteryFuchsia();
CVoxelBlockDescription* createBlockPotteryGray();
CVoxelBlockDescription* createBlockPotteryGreen();
CVoxelBlockDescription* createBlockPotteryLime();
CVoxelBlockDescription* createBlockPotteryMaroon();
CVoxelBlockDescription* createBlockPotteryNavy();
CVoxelBlockDescription* createBlockPotteryOlive();
CVoxelBlockDescription* createBlockPotteryPurple();
CVoxelBlockDescription* createBlockPotteryRed();
CVoxelBlockDescription* createBlockPotterySilver();
CVoxelBlockDescription* createBlockPotteryTeal();
CVoxelBlockDescription* createBlockPotteryYellow();
// The ten electronic parts, named by their block type (171
// "Electronic_Contact_In" ... 218 "Electronic_Contact_Read"); another type
// gives empty names and the parts' other values.
CVoxelBlockDescription* createBlockElectronic(int blockType);
// The name createBlockElectronic gives the block type; empty for another.
CQelString electronicBlockName(int blockType);

// How the content registers a catalogue row.
enum class BlockRegistration {
    block,          // Server::registerBlock
    blockClass,     // Server::registerBlockClass
    resource,       // Server::registerResourceBlock with its twin
    plant,          // a plant life cycle's grown phase, with its seed
    plantLifeCycle, // only the vine and cotton life cycles use it
    treeLifeCycle,  // only the tree life cycles use it
};

struct SBlockCatalogueEntry {
    const char16_t* name;
    CVoxelBlockDescription* (*build)();
    // -1 where a life cycle chooses.
    int blockType;
    int material;
    BlockRegistration registration;
    // The twin of a resource, the seed of a plant; -1 otherwise.
    int linkedType;
    // The name the content defines the row's voxel material under (the
    // material described by the texture layers); null where the row uses a
    // material another row or the voxel world defines.
    const char16_t* definedMaterial;
};

// Every row in catalogue order (ground, stone and technical blocks,
// building blocks, plaster and pottery by colour, resources, wood and
// leaves, plants, electronic parts); the electronic parts' rows build
// through createBlockElectronic.
const std::vector<SBlockCatalogueEntry>& blockCatalogue();
// The row of the name; null for none.
const SBlockCatalogueEntry* findBlockCatalogueEntry(const CQelString& name);

// The sixteen colours of plaster and pottery (index 0 "White" .. 15
// "Yellow"); null outside.
const char16_t* blockColourName(int index);

} // namespace QelGame
