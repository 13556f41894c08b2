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
    // What the basic voxel tools collect (their second icons).
    {"Wood", Shape::square, {120, 80, 40, 255}},
    {"Water", Shape::disc, {40, 110, 220, 255}},
    {"Dirt", Shape::square, {110, 75, 45, 255}},
    {"Stone", Shape::square, {125, 125, 125, 255}},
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
