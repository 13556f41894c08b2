// The two sprite controllers: Glower, a box filled with a jittered grid of
// glowing sprites, and ParticleEffect, a burst of particles recomputed from
// the instance's age in every frame (nothing is stored between frames; each
// particle reseeds the sprite interface's generator with its index, so the
// same instance and age give the same sprites).
//
// Hostile parameters (effect data comes from content and mods): the particle
// count and the glow cells are capped at what the deferred store holds, a
// count range narrower than 1 gives its minimum, trails hold at most 17
// points, cone angles are kept below 90 degrees, float-to-integer
// conversions clamp, and sprites whose numbers are not finite are skipped.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "particles/NetParticleEffectData.h"
#include "particles/SpriteMesh.h"

class Glower : public SpriteController {
public:
    Glower(const CVector3& box, int32_t cellsX, int32_t cellsY, int32_t cellsZ, float size, int32_t textureCount);

    void paint(SpriteInterface* sprite) override;
    ReferenceQelOB* createInstanceState() override { return nullptr; }
    CVector3 getExtent() override;

private:
    CVector3 m_box;
    int32_t m_cells[3];
    float m_size;
    int32_t m_textureCount;
};

class ParticleEffect : public SpriteController {
public:
    static constexpr int kMaxTrailPoints = 17;

    explicit ParticleEffect(const CVector3& extent) : m_extent(extent) {}

    void paint(SpriteInterface* sprite) override;
    ReferenceQelOB* createInstanceState() override { return nullptr; }
    CVector3 getExtent() override { return m_extent; }

    NetParticleEffectData& parameters() { return m_parameters; }
    const NetParticleEffectData& parameters() const { return m_parameters; }

private:
    CVector3 m_extent;
    NetParticleEffectData m_parameters;
};

