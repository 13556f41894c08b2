/*
 * Maintains a light's counted list of surfaces; null entries are kept but skipped when the
 * surfaces are invalidated.
 */
#include "shader/advanced/AdvancedMaterial.h"

void CAdvancedLight::addSurface(CBaseDrawAbleSurface* surface) { m_surfaces.emplace_back(surface); }

void CAdvancedLight::clearSurfaces() { m_surfaces.clear(); }

void CAdvancedLight::invalidateSurfaces()
{
    for (auto& surface : m_surfaces)
        if (surface)
            surface->invalidate();
}
