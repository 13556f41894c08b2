// The material record of sprite and particle quads: the pixel material that
// draws them (held), the uv rectangle ribbons are mapped into and the frame
// grid that billboards pick their texture cell from. Embedded by value in
// every sprite mesh, free-particle class and plant class.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

namespace scenemanager {

class PixelMaterial;
struct DeferredVertex;

class DeferredMaterial : public ReferenceQelOB {
public:
    DeferredMaterial() = default;
    DeferredMaterial(PixelMaterial* material, const CVector4& uv, int32_t columns, int32_t rows);
    ~DeferredMaterial() override;
    DeferredMaterial(const DeferredMaterial&) = delete;
    DeferredMaterial& operator=(const DeferredMaterial&) = delete;

    void set(PixelMaterial* material, const CVector4& uv, int32_t columns, int32_t rows);
    PixelMaterial* getMaterial() const { return m_material.get(); }
    // Columns and rows below 1 count as 1.
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    float ua = 0.0f, va = 0.0f, ub = 1.0f, vb = 1.0f;

    // Texture coordinates of the frame for the four corners of a quad:
    // frames beyond the grid show the last cell, frames below 0 are taken
    // as they are; w is 0.
    void setFrameTexCoords(DeferredVertex* corners, int32_t frame) const;

private:
    qel_refptr<PixelMaterial> m_material;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
};

} // namespace scenemanager
