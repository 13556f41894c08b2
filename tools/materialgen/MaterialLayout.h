// The block and terrain textures: the five texture layers of the voxel world
// ("material/terrain/"), each an image with a description document that
// names every material's rectangle, and the 53 single images of the
// additional block materials ("material/office/", "material/mam/"). This
// header is the one list of them: layers, names, cells, recipes and the
// limits the controller's atlas puts on the images. materialgen draws what
// it lists; the game's tests check the game folder against it.
//
// A layer image is a grid of cells. Each cell holds one tile of kTile x
// kTile pixels, framed by a border of kBorder pixels copied from the
// tile's opposite edges (so that filtering and mipmaps near an edge see
// the tile repeat, not the neighbouring cell). The description gives every
// name the tile's rectangle in pixels before scaling: the image pixel
// divided by the layer's scale (a half-size image at scale 0.5 has its
// rectangles written at twice its pixels).
//
// Every tile is periodic: its pattern is a function on the torus of its
// size, and every hard edge of a pattern (mortar, joints, holes, specks)
// lies inside the tile, never between its last and its first column or
// row. So a tile's opposite edges differ by no more than kNoiseStep.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace materialgen {

// The seed the build draws with.
inline constexpr uint32_t kDefaultSeed = 17041;

// What the voxel world controller's atlas takes (its default setup): pages
// of 4096 x 4096 pixels, a border of 32 around every placed image, and
// images of at most one lightmap cell, 128 x 128.
inline constexpr int kAtlasPageSize = 4096;
inline constexpr int kAtlasBorder = 32;
inline constexpr int kAtlasCell = 128;

// The tiles of the layer images and their wrapped border, in image pixels.
inline constexpr int kTile = 64;
inline constexpr int kBorder = 8;
inline constexpr int kCell = kTile + 2 * kBorder;
// Tiles, borders and cells lie on the 8 x 8 blocks of JPEG coding, so a
// JPEG layer codes each border block as a copy of a tile block and decodes
// it to the same pixels.
static_assert(kTile % 8 == 0 && kBorder % 8 == 0);
// The additional materials' images are one tile each.
inline constexpr int kAdditionalSize = 128;

// The largest difference of a colour channel between two neighbouring
// pixels of a tile's noise (grain and smooth noise together); a seam
// between opposite edges is never larger.
inline constexpr int kNoiseStep = 24;
// What JPEG coding (best quality, no chroma subsampling) may add to the
// difference of two pixels of a tile.
inline constexpr int kJpegError = 12;

// The project's random numbers: s = s * 214013 + 2531011, 0 .. 32767.
struct Random {
    uint32_t s;
    explicit Random(uint32_t seed) : s(seed) {}
    int next()
    {
        s = s * 214013u + 2531011u;
        return int((s >> 16) & 0x7FFF);
    }
    double unit() { return next() / 32767.0; }
};

// A stable number of a name (FNV-1a), mixed into the seed of each tile so
// that one material's pixels do not depend on where it stands in a list.
constexpr uint32_t nameKey(const char* name)
{
    uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c)
        h = (h ^ uint8_t(*c)) * 16777619u;
    return h;
}

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// How a tile is drawn.
enum class Recipe {
    ground,   // smooth noise and grain in the base colour
    stone,    // stronger noise, darker clefts
    ore,      // stone with specks of the accent colour
    bricks,   // staggered bricks (base) in mortar (accent)
    tiles,    // square tiles (base) with joints (accent)
    planks,   // boards with grain, dark gaps
    metal,    // brushed streaks
    plaster,  // a flat colour with faint noise
    circuit,  // a board (base) with a trace and a pad of the accent colour
    grid,     // thin bars around square holes
    grate,    // bars around slots
    railing,  // top and bottom rails with posts
    fence,    // upright slats
    glass,    // a thin frame around a tinted pane
    water,    // tinted, half transparent waves
    lava,     // glowing noise with dark crust
    blades,   // plant sprite: grass blades
    flower,   // plant sprite: stem, leaves and a head of the accent colour
    leaves,   // plant sprite: a cluster of leaves
    fir,      // plant sprite: a cone of needles
    palm,     // plant sprite: arching fronds
    fungus,   // plant sprite: stalk and cap
    bark,     // opaque bark for stems
};

