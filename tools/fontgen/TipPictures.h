// The pictures of the start screen's 30 tips: one small scene each, drawn
// from a few flat shapes over a sky and a ground, with the tip's title
// written over its lower edge. The file names are those the start screen
// loads ("manual/startscreen/<file>"); the Recipes tip's picture is
// "recipes2.jpg".
#pragma once

#include <cstdint>
#include <vector>

namespace tippictures {

// All coordinates in the list are pixels of a 256 x 192 picture, with x running right and y down
// from the top row. Nothing scales them, so changing either constant crops the scenes or leaves
// space beside them instead of resizing them.
constexpr int kWidth = 256;
// makeTips divides by kHeight - 1 for the sky gradient, so this must stay above 1. The title strip
// darkens the last 28 rows, 164 to 191, after the shapes are drawn, so details placed there show
// only dimly.
constexpr int kHeight = 192;

// Channels run from 0 to 255 in the order red, green, blue. There is no alpha here: Canvas::blend
// takes the opacity separately and divides the channels by 255.
struct Rgb {
    uint8_t r, g, b;
};

// drawShape tests the centre of each pixel (x + 0.5, y + 0.5) and paints it fully or not at all,
// so edges are not smoothed. Parts outside the picture are simply cut off.
struct Shape {
    // Decides how drawShape reads v. Its switch has no default, so a kind added here draws nothing
    // until it gets a case there.
    enum Kind { rect, disc, triangle } kind;
    // rect: x0, y0, x1, y1; disc: cx, cy, radius; triangle: three corners.
    float v[6];
    Rgb colour;
};

// The list fills this by position, so reordering or inserting a member means changing every entry
// with it.
struct Tip {
    // makeTips joins this to the output folder with a slash. Names must be unique, since a later
    // tip would replace an earlier picture of the same name. The data is JPEG whatever the
    // extension says.
    const char* file;
    // drawText takes each byte as one character code, so the text is ASCII or Latin-1, not
    // multi-byte UTF-8. It is neither wrapped nor shrunk: it starts at column 8, and what passes
    // the right edge is lost.
    const char* title;
    // The gradient spans the whole picture height, not just the part above the horizon. With a
    // horizon of 150 the last sky row is 149, at 149 / 191 = 0.78 of the way, so a red going from
    // 8 to 30 ends at 25. Two equal colours give a flat backdrop.
    Rgb skyTop, skyBottom;
    // The ground's top row and colour; a horizon at kHeight leaves no ground.
    int horizon;
    // Alternate 16 x 16 blocks, counted from the horizon down, are darkened to 0.92 of this
    // colour. With no ground it goes unused, but the entry still needs a value to keep the later
    // members in place.
    Rgb ground;
    // Painted in order and opaque, so a later shape covers an earlier one: the camp fire's inner
    // flame has to follow the outer one.
    std::vector<Shape> shapes;
};

// The right and bottom edges are exclusive: R(30, 50, 100, 120, c) fills columns 30 to 99 and rows
// 50 to 119. The first corner must be the upper left one; swapped corners match no pixel.
inline Shape R(float x0, float y0, float x1, float y1, Rgb c) { return {Shape::rect, {x0, y0, x1, y1, 0, 0}, c}; }
inline Shape D(float cx, float cy, float r, Rgb c) { return {Shape::disc, {cx, cy, r, 0, 0, 0}, c}; }
// The corners may go round either way, because drawShape accepts three edge values that are all >=
// 0 or all <= 0. The list uses both directions.
inline Shape T(float x0, float y0, float x1, float y1, float x2, float y2, Rgb c)
{
    return {Shape::triangle, {x0, y0, x1, y1, x2, y2}, c};
}

// In the start screen's order.
inline const std::vector<Tip>& tips()
{
    // Shared colours, so changing one alters every scene that names it. Colours needed in one
    // scene only are written out in its entry.
    constexpr Rgb day{90, 150, 220}, dayLow{180, 215, 240}, night{8, 12, 40}, nightLow{30, 40, 90};
    constexpr Rgb grass{60, 140, 50}, soil{110, 80, 50}, wood{130, 85, 40}, darkWood{80, 50, 25};
    constexpr Rgb stone{128, 128, 128}, darkStone{70, 70, 75}, iron{170, 175, 185}, gold{230, 190, 40};
    constexpr Rgb flameA{250, 140, 20}, flameB{255, 230, 80}, white{245, 245, 245}, red{200, 30, 30};
    constexpr Rgb parchment{225, 205, 160}, wall{190, 170, 140};
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. makeTips also writes in this order and stops at the first failure, leaving the
    // pictures already written in the folder.
    static const std::vector<Tip> list = {
        {"flashlamp.jpg", "Flash Lamp", night, nightLow, 150, darkStone,
         {R(30, 90, 90, 112, darkStone), R(84, 86, 96, 116, iron), T(96, 101, 230, 50, 230, 150, flameB)}},
        {"recipes2.jpg", "Recipes", parchment, parchment, 192, parchment,
         {R(20, 30, 56, 66, wood), R(60, 30, 96, 66, stone), R(100, 30, 136, 66, wood),
          R(20, 70, 56, 106, stone), R(60, 70, 96, 106, wood), R(100, 70, 136, 106, stone),
          T(150, 58, 150, 78, 175, 68, darkWood), R(190, 48, 236, 94, iron)}},
        {"flipflop.jpg", "Flip Flop", darkStone, darkStone, 192, darkStone,
         {R(30, 50, 100, 120, red), R(156, 50, 226, 120, grass), R(100, 80, 156, 88, gold), R(60, 120, 68, 160, gold),
          R(188, 120, 196, 160, gold)}},
        {"glass.jpg", "Glass", day, dayLow, 150, grass,
         {R(60, 40, 196, 150, wall), R(70, 50, 124, 140, {170, 220, 240}), R(132, 50, 186, 140, {170, 220, 240}),
          T(80, 60, 100, 60, 80, 90, white)}},
        {"night.jpg", "Night", night, nightLow, 160, {20, 40, 25},
         {D(190, 45, 22, {240, 240, 210}), D(40, 30, 2, white), D(80, 60, 2, white), D(120, 25, 2, white),
          D(150, 90, 2, white), D(30, 100, 2, white)}},
        {"paintings.jpg", "Paintings", wall, wall, 192, wall,
         {R(50, 30, 206, 140, darkWood), R(60, 40, 196, 130, day), R(60, 100, 196, 130, grass), D(170, 62, 12, gold)}},
        {"sign.jpg", "Signs", day, dayLow, 150, grass,
         {R(122, 90, 134, 160, darkWood), R(70, 50, 186, 95, wood), R(82, 62, 174, 66, darkWood),
          R(82, 76, 150, 80, darkWood)}},
        {"campfire.jpg", "Camp Fire", night, nightLow, 140, {40, 45, 30},
         {R(80, 140, 180, 150, darkWood), R(90, 130, 170, 140, wood), T(95, 130, 128, 50, 160, 130, flameA),
          T(110, 130, 128, 80, 146, 130, flameB)}},
        {"chest.jpg", "Chests", wall, wall, 150, soil,
         {R(60, 70, 196, 150, wood), R(60, 70, 196, 92, darkWood), R(120, 88, 136, 110, gold)}},
        {"constructionset.jpg", "Construction Set", day, dayLow, 150, grass,
         {R(40, 110, 90, 150, stone), R(90, 110, 140, 150, red), R(140, 110, 190, 150, stone),
          R(65, 70, 115, 110, {60, 90, 200}), R(115, 70, 165, 110, stone), R(90, 30, 140, 70, gold)}},
        {"cotton.jpg", "Cotton", day, dayLow, 110, grass,
         {R(50, 110, 54, 160, darkWood), D(52, 105, 10, white), R(110, 110, 114, 160, darkWood),
          D(112, 100, 12, white), R(170, 110, 174, 160, darkWood), D(172, 106, 10, white)}},
        {"doors.jpg", "Doors", darkStone, stone, 170, soil,
         {R(88, 40, 168, 170, wood), R(96, 48, 160, 100, darkWood), R(96, 108, 160, 162, darkWood),
          D(150, 110, 5, gold)}},
        {"fire.jpg", "Fire", night, {60, 20, 10}, 160, darkStone,
         {T(40, 160, 90, 30, 140, 160, flameA), T(110, 160, 160, 50, 210, 160, flameA),
          T(70, 160, 110, 80, 150, 160, flameB)}},
        {"framework.jpg", "Framework", day, dayLow, 160, grass,
         {R(40, 40, 50, 160, wood), R(123, 40, 133, 160, wood), R(206, 40, 216, 160, wood), R(40, 40, 216, 50, wood),
          R(40, 100, 216, 110, wood)}},
        {"grates.jpg", "Grates", darkStone, darkStone, 192, darkStone,
         {R(40, 30, 216, 40, iron), R(40, 140, 216, 150, iron), R(50, 30, 60, 150, iron), R(90, 30, 100, 150, iron),
          R(130, 30, 140, 150, iron), R(170, 30, 180, 150, iron), R(200, 30, 210, 150, iron)}},
        {"bed.jpg", "Bed", wall, wall, 150, darkWood,
         {R(40, 100, 216, 140, wood), R(40, 70, 56, 150, darkWood), R(60, 90, 216, 120, red),
          R(60, 82, 100, 100, white)}},
        {"ladder.jpg", "Ladders", darkStone, stone, 192, stone,
         {R(90, 10, 100, 170, wood), R(156, 10, 166, 170, wood), R(100, 30, 156, 36, wood), R(100, 65, 156, 71, wood),
          R(100, 100, 156, 106, wood), R(100, 135, 156, 141, wood)}},
        {"lamp.jpg", "Lamps", night, nightLow, 160, darkStone,
         {R(124, 60, 132, 160, darkStone), D(128, 52, 26, {120, 100, 40}), D(128, 52, 16, flameB)}},
        {"map.jpg", "Map", darkWood, darkWood, 192, darkWood,
         {R(30, 20, 226, 150, parchment), D(90, 70, 30, grass), D(160, 100, 26, {70, 120, 200}),
          T(170, 40, 200, 40, 185, 60, stone), R(120, 58, 140, 62, red), R(128, 50, 132, 70, red)}},
        {"redflowerfarm.jpg", "Red Flower", day, dayLow, 110, grass,
         {D(50, 120, 9, red), D(100, 135, 9, red), D(150, 118, 9, red), D(200, 138, 9, red), D(75, 150, 9, red),
          D(175, 155, 9, red)}},
        {"velmorthsaxe.jpg", "Velmorth's Axe", darkStone, stone, 192, stone,
         {R(120, 30, 134, 170, wood), T(134, 35, 200, 20, 200, 90, iron), T(134, 35, 134, 75, 200, 90, iron)}},
        {"sword.jpg", "Sword", darkStone, stone, 192, stone,
         {R(122, 20, 134, 120, iron), T(122, 20, 134, 20, 128, 8, iron), R(100, 120, 156, 128, gold),
          R(123, 128, 133, 160, darkWood), D(128, 164, 6, gold)}},
        {"reliefmapping.jpg", "Engine", day, dayLow, 192, dayLow,
         {T(60, 60, 196, 60, 128, 20, {200, 200, 200}), R(60, 60, 196, 160, stone),
          T(196, 60, 230, 40, 230, 140, darkStone), T(196, 60, 230, 140, 196, 160, darkStone)}},
        {"caves.jpg", "Caves", darkStone, stone, 192, stone,
         {D(128, 110, 60, {15, 12, 10}), R(68, 110, 188, 170, {15, 12, 10}), D(80, 40, 8, darkStone),
          D(200, 60, 10, darkStone)}},
        {"desert.jpg", "Desert", {120, 180, 240}, {240, 220, 170}, 130, {225, 200, 120},
         {D(200, 40, 18, {255, 240, 150}), R(60, 80, 72, 150, {50, 130, 60}), R(45, 95, 60, 102, {50, 130, 60}),
          R(45, 85, 51, 102, {50, 130, 60})}},
        {"forest.jpg", "Forest", day, dayLow, 150, grass,
         {R(46, 120, 54, 160, darkWood), T(20, 130, 80, 130, 50, 40, {30, 100, 40}), R(126, 110, 134, 160, darkWood),
          T(95, 120, 165, 120, 130, 25, {30, 100, 40}), R(206, 120, 214, 160, darkWood),
          T(180, 130, 240, 130, 210, 50, {30, 100, 40})}},
        {"ice.jpg", "Ice", {150, 190, 230}, {220, 240, 250}, 140, {200, 230, 245},
         {R(50, 90, 110, 140, {150, 210, 235}), R(120, 70, 200, 140, {170, 225, 245}), T(130, 80, 150, 80, 130, 110, white)}},
        {"snow.jpg", "Snow", {150, 155, 165}, {200, 205, 210}, 140, white,
         {D(40, 30, 4, white), D(90, 60, 4, white), D(140, 25, 4, white), D(190, 70, 4, white), D(220, 35, 4, white),
          T(60, 140, 110, 140, 85, 100, {230, 235, 240})}},
        {"tropicalzone.jpg", "Tropical Zone", day, dayLow, 130, {70, 140, 210},
         {R(0, 150, 256, 192, {230, 210, 150}), R(150, 60, 160, 150, wood), T(155, 60, 100, 80, 110, 60, {40, 150, 50}),
          T(155, 60, 210, 80, 200, 60, {40, 150, 50}), T(155, 60, 130, 40, 180, 40, {40, 150, 50})}},
        {"tundra.jpg", "Tundra", {160, 170, 180}, {200, 205, 200}, 120, {150, 150, 110},
         {D(60, 140, 10, stone), D(150, 150, 14, stone), D(210, 132, 8, stone), R(0, 120, 256, 126, {120, 130, 100})}},
    };
    return list;
}

} // namespace tippictures
