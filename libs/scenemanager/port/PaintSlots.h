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
// The deferred painter and the particle controller are the real ones
// (particles/DeferredPainter.h, particles/ParticleController.h); their
// operations are virtual so that tests can take their place.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "particles/DeferredPainter.h"
#include "particles/ParticleController.h"
#include "scene/SceneCore.h"

namespace scenemanager {

class SceneManager;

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
