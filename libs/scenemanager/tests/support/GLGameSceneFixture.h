// The game's scene start on the test window, for tests that run the game's
// render modes: its settings and the start, and the clean-up after each test
// (the start, the installed HDR stage renderer, the deferred mode's shared
// data and the frame-buffer caches go, so the next test begins afresh).
#pragma once

#include "engine/HDRChain.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLTestContext.h"
#include "port/GameSceneStart.h"
#include "shader/deferred/DeferredGlobalData.h"

namespace scenetest {

class GLGameSceneTest : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        view.release();
        installHDRStageRenderer(nullptr);
        CDeferredGlobalData::shutdown();
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }

    RenderSettingsValues settings;
    scenemanager::CGameSceneStart view;
};

} // namespace scenetest
