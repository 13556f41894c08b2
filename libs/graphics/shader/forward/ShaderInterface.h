// frShaderInterface: what the scene manager calls when it draws with a
// scene-manager shader in one pass. The calls come in the order the scene
// manager guarantees (scenemanager::SceneManager::setMaterialState):
//   begin, applyMaterial, setupInstance per instance, leaveMaterial, ...,
//   leaveMaterial, end
// so every applyMaterial follows a begin of the same interface and every
// leaveMaterial concerns the material being left.
//
// Flags: active between begin and end, material between applyMaterial and
// the next leaveMaterial (for interfaces that keep the defaults), and the
// per-instance flag, which keeps the scene manager from merging the geometry
// of different instances into one draw. The scene manager and the canvas are
// not owned.
#pragma once

#include <cstdint>

#include "shader/forward/VertexFilter.h"

class CMatrix;
class CQelCanvas;

namespace scenemanager {
class SceneManager;
struct PaintState;
} // namespace scenemanager

class frShaderInterface : public frVertexFilter {
public:
    ~frShaderInterface() override = default;

    // parameters: the parameter object of the pixel material concerned.
    virtual bool supportsPass(ReferenceQelOB* /*parameters*/, int /*pass*/) { return true; }
    // Whether the material may draw in the depth passes of shadow maps (1
    // and 5), asked without side effects when a mesh takes its parts: a
    // mesh of none such casts no shadow, and its changes leave the lights'
    // shadow maps alone. True in the base.
    virtual bool castsShadow(ReferenceQelOB* /*parameters*/) const { return true; }
    virtual void begin(scenemanager::PaintState* /*state*/) { m_active = 1; }
    virtual void end(scenemanager::PaintState* /*state*/) { m_active = 0; }
    virtual void leaveMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* /*parameters*/) { m_material = 0; }
    virtual void applyMaterial(scenemanager::PaintState* /*state*/, ReferenceQelOB* /*parameters*/) { m_material = 1; }
    // parameters is null when no material is current.
    virtual void setupInstance(const CMatrix& /*matrix*/, const CMatrix& /*inverse*/,
                               scenemanager::PaintState* /*state*/, ReferenceQelOB* /*parameters*/)
    {
    }
    // Asked after begin and applyMaterial: false when the interface cannot
    // draw what follows (a program that failed to build); the scene manager
    // then skips the draws. True in the base.
    virtual bool canDraw() const { return true; }

    void setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }
    CQelCanvas* getCanvas() const { return m_canvas; }
    void setSceneManager(scenemanager::SceneManager* manager) { m_sceneManager = manager; }
    scenemanager::SceneManager* getSceneManager() const { return m_sceneManager; }

    bool isActive() const { return m_active != 0; }
    bool hasMaterial() const { return m_material != 0; }
    bool isPerInstance() const { return m_perInstance != 0; }
    void setPerInstance(bool on) { m_perInstance = on ? 1 : 0; }

protected:
    uint8_t m_active = 0;
    uint8_t m_material = 0;
    uint8_t m_perInstance = 0;
    scenemanager::SceneManager* m_sceneManager = nullptr;
    CQelCanvas* m_canvas = nullptr;
};