struct Material {
    const char* name;
    Recipe recipe;
    Rgb base;
    Rgb accent;
    int variant = 0; // picks sizes of a pattern
};

enum class ImageType { jpeg, png };

struct Layer {
    const char* image;       // in the game folder
    const char* description; // in the game folder
    float scale;             // DescriptionScal: image pixel = description pixel x scale
    ImageType type;
    int columns;
    std::span<const Material> materials;
};

// ---- the names of each layer -------------------------------------------

// The solid layer: the natural ground, every block that defines its own
// material on the solid layer, the sixteen plasters, the electronic parts.
inline constexpr Material kSolidMaterials[] = {
    {"Default", Recipe::ground, {128, 128, 128}, {}},
    // Natural ground.
    {"Dirt", Recipe::ground, {112, 82, 54}, {}},
    {"Grass", Recipe::ground, {78, 132, 48}, {}},
    {"Stone", Recipe::stone, {124, 122, 118}, {}},
    {"Sandstone", Recipe::stone, {196, 170, 120}, {}},
    {"Field", Recipe::planks, {96, 68, 42}, {}, 1},
    {"DirtDry", Recipe::ground, {150, 120, 84}, {}},
    {"DirtWet", Recipe::ground, {74, 54, 38}, {}},
    // Building blocks.
    {"Brick", Recipe::bricks, {160, 70, 50}, {190, 185, 175}},
    {"BrickStone", Recipe::bricks, {130, 128, 122}, {90, 88, 84}, 1},
    {"BrickRound", Recipe::bricks, {150, 110, 80}, {200, 195, 185}, 2},
    {"Planks", Recipe::planks, {168, 124, 76}, {}},
    {"Concrete", Recipe::stone, {170, 170, 166}, {}, 1},
    {"Stones", Recipe::ore, {120, 118, 112}, {90, 88, 84}},
    {"Street", Recipe::ground, {70, 70, 74}, {}},
    {"Sand", Recipe::ground, {222, 200, 140}, {}},
    {"RedSand", Recipe::ground, {190, 100, 60}, {}},
    {"Wood", Recipe::bark, {110, 80, 50}, {}},
    {"PalmTreeWood", Recipe::bark, {140, 110, 70}, {}, 1},
    {"Snow", Recipe::ground, {238, 242, 248}, {}},
    {"Cactus", Recipe::ground, {70, 120, 60}, {}},
    {"Ice", Recipe::ground, {170, 210, 235}, {}},
    {"Gravel", Recipe::ore, {140, 136, 128}, {100, 98, 94}},
    {"Clay", Recipe::ground, {170, 110, 80}, {}},
    {"CobbleStone", Recipe::bricks, {110, 110, 108}, {70, 70, 68}, 3},
    {"SteelConcrete", Recipe::stone, {150, 154, 160}, {}, 1},
    {"Coal", Recipe::ore, {118, 116, 112}, {25, 25, 28}},
    {"RedColor", Recipe::plaster, {200, 30, 30}, {}},
    {"GreenColor", Recipe::plaster, {30, 170, 40}, {}},
    {"BlueColor", Recipe::plaster, {40, 60, 200}, {}},
    {"BlackColor", Recipe::plaster, {24, 24, 24}, {}},
    {"Indigo", Recipe::ground, {60, 50, 130}, {}},
    {"Cotton", Recipe::ground, {236, 232, 222}, {}},
    {"Lime", Recipe::ground, {226, 224, 208}, {}},
    {"Limestone", Recipe::stone, {200, 196, 180}, {}},
    {"Sulfur", Recipe::ore, {120, 118, 110}, {226, 206, 40}},
    {"Iron", Recipe::metal, {150, 150, 156}, {}},
    {"Gold", Recipe::metal, {220, 180, 60}, {}},
    {"Copper", Recipe::metal, {190, 110, 70}, {}},
    {"Titan", Recipe::metal, {180, 186, 196}, {}},
    {"Carbon", Recipe::stone, {40, 40, 44}, {}},
    {"IronOre", Recipe::ore, {120, 118, 112}, {170, 100, 70}},
    {"GoldOre", Recipe::ore, {120, 118, 112}, {240, 200, 60}},
    {"DiamondOre", Recipe::ore, {120, 118, 112}, {170, 240, 250}},
    {"Petroleum", Recipe::ore, {96, 92, 86}, {20, 18, 16}},
    {"LithiumOre", Recipe::ore, {120, 118, 112}, {230, 150, 200}},
    {"ChromOre", Recipe::ore, {120, 118, 112}, {200, 210, 220}},
    {"CopperOre", Recipe::ore, {120, 118, 112}, {60, 170, 130}},
    {"AluOre", Recipe::ore, {120, 118, 112}, {220, 220, 226}},
    {"SiliconOre", Recipe::ore, {120, 118, 112}, {80, 90, 120}},
    {"TitanOre", Recipe::ore, {120, 118, 112}, {240, 240, 250}},
    {"Sandwall", Recipe::bricks, {200, 176, 124}, {170, 148, 104}, 1},
    {"Granite", Recipe::ore, {150, 140, 136}, {60, 56, 56}},
    {"Barkdust", Recipe::ground, {120, 84, 50}, {}},
    {"Ivy", Recipe::ground, {50, 100, 40}, {}},
    {"MetalFloor", Recipe::tiles, {140, 144, 150}, {90, 92, 96}, 1},
    {"Tiles", Recipe::tiles, {210, 206, 196}, {150, 146, 140}},
    // The sixteen plasters, in the order of the voxel colours.
    {"PlasterWhite", Recipe::plaster, {255, 255, 255}, {}},
    {"PlasterBlack", Recipe::plaster, {0, 0, 0}, {}},
    {"PlasterAqua", Recipe::plaster, {0, 255, 255}, {}},
    {"PlasterBlue", Recipe::plaster, {0, 0, 255}, {}},
    {"PlasterFuchsia", Recipe::plaster, {255, 0, 255}, {}},
    {"PlasterGray", Recipe::plaster, {128, 128, 128}, {}},
    {"PlasterGreen", Recipe::plaster, {0, 255, 0}, {}},
    {"PlasterLime", Recipe::plaster, {0, 255, 0}, {}},
    {"PlasterMaroon", Recipe::plaster, {128, 0, 0}, {}},
    {"PlasterNavy", Recipe::plaster, {0, 0, 128}, {}},
    {"PlasterOlive", Recipe::plaster, {128, 128, 0}, {}},
    {"PlasterPurple", Recipe::plaster, {128, 0, 128}, {}},
    {"PlasterRed", Recipe::plaster, {255, 0, 0}, {}},
    {"PlasterSilver", Recipe::plaster, {192, 192, 192}, {}},
    {"PlasterTeal", Recipe::plaster, {0, 128, 128}, {}},
    {"PlasterYellow", Recipe::plaster, {255, 255, 0}, {}},
    // The electronic parts.
    {"Electronic_Wire", Recipe::circuit, {30, 70, 40}, {200, 140, 60}},
    {"Electronic_Contact_In", Recipe::circuit, {30, 70, 40}, {60, 200, 60}, 1},
    {"Electronic_Contact_Read", Recipe::circuit, {30, 70, 40}, {60, 160, 220}, 1},
    {"Electronic_Contact_Out", Recipe::circuit, {30, 70, 40}, {220, 60, 60}, 1},
    {"Electronic_Black", Recipe::plaster, {20, 22, 24}, {}},
    {"Electronic_Desc_Not", Recipe::circuit, {30, 70, 40}, {230, 230, 230}, 2},
    {"Electronic_Desc_Or", Recipe::circuit, {30, 70, 40}, {230, 200, 60}, 3},
    {"Electronic_Desc_And", Recipe::circuit, {30, 70, 40}, {60, 200, 230}, 4},
    {"Electronic_Desc_NAnd", Recipe::circuit, {30, 70, 40}, {230, 100, 200}, 4},
    {"Electronic_Desc_FlipFlop", Recipe::circuit, {30, 70, 40}, {240, 150, 40}, 5},
    {"Electronic_Desc_Clock", Recipe::circuit, {30, 70, 40}, {240, 240, 80}, 2},
};

