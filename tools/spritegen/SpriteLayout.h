// The game's sprite pictures: the crosshairs of the HUD and the particle
// sheets of the flames and the ambient particles. spritegen draws them; the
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

} // namespace spritegen
