#include "port/GameSceneStart.h"

#include "engine/DeferredRenderMode.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "particles/SpriteMesh.h"
#include "port/HDRStageRenderer.h"

namespace scenemanager {

CGameSceneStart::CGameSceneStart() = default;

CGameSceneStart::~CGameSceneStart() { release(); }

void CGameSceneStart::release()
{
    m_engine = nullptr;
    m_port.reset();
    m_access.reset();
    m_mode = nullptr;
}

void CGameSceneStart::build(::RenderMode* mode, CQelCanvas* canvas)
{
    m_mode = mode;
    m_port = std::make_unique<SystemPort>(canvas, mode, nullptr);
    m_engine = new COpenGLEngine(canvas, m_port.get());
}

RenderModeKind CGameSceneStart::start(const IRenderSettings* settings, CQelCanvas* canvas)
{
    release();
    m_kind = RenderModeKind::MultiTexture;
    SystemPort::setSpriteMeshFactory(&SpriteMesh::create);
    if (!settings || !canvas)
        return m_kind;
    if (chooseRenderMode(*settings, *canvas) == RenderModeKind::Deferred) {
        // The chain finds its stage renderer when it is built.
        installSystemPortStageRenderer();
        auto* deferred = new DeferredRenderMode(settings);
        build(deferred, canvas);
        m_access = std::make_unique<CSystemPortDeferredAccess>(m_port.get());
        deferred->setScenePort(m_access.get());
        deferred->attachScene(m_port.get(), m_engine.get());
        m_kind = chooseAttachedRenderMode(RenderModeKind::Deferred, deferred);
        if (m_kind == RenderModeKind::Deferred)
            return m_kind;
        release();
    }
    build(new MultiTextureRenderMode(settings), canvas);
    // The forward pass culls by occlusion too: at the start view of a fresh
    // configuration on the software rasteriser a third of its triangles are
    // in blocks behind the slope, and their boxes cost a fraction of them.
    m_mode->attachScene(m_port.get(), m_engine.get());
    return m_kind;
}

} // namespace scenemanager
