// The choice of the render mode on the real OpenGL canvas: deferred on Mesa's
// software rasteriser, the multitexture mode when the driver is told to hide
// the float-texture extension. The driver reads its extension override once
// per process, so each case runs this test program again with the override
// in its environment and reads the choice it prints. (Mesa will not hide
// "GL_ARB_draw_buffers" on the software rasteriser; the table test of the
// choice covers a canvas without draw buffers.)
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/RenderMode.h"
#include "engine/RenderSettings.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "system/TestProcesses.h"

namespace {

class GLRenderModeChoice : public testsupport::GLTest {};

// Prints the choice for the canvas of this process (the child's part; run on
// its own it reports the ordinary driver).
TEST_F(GLRenderModeChoice, ReportsTheChoice)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    RenderSettingsValues settings;
    const bool deferred = chooseRenderMode(settings, *canvas) == RenderModeKind::Deferred;
    std::cout << "render mode choice: " << (deferred ? "deferred" : "multitexture") << std::endl;
    settings.renderMode = IRenderSettings::kRenderModeNoShader;
    EXPECT_EQ(chooseRenderMode(settings, *canvas), RenderModeKind::MultiTexture);
}

TEST_F(GLRenderModeChoice, FollowsTheDriversExtensions)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* overrideValue; // null: no override
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "render mode choice: deferred"},
        {"-GL_ARB_texture_float", "render mode choice: multitexture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrideValue ? c.overrideValue : "no override");
        std::vector<std::string> added;
        if (c.overrideValue)
            added.push_back(std::string("MESA_EXTENSION_OVERRIDE=") + c.overrideValue);
        const testsupport::ProgramRun run = testsupport::runProgram(
            self, {self, "--gtest_filter=GLRenderModeChoice.ReportsTheChoice"},
            testsupport::environmentWith({"MESA_EXTENSION_OVERRIDE"}, added), 120);
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    }
}

} // namespace
