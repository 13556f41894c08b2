// The block type catalogue against its table: one row per builder, the
// columns as the catalogue writes them (numbers, flag lists and the "other
// values" as text), read here into the expected description; then the
// coloured plaster and pottery, the electronic builder's names, and that
// builders hand out independent descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/blocks/BlockCatalogue.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"
#include "voxeltool/ToolProfiles.h"
#include "voxeltool/VoxelBlockDescription.h"

namespace {

using namespace QelGame;

// One table row as text. The cells are filled by position and all have the same type, so a swapped
// or shifted cell still compiles and shows only when a test parses or compares it. Every row has
// to give all fifteen cells, since one left out would be a null pointer and not an empty text.
struct Row {
    // Serves three times: as the key for the catalogue lookup, as the expected block name and as
    // the expected primary icon. It has to match the catalogue exactly, underscores included.
    const char* name;
    // Empty for entries that are not registered under a number of their own, such as LeafPalmTree
    // and VinePlant; the catalogue entry must then hold -1.
    const char* blockType;
    // Empty means -1, as for the block type. Unlike block types, materials may repeat: Gravel and
    // Neutronium both use 5.
    const char* material;
    // Either "block", "class", "tree life cycle" or "plant life cycle", or a kind followed by a
    // linked block type, as in "resource, twin 164" and "plant, seed 78". expectRegistration takes
    // it apart.
    const char* registeredAs;
    // Holds its own pair of double quotes, and after them possibly the remark ", not translated";
    // expectedOf strips both. The text need not match the name: WoodUser is shown as "Wood".
    const char* displayName;
    // Cost, weight and health are read with std::stof, which throws on an empty cell, so these
    // three must hold a number in every row.
    const char* cost;
    const char* weight;
    const char* iconMode;
    const char* health;
    // Compared with the description's register mode.
    const char* type;
    // Either a name in double quotes or the bare word empty, which stands for an empty name.
    const char* generalMaterial;
    // The number of a tool profile, counted from 1, so 13 means kToolProfiles[12].
    const char* tools;
    // Names separated by commas. A flag that is missing here is expected to be false, so leaving
    // one out is a check as well.
    const char* trueFlags;
    // A key and mostly one value for each item, with ";" or "," between the items. Whatever is not
    // named keeps the baseline from Expected, so a builder that sets an extra value fails its row.
    const char* otherValues;
    // Compared literally: "-" is a real one-character description and not a sign for an empty one.
    // The cell is ignored for the electronic parts, which share one fixed text.
    const char* itemDescription;
};

// The catalogue's rows, in its order.
const Row kRows[] = {
    {"Dirt", "1", "1", "class", "\"Dirt\"", "1", "0.5", "1", "50", "1", "\"!dirt\"", "13", "TotalFilled, BlockSnow", "HeatDecrease 2", "-"},
    {"Stone", "2", "0", "block", "\"Stone\"", "5", "3", "1", "150", "1", "\"!stone\"", "15", "TotalFilled, BlockSnow", "", ""},
    {"Stones", "44", "87", "block", "\"Stones\"", "4", "5", "1", "100", "1", "\"!stone\"", "18", "TotalFilled, BlockSnow", "", ""},
    {"Street", "4", "75", "block", "\"Street\"", "5", "9", "1", "200", "0", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", ""},
    {"Sand", "5", "2", "block", "\"Sand\"", "2", "2", "1", "30", "1", "\"!sand\"", "14", "TotalFilled, BlockSnow", "", ""},
    {"RedSand", "206", "203", "block", "\"Red Sand\", not translated", "2", "2", "1", "40", "1", "\"!sand\"", "14", "TotalFilled, BlockSnow", "", ""},
    {"Gravel", "14", "5", "block", "\"Gravel\"", "5", "1", "1", "40", "1", "\"!dirt\"", "23", "TotalFilled, BlockSnow", "", ""},
    {"Clay", "15", "4", "block", "\"Clay\"", "2", "1", "1", "80", "1", "\"!dirt\"", "20", "TotalFilled, BlockSnow", "", ""},
    {"Snow", "80", "97", "block", "\"Snow\"", "2", "0.5", "1", "50", "1", "\"!snow\"", "13", "TotalFilled, BurnAble, BlockSnow", "FireIncrease 16; FireGrowChance 1; FireSpread 0", ""},
    {"Ice", "8", "74", "block", "\"Ice\"", "1", "5", "1", "300", "1", "\"!ice\"", "5", "TotalFilled, BurnAble, BlockSnow", "FireIncrease 16; FireGrowChance 1; FireSpread 0", ""},
    {"Barkdust", "10", "72", "block", "\"Barkdust\"", "2", "0.25", "1", "70", "1", "\"!dirt\"", "21", "TotalFilled, BlockSnow", "", ""},
    {"Ivy", "51", "94", "block", "\"Ivy\"", "4", "2", "1", "40", "1", "\"!leaf\"", "1", "TotalFilled, BlockSnow", "", ""},
    {"Granite", "33", "8", "resource, twin 164", "\"Granite\"", "15", "0.5", "1", "250", "1", "\"!stone\"", "5", "TotalFilled, BlockSnow", "ExperiencePoints 0.25", "-"},
    {"Sandstone", "34", "14", "block", "\"Sandstone\"", "7", "0.5", "1", "200", "1", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", "-"},
    {"Limestone", "145", "162", "block", "\"Lime stone\"", "3", "5", "1", "120", "1", "\"!stone\"", "8", "TotalFilled, BlockSnow", "ExplosionResistance 6; HeatDecrease 2; SmeltingResult 144 `btLime`, SmeltingChance 0.5", ""},
    {"Lime", "144", "161", "block", "\"Lime\"", "10", "3", "1", "40", "1", "\"!stone\"", "8", "TotalFilled, BlockSnow", "", ""},
    {"Neutronium", "7", "5", "block", "\"Neutronium\"", "500", "1000", "1", "100000", "1", "\"!stone\"", "4", "TotalFilled, BlockSnow", "", ""},
    {"VisibleNeutronium", "52", "5", "block", "\"Visible Neutronium\"", "1000", "2", "1", "20000", "1", "\"!stone\"", "4", "TotalFilled, BlockSnow", "", "This should not be visible in your inventar"},
    {"Air", "0", "3", "class", "\"Air\"", "0", "1", "0", "100", "1", "\"!water\"", "6", "TotalFilled, NoPenShape", "", "You should not see this in your inventar!"},
    {"EntityPlaceHolder", "9", "3", "class", "\"EntityPlaceHolder\"", "0", "1", "0", "100", "1", "empty", "4", "TotalFilled, NoPenShape", "", "Stop it cheater!"},
    {"TempWater", "134", "10", "block", "\"InfiniteWater\"", "0", "1", "0", "100", "1", "\"!water\"", "6", "TotalFilled", "", ""},
    {"TempLava", "39", "3", "class", "\"TempLava\"", "0", "1", "0", "100", "1", "\"!lava\"", "6", "TotalFilled, NoPenShape", "", "Do not place this!"},
    {"Brick", "17", "10", "block", "\"Brick\"", "10", "0.5", "1", "200", "0", "\"!stone\"", "10", "TotalFilled, BlockSnow", "", "A small Brick"},
    {"BrickStone", "48", "90", "block", "\"Stone Brick\"", "10", "2", "1", "300", "0", "\"!stone\"", "10", "TotalFilled, BlockSnow", "", "Bricks out of stone"},
    {"BrickRound", "47", "89", "block", "\"Round Bricks\"", "10", "2", "1", "300", "0", "\"!stone\"", "10", "TotalFilled, BlockSnow", "", "Round bricks out of stone"},
    {"Planks", "46", "91", "block", "\"Planks\"", "15", "0.25", "1", "80", "0", "\"!wood\"", "11", "TotalFilled, BurnAble, Renewable, BlockSnow", "FireIncrease 4; FireGrowChance 0.8; FireSpread 2", ""},
    {"Glass", "210", "204", "block", "\"Glass\", not translated", "15", "0.25", "1", "80", "0", "\"!glass\"", "11", "TotalFilled, BurnAble, BlockSnow", "FireIncrease 4; FireGrowChance 0.8; FireSpread 2", ""},
    {"Grid", "132", "212", "block", "\"Grid\"", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"GridCoarse", "216", "210", "block", "\"Coarse Grid\", not translated", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"Grate", "213", "207", "block", "\"Grate\", not translated", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"GrateCoarse", "217", "211", "block", "\"Coarse Grate\", not translated", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"Railing", "214", "208", "block", "\"Railing\", not translated", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"Fence", "215", "209", "block", "\"Fence\", not translated", "4", "0.25", "1", "150", "0", "\"!iron\"", "7", "TotalFilled, BlockSnow", "", ""},
    {"Concrete", "18", "11", "block", "\"Concrete\"", "30", "0.5", "1", "500", "0", "\"!concrete\"", "16", "TotalFilled, BlockSnow", "", ""},
    {"SteelConcrete", "19", "12", "block", "\"SteelConcrete\"", "10", "1", "1", "1000", "0", "\"!concrete\"", "17", "TotalFilled, BlockSnow", "", ""},
    {"CobbleStone", "16", "9", "block", "\"CobbleStone\"", "2", "0.6", "1", "150", "0", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", ""},
    {"ClayWall", "20", "13", "block", "\"Clay Wall\"", "3", "1", "1", "150", "0", "\"!dirt\"", "12", "TotalFilled, BlockSnow", "", ""},
    {"StoneWall", "45", "88", "block", "\"Stone Wall\"", "10", "3", "1", "250", "0", "\"!stone\"", "12", "TotalFilled, BlockSnow", "", ""},
    {"Sandwall", "32", "77", "block", "\"Sandwall\"", "7", "5", "1", "150", "0", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", ""},
    {"GraniteWall", "207", "8", "block", "\"Granite Wall\", not translated", "15", "0.5", "1", "300", "0", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", "-"},
    {"SandstoneWall", "205", "14", "block", "\"SandstoneWall\", not translated", "7", "0.23", "1", "200", "0", "\"!stone\"", "5", "TotalFilled, BlockSnow", "", "-"},
    {"MetalFloor", "49", "92", "block", "\"Metal Floor\"", "4", "1", "1", "300", "0", "\"!iron\"", "1", "TotalFilled, BlockSnow", "", ""},
    {"Tiles", "50", "93", "block", "\"Tiles\"", "4", "0.5", "1", "150", "0", "\"!stone\"", "1", "TotalFilled, BlockSnow", "", ""},
    {"Coal", "21", "6", "resource, twin 189", "\"Coal\"", "1", "1", "1", "120", "1", "\"!stone\"", "19", "TotalFilled, BurnAble, Renewable, BlockSnow", "PlaceAble false; ExperiencePoints 0.1; FireGrowChance 0.2; FireSpread 3", ""},
    {"IronOre", "22", "7", "resource, twin 142", "\"Iron Ore\"", "5", "3", "1", "200", "1", "\"!stone\"", "8", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 2; HeatDecrease 2; SmeltingResult 149 `btIron`, SmeltingChance 0.25", "-"},
    {"GoldOre", "23", "73", "resource, twin 143", "\"Gold Ore\"", "5", "3", "1", "150", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 4; HeatDecrease 2; SmeltingResult 150 `btGold`, SmeltingChance 0.25", "-"},
    {"DiamondOre", "24", "78", "resource, twin 147", "\"Diamond Ore\"", "50", "5", "1", "150", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 5", ""},
    {"LithiumOre", "26", "83", "resource, twin 156", "\"Lithium Ore\"", "5", "5", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 1", ""},
    {"ChromOre", "27", "85", "resource, twin 157", "\"Chrom Ore\"", "5", "5", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 1", ""},
    {"CopperOre", "28", "79", "resource, twin 158", "\"Copper Ore\"", "5", "5", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 1", ""},
    {"AluOre", "29", "81", "resource, twin 159", "\"Alu Ore\"", "5", "5", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 1", ""},
    {"SiliconOre", "30", "84", "resource, twin 160", "\"Silicon Ore\"", "5", "5", "1", "80", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 1", ""},
    {"TitanOre", "31", "80", "resource, twin 161", "\"Titan Ore\"", "15", "7", "1", "200", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "PlaceAble false; ExperiencePoints 2", ""},
    {"Petroleum", "25", "82", "resource, twin 148", "\"Petroleum\"", "5", "0.25", "1", "80", "1", "\"!stone\"", "3", "TotalFilled, BurnAble, BlockSnow", "PlaceAble false; ExperiencePoints 0.5; FireGrowChance 0.25", "-"},
    {"Sulfur", "146", "163", "resource, twin 163", "\"Sulfur\"", "15", "0.25", "1", "20", "1", "\"!stone\"", "8", "TotalFilled, BurnAble, BlockSnow", "ExperiencePoints 0.2; ExplosionResistance 3", ""},
    {"Iron", "149", "164", "block", "\"Iron\"", "5", "2", "1", "200", "1", "\"!stone\"", "8", "TotalFilled, BlockSnow", "ExplosionResistance 6; HeatDecrease 2", ""},
    {"Gold", "150", "165", "block", "\"Gold\"", "15", "3", "1", "150", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "ExplosionResistance 5; HeatDecrease 2", ""},
    {"Copper", "151", "166", "block", "\"Copper\"", "5", "3", "1", "40", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "ExplosionResistance 5", ""},
    {"Titan", "152", "167", "block", "\"Titan\"", "8", "4", "1", "300", "1", "\"!stone\"", "3", "TotalFilled, BlockSnow", "ExplosionResistance 5", ""},
    {"Carbon", "153", "168", "block", "\"Carbon\"", "0.5", "1", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, Renewable, BlockSnow", "ExplosionResistance 5", ""},
    {"RedColor", "136", "157", "block", "\"Red color\"", "20", "0.1", "1", "10", "0", "\"!stone\"", "5", "TotalFilled, Renewable, BlockSnow", "", ""},
    {"GreenColor", "137", "158", "block", "\"Green color\"", "20", "0.1", "1", "10", "0", "\"!stone\"", "5", "TotalFilled, Renewable, BlockSnow", "", ""},
    {"BlueColor", "138", "159", "block", "\"Blue color\"", "20", "0.1", "1", "10", "0", "\"!stone\"", "5", "TotalFilled, Renewable, BlockSnow", "", ""},
    {"BlackColor", "139", "160", "block", "\"Black color\"", "20", "0.2", "1", "10", "0", "\"!stone\"", "5", "TotalFilled, Renewable, BlockSnow", "", ""},
    {"Indigo", "166", "170", "block", "\"Indigo\"", "10", "1", "1", "30", "1", "\"!stone\"", "5", "TotalFilled, Renewable, BlockSnow", "", ""},
    {"Cotton", "168", "171", "block", "\"Cotton\"", "0.5", "1", "1", "100", "1", "\"!stone\"", "3", "TotalFilled, BurnAble, Renewable, BlockSnow", "ExplosionResistance 5", ""},
    {"Wood", "6", "3", "class", "\"Wood\"", "5", "1", "1", "120", "1", "\"!woodnatural\"", "9", "TotalFilled, BurnAble, Renewable, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"PalmTreeWood", "192", "189", "class", "\"Palm Tree Wood\"", "5", "1", "1", "160", "1", "\"!woodnatural\"", "9", "TotalFilled, BurnAble, Renewable, BlockSnow", "FireIncrease 3; FireGrowChance 1; FireSpread 2", ""},
    {"WoodUser", "95", "3", "block", "\"Wood\"", "5", "1", "1", "120", "1", "\"!wood\"", "9", "TotalFilled, BurnAble, Renewable, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2; SmeltingResult 21 `btCoal`, SmeltingChance 0.5", "-"},
    {"Cactus", "53", "96", "block", "\"Cactus\"", "5", "1", "1", "80", "1", "\"!leafforest\"", "9", "TotalFilled, BurnAble, Renewable, BlockSnow", "FireIncrease 2; FireExtinguishChance 0.8", ""},
    {"Leafs", "43", "3", "class", "\"Leafs\"", "1", "1", "0", "10", "1", "\"!leafforest\"", "6", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Leaf", "35", "3", "class", "\"Leaf\"", "1", "1", "0", "10", "1", "\"!leaf\"", "6", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Leaf1_2", "41", "3", "class", "\"Leaf1_2\"", "1", "1", "0", "10", "1", "\"!leaf\"", "6", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Leaf1_3", "40", "3", "class", "\"Leaf1_3\"", "1", "1", "0", "10", "1", "\"!leaf\"", "6", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafOak", "55", "3", "class", "\"Leaf Oak\"", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafBigOak", "211", "3", "class", "\"Leaf Big Oak\", not translated", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafBeech", "56", "3", "class", "\"Leaf Beech\"", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafBigBeech", "212", "3", "class", "\"Leaf Big Beech\", not translated", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafSavanna", "208", "3", "class", "\"Savanna Tree\", not translated", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafFir", "54", "3", "class", "\"Leaf Fir\"", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafPalmTree", "", "", "tree life cycle", "\"Leaf Palm Tree\"", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"LeafSmallPalmTree", "", "", "tree life cycle", "\"Leaf Small Palm Tree\"", "1", "1", "0", "30", "1", "\"!leafforest\"", "2", "TotalFilled, BurnAble, Renewable, NoPenShape, BlockSnow", "DeleteOnPickUp; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"ShrubDead", "82", "3", "class", "\"Shrub Dead\"", "1", "1", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"ShrubDeadSmall", "90", "3", "class", "\"Shrub Dead Small\"", "1", "1", "0", "10", "1", "empty", "2", "BurnAble, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Shrub", "77", "3", "plant, seed 78", "\"Shrub\"", "1", "1", "0", "15", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"ShrubSmall", "86", "3", "plant, seed 87", "\"ShrubSmall\"", "1", "1", "0", "15", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"ShrubSmaller", "88", "3", "plant, seed 89", "\"ShrubSmaller\"", "1", "1", "0", "15", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"ShrubBig", "79", "3", "plant, seed 182", "\"Shrub Big\"", "1", "1", "0", "20", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", "-"},
    {"TropicalPlant1", "195", "3", "plant, seed 200", "\"Tropical Plant 1\"", "2", "0.5", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"TropicalPlant2", "196", "3", "plant, seed 201", "\"Tropical Plant 2\"", "3", "0.5", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"TropicalPlant3", "197", "3", "plant, seed 202", "\"Tropical Plant 3\"", "3", "0.5", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"TropicalPlant4", "198", "3", "plant, seed 203", "\"Tropical Plant 4\"", "3", "0.5", "0", "20", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"TropicalPlant5", "199", "3", "plant, seed 204", "\"Tropical Plant 5\"", "3", "0.5", "0", "30", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape, BlockSnow", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Flower", "42", "3", "plant, seed 178", "\"Flower\"", "8", "0.01", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"FlowerHeal", "59", "3", "plant, seed 181", "\"Flower Heal\"", "8", "0.01", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"FlowerRed", "58", "3", "plant, seed 179", "\"Flower Red\"", "8", "0.01", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"FlowerYellow", "57", "3", "plant, seed 180", "\"Flower Yellow\"", "8", "0.01", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"Fern", "67", "3", "plant, seed 68", "\"Fern\"", "4", "1", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Fern2", "75", "3", "plant, seed 76", "\"Fern 2\"", "3", "1", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"FernSun", "91", "3", "plant, seed 92", "\"Fern Sun\"", "4", "1", "0", "10", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"FernSun2", "93", "3", "plant, seed 94", "\"Fern Sun 2\"", "3", "1", "0", "20", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Fungus", "83", "3", "plant, seed 177", "\"Fungus\"", "12", "1", "0", "20", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"LowWaterPlant", "69", "3", "plant, seed 70", "\"Low Water Plant\"", "20", "1", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"WaterPlant", "65", "3", "plant, seed 66", "\"Water Plant\"", "20", "1", "0", "10", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"HealPlant1", "73", "3", "plant, seed 74", "\"Heal Plant \"", "30", "1", "0", "5", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"HealPlant2", "81", "3", "plant, seed 183", "\"Heal Plant (stronger)\"", "45", "1", "0", "5", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"HealPlant3", "84", "3", "plant, seed 85", "\"Heal Root\"", "100", "1", "0", "5", "1", "\"!leaf\"", "2", "Renewable, NoPenShape", "", ""},
    {"BoneCorn", "71", "3", "plant, seed 72", "\"Wheat\"", "15", "1", "0", "20", "1", "\"!leaf\"", "2", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Farberwaid", "140", "3", "plant, seed 154", "\"Farberwaid\"", "4", "1", "0", "10", "1", "\"!leaf\"", "6", "BurnAble, Renewable, NoPenShape", "ExplosionResistance 3; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Schlehdorn", "162", "3", "plant, seed 165", "\"Schlehdorn\"", "4", "1", "0", "10", "1", "\"!leaf\"", "6", "BurnAble, Renewable, NoPenShape", "ExplosionResistance 3; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"VinePlant", "", "", "plant life cycle", "\"Common Grape Vine\"", "1", "1", "0", "10", "1", "\"!leaf\"", "6", "BurnAble, Renewable, NoPenShape", "FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"CottonPlant", "", "", "plant life cycle", "\"Cotton Plant\"", "12", "1", "0", "10", "1", "\"!leaf\"", "6", "BurnAble, Renewable, NoPenShape", "ExplosionResistance 3; FireIncrease 2; FireGrowChance 1; FireSpread 2", ""},
    {"Electronic_Wire", "185", "184", "block", "\"Electric Wire\"", "0.5", "0.5", "1", "5", "0", "empty", "22", "TotalFilled, NoPenShape", "", ""},
    {"Electronic_Contact_In", "171", "174", "block", "\"Electronic_Contact_In\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Contact_Out", "184", "185", "block", "\"Electronic_Contact_Out\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Contact_Read", "218", "213", "block", "\"Electronic_Contact_Read\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Black", "172", "175", "block", "\"Electronic_Black\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_Not", "173", "176", "block", "\"Electronic_Desc_Not\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_Or", "174", "177", "block", "\"Electronic_Desc_Or\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_And", "175", "178", "block", "\"Electronic_Desc_And\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_NAnd", "186", "186", "block", "\"Electronic_Desc_NAnd\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_FlipFlop", "187", "187", "block", "\"Electronic_Desc_FlipFlop\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
    {"Electronic_Desc_Clock", "188", "188", "block", "\"Electronic_Desc_Clock\", not translated", "0", "1", "0", "100", "0", "empty", "4", "TotalFilled", "EntityBlock", ""},
};

// Compared character by character with what the builders return, so its wording has to stay
// exactly as it is. The two literals are joined by the compiler, and the space before the break
// belongs to the text.
const char* const kElectronicText = "An electronic device. By the way you shouldn't be abled to see this. This is a "
                                    "bug. Placing this item will crash the game.";

// Brings the game's strings into the form of the table cells, which also makes failed comparisons
// readable.
std::string text(const CQelString& s) { return toUtf8(s); }

// Only an empty cell gives the fallback; text that does not begin with a number makes std::stoi
// throw and ends the test.
int numberOr(const char* cell, int none) { return *cell ? std::stoi(cell) : none; }

// Every character of separators splits on its own; it is not a sequence to search for. With ", "
// the text "plant, seed 78" gives plant, seed and 78, and with "," alone it would give plant and
// "seed 78". Blank pieces are dropped, so an empty text gives an empty list.
std::vector<std::string> split(const std::string& s, const char* separators)
{
    std::vector<std::string> out;
    std::string part;
    auto flush = [&] {
        // Trims spaces at both ends. A piece of nothing but spaces has no first character to find
        // and is skipped, which swallows the gap between a comma and the space after it.
        const auto b = part.find_first_not_of(' ');
        const auto e = part.find_last_not_of(' ');
        if (b != std::string::npos)
            out.push_back(part.substr(b, e - b + 1));
        part.clear();
    };
    for (char c : s) {
        if (std::string(separators).find(c) != std::string::npos)
            flush();
        else
            part += c;
    }
    // The last piece has no separator behind it and would be lost without this call.
    flush();
    return out;
}

// The description a row stands for: the catalogue's baseline, then the row.
struct Expected {
    std::string name, itemName, icon, itemDescription, generalMaterial;
    float cost = 0, weight = 0, health = 0;
    // Profiles start at 1, so a profile left at 0 is caught by the range check in
    // expectDescription before it is used as an index.
    int iconMode = 0, type = 0, profile = 0;
    bool totalFilled = false, burnAble = false, renewable = false, noPenShape = false, blockSnow = false;
    // placeAble starts as true because rows mention it only to turn it off. No row key sets
    // canTakeLiquid, so every builder is expected to leave it false.
    bool placeAble = true, canTakeLiquid = false, deleteOnPickUp = false, entityBlock = false;
    // No row key changes this either. 37 is the type that the catalogue test below calls the
    // no-block type.
    int pickUpBlockType = 37;
    // These start values are expectations for every row that does not name the field. Dirt, for
    // example, lists only HeatDecrease 2 and must still have explosion resistance 4 and fire
    // increase 1.
    float experience = 0, explosionResistance = 4;
    int fireIncrease = 1;
    float fireGrowChance = 0.5f, fireExtinguishChance = 0;
    // A block without a smelting result still has a smelting chance of 0.25. Limestone overrides
    // both with 144 and 0.5, while IronOre names its result and repeats the 0.25.
    int fireSpread = 1, heatDecrease = 4, smeltingResult = 37;
    float smeltingChance = 0.25f;
};

// Turns the text cells into typed values, starting from the baseline in Expected; the registration
// columns are left to expectRegistration. Bad cells are reported with EXPECT_NE and ADD_FAILURE,
// which let the function go on, because the ASSERT macros return without a value and cannot be
// used in a function that returns one.
Expected expectedOf(const Row& row)
{
    Expected e;
    e.name = row.name;
    std::string display = row.displayName;
    const std::string untranslated = ", not translated";
    // Cuts the remark off the end, so that "Red Sand" with its quotes is what remains for the next
    // step. The length check keeps a cell that is nothing but the remark from becoming empty.
    if (display.size() > untranslated.size() && display.ends_with(untranslated))
        display.resize(display.size() - untranslated.size());
    // Drops the first and last character, the quotes: six characters of "Dirt" become the four of
    // Dirt. Spaces inside the quotes stay, which matters for HealPlant1, whose name ends in one.
    e.itemName = display.substr(1, display.size() - 2);
    e.icon = e.name;
    // The wire shares the prefix but has an empty description of its own, so it must not get the
    // common device text.
    const bool electronic = e.name.starts_with("Electronic_") && e.name != "Electronic_Wire";
    e.itemDescription = electronic ? kElectronicText : row.itemDescription;
    e.cost = std::stof(row.cost);
    e.weight = std::stof(row.weight);
    e.iconMode = std::stoi(row.iconMode);
    e.health = std::stof(row.health);
    e.type = std::stoi(row.type);
    const std::string material = row.generalMaterial;
    // The bare word empty has no quotes to remove and has to be handled first; "!dirt" loses its
    // quotes and keeps the exclamation mark.
    e.generalMaterial = material == "empty" ? "" : material.substr(1, material.size() - 2);
    e.profile = std::stoi(row.tools);
    // Each name selects the member to set. A misspelt flag ends up as a null pointer and fails
    // with its name; if it were skipped silently, the row would simply expect false for the flag
    // that was meant.
    for (const std::string& flag : split(row.trueFlags, ",")) {
        bool* f = flag == "TotalFilled" ? &e.totalFilled
                  : flag == "BurnAble"  ? &e.burnAble
                  : flag == "Renewable" ? &e.renewable
                  : flag == "NoPenShape" ? &e.noPenShape
                  : flag == "BlockSnow" ? &e.blockSnow
                                        : nullptr;
        EXPECT_NE(f, nullptr) << flag;
        // EXPECT_NE does not stop the function, so the null pointer still has to be kept from
        // being written through.
        if (f)
            *f = true;
    }
    // The comma has to split as well, because some rows join two values with it: Limestone's
    // "SmeltingResult 144 `btLime`, SmeltingChance 0.5" must become two items. With ";" alone the
    // chance would be ignored and the baseline 0.25 expected.
    for (const std::string& value : split(row.otherValues, ";,")) {
        // Reads the key and the word after it and ignores the rest, so the block type's name
        // behind a smelting result does no harm. DeleteOnPickUp and EntityBlock have no second
        // word; number stays empty for them and must not be parsed.
        std::istringstream in(value);
        std::string key, number;
        in >> key >> number;
        if (key == "DeleteOnPickUp")
            e.deleteOnPickUp = true;
        else if (key == "EntityBlock")
            e.entityBlock = true;
        else if (key == "PlaceAble")
            e.placeAble = number == "true";
        else if (key == "ExperiencePoints")
            e.experience = std::stof(number);
        else if (key == "ExplosionResistance")
            e.explosionResistance = std::stof(number);
        else if (key == "FireIncrease")
            e.fireIncrease = std::stoi(number);
        else if (key == "FireGrowChance")
            e.fireGrowChance = std::stof(number);
        else if (key == "FireExtinguishChance")
            e.fireExtinguishChance = std::stof(number);
        else if (key == "FireSpread")
            e.fireSpread = std::stoi(number);
        else if (key == "HeatDecrease")
            e.heatDecrease = std::stoi(number);
        else if (key == "SmeltingResult")
            e.smeltingResult = std::stoi(number);
        else if (key == "SmeltingChance")
            e.smeltingChance = std::stof(number);
        else
            ADD_FAILURE() << "unknown value " << value;
    }
    return e;
}

// Compares one built description with all expected values. A failed ASSERT only leaves this
// function, so the caller's loop goes on with the next block. Floats are compared for equality,
// which works as long as a builder stores the plain decimal: "0.1" read by std::stof is the same
// float as 0.1f, but a calculated value could differ in the last bit.
void expectDescription(CVoxelBlockDescription* d, const Expected& e)
{
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text(d->getName()), e.name);
    EXPECT_EQ(text(d->getItemName()), e.itemName);
    EXPECT_EQ(text(d->getPrimaryIcon()), e.icon);
    // The table has no column for the secondary icon or the help text, so both are expected to be
    // empty for every block.
    EXPECT_EQ(text(d->getSecondaryIcon()), "");
    EXPECT_EQ(text(d->getHelpString()), "");
    EXPECT_EQ(text(d->getItemDescription()), e.itemDescription);
    EXPECT_EQ(d->getCost(), e.cost);
    EXPECT_EQ(d->getWeight(), e.weight);
    EXPECT_EQ(d->getIconMode(), e.iconMode);
    EXPECT_EQ(d->getHealth(), e.health);
    EXPECT_EQ(d->getRegisterMode(), e.type);
    EXPECT_EQ(text(d->getMaterialName()), e.generalMaterial);
    EXPECT_EQ(d->getTotalFilled(), e.totalFilled);
    EXPECT_EQ(d->getBurnAble(), e.burnAble);
    EXPECT_EQ(d->getRenewable(), e.renewable);
    EXPECT_EQ(d->getNoPenShape(), e.noPenShape);
    EXPECT_EQ(d->getBlockSnow(), e.blockSnow);
    EXPECT_EQ(d->getUserPlaceAble(), e.placeAble);
    EXPECT_EQ(d->getCanTakeLiquid(), e.canTakeLiquid);
    EXPECT_EQ(d->getDeleteOnPickUp(), e.deleteOnPickUp);
    EXPECT_EQ(d->getElectronicContact(), e.entityBlock);
    EXPECT_EQ(d->getPickUpBlockType(), e.pickUpBlockType);
    EXPECT_EQ(d->getExperiencePoints(), e.experience);
    EXPECT_EQ(d->getExplosionResistance(), e.explosionResistance);
    EXPECT_EQ(d->getFireIncrease(), e.fireIncrease);
    EXPECT_EQ(d->getFireGrowChance(), e.fireGrowChance);
    EXPECT_EQ(d->getFireExtinguishChance(), e.fireExtinguishChance);
    EXPECT_EQ(d->getFireSpread(), e.fireSpread);
    EXPECT_EQ(d->getHeatDecrease(), e.heatDecrease);
    EXPECT_EQ(d->getSmeltingResult(), e.smeltingResult);
    EXPECT_EQ(d->getSmeltingChance(), e.smeltingChance);
    // The profile's value per tool kind 0 .. 8; kinds 9 and 10 untouched.
    ASSERT_GE(e.profile, 1);
    // Both limits are asserted before the profile number is used as an index below, so a wrong
    // tools cell cannot read outside the table.
    ASSERT_LE(e.profile, kToolProfileCount);
    const COstrelToolInfo* tools = d->getToolInfo();
    ASSERT_NE(tools, nullptr);
    for (int kind = 0; kind < 9; ++kind) {
        // The table counts profiles from 1 and the array from 0: Dirt's profile 13 is read at
        // index 12.
        const float value = kToolProfiles[e.profile - 1].kind[kind];
        // The mode follows from the value: 0 when the tool kind has no chance to break the block,
        // and 1 otherwise. The value itself has to be stored in both cases.
        EXPECT_EQ(tools->getEntry(kind).m_mode, value == 0 ? 0 : 1) << "kind " << kind;
        EXPECT_EQ(tools->getEntry(kind).m_breakpropability, value) << "kind " << kind;
    }
    for (int kind : {9, 10})
        EXPECT_EQ(tools->getEntry(kind).m_mode, 0) << "kind " << kind;
}

// Checks how and under which numbers an entry is registered; what its builder produces is left to
// expectDescription. A mismatch does not end the function, so all four fields of an entry are
// reported together.
void expectRegistration(const SBlockCatalogueEntry& entry, const Row& row)
{
    EXPECT_EQ(entry.blockType, numberOr(row.blockType, -1));
    EXPECT_EQ(entry.material, numberOr(row.material, -1));
    const std::string as = row.registeredAs;
    // Splitting at spaces too gives three words for "resource, twin 164", but also three for "tree
    // life cycle". The number of words alone therefore does not show whether there is a link.
    const std::vector<std::string> words = split(as, ", ");
    // The plain forms are compared whole and only "resource" by its beginning, since a twin number
    // follows it. Everything else counts as a plant, which covers "plant, seed 78"; a misspelt
    // cell therefore ends up there too and fails against an entry of another kind.
    const BlockRegistration kind = as == "block"              ? BlockRegistration::block
                                   : as == "class"            ? BlockRegistration::blockClass
                                   : as.starts_with("resource") ? BlockRegistration::resource
                                   : as == "plant life cycle" ? BlockRegistration::plantLifeCycle
                                   : as == "tree life cycle"  ? BlockRegistration::treeLifeCycle
                                                              : BlockRegistration::plant;
    EXPECT_EQ(entry.registration, kind);
    // The second word has to be twin or seed. Without that test the third word of "tree life
    // cycle" would be parsed as a number, and std::stoi would throw on it.
    const bool linked = words.size() == 3 && (words[1] == "twin" || words[1] == "seed");
    EXPECT_EQ(entry.linkedType, linked ? std::stoi(words[2]) : -1);
}

TEST(BlockCatalogueTest, EveryBuilderGivesTheValuesOfItsRow)
{
    for (const Row& row : kRows) {
        // Adds the row's name to every failure reported inside the two helpers, which do not print
        // it themselves.
        SCOPED_TRACE(row.name);
        const SBlockCatalogueEntry* entry = findBlockCatalogueEntry(fromUtf8(row.name));
        // A missing entry ends the whole test, because the entry is dereferenced next; the rows
        // after it then go unchecked until the name is found.
        ASSERT_NE(entry, nullptr);
        expectRegistration(*entry, row);
        // Each builder is called once for its row, and the reference gives the description back at
        // the end of the pass.
        qel_refptr<CVoxelBlockDescription> d(entry->build());
        expectDescription(d.get(), expectedOf(row));
    }
}

// The sixteen colours with the plaster and pottery display names.
struct ColourRow {
    // Both the text that blockColourName gives for the row's index and the ending of the block
    // names, as in PlasterAqua and PotteryAqua.
    const char* colour;
    // White has no colour remark in either display name, so the names cannot be put together from
    // the colour alone and are written out.
    const char* plaster;
    const char* pottery;
};
// The order matters: the index of a row is added to the first block type and the first material,
// so moving a colour changes the numbers expected for it.
const ColourRow kColourRows[16] = {
    {"White", "Plaster", "Pottery"},
    {"Black", "Plaster (Color: Black)", "Pottery (Color: Black)"},
    {"Aqua", "Plaster (Color: Aqua)", "Pottery (Color: Aqua)"},
    {"Blue", "Plaster (Color: Blue)", "Pottery (Color: Blue)"},
    {"Fuchsia", "Plaster (Color: Fuchsia)", "Pottery (Color: Fuchsia)"},
    {"Gray", "Plaster (Color: Gray)", "Pottery (Color: Gray)"},
    {"Green", "Plaster (Color: Green)", "Pottery (Color: Green)"},
    {"Lime", "Plaster (Color: Lime)", "Pottery (Color: Lime)"},
    {"Maroon", "Plaster (Color: Maroon)", "Pottery (Color: Maroon)"},
    {"Navy", "Plaster (Color: Navy)", "Pottery (Color: Navy)"},
    {"Olive", "Plaster (Color: Olive)", "Pottery (Color: Olive)"},
    {"Purple", "Plaster (Color: Purple)", "Pottery (Color: Purple)"},
    {"Red", "Plaster (Color: Red)", "Pottery (Color: Red)"},
    {"Silver", "Plaster (Color: Silver)", "Pottery (Color: Silver)"},
    {"Teal", "Plaster (Color: Teal)", "Pottery (Color: Teal)"},
    {"Yellow", "Plaster (Color: Yellow)", "Pottery (Color: Yellow)"},
};

TEST(BlockCatalogueTest, PlasterAndPotteryOfEveryColour)
{
    for (int i = 0; i < 16; ++i) {
        const ColourRow& c = kColourRows[i];
        EXPECT_EQ(text(CQelString(blockColourName(i))), c.colour);
        for (bool pottery : {false, true}) {
            const std::string name = std::string(pottery ? "Pottery" : "Plaster") + c.colour;
            SCOPED_TRACE(name);
            const SBlockCatalogueEntry* entry = findBlockCatalogueEntry(fromUtf8(name));
            ASSERT_NE(entry, nullptr);
            // Plaster takes block types 100 to 115 and pottery 116 to 131, while the materials run
            // from 100 to 115 and from 140 to 155. Aqua at index 2 is block 102 with material 102
            // as plaster, and block 118 with material 142 as pottery.
            EXPECT_EQ(entry->blockType, (pottery ? 116 : 100) + i);
            EXPECT_EQ(entry->material, (pottery ? 140 : 100) + i);
            EXPECT_EQ(entry->registration, BlockRegistration::block);
            EXPECT_EQ(entry->linkedType, -1);
            // The coloured blocks have no row in kRows, so their expectation is filled in here.
            // Fields not set, such as the empty item description and the fire values, keep the
            // baseline.
            Expected e;
            e.name = e.icon = name;
            e.itemName = pottery ? c.pottery : c.plaster;
            e.cost = 3;
            e.weight = 1;
            e.iconMode = 1;
            e.health = 100;
            // Apart from the names, this is the one value of the description in which pottery
            // differs from plaster.
            e.type = pottery ? 1 : 0;
            e.generalMaterial = "!stone";
            e.profile = 1;
            e.totalFilled = e.blockSnow = true;
            qel_refptr<CVoxelBlockDescription> d(entry->build());
            expectDescription(d.get(), e);
        }
    }
    // One past the last colour and one before the first: an index outside 0 to 15 gives null and
    // no text.
    EXPECT_EQ(blockColourName(16), nullptr);
    EXPECT_EQ(blockColourName(-1), nullptr);
}

TEST(BlockCatalogueTest, TheCatalogueListsEveryRowOnceInTableOrder)
{
    // The full list of names in catalogue order, put together from both tables. It is compared as
    // a whole, so an entry that is missing, added or moved fails even if every builder is right.
    std::vector<std::string> expected;
    for (const Row& row : kRows) {
        expected.push_back(row.name);
        // The coloured blocks follow Tiles directly, first all sixteen plasters and then all
        // sixteen potteries. Renaming or moving the Tiles row moves this point or loses the 32
        // names.
        if (std::string(row.name) == "Tiles") // the building blocks end with the coloured ones
            for (const char* kind : {"Plaster", "Pottery"})
                for (const ColourRow& c : kColourRows)
                    expected.push_back(std::string(kind) + c.colour);
    }
    std::vector<std::string> listed;
    std::set<std::string> unique;
    std::set<int> types;
    for (const SBlockCatalogueEntry& e : blockCatalogue()) {
        listed.push_back(text(CQelString(e.name)));
        unique.insert(listed.back());
        ASSERT_NE(e.build, nullptr);
        // The four life cycle entries share -1, so only real block types can be required to be
        // unique.
        if (e.blockType >= 0) {
            // insert reports false in second when the type is already in the set, which means that
            // two entries claim the same number.
            EXPECT_TRUE(types.insert(e.blockType).second) << "block type " << e.blockType << " twice";
            EXPECT_NE(e.blockType, 37) << "the no-block type is never registered";
            // Together with the test for -1 above, this keeps registered block types within 0 to
            // 255.
            EXPECT_LT(e.blockType, 256);
        }
    }
    EXPECT_EQ(listed, expected);
    // The comparison above would also pass if a name stood twice in both lists; the set would then
    // be smaller than the list.
    EXPECT_EQ(unique.size(), listed.size());
    // 123 rows and twice sixteen coloured blocks. A new row needs this number raised as well as
    // its entry in the catalogue.
    EXPECT_EQ(listed.size(), 155u);
    // An unknown name gives null, which the other tests rely on when they assert that an entry was
    // found.
    EXPECT_EQ(findBlockCatalogueEntry(u"Unobtainium"), nullptr);
}

TEST(BlockCatalogueTest, TheElectronicBuilderNamesThePartByItsBlockType)
{
    struct Case {
        int type;
        const char* name;
    };
    // The last three types, 176, 0 and -1, belong to no electronic part. The builder must still
    // return a complete description for them, with an empty name, item name and icon but the same
    // text and contact flag.
    for (const Case& c : {Case{171, "Electronic_Contact_In"}, Case{172, "Electronic_Black"},
                          Case{173, "Electronic_Desc_Not"}, Case{174, "Electronic_Desc_Or"},
                          Case{175, "Electronic_Desc_And"}, Case{184, "Electronic_Contact_Out"},
                          Case{186, "Electronic_Desc_NAnd"}, Case{187, "Electronic_Desc_FlipFlop"},
                          Case{188, "Electronic_Desc_Clock"}, Case{218, "Electronic_Contact_Read"}, Case{176, ""},
                          Case{0, ""}, Case{-1, ""}}) {
        SCOPED_TRACE(c.type);
        qel_refptr<CVoxelBlockDescription> d(createBlockElectronic(c.type));
        EXPECT_EQ(text(d->getName()), c.name);
        EXPECT_EQ(text(d->getItemName()), c.name);
        EXPECT_EQ(text(d->getPrimaryIcon()), c.name);
        EXPECT_EQ(text(d->getItemDescription()), kElectronicText);
        EXPECT_TRUE(d->getElectronicContact());
        EXPECT_EQ(d->getRegisterMode(), 0);
    }
}

TEST(BlockCatalogueTest, EachCallBuildsADescriptionOfItsOwn)
{
    qel_refptr<CVoxelBlockDescription> a(createBlockGlass());
    qel_refptr<CVoxelBlockDescription> b(createBlockGlass());
    ASSERT_NE(a.get(), b.get());
    // Two separate descriptions could still share one tool table, so that is checked by itself; a
    // shared table would let a change to one block reach the other.
    EXPECT_NE(a->getToolInfo(), b->getToolInfo());
    a->setName(u"GlassRed");
    // Changes the first copy in both places, the name and a tool entry, before the second copy is
    // compared.
    a->getToolInfo()->setEntry(1, 5.0f);
    EXPECT_EQ(text(b->getName()), "Glass");
    // Glass uses profile 11, which is index 10, so the second copy must still hold that profile's
    // value for tool kind 1 and not the 5 just set.
    EXPECT_EQ(b->getToolInfo()->getEntry(1).m_breakpropability, kToolProfiles[10].kind[1]);
}

} // namespace