// The plant layer: the plant materials of the natural world.
inline constexpr Rgb kLeafGreen{60, 130, 50};
inline constexpr Rgb kDarkGreen{36, 90, 40};
inline constexpr Material kPlantMaterials[] = {
    {"Default", Recipe::leaves, kLeafGreen, {}},
    {"Fir2", Recipe::fir, kDarkGreen, {}},
    {"BoneCorn", Recipe::flower, {110, 150, 60}, {230, 200, 80}, 1},
    {"Grass1", Recipe::blades, {90, 150, 50}, {}},
    {"Grass2", Recipe::blades, {110, 160, 60}, {}, 1},
    {"PlantLeaf1", Recipe::leaves, {70, 140, 50}, {}},
    {"PlantLeaf2", Recipe::leaves, {50, 110, 40}, {}, 1},
    {"FirSnow", Recipe::fir, {200, 215, 220}, {}},
    {"Stem", Recipe::bark, {100, 76, 50}, {}},
    {"Fungus", Recipe::fungus, {230, 220, 200}, {190, 50, 40}},
    {"PalmLeaf", Recipe::palm, {70, 140, 50}, {}},
    {"PalmLeaf2", Recipe::palm, {80, 150, 55}, {}, 1},
    {"PalmLeaf2B", Recipe::palm, {90, 140, 50}, {}, 2},
    {"PalmLeaf3B", Recipe::palm, {60, 130, 45}, {}, 3},
    {"PalmLeaf4", Recipe::palm, {75, 135, 60}, {}, 1},
    {"PalmLeaf5", Recipe::palm, {85, 145, 45}, {}, 2},
    {"PalmLeaf6", Recipe::palm, {65, 125, 55}, {}, 3},
    {"PalmLeaf7", Recipe::palm, {95, 150, 60}, {}},
    {"Flower", Recipe::flower, {60, 130, 50}, {230, 60, 60}},
    {"Flower3", Recipe::flower, {60, 130, 50}, {240, 220, 60}},
    {"Flower4", Recipe::flower, {60, 130, 50}, {170, 90, 220}},
    {"Flower2", Recipe::flower, {60, 130, 50}, {250, 250, 250}},
    {"SmallPlant2", Recipe::blades, {80, 140, 60}, {}, 2},
    {"SmallPlant1", Recipe::leaves, {90, 150, 60}, {}, 2},
    {"SmallPlant3", Recipe::blades, {100, 130, 50}, {}, 3},
    {"WaterPlant", Recipe::blades, {40, 120, 90}, {}, 1},
    {"Plant4", Recipe::leaves, {80, 120, 40}, {}, 3},
    {"Fern", Recipe::palm, {50, 120, 40}, {}, 4},
    {"Fern2", Recipe::palm, {60, 140, 50}, {}, 5},
    {"Leaf1", Recipe::leaves, {70, 140, 40}, {}},
    {"Leaf2", Recipe::leaves, {90, 130, 30}, {}, 1},
    {"Shrub2", Recipe::leaves, {60, 110, 40}, {}, 2},
    {"Shrub3", Recipe::leaves, {80, 120, 50}, {}, 3},
    {"Farberwaid", Recipe::flower, {70, 130, 60}, {240, 220, 70}, 2},
    {"CottonPlant", Recipe::flower, {80, 130, 60}, {120, 170, 80}, 1},
    {"CottonPlantWithSeeds", Recipe::flower, {80, 130, 60}, {245, 245, 240}, 2},
    {"FirGrow", Recipe::fir, {60, 120, 50}, {}, 1},
    {"SimpleTreeGrow", Recipe::leaves, {80, 150, 60}, {}, 1},
    {"VinePlant", Recipe::leaves, {60, 120, 40}, {}, 3},
    {"VinePlantWithSeeds", Recipe::flower, {60, 120, 40}, {110, 40, 110}, 2},
    {"Shrub1", Recipe::leaves, {50, 100, 35}, {}},
    {"ShrubDead", Recipe::leaves, {110, 90, 60}, {}, 2},
    // Opaque bark blends into the tiles around it at the page's coarse mip
    // levels, where the alpha test then keeps their clear ground: this one
    // lies at the end, not below the fir the forest's leaves use.
    {"SolidStem", Recipe::bark, {88, 66, 44}, {}, 1},
};

