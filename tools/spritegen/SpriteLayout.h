// The game's sprite pictures: the crosshairs of the HUD, the particle
// sheets of the flames and the ambient particles, and the sprite materials
// of the effects. spritegen draws them; the
// HUD and particle tests read the same cells from here.
//
// A particle sheet is a square grid of equal frames (the effect's images
// count per side); every frame is a soft shape centred in its cell that
// fades to nothing before the cell's border, so neighbouring frames never
// bleed into each other.
#pragma once

namespace spritegen {

struct Cell {
    const char* name;
    int x, y, width, height;
};

// The crosshair picture: 96 x 96, transparent but for its glyphs. The tools
// show the cross of (24, 0) while aiming at something they can use and the
// one of (0, 72) otherwise.
inline constexpr const char* kCrosshairImage = "hud/crosshairs1.png";
inline constexpr int kCrosshairImageSize = 96;
inline constexpr Cell kCrosshairs[] = {
    {"aim", 24, 0, 24, 24},
    {"idle", 0, 72, 24, 24},
};

struct Sheet {
    const char* image;      // colour (with alpha for a .png)
    const char* alphaImage; // the separate alpha picture of a .jpg sheet, or null
    int size;               // pixels per side
    int frames;             // frames per side
};

inline constexpr Sheet kFlames = {"material/sprites/feuerbald.jpg", "material/sprites/feuerballbalpha.jpg", 256, 4};
inline constexpr Sheet kBasicParticles = {"material/sprites/basic.png", nullptr, 256, 8};
inline constexpr Sheet kLeaves = {"material/sprites/envsprites3.png", nullptr, 256, 2};

inline constexpr Sheet kSheets[] = {kFlames, kBasicParticles, kLeaves};

// The sprite materials the effects ask for by file name (the content writes
// "sprite\\glow.qelmat"; the file layer turns the mark into "/"): one
// material file each, its picture embedded as one texture "TEXTURE" with an
// alpha channel, a soft shape centred in the picture that fades to nothing
// before its border.
enum class SpriteShape { glow, point, hole };
struct SpriteMaterial {
    const char* file;
    const char* name; // the material's own name
    int size;         // pixels per side
    SpriteShape shape;
    float r, g, b;    // the colour at the centre
};
inline constexpr SpriteMaterial kSpriteMaterials[] = {
    {"sprite/glow.qelmat", "glow", 32, SpriteShape::glow, 1.0f, 0.95f, 0.75f},
    {"sprite/redpoint.qelmat", "redpoint", 16, SpriteShape::point, 0.75f, 0.05f, 0.04f},
    {"sprite/blackpoint.qelmat", "blackpoint", 16, SpriteShape::point, 0.08f, 0.07f, 0.06f},
    {"sprite/shotfertig.qelmat", "shotfertig", 32, SpriteShape::hole, 0.05f, 0.05f, 0.05f},
};

} // namespace spritegen
