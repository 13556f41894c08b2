// The item icon atlas: one picture "hud/ozeitems1.png" of 64 x 64 icons in
// rows of eight, and its layout "hud/ozeitems1.xml", which names every
// icon with its rectangle. The items find their icons by these names; the
// item content adds its icons to the table below (each new name a new cell
// at the end: the cells of the names already there stay where they are).
//
// Every icon is one shape in one colour on a transparent cell: the shape's
// inside in the icon's colour, a rim of kRimWidth pixels at half its
// brightness, everything outside the shape fully transparent. The centre of
// every shape lies inside it, more than kRimWidth pixels away from its rim;
// the cell's corners lie outside every shape.
#pragma once

#include <cmath>
#include <cstdint>

namespace itematlas {

inline constexpr const char* kImageName = "hud/ozeitems1.png";
inline constexpr const char* kLayoutName = "hud/ozeitems1.xml";
inline constexpr int kIconSize = 64;
inline constexpr int kColumns = 8;
inline constexpr int kRimWidth = 3;

enum class Shape { disc, square, diamond, triangle };

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Icon {
    const char* name;
    Shape shape;
    Rgba colour;
};

inline constexpr Icon kIcons[] = {
    // The map markers.
    {"ConstructionSet", Shape::square, {200, 140, 60, 255}},
    {"CampFire", Shape::triangle, {240, 110, 30, 255}},
    {"Chest", Shape::square, {150, 95, 45, 255}},
    {"Bed", Shape::square, {90, 120, 200, 255}},
    {"PlayerTargetMarker", Shape::diamond, {230, 40, 40, 255}},
    {"EmitIcon", Shape::disc, {255, 230, 90, 255}},
    {"Voxel_Sign_Big", Shape::square, {180, 160, 120, 255}},
    // Books, materials, food, drink and tableware.
    {"Book_Tutorial", Shape::square, {120, 40, 40, 255}},
    {"Arrow", Shape::triangle, {170, 150, 110, 255}},
    {"Bolt", Shape::triangle, {130, 130, 140, 255}},
    {"Nail", Shape::diamond, {150, 150, 160, 255}},
    {"Leim", Shape::disc, {230, 220, 170, 255}},
    {"Linen", Shape::square, {225, 215, 190, 255}},
    {"Tinte", Shape::disc, {30, 30, 90, 255}},
    {"Paper", Shape::square, {245, 240, 225, 255}},
    {"Morser", Shape::disc, {160, 160, 150, 255}},
    {"Vine", Shape::disc, {110, 30, 70, 255}},
    {"Pech", Shape::disc, {40, 35, 30, 255}},
    {"RawMeat", Shape::disc, {200, 70, 80, 255}},
    {"Meat", Shape::disc, {140, 70, 40, 255}},
    {"Apple", Shape::disc, {210, 40, 30, 255}},
    {"Bread", Shape::disc, {205, 150, 80, 255}},
    {"Cheese", Shape::triangle, {240, 200, 70, 255}},
    {"Medipack", Shape::square, {240, 240, 240, 255}},
    {"HealthPortion", Shape::diamond, {220, 30, 90, 255}},
    {"WaterBottle", Shape::diamond, {70, 150, 230, 255}},
    {"Wacholder", Shape::diamond, {60, 90, 140, 255}},
    {"Sausage", Shape::disc, {170, 80, 60, 255}},
    {"Soup", Shape::disc, {220, 180, 120, 255}},
    {"Teller2", Shape::disc, {200, 200, 190, 255}},
    {"Teller3", Shape::disc, {190, 180, 170, 255}},
    {"Teller4", Shape::disc, {180, 170, 150, 255}},
    {"BeakerWood", Shape::square, {150, 110, 70, 255}},
    {"Schalehochbig", Shape::triangle, {140, 100, 60, 255}},
    {"Schalehoch", Shape::triangle, {150, 105, 65, 255}},
    {"Schalegrosswood", Shape::disc, {130, 95, 55, 255}},
    {"Schalekleinwood", Shape::disc, {160, 115, 75, 255}},
    {"Schneidebrett", Shape::square, {175, 130, 85, 255}},
    {"Beer", Shape::square, {210, 160, 40, 255}},
    // The recipe items.
    {"RecipeOld", Shape::square, {230, 215, 170, 255}},
    // Hand tools, weapons and the voxel tools.
    {"Bucket", Shape::square, {120, 120, 130, 255}},
    {"Stick", Shape::triangle, {140, 100, 50, 255}},
    {"Sword", Shape::diamond, {200, 205, 215, 255}},
    {"SwordOld", Shape::diamond, {150, 140, 120, 255}},
    {"Knife", Shape::triangle, {190, 195, 205, 255}},
    {"Knife2", Shape::triangle, {160, 170, 185, 255}},
    {"LongSword", Shape::diamond, {215, 220, 235, 255}},
    {"Torch", Shape::triangle, {250, 150, 40, 255}},
    {"Lamp2", Shape::disc, {250, 240, 160, 255}},
    {"Latern", Shape::square, {230, 190, 80, 255}},
    {"Lighter", Shape::square, {200, 60, 40, 255}},
    {"PickaxeOld", Shape::triangle, {120, 110, 100, 255}},
    {"ShovelOld", Shape::square, {125, 105, 85, 255}},
    {"AxeOld", Shape::diamond, {130, 100, 80, 255}},
    {"Pickaxe", Shape::triangle, {160, 165, 175, 255}},
    {"Shovel", Shape::square, {165, 160, 150, 255}},
    {"Axe", Shape::diamond, {175, 150, 130, 255}},
    {"Pistole", Shape::square, {60, 60, 70, 255}},
    {"9mmammo", Shape::disc, {200, 160, 60, 255}},
    {"Quarrel", Shape::triangle, {110, 110, 120, 255}},
    {"BaseTool", Shape::disc, {90, 160, 110, 255}},
    {"UniversalTool", Shape::diamond, {80, 170, 190, 255}},
    // The block types (appended: the cells above stay where they are).
    {"Dirt", Shape::square, {144, 145, 82, 255}},
    {"Stone", Shape::square, {113, 153, 110, 255}},
    {"Stones", Shape::square, {164, 170, 133, 255}},
    {"Street", Shape::square, {128, 213, 117, 255}},
    {"Sand", Shape::square, {164, 181, 73, 255}},
    {"RedSand", Shape::square, {184, 200, 119, 255}},
    {"Gravel", Shape::square, {236, 206, 129, 255}},
    {"Clay", Shape::square, {199, 131, 109, 255}},
    {"Snow", Shape::square, {191, 208, 74, 255}},
    {"Ice", Shape::square, {124, 87, 79, 255}},
    {"Barkdust", Shape::square, {106, 89, 103, 255}},
    {"Ivy", Shape::square, {220, 87, 73, 255}},
    {"Granite", Shape::square, {146, 234, 116, 255}},
    {"GraniteUser", Shape::square, {173, 181, 117, 255}},
    {"Sandstone", Shape::square, {124, 115, 128, 255}},
    {"Limestone", Shape::square, {152, 209, 102, 255}},
    {"Lime", Shape::square, {158, 182, 90, 255}},
    {"Neutronium", Shape::square, {181, 167, 157, 255}},
    {"VisibleNeutronium", Shape::square, {202, 190, 113, 255}},
    {"Air", Shape::square, {232, 70, 106, 255}},
    {"EntityPlaceHolder", Shape::square, {129, 140, 112, 255}},
    {"WaterInfinite", Shape::square, {177, 168, 141, 255}},
    {"TempLava", Shape::square, {173, 171, 103, 255}},
    {"Brick", Shape::square, {108, 180, 150, 255}},
    {"BrickStone", Shape::square, {199, 172, 149, 255}},
    {"BrickRound", Shape::square, {148, 140, 140, 255}},
    {"Planks", Shape::square, {186, 198, 92, 255}},
    {"Glass", Shape::square, {107, 200, 169, 255}},
    {"Grid", Shape::square, {134, 98, 65, 255}},
    {"GridCoarse", Shape::square, {130, 151, 141, 255}},
    {"Grate", Shape::square, {102, 196, 171, 255}},
    {"GrateCoarse", Shape::square, {151, 173, 98, 255}},
    {"Railing", Shape::square, {140, 145, 90, 255}},
    {"Fence", Shape::square, {167, 141, 153, 255}},
    {"Concrete", Shape::square, {69, 157, 94, 255}},
    {"SteelConcrete", Shape::square, {93, 163, 87, 255}},
    {"CobbleStone", Shape::square, {70, 141, 110, 255}},
    {"ClayWall", Shape::square, {81, 191, 100, 255}},
    {"StoneWall", Shape::square, {171, 194, 112, 255}},
    {"Sandwall", Shape::square, {195, 199, 101, 255}},
    {"GraniteWall", Shape::square, {97, 184, 122, 255}},
    {"SandstoneWall", Shape::square, {96, 121, 130, 255}},
    {"MetalFloor", Shape::square, {136, 166, 123, 255}},
    {"Tiles", Shape::square, {87, 183, 146, 255}},
    {"Coal", Shape::square, {104, 137, 78, 255}},
    {"CoalUser", Shape::square, {174, 198, 93, 255}},
    {"IronOre", Shape::square, {194, 207, 82, 255}},
    {"IronOreUser", Shape::square, {124, 160, 146, 255}},
    {"GoldOre", Shape::square, {172, 158, 140, 255}},
    {"GoldOreUser", Shape::square, {174, 104, 105, 255}},
    {"DiamondOre", Shape::square, {133, 200, 135, 255}},
    {"DiamondOreUser", Shape::square, {94, 147, 132, 255}},
    {"LithiumOre", Shape::square, {142, 182, 127, 255}},
    {"LithiumOreUser", Shape::square, {126, 169, 85, 255}},
    {"ChromOre", Shape::square, {184, 160, 108, 255}},
    {"ChromOreUser", Shape::square, {150, 138, 72, 255}},
    {"CopperOre", Shape::square, {142, 178, 106, 255}},
    {"CopperOreUser", Shape::square, {175, 104, 133, 255}},
    {"AluOre", Shape::square, {157, 81, 104, 255}},
    {"AluOreUser", Shape::square, {190, 197, 161, 255}},
    {"SiliconOre", Shape::square, {215, 162, 99, 255}},
    {"SiliconOreUser", Shape::square, {135, 144, 80, 255}},
    {"TitanOre", Shape::square, {113, 152, 170, 255}},
    {"TitanOreUser", Shape::square, {91, 172, 144, 255}},
    {"Petroleum", Shape::square, {120, 147, 140, 255}},
    {"PetroleumUser", Shape::square, {138, 125, 149, 255}},
    {"Sulfur", Shape::square, {134, 162, 119, 255}},
    {"SulfurUser", Shape::square, {80, 134, 81, 255}},
    {"Iron", Shape::square, {212, 139, 76, 255}},
    {"Gold", Shape::square, {101, 92, 79, 255}},
    {"Copper", Shape::square, {101, 121, 94, 255}},
    {"Titan", Shape::square, {186, 72, 153, 255}},
    {"Carbon", Shape::square, {195, 105, 141, 255}},
    {"RedColor", Shape::square, {109, 242, 135, 255}},
    {"GreenColor", Shape::square, {209, 209, 93, 255}},
    {"BlueColor", Shape::square, {139, 134, 115, 255}},
    {"BlackColor", Shape::square, {96, 208, 66, 255}},
    {"Indigo", Shape::square, {243, 203, 111, 255}},
    {"Cotton", Shape::square, {158, 211, 147, 255}},
    {"Wood", Shape::square, {148, 165, 118, 255}},
    {"PalmTreeWood", Shape::square, {119, 193, 126, 255}},
    {"WoodUser", Shape::square, {233, 221, 147, 255}},
    {"Cactus", Shape::square, {131, 154, 129, 255}},
    {"Leafs", Shape::square, {175, 153, 116, 255}},
    {"Leaf", Shape::square, {115, 173, 81, 255}},
    {"Leaf1_2", Shape::square, {159, 86, 121, 255}},
    {"Leaf1_3", Shape::square, {160, 86, 121, 255}},
    {"LeafOak", Shape::square, {101, 149, 131, 255}},
    {"LeafBigOak", Shape::square, {128, 189, 86, 255}},
    {"LeafBeech", Shape::square, {180, 143, 169, 255}},
    {"LeafBigBeech", Shape::square, {152, 134, 151, 255}},
    {"LeafSavanna", Shape::square, {142, 125, 77, 255}},
    {"LeafFir", Shape::square, {196, 130, 157, 255}},
    {"ShrubDead", Shape::square, {103, 150, 130, 255}},
    {"ShrubDeadSmall", Shape::square, {161, 177, 123, 255}},
    {"Shrub", Shape::square, {236, 232, 154, 255}},
    {"ShrubSmall", Shape::square, {182, 161, 131, 255}},
    {"ShrubSmaller", Shape::square, {149, 156, 123, 255}},
    {"ShrubBig", Shape::square, {161, 207, 127, 255}},
    {"TropicalPlant1", Shape::square, {143, 169, 103, 255}},
    {"TropicalPlant2", Shape::square, {144, 169, 103, 255}},
    {"TropicalPlant3", Shape::square, {145, 169, 103, 255}},
    {"TropicalPlant4", Shape::square, {146, 169, 103, 255}},
    {"TropicalPlant5", Shape::square, {147, 169, 103, 255}},
    {"Flower", Shape::square, {125, 111, 111, 255}},
    {"FlowerHeal", Shape::square, {139, 187, 90, 255}},
    {"FlowerRed", Shape::square, {158, 183, 94, 255}},
    {"FlowerYellow", Shape::square, {101, 151, 112, 255}},
    {"Fern", Shape::square, {122, 178, 116, 255}},
    {"Fern2", Shape::square, {156, 150, 139, 255}},
    {"FernSun", Shape::square, {90, 178, 111, 255}},
    {"FernSun2", Shape::square, {225, 160, 108, 255}},
    {"Fungus", Shape::square, {66, 180, 114, 255}},
    {"LowWaterPlant", Shape::square, {157, 94, 101, 255}},
    {"WaterPlant", Shape::square, {162, 118, 129, 255}},
    {"HealPlant1", Shape::square, {176, 131, 165, 255}},
    {"HealPlant2", Shape::square, {177, 131, 165, 255}},
    {"HealPlant3", Shape::square, {178, 131, 166, 255}},
    {"BoneCorn", Shape::square, {89, 148, 87, 255}},
    {"Farberwaid", Shape::square, {119, 90, 150, 255}},
    {"Schlehdorn", Shape::square, {197, 202, 152, 255}},
    {"Electronic_Wire", Shape::square, {138, 143, 143, 255}},
    {"Electronic_Contact_In", Shape::square, {104, 192, 124, 255}},
    {"Electronic_Contact_Out", Shape::square, {190, 124, 157, 255}},
    {"Electronic_Contact_Read", Shape::square, {198, 192, 152, 255}},
    {"Electronic_Black", Shape::square, {186, 200, 137, 255}},
    {"Electronic_Desc_Not", Shape::square, {237, 150, 118, 255}},
    {"Electronic_Desc_Or", Shape::square, {164, 141, 113, 255}},
    {"Electronic_Desc_And", Shape::square, {213, 123, 117, 255}},
    {"Electronic_Desc_NAnd", Shape::square, {101, 232, 121, 255}},
    {"Electronic_Desc_FlipFlop", Shape::square, {179, 179, 123, 255}},
    {"Electronic_Desc_Clock", Shape::square, {203, 174, 121, 255}},
    // The placeable objects.
    {"Boat", Shape::diamond, {185, 117, 92, 255}},
    {"3DPrinter", Shape::diamond, {79, 173, 121, 255}},
    {"Table", Shape::diamond, {220, 189, 156, 255}},
    {"Bookrest", Shape::diamond, {124, 135, 145, 255}},
    {"Stool", Shape::diamond, {124, 153, 127, 255}},
    {"Chair", Shape::diamond, {178, 219, 125, 255}},
    {"Candle", Shape::diamond, {116, 154, 144, 255}},
    {"Voxel_Metal_Crate", Shape::diamond, {124, 151, 105, 255}},
    {"Detonator", Shape::diamond, {132, 179, 83, 255}},
    {"ChestSmall", Shape::diamond, {91, 192, 118, 255}},
    {"Box", Shape::diamond, {86, 73, 110, 255}},
    {"Barrel", Shape::diamond, {192, 112, 142, 255}},
    {"BarrelNew", Shape::diamond, {133, 210, 125, 255}},
    {"Cabinet", Shape::diamond, {179, 208, 145, 255}},
    {"Shelf", Shape::diamond, {200, 205, 153, 255}},
    {"HangingCandle", Shape::diamond, {197, 181, 112, 255}},
    {"StandingTorch", Shape::diamond, {144, 78, 87, 255}},
    {"Lamp", Shape::diamond, {113, 165, 82, 255}},
    {"Voxel_Sign", Shape::diamond, {192, 100, 168, 255}},
    {"Voxel_Wall_Sign", Shape::diamond, {147, 185, 109, 255}},
    {"Voxel_Ground_Sign", Shape::diamond, {123, 90, 147, 255}},
    {"Voxel_Road_Sign", Shape::diamond, {138, 185, 152, 255}},
    {"Voxel_Painting", Shape::diamond, {197, 100, 76, 255}},
    {"Voxel_Fence2m", Shape::diamond, {144, 136, 107, 255}},
    {"BarFramework2m", Shape::diamond, {236, 162, 110, 255}},
    {"BasePlateStart", Shape::diamond, {79, 100, 124, 255}},
    {"BasePlateWood", Shape::diamond, {179, 147, 96, 255}},
    {"FrameBasePlate", Shape::diamond, {116, 123, 91, 255}},
    {"Framework1m", Shape::diamond, {230, 210, 116, 255}},
    {"Framework2m", Shape::diamond, {234, 210, 133, 255}},
    {"Framework1mB", Shape::diamond, {117, 158, 91, 255}},
    {"Framework2mB", Shape::diamond, {132, 160, 124, 255}},
    {"WoodRamp1m", Shape::diamond, {188, 172, 121, 255}},
    {"WoodRamp2m", Shape::diamond, {192, 172, 137, 255}},
    {"Voxel_Fence1m", Shape::diamond, {140, 136, 91, 255}},
    {"WoodRailing", Shape::diamond, {90, 147, 156, 255}},
    {"Voxel_WoodenStairs", Shape::diamond, {118, 177, 109, 255}},
    {"Voxel_WoodenStairsRailing", Shape::diamond, {206, 142, 150, 255}},
    {"Voxel_Fence_End", Shape::diamond, {199, 94, 139, 255}},
    {"Voxel_Ladder_1_4m", Shape::diamond, {151, 199, 125, 255}},
    {"Voxel_Ladder_1_2m", Shape::diamond, {143, 199, 157, 255}},
    {"Voxel_Ladder_1m", Shape::diamond, {105, 72, 143, 255}},
    {"Voxel_Ladder_2m", Shape::diamond, {109, 72, 159, 255}},
    {"Voxel_Wooden_Door", Shape::diamond, {176, 186, 106, 255}},
    {"Voxel_Old_Wooden_Door", Shape::diamond, {240, 125, 150, 255}},
    {"Voxel_Electronic_Wooden_Door", Shape::diamond, {178, 197, 150, 255}},
    {"Target", Shape::diamond, {149, 183, 81, 255}},
    {"Origin", Shape::diamond, {221, 168, 152, 255}},
    {"LED", Shape::diamond, {143, 93, 67, 255}},
    {"Wall_Button", Shape::diamond, {137, 147, 108, 255}},
    {"ButtonGround", Shape::diamond, {170, 208, 103, 255}},
    {"Switch", Shape::diamond, {159, 143, 161, 255}},
    {"Not", Shape::diamond, {198, 98, 123, 255}},
    {"Clock", Shape::diamond, {127, 203, 119, 255}},
    {"FlipFlop", Shape::diamond, {115, 191, 158, 255}},
    {"And", Shape::diamond, {238, 70, 122, 255}},
    {"Or", Shape::diamond, {172, 61, 87, 255}},
    {"Nand", Shape::diamond, {149, 206, 72, 255}},
    // The construction-set parts.
    {"IronFence1m_x_1m", Shape::triangle, {224, 204, 146, 255}},
    {"IronFence1m_Edge", Shape::triangle, {176, 191, 108, 255}},
    {"IronFence1m_End", Shape::triangle, {153, 108, 95, 255}},
    {"IronFence1m_3Corners", Shape::triangle, {216, 160, 146, 255}},
    {"IronFence2m_x_2m", Shape::triangle, {181, 109, 74, 255}},
    {"IronFence2m_Edge", Shape::triangle, {129, 223, 85, 255}},
    {"IronFence2m_End", Shape::triangle, {163, 134, 140, 255}},
    {"IronFence2m_3Corners", Shape::triangle, {109, 115, 160, 255}},
    {"IronFence05m_x_05m", Shape::triangle, {181, 222, 75, 255}},
    {"IronFence05m_Edge", Shape::triangle, {124, 135, 125, 255}},
    {"IronFence05m_End", Shape::triangle, {221, 189, 145, 255}},
    {"IronFence05m_3Corners", Shape::triangle, {176, 154, 88, 255}},
    {"WoodFence1m_x_1m", Shape::triangle, {209, 142, 165, 255}},
    {"WoodFence1m_Edge", Shape::triangle, {161, 129, 128, 255}},
    {"WoodFence1m_End", Shape::triangle, {98, 76, 128, 255}},
    {"WoodFence1m_3Corners", Shape::triangle, {121, 195, 143, 255}},
    {"WoodFence2m_x_2m", Shape::triangle, {166, 174, 94, 255}},
    {"WoodFence2m_Edge", Shape::triangle, {114, 161, 104, 255}},
    {"WoodFence2m_End", Shape::triangle, {108, 166, 108, 255}},
    {"WoodFence2m_3Corners", Shape::triangle, {141, 86, 158, 255}},
    {"WoodFence05m_x_05m", Shape::triangle, {204, 220, 108, 255}},
    {"WoodFence05m_Edge", Shape::triangle, {148, 131, 74, 255}},
    {"WoodFence05m_End", Shape::triangle, {79, 127, 165, 255}},
    {"WoodFence05m_3Corners", Shape::triangle, {102, 229, 79, 255}},
    // The block shapes.
    {"Shape_Box", Shape::disc, {135, 102, 107, 255}},
    {"Shape_Flat_Box", Shape::disc, {149, 106, 96, 255}},
    {"Shape_Wall", Shape::disc, {191, 176, 178, 255}},
    {"Shape_Bar", Shape::disc, {137, 101, 69, 255}},
    {"Shape_Horizontal_Bar", Shape::disc, {152, 207, 129, 255}},
    {"Shape_Cylinder", Shape::disc, {147, 182, 165, 255}},
    {"Shape_Pillar", Shape::disc, {157, 88, 117, 255}},
    {"Shape_Pillar_Quarter", Shape::disc, {111, 154, 148, 255}},
    {"Shape_Cylinder_Complement", Shape::disc, {168, 177, 130, 255}},
    {"Shape_Complement_Pillar", Shape::disc, {177, 231, 77, 255}},
    {"Shape_Quarter_Complement_Pillar", Shape::disc, {140, 223, 142, 255}},
    {"Shape_Ramp", Shape::disc, {184, 201, 130, 255}},
    {"Shape_Ramp_Low_Slope", Shape::disc, {210, 153, 126, 255}},
    {"Shape_Ramp_High_Slope", Shape::disc, {132, 123, 140, 255}},
    {"Shape_Stairs", Shape::disc, {101, 199, 89, 255}},
    {"Shape_Stairs_Low_Slope", Shape::disc, {70, 170, 109, 255}},
    {"Shape_Stairs_High_Slope", Shape::disc, {185, 139, 89, 255}},
    // What the basic voxel tools collect (their second icons).
    {"Water", Shape::disc, {40, 110, 220, 255}},
};

constexpr int iconCount() { return static_cast<int>(sizeof(kIcons) / sizeof(kIcons[0])); }
constexpr int rowCount() { return (iconCount() + kColumns - 1) / kColumns; }
constexpr int atlasWidth() { return kColumns * kIconSize; }
constexpr int atlasHeight() { return rowCount() * kIconSize; }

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

// How far a pixel (its centre) lies inside the shape, in pixels: positive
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

// The colour of the pixel (x, y) of the icon's cell.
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

} // namespace itematlas
