// The objects a system port holds for frame painting besides the scene:
//
//   DeferredPainter     the one store of translucent polygons; every
//                       deferred cycle resets it, lets the instances fill it
//                       and then paints it; an update bracket paints and
//                       resets it when the outermost bracket closes
//   CParticleController the particle system of the scene manager, limited
//                       to 1000 particles by the port; draws into the
//                       deferred painter once per deferred cycle
//   CycleObject         told the camera position in every deferred cycle
//   CSpecialPainter     a paint pass object that replaces the whole pass
//
// The deferred painter is the real one (particles/DeferredPainter.h); the
// controller is the slot the particle code fills in: here it draws nothing,
// and its operations are virtual so that the full class (and tests) take
// its place.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "particles/DeferredPainter.h"
#include "scene/SceneCore.h"

namespace scenemanager {

class SceneManager;

// What a particle controller draws its particles with.
class CParticleRenderer : public ReferenceQelOB {};

// The particle renderer of the scene manager: it draws into the deferred
// painter it was made with (held).
class CSceneParticleRenderer : public CParticleRenderer {
public:
    explicit CSceneParticleRenderer(DeferredPainter* painter) : m_painter(painter) {}
    DeferredPainter* getPainter() const { return m_painter.get(); }

private:
    qel_refptr<DeferredPainter> m_painter;
};

class CParticleController : public ReferenceQelOB {
public:
    void setMaxParticles(int32_t count) { m_maxParticles = count; }
    int32_t getMaxParticles() const { return m_maxParticles; }
    void setRenderer(CParticleRenderer* renderer) { m_renderer = renderer; }
    CParticleRenderer* getRenderer() const { return m_renderer.get(); }

    // Draws the living particles through the renderer.
    virtual void renderParticles(bool /*immediate*/) {}
    // What the scene manager relays from its owner (forwardToParticleRenderer).
    virtual void updateParticles(double /*time*/, int32_t /*what*/) {}

private:
    int32_t m_maxParticles = 0;
    qel_refptr<CParticleRenderer> m_renderer;
};

// Registered with the scene manager; told the camera position in every
// deferred paint cycle.
class CycleObject : public ReferenceQelOB {
public:
    virtual void setCameraPosition(const CVector3& position) = 0;
};

// A paint pass object that paints instead of the pass: the pass still sets
// up and restores the canvas and the stage around it.
class CSpecialPainter : public ReferenceQelOB {
public:
    virtual void paintInstead(SceneManager* sceneManager) = 0;
};

} // namespace scenemanager
