// A system port drawing through the multitexture render mode on the GL test
// canvas, with the OpenGL engine attached to the mode: what tests and
// benchmarks that paint a small scene without the game's start need. The
// members go in the reverse order of their making, the mode detached first.
#pragma once

#include "core/RefPtr.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "port/SystemPort.h"

namespace scenetest {

struct MultiTexturePort {
    MultiTexturePort() { mode->attachScene(&port, engine.get()); }
    ~MultiTexturePort() { mode->attachScene(nullptr, nullptr); }
    MultiTexturePort(const MultiTexturePort&) = delete;
    MultiTexturePort& operator=(const MultiTexturePort&) = delete;

    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    scenemanager::SystemPort port{canvas.get(), mode.get(), nullptr};
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(canvas.get(), &port);
};

} // namespace scenetest
