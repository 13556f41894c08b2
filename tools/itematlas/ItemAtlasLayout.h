// The item icon atlas: one picture "hud/ozeitems1.png" of 64 x 64 icons in
// rows of eight, and its layout "hud/ozeitems1.xml", which names every
// icon with its rectangle. The items find their icons by these names; the
// item content adds its icons to the table below (each new name a new cell
// at the end: the cells of the names already there stay where they are).
//
// Each icon shows its thing, drawn by itematlas from what the game folder
// holds of it:
// - model: the group of a model file (modelgen's, "file$GROUP", or a whole
//   file), seen from the front left and above (modelView), its faces in
//   their materials' colours under one light;
// - block: a cube of the block's texture (materialgen's tile of that name
//   in its texture layer) seen from the same side; a plant's tile stands
//   upright as the plant does in the world;
// - foliage: a cube of a plant tile (the leaves of a tree's crown);
// - vase: a pot turned on the wheel, glazed in the colour of the tile;
// - voxelShape: the voxel pen's shape of that name, a pale blue solid in
//   the box of a whole block;
// - picture: a small drawing of its own (the recipe sheet, the book, the
//   cartridges, the voxel tool, a crate);
// - shape: a flat sign of one colour (the map markers).
// A tint (its alpha the share) moves every colour of the icon towards it,
// for things that share a model or a tile; a mark adds to the picture
// (a seed's seeds, a picked-up resource's corner, the flat chip of a gate,
// the joints of a wall; a thing whose face looks along +x, a painting or a
// sign, is seen from its front: from the other side; powders, mulch and
// snow lie as a heap of their tile, metals as ingots, wood as a log with its
// rings on top).
// Outside the drawing every pixel is fully transparent; nothing reaches the
// outermost kMargin pixels of the cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace itematlas {

inline constexpr const char* kImageName = "hud/ozeitems1.png";
inline constexpr const char* kLayoutName = "hud/ozeitems1.xml";
inline constexpr int kIconSize = 64;
inline constexpr int kColumns = 8;
inline constexpr int kRimWidth = 3;
inline constexpr int kMargin = 2;

enum class Shape { disc, square, diamond, triangle };
enum class Look { shape, model, block, foliage, vase, voxelShape, picture };
enum class Mark { none, seed, user, slab, wall, back, heap, ingots, log, userLog };

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Icon {
    const char* name;
    Look look;
    // model: "file$GROUP" or a file; block and vase: the tile's material
    // name; voxelShape: the shape's name; picture: which drawing.
    const char* source;
    // shape and picture: the colour; otherwise the tint.
    Rgba colour = {};
    Shape shape = Shape::square;
    Mark mark = Mark::none;
};

