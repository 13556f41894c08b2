// The part of a texture region that the alpha test can keep. Foliage cards
// are drawn with an alpha test (alpha above one half passes); most of their
// quad is transparent, yet every covered pixel is rasterised, textured and
// tested. CUploadAlpha holds the alpha of every mip level of a bitmap as the
// renderer uploads it (sized to a power of two, halved to the player's scene
// texture limit, then box-filtered level by level), and trims a region to the
// rectangle outside of which no bilinear sample of any level can pass, and
// for a sprite with slanted sides to a slanted quad within it.
#pragma once

#include <cstdint>
#include <vector>

class CQelBitmap;
struct COstrelTextureRect;

class CUploadAlpha {
public:
    // One mip level: alpha 0..255, rows top first.
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> alpha;
        uint8_t at(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
    };

    // The levels of the bitmap's upload; none for a bitmap without pixels,
    // without an alpha channel or larger than kMaxSide on a side.
    static CUploadAlpha of(CQelBitmap& bitmap);
    // The levels of a level 0 already at its texture size.
    static CUploadAlpha fromLevel0(Level level0);

    static constexpr int kMaxSide = 2048;

    bool empty() const { return m_levels.empty(); }
    const std::vector<Level>& levels() const { return m_levels; }

    // Trims the rectangle's (s, t) range (see COstrelTextureRect) to the
    // part where a sample of some level can pass the alpha test: of every
    // cell between four texel centres of a level, the part where the
    // bilinear blend of the four can lie above the test's one half (less a
    // rounding margin). Trilinear samples blend two levels' samples and pass
    // only where one of them does. A region where nothing can pass, or
    // without levels, keeps its whole range. The card (rect.card) is the
    // rectangle, or a convex quad within the region that holds every cell's
    // passing part where it keeps at most 85 % of the rectangle's area.
    void trim(COstrelTextureRect& rect) const;

private:
    std::vector<Level> m_levels;
};
