/*
 * Stores each material's colour as one flat value or as a repeating tile, with m_tileOf deciding
 * which of them getColour reads. The sample function fills a palette from the controller, choosing
 * the form per material, and hands it out as a shared pointer to const.
 */
#include "voxel/storage/FarMaterialPalette.h"

#include <algorithm>

#include "voxel/storage/VoxelWorldSeams.h"

namespace {
constexpr int kTileCells = CFarMaterialPalette::kTile * CFarMaterialPalette::kTile;
} // namespace

// At least one entry always exists, which getColour needs to clamp an index into the table.
CFarMaterialPalette::CFarMaterialPalette(int count, const CVector4& fill)
    : m_flat(size_t(std::max(1, count)), fill), m_tileOf(size_t(std::max(1, count)), -1)
{
}

void CFarMaterialPalette::setColour(int material, const CVector4& colour)
{
    if (material < 0 || material >= getCount())
        return;
    m_flat[size_t(material)] = colour;
    // Without this, getColour would go on reading a tile set earlier.
    m_tileOf[size_t(material)] = -1;
}

void CFarMaterialPalette::setTile(int material, const CVector4* tile)
{
    if (material < 0 || material >= getCount() || !tile)
        return;
    int32_t& at = m_tileOf[size_t(material)];
    // A material that already has a tile is overwritten in place; otherwise 1024 cells are
    // appended, so the third tile starts at 2048.
    if (at < 0) {
        at = int32_t(m_tiles.size());
        m_tiles.resize(m_tiles.size() + kTileCells);
    }
    std::copy(tile, tile + kTileCells, m_tiles.begin() + at);
    m_flat[size_t(material)] = tile[0];
}

CVector4 CFarMaterialPalette::getColour(int material, int x, int z) const
{
    const size_t m = size_t(std::clamp(material, 0, getCount() - 1));
    const int32_t at = m_tileOf[m];
    if (at < 0)
        return m_flat[m];
    // The mask wraps because kTile is a power of two: 35 becomes 3 and -1 becomes 31. For a tile
    // starting at 1024, pixel (35, 2) reads entry 1024 + 64 + 3 = 1091.
    const int tx = x & (kTile - 1), tz = z & (kTile - 1);
    return m_tiles[size_t(at) + size_t(tz) * kTile + size_t(tx)];
}

std::shared_ptr<const CFarMaterialPalette> CFarMaterialPalette::sample(const CVoxelWorldController& controller)
{
    const int count = std::max(1, controller.getFarMaterialCount());
    auto palette = std::make_shared<CFarMaterialPalette>(count);
    std::vector<CVector4> tile(kTileCells);
    for (int m = 0; m < count; ++m) {
        bool uniform = true;
        for (int z = 0; z < kTile; ++z)
            for (int x = 0; x < kTile; ++x) {
                const CVector4 c = controller.getFarMaterialColour(m, x, z);
                tile[size_t(z) * kTile + size_t(x)] = c;
                // The first pixel is stored before this read, so it is compared with itself and
                // later ones with it. A single differing component makes the material tiled.
                const CVector4& first = tile[0];
                uniform = uniform && c.x == first.x && c.y == first.y && c.z == first.z && c.w == first.w;
            }
        if (uniform)
            palette->setColour(m, tile[0]);
        else
            palette->setTile(m, tile.data());
    }
    return palette;
}

std::shared_ptr<const CFarMaterialPalette> CVoxelWorldController::getFarMaterialPalette() const
{
    // Samples afresh on each call, so palettes handed out earlier keep their colours.
    return CFarMaterialPalette::sample(*this);
}