inline constexpr Icon kIcons[] = {
    // The map markers.
    {"ConstructionSet", Look::model, "models/items/voxelentities.qel3d$CONSTRUCTIONSET"},
    {"CampFire", Look::model, "models/items/voxelentitiesB.qel3d$CAMPFIREFINISH"},
    {"Chest", Look::model, "models/items/voxelentities.qel3d$CHEST"},
    {"Bed", Look::model, "models/items/voxelentities.qel3d$BED"},
    {"PlayerTargetMarker", Look::shape, "", {230, 40, 40, 255}, Shape::diamond},
    {"EmitIcon", Look::shape, "", {255, 230, 90, 255}, Shape::disc},
    {"Voxel_Sign_Big", Look::model, "models/items/voxelentitiesB.qel3d$SIGN2FINISH", {}, Shape::square, Mark::back},
    // Books, materials, food, drink and tableware.
    {"Book_Tutorial", Look::picture, "book", {120, 40, 40, 255}},
    {"Arrow", Look::model, "models/items/ozeitems.qel3d$ARROW"},
    {"Bolt", Look::model, "models/items/ozeitems.qel3d$QUARREL"},
    {"Nail", Look::model, "models/items/ozeitems.qel3d$NAILSFINISH"},
    {"Leim", Look::model, "models/items/ozeitems.qel3d$LEIM"},
    {"Linen", Look::model, "models/items/ozeitems.qel3d$LINEN"},
    {"Tinte", Look::model, "models/items/ozeitems.qel3d$TINTE"},
    {"Paper", Look::model, "models/items/ozeitems.qel3d$PAPER"},
    {"Morser", Look::model, "models/items/ozeitems.qel3d$MORSER"},
    {"Vine", Look::model, "models/items/ozeitems.qel3d$WINE"},
    {"Pech", Look::model, "models/items/ozeitems.qel3d$PECH"},
    {"RawMeat", Look::model, "models/items/ozeitems.qel3d$MEATRAW"},
    {"Meat", Look::model, "models/items/ozeitems.qel3d$MEAT"},
    {"Apple", Look::model, "models/items/ozeitems.qel3d$APPLEFINISHED"},
    {"Bread", Look::model, "models/items/ozeitems.qel3d$BREAD"},
    {"Cheese", Look::model, "models/items/ozeitems.qel3d$CHEESE"},
    {"Medipack", Look::model, "models/items/ozeitems.qel3d$MEDIPACK"},
    {"HealthPortion", Look::model, "models/items/ozeitems.qel3d$PORTION"},
    {"WaterBottle", Look::model, "models/items/ozeitems.qel3d$WATERBOTTLE"},
    {"Wacholder", Look::model, "models/items/ozeitems.qel3d$WACHOLDER"},
    {"Sausage", Look::model, "models/items/ozeitems.qel3d$SAUSAGE"},
    {"Soup", Look::model, "models/items/ozeitems.qel3d$SOUP"},
    {"Teller2", Look::model, "models/items/ozeitems.qel3d$TELLER2"},
    {"Teller3", Look::model, "models/items/ozeitems.qel3d$TELLER3"},
    {"Teller4", Look::model, "models/items/ozeitems.qel3d$TELLER4"},
    {"BeakerWood", Look::model, "models/items/ozeitems.qel3d$BECHER"},
    {"Schalehochbig", Look::model, "models/items/ozeitems.qel3d$SCHALEHOCHBIG"},
    {"Schalehoch", Look::model, "models/items/ozeitems.qel3d$SCHALEHOCH"},
    {"Schalegrosswood", Look::model, "models/items/ozeitems.qel3d$SCHALEGROSSWOOD"},
    {"Schalekleinwood", Look::model, "models/items/ozeitems.qel3d$SCHALEKLEINWOOD"},
    {"Schneidebrett", Look::model, "models/items/ozeitems.qel3d$SCHNEIDEBRETT"},
    {"Beer", Look::model, "models/items/ozeitems.qel3d$BIERKRUG"},
    // The recipe items.
    {"RecipeOld", Look::picture, "sheet", {230, 215, 170, 255}},
    // Hand tools, weapons and the voxel tools.
    {"Bucket", Look::model, "models/items/ozeitems.qel3d$BUCKET"},
    {"Stick", Look::model, "models/items/ozeitems.qel3d$STICK"},
    {"Sword", Look::model, "models/items/ozeitems.qel3d$SHORTSWORDFINISHED"},
    {"SwordOld", Look::model, "models/items/ozeitems.qel3d$SHORTSWORDOLDFINISHED"},
    {"Knife", Look::model, "models/items/ozeitems.qel3d$KNIFEFINISHED"},
    {"Knife2", Look::model, "models/items/ozeitems.qel3d$KNIFEFINISHED2"},
    {"LongSword", Look::model, "models/items/ozeitems.qel3d$LONGSWORDFINISHED"},
    {"Torch", Look::model, "models/items/ozeitems.qel3d$TORCH"},
    {"Lamp2", Look::model, "models/items/ozeitems.qel3d$LAMP"},
    {"Latern", Look::model, "models/items/latern.qel3d$LAMP"},
    {"Lighter", Look::model, "models/items/ozeitems.qel3d$LIGHTER"},
    {"PickaxeOld", Look::model, "models/items/handtoolsworld.qel3d$pickaxeworld.dae", {130, 75, 35, 120}},
    {"ShovelOld", Look::model, "models/items/handtoolsworld.qel3d$shovelworld.dae", {130, 75, 35, 120}},
    {"AxeOld", Look::model, "models/items/handtoolsworld.qel3d$axeworld.dae", {130, 75, 35, 120}},
    {"Pickaxe", Look::model, "models/items/handtoolsworld.qel3d$pickaxeworld.dae"},
    {"Shovel", Look::model, "models/items/handtoolsworld.qel3d$shovelworld.dae"},
    {"Axe", Look::model, "models/items/handtoolsworld.qel3d$axeworld.dae"},
    {"Pistole", Look::model, "models/weapons/PistoleLowColl.qel3d"},
    {"9mmammo", Look::picture, "cartridges", {200, 160, 60, 255}},
    {"Quarrel", Look::model, "models/items/ozeitems.qel3d$QUARREL", {230, 90, 30, 110}},
    {"BaseTool", Look::picture, "tool", {90, 160, 110, 255}},
    {"UniversalTool", Look::picture, "tool", {80, 140, 230, 255}, Shape::diamond},
    // The block types (appended: the cells above stay where they are).
    {"Dirt", Look::block, "Dirt"},
    {"Stone", Look::block, "Stone"},
    {"Stones", Look::block, "Stones"},
    {"Street", Look::block, "Street"},
    {"Sand", Look::block, "Sand"},
    {"RedSand", Look::block, "RedSand"},
    {"Gravel", Look::block, "Gravel"},
    {"Clay", Look::block, "Clay"},
    {"Snow", Look::block, "Snow", {}, Shape::square, Mark::heap},
    {"Ice", Look::block, "Ice"},
    {"Barkdust", Look::block, "Barkdust", {}, Shape::square, Mark::heap},
    {"Ivy", Look::block, "Ivy"},
    {"Granite", Look::block, "Granite"},
    {"GraniteUser", Look::block, "Granite", {}, Shape::square, Mark::user},
    {"Sandstone", Look::block, "Sandstone"},
    {"Limestone", Look::block, "Limestone"},
    {"Lime", Look::block, "Lime"},
    {"Neutronium", Look::block, "Carbon", {70, 20, 110, 110}},
    {"VisibleNeutronium", Look::block, "Titan", {130, 70, 220, 120}},
    {"Air", Look::block, "Default", {200, 230, 255, 170}},
    {"EntityPlaceHolder", Look::block, "Default", {230, 60, 200, 120}},
    {"WaterInfinite", Look::block, "Water"},
    {"TempLava", Look::block, "Lava"},
    {"Brick", Look::block, "Brick"},
    {"BrickStone", Look::block, "BrickStone"},
    {"BrickRound", Look::block, "BrickRound"},
    {"Planks", Look::block, "Planks"},
    {"Glass", Look::block, "Glass"},
    {"Grid", Look::block, "Grid"},
    {"GridCoarse", Look::block, "GridCoarse"},
    {"Grate", Look::block, "Grate"},
    {"GrateCoarse", Look::block, "GrateCoarse"},
    {"Railing", Look::block, "Railing"},
    {"Fence", Look::block, "Fence"},
    {"Concrete", Look::block, "Concrete"},
    {"SteelConcrete", Look::block, "SteelConcrete"},
    {"CobbleStone", Look::block, "CobbleStone"},
    {"ClayWall", Look::block, "Clay", {}, Shape::square, Mark::wall},
    {"StoneWall", Look::block, "Stone", {}, Shape::square, Mark::wall},
    {"Sandwall", Look::block, "Sandwall", {215, 160, 90, 70}},
    {"GraniteWall", Look::block, "Granite", {}, Shape::square, Mark::wall},
    {"SandstoneWall", Look::block, "Sandstone", {}, Shape::square, Mark::wall},
    {"MetalFloor", Look::block, "MetalFloor"},
    {"Tiles", Look::block, "Tiles"},
    {"Coal", Look::block, "Coal"},
    {"CoalUser", Look::block, "Coal", {}, Shape::square, Mark::user},
    {"IronOre", Look::block, "IronOre"},
    {"IronOreUser", Look::block, "IronOre", {}, Shape::square, Mark::user},
    {"GoldOre", Look::block, "GoldOre"},
    {"GoldOreUser", Look::block, "GoldOre", {}, Shape::square, Mark::user},
    {"DiamondOre", Look::block, "DiamondOre"},
    {"DiamondOreUser", Look::block, "DiamondOre", {}, Shape::square, Mark::user},
    {"LithiumOre", Look::block, "LithiumOre"},
    {"LithiumOreUser", Look::block, "LithiumOre", {}, Shape::square, Mark::user},
    {"ChromOre", Look::block, "ChromOre"},
    {"ChromOreUser", Look::block, "ChromOre", {}, Shape::square, Mark::user},
    {"CopperOre", Look::block, "CopperOre"},
    {"CopperOreUser", Look::block, "CopperOre", {}, Shape::square, Mark::user},
    {"AluOre", Look::block, "AluOre"},
    {"AluOreUser", Look::block, "AluOre", {}, Shape::square, Mark::user},
    {"SiliconOre", Look::block, "SiliconOre"},
    {"SiliconOreUser", Look::block, "SiliconOre", {}, Shape::square, Mark::user},
    {"TitanOre", Look::block, "TitanOre"},
    {"TitanOreUser", Look::block, "TitanOre", {}, Shape::square, Mark::user},
    {"Petroleum", Look::block, "Petroleum"},
    {"PetroleumUser", Look::block, "Petroleum", {}, Shape::square, Mark::user},
    {"Sulfur", Look::block, "Sulfur"},
    {"SulfurUser", Look::block, "Sulfur", {}, Shape::square, Mark::user},
    {"Iron", Look::block, "Iron", {}, Shape::square, Mark::ingots},
    {"Gold", Look::block, "Gold", {}, Shape::square, Mark::ingots},
    {"Copper", Look::block, "Copper", {}, Shape::square, Mark::ingots},
    {"Titan", Look::block, "Titan", {}, Shape::square, Mark::ingots},
    {"Carbon", Look::block, "Carbon"},
    {"RedColor", Look::block, "RedColor", {}, Shape::square, Mark::heap},
    {"GreenColor", Look::block, "GreenColor", {}, Shape::square, Mark::heap},
    {"BlueColor", Look::block, "BlueColor", {}, Shape::square, Mark::heap},
    {"BlackColor", Look::block, "BlackColor", {}, Shape::square, Mark::heap},
    {"Indigo", Look::block, "Indigo", {}, Shape::square, Mark::heap},
    {"Cotton", Look::block, "Cotton"},
    {"Wood", Look::block, "Wood", {}, Shape::square, Mark::log},
    {"PalmTreeWood", Look::block, "PalmTreeWood", {}, Shape::square, Mark::log},
    {"WoodUser", Look::block, "Wood", {}, Shape::square, Mark::userLog},
    {"Cactus", Look::block, "Cactus"},
    {"Leafs", Look::foliage, "Leaf1"},
    {"Leaf", Look::foliage, "Leaf2"},
    {"Leaf1_2", Look::foliage, "PlantLeaf1"},
    {"Leaf1_3", Look::foliage, "PlantLeaf2"},
    {"LeafOak", Look::foliage, "Shrub1"},
    {"LeafBigOak", Look::foliage, "Shrub2"},
    {"LeafBeech", Look::foliage, "SimpleTreeGrow"},
    {"LeafBigBeech", Look::foliage, "Shrub3"},
    {"LeafSavanna", Look::foliage, "Plant4"},
    {"LeafFir", Look::foliage, "Fir2"},
    {"ShrubDead", Look::block, "ShrubDead"},
    {"ShrubDeadSmall", Look::block, "ShrubDead", {170, 150, 110, 110}},
    {"Shrub", Look::block, "Shrub1"},
    {"ShrubSmall", Look::block, "Shrub2"},
    {"ShrubSmaller", Look::block, "Shrub3"},
    {"ShrubBig", Look::block, "Leaf1"},
    {"TropicalPlant1", Look::block, "PalmLeaf4"},
    {"TropicalPlant2", Look::block, "PalmLeaf5"},
    {"TropicalPlant3", Look::block, "PalmLeaf6"},
    {"TropicalPlant4", Look::block, "PalmLeaf7"},
    {"TropicalPlant5", Look::block, "PalmLeaf2B"},
    {"Flower", Look::block, "Flower2"},
    {"FlowerHeal", Look::block, "Flower4"},
    {"FlowerRed", Look::block, "Flower"},
    {"FlowerYellow", Look::block, "Flower3"},
    {"Fern", Look::block, "Fern"},
    {"Fern2", Look::block, "Fern2"},
    {"FernSun", Look::block, "SmallPlant2"},
    {"FernSun2", Look::block, "SmallPlant3"},
    {"Fungus", Look::block, "Fungus"},
    {"LowWaterPlant", Look::block, "Grass1"},
    {"WaterPlant", Look::block, "WaterPlant"},
    {"HealPlant1", Look::block, "SmallPlant1"},
    {"HealPlant2", Look::block, "Grass2"},
    {"HealPlant3", Look::block, "PlantLeaf2"},
    {"BoneCorn", Look::block, "BoneCorn"},
    {"Farberwaid", Look::block, "Farberwaid"},
    {"Schlehdorn", Look::block, "Leaf2"},
    {"Electronic_Wire", Look::block, "Electronic_Wire"},
    {"Electronic_Contact_In", Look::block, "Electronic_Contact_In"},
    {"Electronic_Contact_Out", Look::block, "Electronic_Contact_Out"},
    {"Electronic_Contact_Read", Look::block, "Electronic_Contact_Read"},
    {"Electronic_Black", Look::block, "Electronic_Black", {40, 50, 80, 110}},
    {"Electronic_Desc_Not", Look::block, "Electronic_Desc_Not"},
    {"Electronic_Desc_Or", Look::block, "Electronic_Desc_Or"},
    {"Electronic_Desc_And", Look::block, "Electronic_Desc_And"},
    {"Electronic_Desc_NAnd", Look::block, "Electronic_Desc_NAnd"},
    {"Electronic_Desc_FlipFlop", Look::block, "Electronic_Desc_FlipFlop"},
    {"Electronic_Desc_Clock", Look::block, "Electronic_Desc_Clock"},
    // The placeable objects.
    {"Boat", Look::model, "models/items/voxelentitiesB.qel3d$BOOTFINISH"},
    {"3DPrinter", Look::model, "models/items/voxelentities.qel3d$MODERN_3DPRINTER"},
    {"Table", Look::model, "models/items/voxelentities.qel3d$TISCH"},
    {"Bookrest", Look::model, "models/items/voxelentities.qel3d$LESEPULT"},
    {"Stool", Look::model, "models/items/voxelentities.qel3d$HOCKER"},
    {"Chair", Look::model, "models/items/voxelentities.qel3d$CHAIR"},
    {"Candle", Look::model, "models/items/voxelentities.qel3d$CANDLE"},
    {"Voxel_Metal_Crate", Look::model, "models/items/voxelentitiesB.qel3d$METALLKISTEFINISH"},
    {"Detonator", Look::model, "models/items/voxelentitiesSmall.qel3d$DYNAMITEFINISH"},
    {"ChestSmall", Look::model, "models/items/voxelentities.qel3d$CHEST2"},
    {"Box", Look::model, "models/items/voxelentities.qel3d$BOX"},
    {"Barrel", Look::model, "models/items/voxelentities.qel3d$FASS"},
    {"BarrelNew", Look::model, "models/items/voxelentities.qel3d$FASSNEW"},
    {"Cabinet", Look::model, "models/items/voxelentities.qel3d$SCHRANK"},
    {"Shelf", Look::model, "models/items/voxelentities.qel3d$REGAL"},
    {"HangingCandle", Look::model, "models/items/voxelentities.qel3d$HANGING_CANDLE"},
    {"StandingTorch", Look::model, "models/items/voxelentitiesB.qel3d$STANDINGTORCHFINISH"},
    {"Lamp", Look::model, "models/items/voxelentities.qel3d$LAMPINACTIVE"},
    {"Voxel_Sign", Look::model, "models/items/voxelentitiesB.qel3d$SIGN", {}, Shape::square, Mark::back},
    {"Voxel_Wall_Sign", Look::model, "models/items/voxelentitiesB.qel3d$WALLSIGN", {}, Shape::square, Mark::back},
    {"Voxel_Ground_Sign", Look::model, "models/items/voxelentitiesB.qel3d$GROUNDSIGNFINISH", {}, Shape::square, Mark::back},
    {"Voxel_Road_Sign", Look::model, "models/items/voxelentitiesB.qel3d$DIRSIGNFINISH", {}, Shape::square, Mark::back},
    {"Voxel_Painting", Look::model, "models/items/voxelentitiesB.qel3d$PAINTING1FINISH", {}, Shape::square, Mark::back},
    {"Voxel_Fence2m", Look::model, "models/items/voxelentitiesB.qel3d$FENCEFINISH"},
    {"BarFramework2m", Look::model, "models/items/voxelentitiesB.qel3d$BARFRAMEWORKFINISH"},
    {"BasePlateStart", Look::model, "models/items/voxelentitiesB.qel3d$BASEPLATESTARTFINISH", {80, 110, 170, 90}},
    {"BasePlateWood", Look::model, "models/items/voxelentitiesB.qel3d$GERUSTPLANEBFINISH"},
    {"FrameBasePlate", Look::model, "models/items/voxelentitiesB.qel3d$GERUSTPLANEFINISH"},
    {"Framework1m", Look::model, "models/items/voxelentitiesB.qel3d$FRAMEWORK1MFINISH"},
    {"Framework2m", Look::model, "models/items/voxelentitiesB.qel3d$FRAMEWORK2MFINISH"},
    {"Framework1mB", Look::model, "models/items/voxelentitiesB.qel3d$FRAMEWORK1MBFINISH"},
    {"Framework2mB", Look::model, "models/items/voxelentitiesB.qel3d$FRAMEWORK2MBFINISH"},
    {"WoodRamp1m", Look::model, "models/items/voxelentitiesB.qel3d$WOODRAMP1MFINISH"},
    {"WoodRamp2m", Look::model, "models/items/voxelentitiesB.qel3d$WOODRAMP2MFINISH"},
    {"Voxel_Fence1m", Look::model, "models/items/voxelentitiesB.qel3d$FENCE1MFINISH"},
    {"WoodRailing", Look::model, "models/items/voxelentitiesB.qel3d$WOODRAILINGFINISH"},
    {"Voxel_WoodenStairs", Look::model, "models/items/voxelentitiesB.qel3d$WOODENSTAIRSFINISH"},
    {"Voxel_WoodenStairsRailing", Look::model, "models/items/voxelentitiesB.qel3d$WOODENSTAIRSGELANDERFINISH"},
    {"Voxel_Fence_End", Look::model, "models/items/voxelentitiesB.qel3d$FENCEONEFINISH"},
    {"Voxel_Ladder_1_4m", Look::model, "models/items/voxelentities.qel3d$MODERN_LADDER"},
    {"Voxel_Ladder_1_2m", Look::model, "models/items/voxelentities.qel3d$MODERN_LADDER2"},
    {"Voxel_Ladder_1m", Look::model, "models/items/voxelentities.qel3d$MODERN_LADDER4"},
    {"Voxel_Ladder_2m", Look::model, "models/items/voxelentities.qel3d$MODERN_LADDER8"},
    {"Voxel_Wooden_Door", Look::model, "models/items/voxelentitiesB.qel3d$WOODDOORFINISHED"},
    {"Voxel_Old_Wooden_Door", Look::model, "models/items/voxelentitiesB.qel3d$DOOR2FINISH"},
    {"Voxel_Electronic_Wooden_Door", Look::model, "models/items/voxelentitiesB.qel3d$DOOR2FINISH", {60, 150, 90, 90}},
    {"Target", Look::model, "models/items/voxelentitiesB.qel3d$ORIGINREAD"},
    {"Origin", Look::model, "models/items/voxelentitiesB.qel3d$TARGETREAD"},
    {"LED", Look::model, "models/items/voxelentitiesB.qel3d$LEDFINISH"},
    {"Wall_Button", Look::model, "models/items/voxelentitiesB.qel3d$BUTTONFINISH"},
    {"ButtonGround", Look::model, "models/items/voxelentitiesB.qel3d$BUTTONGROUND"},
    {"Switch", Look::model, "models/items/voxelentitiesB.qel3d$SWITCHOFF"},
    {"Not", Look::block, "Electronic_Desc_Not", {}, Shape::square, Mark::slab},
    {"Clock", Look::block, "Electronic_Desc_Clock", {}, Shape::square, Mark::slab},
    {"FlipFlop", Look::block, "Electronic_Desc_FlipFlop", {}, Shape::square, Mark::slab},
    {"And", Look::block, "Electronic_Desc_And", {}, Shape::square, Mark::slab},
    {"Or", Look::block, "Electronic_Desc_Or", {}, Shape::square, Mark::slab},
    {"Nand", Look::block, "Electronic_Desc_NAnd", {}, Shape::square, Mark::slab},
    // The construction-set parts: an end part reddish, an edge yellowish, a
    // corner part bluish (their models differ little).
    {"IronFence1m_x_1m", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE1MFINISH"},
    {"IronFence1m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE1MEDGEFINISH", {230, 200, 50, 70}},
    {"IronFence1m_End", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE1MENDFINISH", {200, 60, 50, 70}},
    {"IronFence1m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE1M3PARTFINISH", {60, 120, 230, 70}},
    {"IronFence2m_x_2m", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE2MFINISH"},
    {"IronFence2m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE2MEDGEFINISH", {230, 200, 50, 70}},
    {"IronFence2m_End", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE2MENDFINISH", {200, 60, 50, 70}},
    {"IronFence2m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCE2M3PARTFINISH", {60, 120, 230, 70}},
    {"IronFence05m_x_05m", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCEHALFMETERFINISH"},
    {"IronFence05m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCEHALFMETEREDGEFINISH", {230, 200, 50, 70}},
    {"IronFence05m_End", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCEHALFMETERENDFINISH", {200, 60, 50, 70}},
    {"IronFence05m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$IRONFENCEHALFMETER3PARTFINISH", {60, 120, 230, 70}},
    {"WoodFence1m_x_1m", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE1MFINISH"},
    {"WoodFence1m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE1MEDGEFINISH", {230, 200, 50, 70}},
    {"WoodFence1m_End", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE1MENDFINISH", {200, 60, 50, 70}},
    {"WoodFence1m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE1M3PARTFINISH", {60, 120, 230, 70}},
    {"WoodFence2m_x_2m", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE2MFINISH"},
    {"WoodFence2m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE2MEDGEFINISH", {230, 200, 50, 70}},
    {"WoodFence2m_End", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE2MENDFINISH", {200, 60, 50, 70}},
    {"WoodFence2m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCE2M3PARTFINISH", {60, 120, 230, 70}},
    {"WoodFence05m_x_05m", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCEHALFMETERFINISH"},
    {"WoodFence05m_Edge", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCEHALFMETEREDGEFINISH", {230, 200, 50, 70}},
    {"WoodFence05m_End", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCEHALFMETERENDFINISH", {200, 60, 50, 70}},
    {"WoodFence05m_3Corners", Look::model, "models/items/voxelentitiesB.qel3d$WOODFENCEHALFMETER3PARTFINISH", {60, 120, 230, 70}},
    // The block shapes.
    {"Shape_Box", Look::voxelShape, "Box"},
    {"Shape_Flat_Box", Look::voxelShape, "Flat_Box"},
    {"Shape_Wall", Look::voxelShape, "Wall"},
    {"Shape_Bar", Look::voxelShape, "Bar"},
    {"Shape_Horizontal_Bar", Look::voxelShape, "Horizontal_Bar"},
    {"Shape_Cylinder", Look::voxelShape, "Cylinder"},
    {"Shape_Pillar", Look::voxelShape, "Pillar"},
    {"Shape_Pillar_Quarter", Look::voxelShape, "Pillar_Quarter"},
    {"Shape_Cylinder_Complement", Look::voxelShape, "Cylinder_Complement"},
    {"Shape_Complement_Pillar", Look::voxelShape, "Complement_Pillar"},
    {"Shape_Quarter_Complement_Pillar", Look::voxelShape, "Quarter_Complement_Pillar"},
    {"Shape_Ramp", Look::voxelShape, "Ramp"},
    {"Shape_Ramp_Low_Slope", Look::voxelShape, "Ramp_Low_Slope"},
    {"Shape_Ramp_High_Slope", Look::voxelShape, "Ramp_High_Slope"},
    {"Shape_Stairs", Look::voxelShape, "Stairs"},
    {"Shape_Stairs_Low_Slope", Look::voxelShape, "Stairs_Low_Slope"},
    {"Shape_Stairs_High_Slope", Look::voxelShape, "Stairs_High_Slope"},
    // What the basic voxel tools collect (their second icons).
    {"Water", Look::block, "Water"},
    // The coloured plaster blocks and the pottery of the same colours.
    {"PlasterWhite", Look::block, "PlasterWhite"},
    {"PlasterBlack", Look::block, "PlasterBlack"},
    {"PlasterAqua", Look::block, "PlasterAqua"},
    {"PlasterBlue", Look::block, "PlasterBlue"},
    {"PlasterFuchsia", Look::block, "PlasterFuchsia"},
    {"PlasterGray", Look::block, "PlasterGray"},
    // The texture layer draws green and lime plaster alike; the green
    // icons are darkened to the voxel colour green.
    {"PlasterGreen", Look::block, "PlasterGreen", {0, 128, 0, 150}},
    {"PlasterLime", Look::block, "PlasterLime"},
    {"PlasterMaroon", Look::block, "PlasterMaroon"},
    {"PlasterNavy", Look::block, "PlasterNavy"},
    {"PlasterOlive", Look::block, "PlasterOlive"},
    {"PlasterPurple", Look::block, "PlasterPurple"},
    {"PlasterRed", Look::block, "PlasterRed"},
    {"PlasterSilver", Look::block, "PlasterSilver"},
    {"PlasterTeal", Look::block, "PlasterTeal"},
    {"PlasterYellow", Look::block, "PlasterYellow"},
    {"PotteryWhite", Look::vase, "PlasterWhite"},
    {"PotteryBlack", Look::vase, "PlasterBlack"},
    {"PotteryAqua", Look::vase, "PlasterAqua"},
    {"PotteryBlue", Look::vase, "PlasterBlue"},
    {"PotteryFuchsia", Look::vase, "PlasterFuchsia"},
    {"PotteryGray", Look::vase, "PlasterGray"},
    {"PotteryGreen", Look::vase, "PlasterGreen", {0, 128, 0, 150}},
    {"PotteryLime", Look::vase, "PlasterLime"},
    {"PotteryMaroon", Look::vase, "PlasterMaroon"},
    {"PotteryNavy", Look::vase, "PlasterNavy"},
    {"PotteryOlive", Look::vase, "PlasterOlive"},
    {"PotteryPurple", Look::vase, "PlasterPurple"},
    {"PotteryRed", Look::vase, "PlasterRed"},
    {"PotterySilver", Look::vase, "PlasterSilver"},
    {"PotteryTeal", Look::vase, "PlasterTeal"},
    {"PotteryYellow", Look::vase, "PlasterYellow"},
    // The plants of the grown phases, the palms' crowns.
    {"VinePlant", Look::block, "VinePlant"},
    {"CottonPlant", Look::block, "CottonPlant"},
    {"LeafPalmTree", Look::foliage, "PalmLeaf"},
    {"LeafSmallPalmTree", Look::foliage, "PalmLeaf3B", {140, 180, 50, 90}},
    {"VinePlantFinishWithSeed", Look::block, "VinePlantWithSeeds"},
    {"CottonPlantFinishWithSeed", Look::block, "CottonPlantWithSeeds"},
    // The seeds: the plant small, with its seeds before it.
    {"BoneCornSeed", Look::block, "BoneCorn", {}, Shape::square, Mark::seed},
    {"CactusSeed", Look::block, "Cactus", {}, Shape::square, Mark::seed},
    {"CottonPlantSeed", Look::block, "CottonPlant", {}, Shape::square, Mark::seed},
    {"FarberwaidSeed", Look::block, "Farberwaid", {}, Shape::square, Mark::seed},
    {"Fern2Seed", Look::block, "Fern2", {}, Shape::square, Mark::seed},
    {"FernSeed", Look::block, "Fern", {}, Shape::square, Mark::seed},
    {"FernSun2Seed", Look::block, "SmallPlant3", {}, Shape::square, Mark::seed},
    {"FernSunSeed", Look::block, "SmallPlant2", {}, Shape::square, Mark::seed},
    {"FlowerHealSeed", Look::block, "Flower4", {}, Shape::square, Mark::seed},
    {"FlowerRedSeed", Look::block, "Flower", {}, Shape::square, Mark::seed},
    {"FlowerSeed", Look::block, "Flower2", {}, Shape::square, Mark::seed},
    {"FlowerYellowSeed", Look::block, "Flower3", {}, Shape::square, Mark::seed},
    {"FungusSeed", Look::block, "Fungus", {}, Shape::square, Mark::seed},
    {"HealPlant1Seed", Look::block, "SmallPlant1", {}, Shape::square, Mark::seed},
    {"HealPlant2Seed", Look::block, "Grass2", {}, Shape::square, Mark::seed},
    {"HealPlant3Seed", Look::block, "PlantLeaf2", {}, Shape::square, Mark::seed},
    {"LeafBeechSeed", Look::foliage, "SimpleTreeGrow", {}, Shape::square, Mark::seed},
    {"LeafFirSeed", Look::foliage, "Fir2", {}, Shape::square, Mark::seed},
    {"LeafOakSeed", Look::foliage, "Shrub1", {}, Shape::square, Mark::seed},
    {"LeafPalmTreeSeed", Look::foliage, "PalmLeaf", {}, Shape::square, Mark::seed},
    {"LeafSavannaSeed", Look::foliage, "Plant4", {}, Shape::square, Mark::seed},
    {"LeafSmallPalmTreeSeed", Look::foliage, "PalmLeaf3B", {140, 180, 50, 90}, Shape::square, Mark::seed},
    {"LeafsSeed", Look::foliage, "Leaf1", {}, Shape::square, Mark::seed},
    {"LowWaterPlantSeed", Look::block, "Grass1", {}, Shape::square, Mark::seed},
    {"SchlehdornSeed", Look::block, "Leaf2", {}, Shape::square, Mark::seed},
    {"ShrubBigSeed", Look::block, "Leaf1", {}, Shape::square, Mark::seed},
    {"ShrubSeed", Look::block, "Shrub1", {}, Shape::square, Mark::seed},
    {"ShrubSmallSeed", Look::block, "Shrub2", {}, Shape::square, Mark::seed},
    {"ShrubSmallerSeed", Look::block, "Shrub3", {}, Shape::square, Mark::seed},
    {"TropicalPlant1Seed", Look::block, "PalmLeaf4", {}, Shape::square, Mark::seed},
    {"TropicalPlant2Seed", Look::block, "PalmLeaf5", {}, Shape::square, Mark::seed},
    {"TropicalPlant3Seed", Look::block, "PalmLeaf6", {}, Shape::square, Mark::seed},
    {"TropicalPlant4Seed", Look::block, "PalmLeaf7", {}, Shape::square, Mark::seed},
    {"TropicalPlant5Seed", Look::block, "PalmLeaf2B", {}, Shape::square, Mark::seed},
    {"VinePlantSeed", Look::block, "VinePlant", {}, Shape::square, Mark::seed},
    {"WaterPlantSeed", Look::block, "WaterPlant", {}, Shape::square, Mark::seed},
    // The tinted glass blocks.
    {"GlassBlack", Look::block, "Glass", {0, 0, 0, 150}},
    {"GlassAqua", Look::block, "Glass", {0, 255, 255, 150}},
    {"GlassBlue", Look::block, "Glass", {0, 0, 255, 150}},
    {"GlassFuchsia", Look::block, "Glass", {255, 0, 255, 150}},
    {"GlassGray", Look::block, "Glass", {128, 128, 128, 150}},
    {"GlassGreen", Look::block, "Glass", {0, 128, 0, 150}},
    {"GlassLime", Look::block, "Glass", {0, 255, 0, 150}},
    {"GlassMaroon", Look::block, "Glass", {128, 0, 0, 150}},
    {"GlassNavy", Look::block, "Glass", {0, 0, 128, 150}},
    {"GlassOlive", Look::block, "Glass", {128, 128, 0, 150}},
    {"GlassPurple", Look::block, "Glass", {128, 0, 128, 150}},
    {"GlassRed", Look::block, "Glass", {255, 0, 0, 150}},
    {"GlassSilver", Look::block, "Glass", {192, 192, 192, 150}},
    {"GlassTeal", Look::block, "Glass", {0, 128, 128, 150}},
    {"GlassYellow", Look::block, "Glass", {255, 255, 0, 150}},
    // Items and objects that share a model with another: their own tint.
    {"HealthPortion1", Look::model, "models/items/ozeitems.qel3d$PORTION", {230, 120, 20, 150}},
    {"HealthPortion2", Look::model, "models/items/ozeitems.qel3d$PORTION", {150, 40, 220, 170}},
    {"VelmorthsAxe", Look::model, "models/items/handtoolsworld.qel3d$axeworld.dae", {230, 190, 60, 140}},
    {"PistoleSpecial", Look::model, "models/weapons/PistoleLowColl.qel3d", {60, 90, 150, 150}},
    {"Barrel1", Look::model, "models/items/voxelentities.qel3d$FASS", {90, 60, 40, 120}},
    {"Voxel_Torch", Look::model, "models/items/voxelentities.qel3d$TORCH"},
    {"Voxel_Painting_Landscape", Look::model, "models/items/voxelentitiesB.qel3d$PAINTING1FINISH", {}, Shape::square, Mark::back},
    {"Voxel_Painting_Duck", Look::model, "models/items/voxelentitiesB.qel3d$PAINTING2FINISH", {}, Shape::square, Mark::back},
    {"TempWater", Look::block, "Water", {20, 40, 90, 120}, Shape::square, Mark::slab},
    // The carried things of the map classes.
    {"BackPack", Look::model, "models/items/ozeitems.qel3d$BACKPACKFINISHED"},
    {"Ammo9mmClip", Look::model, "models/weapons/ammo9mm.qel3d"},
    {"HealthPackClip", Look::model, "models/weapons/ammo9mm.qel3d", {220, 40, 40, 170}},
    {"BreakAble", Look::picture, "crate", {150, 150, 155, 255}},
    {"PushAble", Look::picture, "crate", {160, 110, 60, 255}},
};

constexpr int iconCount() { return static_cast<int>(sizeof(kIcons) / sizeof(kIcons[0])); }
constexpr int rowCount() { return (iconCount() + kColumns - 1) / kColumns; }
constexpr int atlasWidth() { return kColumns * kIconSize; }
constexpr int atlasHeight() { return rowCount() * kIconSize; }

// The icon of that name, null when the atlas has none.
inline const Icon* findIcon(const char* name)
{
    for (const Icon& icon : kIcons)
        if (std::strcmp(icon.name, name) == 0)
            return &icon;
    return nullptr;
}
inline int indexOf(const char* name)
{
    const Icon* icon = findIcon(name);
    return icon ? int(icon - kIcons) : -1;
}

// The icon's rectangle in pixels of the atlas, y growing downwards; the
// maximum is exclusive.
struct Bounds {
    int minX, minY, maxX, maxY;
};
constexpr Bounds bounds(int index)
{
    const int x = (index % kColumns) * kIconSize;
    const int y = (index / kColumns) * kIconSize;
    return {x, y, x + kIconSize, y + kIconSize};
}

// How far a pixel (its centre) lies inside a flat sign, in pixels: positive
// inside, negative outside; (x, y) within the cell, 0 .. kIconSize - 1.
inline double insideBy(Shape shape, int x, int y)
{
    const double c = kIconSize / 2.0;
    const double dx = x + 0.5 - c;
    const double dy = y + 0.5 - c;
    const double ax = dx < 0 ? -dx : dx;
    const double ay = dy < 0 ? -dy : dy;
    constexpr double kHalf = 26; // the shapes' half extent
    switch (shape) {
    case Shape::disc:
        return kHalf - std::sqrt(dx * dx + dy * dy);
    case Shape::square:
        return kHalf - (ax > ay ? ax : ay);
    case Shape::diamond:
        // |dx| + |dy| <= kHalf, the distance measured along the axes / sqrt 2.
        return (kHalf - ax - ay) * 0.7071067811865476;
    case Shape::triangle: {
        // Apex up at -kHalf, base at +kHalf; the slanted sides through
        // (±kHalf, kHalf).
        const double base = kHalf - dy;
        const double side = ((dy + kHalf) / 2 - ax) * 0.8944271909999159; // 2 / sqrt 5
        return base < side ? base : side;
    }
    }
    return -1;
}

// The colour of the pixel (x, y) of a flat sign: the inside in the icon's
// colour, a rim of kRimWidth pixels at half its brightness, transparent
// outside.
inline Rgba iconPixel(const Icon& icon, int x, int y)
{
    const double inside = insideBy(icon.shape, x, y);
    if (inside < 0)
        return Rgba{0, 0, 0, 0};
    if (inside < kRimWidth)
        return Rgba{static_cast<uint8_t>(icon.colour.r / 2), static_cast<uint8_t>(icon.colour.g / 2),
                    static_cast<uint8_t>(icon.colour.b / 2), 255};
    return icon.colour;
}

// ---- the view of a model icon ------------------------------------------
//
// A model is seen from the front left and above: turned by kYaw about the
// vertical axis, then tipped by kPitch towards the viewer, projected without
// perspective (x right, y down on the icon), and scaled and moved so that
// its picture's box fills the cell inside kFit pixels of each side. A long
// thin picture (one side more than kLongRatio times the other) is turned
// on the icon to lie along the diagonal from lower left to upper right.

inline constexpr double kYaw = 0.6981317007977318;   // 40 degrees
inline constexpr double kPitch = 0.4363323129985824; // 25 degrees
inline constexpr double kFit = 5;
inline constexpr double kLongRatio = 2.2;

struct Point3 {
    double x, y, z;
};

struct ModelView {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // model -> view (x right, y down, z away)
    double scale = 1, offsetX = 0, offsetY = 0;
    // The icon pixel (and the depth, growing away from the viewer) of a
    // model point.
    Point3 apply(const Point3& p) const
    {
        return {(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z) * scale + offsetX,
                (m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z) * scale + offsetY,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
};

// The view that fits the points (every corner of the model) into the cell;
// from behind, turned half round first.
inline ModelView modelView(const std::vector<Point3>& points, bool fromBehind = false)
{
    ModelView v;
    const double yawAngle = fromBehind ? kYaw + 3.141592653589793 : kYaw;
    const double cy = std::cos(yawAngle), sy = std::sin(yawAngle), cp = std::cos(kPitch), sp = std::sin(kPitch);
    // The model's frame: +x right, +y up, +z away from the viewer. Turned
    // about y (x towards z), then the top tipped towards the viewer; the
    // icon's y grows downwards.
    const double yaw[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const double pitch[3][3] = {{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}};
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                r[i][j] += pitch[i][k] * yaw[k][j];
        }
    for (int j = 0; j < 3; ++j) {
        v.m[0][j] = r[0][j];
        v.m[1][j] = -r[1][j];
        v.m[2][j] = r[2][j];
    }
    const auto extent = [&](double& x0, double& y0, double& x1, double& y1) {
        x0 = y0 = 1e300;
        x1 = y1 = -1e300;
        for (const Point3& p : points) {
            const Point3 q = v.apply(p);
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
    };
    double x0, y0, x1, y1;
    extent(x0, y0, x1, y1);
    if (points.empty() || !(x1 >= x0) || !(y1 >= y0))
        return v;
    const double w = x1 - x0, h = y1 - y0;
    if (w > kLongRatio * h || h > kLongRatio * w) {
        // Along the diagonal: a wide picture turned up by 45 degrees, a
        // tall one down by 45 degrees.
        const double a = w > h ? 0.7853981633974483 : -0.7853981633974483;
        const double c = std::cos(a), s = std::sin(a);
        double t[3][3];
        for (int j = 0; j < 3; ++j) {
            t[0][j] = c * v.m[0][j] + s * v.m[1][j];
            t[1][j] = -s * v.m[0][j] + c * v.m[1][j];
            t[2][j] = v.m[2][j];
        }
        std::memcpy(v.m, t, sizeof t);
        extent(x0, y0, x1, y1);
    }
    const double side = std::max(x1 - x0, y1 - y0);
    v.scale = side > 0 ? (kIconSize - 2 * kFit) / side : 1;
    v.offsetX = kIconSize / 2.0 - (x0 + x1) / 2 * v.scale;
    v.offsetY = kIconSize / 2.0 - (y0 + y1) / 2 * v.scale;
    return v;
}

// A model source's file and group ("" for the whole file).
inline std::string modelFile(const char* source)
{
    const char* mark = std::strchr(source, '$');
    return mark ? std::string(source, size_t(mark - source)) : std::string(source);
}
inline std::string modelGroup(const char* source)
{
    const char* mark = std::strchr(source, '$');
    return mark ? std::string(mark + 1) : std::string();
}

} // namespace itematlas
