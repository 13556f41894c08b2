/*
 * Joins a sky to a world and forwards update and paint calls to it. A deferred render mode
 * attached here pulls its sun inputs back through this object: colours from the world's sun light,
 * HDR values straight from the sky. Without a sun light getSunColours answers false and leaves
 * both outputs untouched.
 */
#include "sky/WorldSky.h"

#include "port/SystemPort.h"
#include "scenegraph/Light.h"

CWorldSkyOfSky::CWorldSkyOfSky(CWorld* world, int slices, int rings)
    : m_world(world), m_sky(new CSkyClass(world, slices, rings))
{
}

CWorldSkyOfSky::~CWorldSkyOfSky()
{
    // A source that has replaced this one in the meantime stays in place.
    if (m_deferred && m_deferred->getSunSource() == this)
        m_deferred->setSunSource(nullptr);
}

void CWorldSkyOfSky::update(double dt) { m_sky->think(dt); }

void CWorldSkyOfSky::paint() { m_sky->paint(); }

bool CWorldSkyOfSky::getSunColours(CVector4& skyColour, CVector4& ambient) const
{
    CLight* sun = m_world ? m_world->getSunLight() : nullptr;
    if (!sun)
        return false;
    skyColour = sun->getSkyColor();
    ambient = sun->getAmbient();
    return true;
}

bool CWorldSkyOfSky::getSkyHDR(CVector4& values) const
{
    const float* p = m_sky->getHDRParameters();
    values = CVector4(p[0], p[1], p[2], p[3]);
    return true;
}

bool CWorldSkyOfSky::attachToRenderMode()
{
    scenemanager::SceneManager* manager = m_world ? m_world->getSceneManager() : nullptr;
    auto* deferred = manager ? dynamic_cast<DeferredRenderMode*>(manager->getRenderMode()) : nullptr;
    if (!deferred)
        return false;
    m_deferred = deferred;
    deferred->setSunSource(this);
    return true;
}

CWorldSkyOfSky* createWorldSky(CWorld* world)
{
    if (!world)
        return nullptr;
    qel_refptr<CWorldSkyOfSky> sky = new CWorldSkyOfSky(world);
    sky->attachToRenderMode();
    world->setSky(sky.get());
    // The local reference ends here, so the plain pointer is good only while the world holds the
    // sky.
    return sky.get();
}