// The liquid layer.
inline constexpr Material kLiquidMaterials[] = {
    {"Default", Recipe::water, {60, 110, 170}, {}},
    {"Water", Recipe::water, {40, 100, 180}, {}},
    {"Lava", Recipe::lava, {230, 90, 20}, {60, 20, 10}},
};

// The alpha-tested layer: grids, grates, railing and fence.
inline constexpr Material kAlphaTestMaterials[] = {
    {"Default", Recipe::grid, {120, 120, 124}, {}},
    {"Grid", Recipe::grid, {140, 140, 146}, {}},
    {"GridCoarse", Recipe::grid, {130, 130, 136}, {}, 1},
    {"Grate", Recipe::grate, {110, 112, 118}, {}},
    {"GrateCoarse", Recipe::grate, {100, 102, 108}, {}, 1},
    {"Railing", Recipe::railing, {150, 150, 156}, {}},
    {"Fence", Recipe::fence, {140, 104, 66}, {}},
};

// The transparent layer.
inline constexpr Material kTransparentMaterials[] = {
    {"Default", Recipe::glass, {200, 220, 230}, {150, 160, 170}},
    {"Glass", Recipe::glass, {190, 220, 235}, {150, 160, 170}},
};

inline constexpr Layer kLayers[] = {
    {"material/terrain/texturelayer1half.jpg", "material/terrain/texturelayer1.xml", 0.5f, ImageType::jpeg, 12,
     kSolidMaterials},
    {"material/terrain/plantlayer1half.png", "material/terrain/plantlayer1.xml", 0.5f, ImageType::png, 8,
     kPlantMaterials},
    {"material/terrain/liquidlayer1.png", "material/terrain/liquidlayer1.xml", 1.0f, ImageType::png, 3,
     kLiquidMaterials},
    {"material/terrain/alphatestlayer1half.png", "material/terrain/alphatestlayer1.xml", 0.5f, ImageType::png, 4,
     kAlphaTestMaterials},
    {"material/terrain/transparentlayer1half.png", "material/terrain/transparentlayer1.xml", 0.5f, ImageType::png,
     2, kTransparentMaterials},
};

