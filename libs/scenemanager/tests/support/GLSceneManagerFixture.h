// A forward scene manager over an OpenGL canvas on the test window, for
// tests that draw built meshes and look at the pixels they lit.
#pragma once

#include <memory>
#include <vector>

#include "engine/VertexCollection.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace scenetest {

class GLSceneManagerTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(4); // drawable pixels, origin top left
        manager = std::make_unique<scenemanager::SceneManager>(canvas.get());
    }
    void TearDown() override
    {
        manager.reset();
        canvas.release();
        GLTest::TearDown();
    }

    // A material of a shader of this manager that draws the layout.
    qel_refptr<scenemanager::PixelMaterial> materialFor(CQelVertexDescription* layout)
    {
        qel_refptr<scenemanager::Shader> shader = new scenemanager::Shader(manager.get());
        shader->setVertexDescription(layout);
        return new scenemanager::PixelMaterial(shader, nullptr, 0);
    }

    // Draws the collection in white on black; answers the window's pixels
    // (RGBA, bottom row first).
    std::vector<uint8_t> drawWhite(VertexCollection* collection)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        collection->draw(0, 0.0);
        expectNoGLError("draw");
        std::vector<uint8_t> frame(size_t(testsupport::kGLTestWidth) * testsupport::kGLTestHeight * 4);
        glReadPixels(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }

    // Whether the pixel (origin top left) of a frame drawWhite answered is lit.
    static bool lit(const std::vector<uint8_t>& frame, int x, int y)
    {
        return frame[(size_t(testsupport::kGLTestHeight - 1 - y) * testsupport::kGLTestWidth + size_t(x)) * 4] > 128;
    }

    qel_refptr<CGLCanvas> canvas;
    std::unique_ptr<scenemanager::SceneManager> manager;
};

} // namespace scenetest
