// What the deferred render mode needs of a SystemPort beyond the scene
// manager interface: camera, view settings, the view stack of surface views,
// the shadow filter, the near-distance test and the frame flags the meshes
// report while they paint (a last-buffer part with its level, a water-like
// part).
//
//   scenemanager::CSystemPortDeferredAccess access(&port);
//   mode->setScenePort(&access);   // before the first frame
//
// The shadow filter keeps every instance: the scene graph hides the
// shadow-excluded groups itself.
#pragma once

#include "engine/DeferredRenderMode.h"
#include "port/SystemPort.h"

namespace scenemanager {

class CSystemPortDeferredAccess : public IDeferredScenePort {
public:
    explicit CSystemPortDeferredAccess(SystemPort* port) : m_port(port) {}

    CVector3 getCameraPosition() const override;
    CVector3 getCameraDirection() const override;
    float getNearPlane() const override { return m_port->getNearPlane(); }
    float getFarPlane() const override { return m_port->getFarPlane(); }
    float getAspect() const override { return m_port->getAspect(); }
    float getFieldOfView() const override { return m_port->getFieldOfView(); }
    void saveViewSettings() override { m_saved = m_port->getViewSettings(); }
    void restoreViewSettings() override { m_port->applyViewSettings(m_saved); }
    void beginSurfaceView(const SDrawAbleViewInfo& view) override;
    void endSurfaceView() override;
    void setShadowFilter(SceneView* view) override;
    void resetShadowFilter() override { m_port->resetVisibilityFilter(); }
    void setLeftOutLevel(int32_t level) override { m_port->setLeftOutLevel(level); }
    void setIndexRangeCulling(bool on) override { m_port->setIndexRangeCulling(on); }
    void setCasterShares(CasterShares* table) override { m_port->setCasterShares(table); }
    void setNearDistanceTest(bool on, float distance) override { m_port->setNearDeferred(on ? 1 : 0, distance); }
    bool getWaterFlag() const override { return m_port->getPaintStateFlagB(); }
    bool getLastBufferFlag() const override { return m_port->getPaintStateFlagA(); }
    int32_t getLastBufferLevel() const override { return m_port->getPaintStateWord(); }

private:
    SystemPort* m_port;
    ViewSettings m_saved;
};

} // namespace scenemanager