constexpr int layerCount() { return int(sizeof(kLayers) / sizeof(kLayers[0])); }
constexpr int rowCount(const Layer& layer) { return (int(layer.materials.size()) + layer.columns - 1) / layer.columns; }
constexpr int imageWidth(const Layer& layer) { return layer.columns * kCell; }
constexpr int imageHeight(const Layer& layer) { return rowCount(layer) * kCell; }

// A rectangle, the maxima exclusive, y growing downwards.
struct Rect {
    int minX, minY, maxX, maxY;
};

// The tile of the index-th material in image pixels (its cell without the
// border).
constexpr Rect tileRect(const Layer& layer, int index)
{
    const int x = (index % layer.columns) * kCell + kBorder;
    const int y = (index / layer.columns) * kCell + kBorder;
    return {x, y, x + kTile, y + kTile};
}

// The same rectangle as the description writes it: in pixels before
// scaling. The scales are powers of two, so the pixels come back exactly.
constexpr Rect describedRect(const Layer& layer, int index)
{
    const Rect r = tileRect(layer, index);
    const auto unscaled = [&](int v) { return int(v / layer.scale); };
    return {unscaled(r.minX), unscaled(r.minY), unscaled(r.maxX), unscaled(r.maxY)};
}

// Whether an image is written with transparency.
constexpr bool hasAlpha(const Layer& layer) { return layer.type == ImageType::png; }

// ---- the additional materials ------------------------------------------

struct AdditionalMaterial {
    const char* uniqueName;
    const char* file; // in the game folder
    Recipe recipe;
    Rgb base;
    Rgb accent;
    int variant = 0;
};

