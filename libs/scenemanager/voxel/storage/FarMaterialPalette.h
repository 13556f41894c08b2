// CFarMaterialPalette: an unchanging copy of the far-view material colours.
// A far image job takes one on the main thread when it is made and reads
// only that copy on its worker, so the controller's tables may change while
// jobs run. A material's colour repeats every kTile pixels of a far image (a
// column is kTile pixels wide): either one colour, or a kTile x kTile tile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vector.h"

class CVoxelWorldController;

class CFarMaterialPalette {
public:
    static constexpr int kTile = 32;

    // count materials (at least 1), each the colour fill.
    explicit CFarMaterialPalette(int count, const CVector4& fill = CVector4(0.66f, 0.66f, 0.66f, 1.0f));

    int getCount() const { return int(m_flat.size()); }
    // Materials outside the table are ignored.
    void setColour(int material, const CVector4& colour);
    // tile: kTile x kTile colours, (x, z) at z * kTile + x.
    void setTile(int material, const CVector4* tile);
    // The colour of the material (clamped into the table) at far-image pixel
    // (x, z).
    CVector4 getColour(int material, int x, int z) const;

    // A copy of what the controller answers through getFarMaterialCount and
    // getFarMaterialColour (pixels 0..kTile-1); main thread.
    static std::shared_ptr<const CFarMaterialPalette> sample(const CVoxelWorldController& controller);

private:
    std::vector<CVector4> m_flat;
    // Per material: -1, or the first colour of its tile in m_tiles.
    std::vector<int32_t> m_tileOf;
    std::vector<CVector4> m_tiles;
};
