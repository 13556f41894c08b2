// Screenshots: the names they get in the screenshot folder, and a frame read
// from a real OpenGL canvas as a JPEG file that ImageMagick decodes at the
// frame's size, quality 90, upright and in its colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Screenshot.h"
#include "bitmap/MagickPicture.h"
#include "core/LogCapture.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

namespace fs = std::filesystem;

TEST(ScreenshotNames, TheFirstFreeNumberOrTheGivenOne)
{
    testsupport::TempFolder folder;
    const CQelString at = fromUtf8(folder.path());
    auto name = [&](int index, const char16_t* sub) {
        return fs::path(toUtf8(screenshotFileName(at, index, CQelString(sub)))).filename().string();
    };
    EXPECT_EQ(name(-1, u""), "screenshot0.jpg");
    for (const char* made : {"screenshot0.jpg", "screenshot1.jpg", "screenshot2.jpg"})
        std::ofstream(folder.path() + "/" + made) << "x";
    EXPECT_EQ(name(-1, u""), "screenshot3.jpg");
    // A deleted one is the next written.
    fs::remove(folder.path() + "/screenshot1.jpg");
    EXPECT_EQ(name(-1, u""), "screenshot1.jpg");
    // The flight's frames, and a number without a name.
    EXPECT_EQ(toUtf8(screenshotFileName(at, 12, CQelString(u"video"))), folder.path() + "/video12.jpg");
    EXPECT_EQ(name(4, u""), "screenshot4.jpg");
}

TEST(ScreenshotNames, NoFrameOrNoFolderIsLogged)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(saveCanvasScreenshot(nullptr, CQelString(u"/nowhere/a.jpg")));
    EXPECT_TRUE(log.contains("Failed to save screenshot: /nowhere/a.jpg"));
}

class GLScreenshot : public testsupport::GLTest {};

TEST_F(GLScreenshot, AnOddWidthFrameDecodesUprightInItsColoursAtQuality90)
{
    // 801 pixels wide: rows of 2403 bytes, not a multiple of 4. The logical
    // size (the menus' 960 x 720) is not the picture's.
    constexpr int W = 801, H = 600;
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
    canvas->setCanvasSize(960, 720, W, H);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Red in the top left corner (GL rows count from the bottom), green in
    // the bottom right one.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, H - 60, 120, 60);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(W - 120, 0, 120, 60);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    testsupport::TempFolder folder;
    const std::string file = folder.path() + "/shot é.jpg";
    ASSERT_TRUE(saveCanvasScreenshot(canvas.get(), fromUtf8(file)));
    const testsupport::MagickPicture picture = testsupport::readMagickPicture(file);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.width, W);
    EXPECT_EQ(picture.height, H);
    auto colourAt = [&](int x, int y) {
        auto level = [](int v) { return v > 200 ? "1" : v < 50 ? "0" : "?"; };
        return std::string(level(picture.at(x, y, 0))) + level(picture.at(x, y, 1)) + level(picture.at(x, y, 2));
    };
    EXPECT_EQ(colourAt(30, 20), "100");        // red, top left
    EXPECT_EQ(colourAt(W - 30, H - 20), "010"); // green, bottom right
    EXPECT_EQ(colourAt(W / 2, H / 2), "001");   // blue between
    // An undistorted frame: the red corner ends at column 120 on every row
    // of it (a skewed read would shift it row by row).
    for (int y = 5; y < 55; y += 10) {
        EXPECT_EQ(colourAt(110, y), "100") << y;
        EXPECT_EQ(colourAt(130, y), "001") << y;
    }
    std::string quality;
    ASSERT_EQ(testsupport::runTool({"identify", "-format", "%Q", file}, &quality), 0);
    EXPECT_EQ(quality, "90");
    expectNoGLError("screenshot");
}

} // namespace
