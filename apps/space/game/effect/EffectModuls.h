// The two effect modules the content builds in code (hit effects of
// materials and attacks, placeable objects): particles and decals. Each says
// how its shared effect is made on the client; the decal also gives every
// instance its size and image. Neither is registered for creation by name;
// both report the base's class name.
#pragma once

#include <cstdint>

#include "effect/BaseEffect.h"
#include "math/Vector.h"
#include "particles/NetParticleEffectData.h"

namespace QelGame {

class ParticleEffectModul : public BaseEffect {
public:
    explicit ParticleEffectModul(EntityClass* owner) : BaseEffect(owner) {}

    // createParticleEffect with the material, the texture rectangle, the
    // lifetime and the effect data.
    void createEffect() override;

    NetParticleEffectData getEffectData() const { return m_data; }
    void setEffectData(const NetParticleEffectData& data) { m_data = data; }

    // (u0, v0, u1, v1).
    CVector4 textureRect{0, 0, 1, 1};

private:
    NetParticleEffectData m_data;
};

class DecalEffectModul : public BaseEffect {
public:
    explicit DecalEffectModul(EntityClass* owner) : BaseEffect(owner) {}

    // createDecalEffect with the material, the texture rectangle, the size,
    // the image grid, the lifetime and the flag 0.
    void createEffect() override;
    // (size x, size y, 0, the image index for the entity; 0 without a source).
    void getInstanceParameters(Entity* entity, BaseEffectInstanceParameters& out) override;

    IValue<int>* getImageIndexSource() const { return m_imageIndex; }
    void setImageIndexSource(IValue<int>* source) { m_imageIndex = source; }

    float sizeX = 0.125f;
    float sizeY = 0.125f;
    int32_t gridColumns = 1;
    int32_t gridRows = 1;
    CVector4 textureRect{0, 0, 1, 1};

private:
    IValue<int>* m_imageIndex = nullptr; // not held
};

} // namespace QelGame
