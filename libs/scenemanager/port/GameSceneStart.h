// The start of the game's 3D view on a canvas: the render mode the settings
// and the canvas allow, the system port over it, the OpenGL engine and the
// mode attached to both, with the particle code's sprite meshes installed as
// the port's factory. The deferred mode gets the port's deferred access
// and the port's HDR stage renderer; when it reports that its targets or its
// chain could not be built, everything is made again with the multitexture
// mode. The port's occlusion culling stays on in the deferred mode and is
// off in the multitexture mode.
//
//   CGameSceneStart view;
//   view.start(&settings, canvas);      // settings outlive the view
//   view.getPort()->...                  // the scene
//
// Main thread only, with the canvas's GL context current.
#pragma once

#include <memory>

#include "core/RefPtr.h"
#include "engine/RenderMode.h"
#include "port/DeferredScenePort.h"
#include "port/SystemPort.h"

class COpenGLEngine;
class CQelCanvas;
class IRenderSettings;

namespace scenemanager {

class CGameSceneStart {
public:
    CGameSceneStart();
    ~CGameSceneStart();
    CGameSceneStart(const CGameSceneStart&) = delete;
    CGameSceneStart& operator=(const CGameSceneStart&) = delete;

    // Builds the view; the kind it ended with. A second call starts anew.
    RenderModeKind start(const IRenderSettings* settings, CQelCanvas* canvas);
    // Releases the engine, the port and the mode, in that order.
    void release();

    RenderModeKind getKind() const { return m_kind; }
    SystemPort* getPort() const { return m_port.get(); }
    COpenGLEngine* getEngine() const { return m_engine.get(); }
    ::RenderMode* getRenderMode() const { return m_mode.get(); }

private:
    void build(::RenderMode* mode, CQelCanvas* canvas);

    RenderModeKind m_kind = RenderModeKind::MultiTexture;
    qel_refptr<::RenderMode> m_mode;
    std::unique_ptr<SystemPort> m_port;
    std::unique_ptr<CSystemPortDeferredAccess> m_access;
    qel_refptr<COpenGLEngine> m_engine;
};

} // namespace scenemanager