inline constexpr Rgb kMortar{186, 182, 172};
inline constexpr AdditionalMaterial kAdditionalMaterials[] = {
    {"base_ground1", "material/office/ground.jpg", Recipe::tiles, {200, 196, 186}, {140, 136, 130}},
    {"base_ground2", "material/office/ground2.jpg", Recipe::tiles, {160, 130, 100}, {100, 80, 60}, 1},
    {"base_ground3", "material/office/ground3.jpg", Recipe::tiles, {90, 100, 120}, {60, 66, 80}, 2},
    {"base_ground4", "material/office/ground4.jpg", Recipe::tiles, {220, 220, 214}, {60, 60, 60}, 3},
    {"base_ground5", "material/office/ground5.jpg", Recipe::tiles, {150, 60, 50}, {200, 190, 170}, 2},
    {"base_wand5", "material/office/wand5.jpg", Recipe::plaster, {214, 206, 186}, {}},
    {"base_concrete1", "material/office/concrete1.jpg", Recipe::stone, {168, 168, 164}, {}, 1},
    {"base_concrete2", "material/office/concrete2.jpg", Recipe::stone, {150, 150, 148}, {}, 1},
    {"base_concrete3", "material/office/concrete3.jpg", Recipe::stone, {180, 176, 168}, {}, 1},
    {"base_concrete4", "material/office/concrete4.jpg", Recipe::stone, {130, 132, 134}, {}, 1},
    {"base_concrete5", "material/office/concrete5.jpg", Recipe::tiles, {160, 160, 156}, {120, 120, 118}, 4},
    {"base_concrete6", "material/office/concrete6.jpg", Recipe::stone, {190, 188, 180}, {}, 1},
    {"base_concrete7", "material/office/concrete7.jpg", Recipe::tiles, {140, 140, 138}, {110, 110, 108}, 5},
    {"base_concreterough1", "material/office/concreterough1.jpg", Recipe::ore, {150, 148, 142}, {100, 98, 94}},
    {"base_ceiling2", "material/office/ceiling2.jpg", Recipe::tiles, {236, 236, 232}, {190, 190, 186}, 1},
    {"base_metalfloor1", "material/office/metalfloor1.jpg", Recipe::metal, {150, 154, 160}, {}},
    {"base_metalfloor2", "material/office/metalfloor2.jpg", Recipe::tiles, {120, 124, 130}, {80, 82, 86}, 2},
    {"base_metalfloor3", "material/office/metalfloor3.jpg", Recipe::metal, {110, 112, 116}, {}, 1},
    {"base_brick1", "material/mam/brick/bricktex1.jpg", Recipe::bricks, {130, 128, 122}, {90, 88, 84}, 1},
    {"base_brick2", "material/mam/brick/bricktex2.jpg", Recipe::bricks, {170, 72, 50}, kMortar},
    {"base_brick3", "material/mam/brick/bricktex3.jpg", Recipe::bricks, {140, 60, 44}, kMortar},
    {"base_brick4", "material/mam/brick/bricktex4.jpg", Recipe::bricks, {150, 146, 136}, {100, 98, 94}, 1},
    {"base_brick5", "material/mam/brick/bricktex5.jpg", Recipe::bricks, {190, 110, 70}, kMortar},
    {"base_brick6", "material/mam/brick/bricktex6.jpg", Recipe::bricks, {120, 50, 40}, {90, 86, 80}},
    {"base_brick7", "material/mam/brick/bricktex7.jpg", Recipe::bricks, {200, 170, 120}, kMortar},
    {"base_brick8", "material/mam/brick/bricktex8.jpg", Recipe::bricks, {160, 90, 60}, {60, 58, 56}},
    {"base_brick9", "material/mam/brick/bricktex9.jpg", Recipe::bricks, {110, 70, 60}, kMortar},
    {"base_brick10", "material/mam/brick/bricktex10.jpg", Recipe::bricks, {180, 80, 60}, {220, 216, 206}},
    {"base_brick11", "material/mam/brick/bricktex11.jpg", Recipe::bricks, {140, 100, 80}, kMortar},
    {"base_brick12", "material/mam/brick/bricktex12.jpg", Recipe::bricks, {110, 110, 106}, {80, 80, 78}, 1},
    {"base_brick13", "material/mam/brick/bricktex13.jpg", Recipe::bricks, {150, 120, 90}, kMortar, 2},
    {"base_brick14", "material/mam/brick/bricktex14.jpg", Recipe::bricks, {170, 164, 150}, {120, 116, 110}, 1},
    {"base_brick15", "material/mam/brick/bricktex15.jpg", Recipe::bricks, {200, 90, 70}, {120, 116, 110}},
    {"base_brick16", "material/mam/brick/bricktex16.jpg", Recipe::bricks, {130, 120, 110}, kMortar, 2},
    {"base_brick17", "material/mam/brick/bricktex17.jpg", Recipe::bricks, {170, 130, 100}, {110, 104, 96}, 2},
    {"base_brick18", "material/mam/brick/bricktex18.jpg", Recipe::bricks, {110, 100, 96}, kMortar, 3},
    {"base_brick19", "material/mam/brick/bricktex19.jpg", Recipe::bricks, {150, 150, 150}, {90, 90, 90}, 3},
    {"base_planksroof1", "material/mam/planks/planksrooftex1.jpg", Recipe::planks, {120, 80, 50}, {}, 2},
    {"base_planks1", "material/mam/planks/plankstex1.jpg", Recipe::planks, {168, 124, 76}, {}},
    {"base_planks2", "material/mam/planks/plankstex2.jpg", Recipe::planks, {190, 150, 100}, {}},
    {"base_planks3", "material/mam/planks/plankstex3.jpg", Recipe::planks, {140, 96, 60}, {}, 1},
    {"base_planks4", "material/mam/planks/plankstex4.jpg", Recipe::planks, {110, 74, 46}, {}, 1},
    {"base_planks5", "material/mam/planks/plankstex5.jpg", Recipe::planks, {200, 170, 120}, {}, 1},
    {"base_planks6", "material/mam/planks/plankstex6.jpg", Recipe::planks, {150, 120, 90}, {}, 2},
    {"base_planks7", "material/mam/planks/plankstex7.jpg", Recipe::planks, {90, 60, 40}, {}},
    {"base_planks8", "material/mam/planks/plankstex8.jpg", Recipe::planks, {176, 140, 96}, {}, 3},
    {"base_planks9", "material/mam/planks/plankstex9.jpg", Recipe::planks, {130, 100, 70}, {}, 3},
    {"base_planks10", "material/mam/planks/plankstex10.jpg", Recipe::planks, {160, 110, 60}, {}, 2},
    {"base_planks11", "material/mam/planks/plankstex11.jpg", Recipe::planks, {120, 90, 70}, {}},
    {"base_planks12", "material/mam/planks/plankstex12.jpg", Recipe::planks, {186, 150, 110}, {}, 1},
    {"base_granite1", "material/mam/granite/granitetex1.jpg", Recipe::ore, {160, 150, 146}, {50, 46, 46}},
    {"base_granite2", "material/mam/granite/granitetex2.jpg", Recipe::ore, {120, 110, 110}, {200, 190, 186}},
    {"base_granite3", "material/mam/granite/granitetex3.jpg", Recipe::ore, {150, 120, 110}, {60, 50, 50}},
};

