/*
 * Supplies the particle and decal versions of createEffect: each turns the shared description into
 * a material, has the net system make the effect and hands it to setEffect.
 */
#include "effect/EffectModuls.h"

#include "modul/Value.h"
#include "server/NetInterfaces.h"

namespace QelGame {

void ParticleEffectModul::createEffect()
{
    NetSystem* net = getNetSystem();
    if (!net)
        return;
    NetParticleMaterial material;
    getMaterial(material);
    setEffect(net->createParticleEffect(material, textureRect, static_cast<float>(lifetime), m_data));
}

void DecalEffectModul::createEffect()
{
    NetSystem* net = getNetSystem();
    if (!net)
        return;
    NetParticleMaterial material;
    getMaterial(material);
    setEffect(net->createDecalEffect(material, textureRect, sizeX, sizeY, gridColumns, gridRows,
                                     static_cast<float>(lifetime), 0));
}

void DecalEffectModul::getInstanceParameters(Entity* entity, BaseEffectInstanceParameters& out)
{
    // Replaces the default sizes of -1 with the decal's own, the same ones createEffect passes.
    out.sizeX = sizeX;
    out.sizeY = sizeY;
    out.floatValue = 0;
    // Read from the entity each time an instance is shown, so entities sharing one effect can
    // differ here.
    out.intValue = m_imageIndex ? m_imageIndex->getValue(entity) : 0;
}

} // namespace QelGame
