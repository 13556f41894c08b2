// The sky's pictures, drawn by skingen into the game folder: the sun, moon
// and star cells of "hud/sky.png" (named by "hud/sky.xml"), the star and
// moon-glow sprites, the tileable cloud layer (colour and alpha) and the
// tileable normal map of the water.
#pragma once

namespace skylayout {

struct Cell {
    const char* name;
    const char* element; // "bitmapobject" or "rectangle", as the layout names it
    int minX, minY, maxX, maxY; // pixels, y downwards, the maximum exclusive
};

inline constexpr const char* kSkyImage = "hud/sky.png";
inline constexpr const char* kSkyLayout = "hud/sky.xml";
inline constexpr int kSkySize = 256;
inline constexpr Cell kSkyCells[] = {
    {"SUN", "bitmapobject", 0, 0, 128, 128},
    {"MOON", "bitmapobject", 128, 0, 192, 64},
    {"STAR", "rectangle", 192, 0, 208, 16},
};

inline constexpr const char* kStarImage = "hud/star.png";
inline constexpr int kStarSize = 64;
inline constexpr const char* kMoonGlowImage = "hud/moonglow.png";
inline constexpr int kMoonGlowSize = 128;
inline constexpr const char* kCloudColourImage = "hud/cloudrgb.png";
inline constexpr const char* kCloudAlphaImage = "hud/cloud.png";
inline constexpr int kCloudLayerSize = 256;
inline constexpr const char* kWaterNormalImage = "hud/waternormalmap.jpg";
inline constexpr int kWaterNormalSize = 256;

} // namespace skylayout