constexpr int additionalCount() { return int(sizeof(kAdditionalMaterials) / sizeof(kAdditionalMaterials[0])); }
static_assert(additionalCount() == 53);

// The folders materialgen makes below the game folder, parents first.
inline constexpr const char* kFolders[] = {
    "material", "material/terrain", "material/office", "material/mam",
    "material/mam/brick", "material/mam/planks", "material/mam/granite",
};

// ---- the debug palette ---------------------------------------------------

// With the debug palette every material is one flat colour: the n-th name of
// all layers together (the additional materials after them) gets the hue
// n x the golden angle, at a saturation and a value that keep every hue
// well apart from grey.
inline Rgb debugColour(int n)
{
    const double hue = std::fmod(n * 0.6180339887498949, 1.0) * 6.0;
    const double s = 0.85, v = 0.9;
    const int sector = int(hue);
    const double f = hue - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector % 6) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return {uint8_t(std::lround(r * 255)), uint8_t(std::lround(g * 255)), uint8_t(std::lround(b * 255))};
}

// The debug-palette number of a layer's index-th material.
constexpr int debugNumber(int layer, int index)
{
    int n = 0;
    for (int l = 0; l < layer; ++l)
        n += int(kLayers[l].materials.size());
    return n + index;
}
constexpr int debugNumberOfAdditional(int index) { return debugNumber(layerCount(), 0) + index; }

// ---- fitting the controller's atlas --------------------------------------

// Whether `count` images of size x size go onto one atlas page the way the
// controller's packer places them: the first free area, in depth-first order
// of its partition, cut to the image plus the border on each side.
inline bool fitsOnePage(int count, int size, int page = kAtlasPageSize, int border = kAtlasBorder,
                        int largest = kAtlasCell)
{
    if (size > largest)
        return false;
    // Equal items in a guillotine partition: rows of as many as fit.
    const int step = size + 2 * border;
    if (step > page)
        return false;
    const long perRow = page / step;
    return long(count) <= perRow * perRow;
}

} // namespace materialgen
