// The class editor in the program `space` under a real X server with real
// key and mouse events: a world of the user map folder loaded from the
// start screen; F4 shows the editor's three windows over the running game
// (the world still drawn between them) and F4 returns to the game; in the
// editor a new entity class is made from the project window, opened in the
// 2D editor and saved into the user data folder, and a new start lists it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using spacetest::LoggedProgram;
using testsupport::RgbImage;

struct Box {
    int x0, y0, x1, y1; // window pixels, inclusive
};

// The share of the box's pixels the predicate accepts.
template <class Accept>
double share(const RgbImage& image, const Box& b, Accept accept)
{
    int hits = 0, all = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x, ++all)
            hits += accept(image.at(x, y));
    return all ? double(hits) / all : 0.0;
}
bool light(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 150; }
bool blue(const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 60; }

// The editor's windows on the 960 x 720 desktop shown in the 800 x 600
// window: the Properties form from x = 960 - 250 at full height, the 2D
// editor at (0, 720 - 300) with 600 x 300, the project window at (0, 0)
// with 400 x 200; light form bodies under blue caption bars.
const Box kProperties{LoggedProgram::window(710) + 4, 40, 795, 590};
// (The build line of the console overlay crosses the Properties caption.)
const Box kPropertiesCaption{LoggedProgram::window(710) + 30, 3, 795, 12};
const Box kTwoDBody{4, LoggedProgram::window(420) + 60, LoggedProgram::window(600) - 30, 590};
const Box kTwoDCaption{60, LoggedProgram::window(420) + 3, LoggedProgram::window(600) - 10,
                       LoggedProgram::window(420) + 12};
const Box kProjectCaption{60, 3, LoggedProgram::window(400) - 10, 12};
// Between the windows: the world.
const Box kBetween{LoggedProgram::window(400) + 20, LoggedProgram::window(200) + 20, LoggedProgram::window(710) - 20,
                   LoggedProgram::window(420) - 20};

bool editorShown(const RgbImage& image)
{
    return share(image, kProperties, light) > 0.95 && share(image, kTwoDBody, light) > 0.95 &&
           share(image, kPropertiesCaption, blue) > 0.4 && share(image, kTwoDCaption, blue) > 0.6 &&
           share(image, kProjectCaption, blue) > 0.6;
}
std::string describe(const RgbImage& image)
{
    return "properties " + std::to_string(share(image, kProperties, light)) + ", 2D body " +
           std::to_string(share(image, kTwoDBody, light)) + ", captions " +
           std::to_string(share(image, kPropertiesCaption, blue)) + " " +
           std::to_string(share(image, kTwoDCaption, blue)) + " " + std::to_string(share(image, kProjectCaption, blue));
}
// No editor window: the Properties column shows the game.
bool editorGone(const RgbImage& image) { return share(image, kProperties, light) < 0.2; }

// The loading page's green bar.
bool loadingShown(const RgbImage& image)
{
    const uint8_t* p = image.at(60, 537);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

// The mean difference of the box in two pictures, per channel value.
double meanDifference(const RgbImage& a, const RgbImage& b, const Box& box)
{
    double sum = 0;
    int n = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x)
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
    return n ? sum / n : 0.0;
}

class E2EEditor : public ::testing::Test {
protected:
    // A small world in the user map folder, loadable from "Load World".
    void SetUp() override
    {
        const std::string maps = home.file("data/orbendal/ombry/maps");
        fs::create_directories(maps);
        SWorldSettings settings;
        settings.halfWidth = settings.halfHeight = 8;
        settings.seed = 7;
        settings.worldName = CQelString(u"Edit");
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8(maps + "/Edit.ozemap"), settings), kWorldInfoOk);
    }
    // A click at window pixels.
    void click(LoggedProgram& program, int x, int y)
    {
        ASSERT_TRUE(program.send({"mousemove", "--window", program.id, std::to_string(x), std::to_string(y)}));
        usleep(300000);
        ASSERT_TRUE(program.send({"click", "1"}));
        usleep(700000);
    }
    // F4 held for a few frames, as a hand presses it.
    void pressF4(LoggedProgram& program)
    {
        ASSERT_TRUE(program.send({"keydown", "F4"}));
        usleep(700000);
        ASSERT_TRUE(program.send({"keyup", "F4"}));
    }
    // "Load World", the first world of the list, "Load"; then the loading
    // page until the game runs.
    void loadWorld(LoggedProgram& program)
    {
        ASSERT_TRUE(program.waitForLog("OpenGL Renderer: ", 120)) << program.log();
        usleep(2000000);
        ASSERT_TRUE(program.send({"windowfocus", "--sync", program.id}));
        click(program, LoggedProgram::window(175), LoggedProgram::window(355));
        usleep(1000000);
        // The world list's first entry and Load of the centred form.
        click(program, 166, 208);
        click(program, 627, 437);
        bool seen = false, gone = false;
        testsupport::waitForWindow(program.id, 60, loadingShown, &seen);
        ASSERT_TRUE(seen) << "no loading page: " << program.log().substr(0, 4000);
        testsupport::waitForWindow(
            program.id, 600, [](const RgbImage& image) { return !loadingShown(image); }, &gone);
        ASSERT_TRUE(gone) << "the world did not finish loading";
        usleep(2000000);
    }

    testsupport::TempFolder home;
};

TEST_F(E2EEditor, F4ShowsTheEditorOverTheRunningGameAndReturnsAndANewClassOpensInThe2DEditor)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    LoggedProgram program(home.path(), {"--nojava"});
    ASSERT_TRUE(program.started()) << program.log();
    ASSERT_NO_FATAL_FAILURE(loadWorld(program));
    const RgbImage game = testsupport::readWindow(program.id);
    ASSERT_TRUE(editorGone(game));

    bool shown = false;
    pressF4(program);
    RgbImage editor = testsupport::waitForWindow(program.id, 20, editorShown, &shown);
    ASSERT_TRUE(shown) << "F4 in the game shows no editor: " << describe(editor);
    EXPECT_LT(meanDifference(game, editor, kBetween), 8.0) << "the world shows between the windows";

    pressF4(program);
    testsupport::waitForWindow(program.id, 20, editorGone, &shown);
    EXPECT_TRUE(shown) << "F4 in the editor does not return to the game";
    EXPECT_TRUE(program.stillRuns());

    // Back in the editor: Root in the tree, "New", "Entity", OK makes the
    // class "entity0" and opens it in the 2D editor, whose menu bar then
    // lists the module categories.
    pressF4(program);
    testsupport::waitForWindow(program.id, 20, editorShown, &shown);
    ASSERT_TRUE(shown);
    const Box menuBar{4, LoggedProgram::window(420) + 25, LoggedProgram::window(600) - 30,
                      LoggedProgram::window(420) + 34};
    const auto dark = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 120; };
    EXPECT_LT(share(editor, menuBar, dark), 0.005) << "no class open yet";
    click(program, 20, 47);
    click(program, 67, 31);
    click(program, 70, 51);
    click(program, 295, 445);
    testsupport::waitForWindow(
        program.id, 10, [&](const RgbImage& image) { return share(image, menuBar, dark) > 0.02; }, &shown);
    EXPECT_TRUE(shown) << "the new class did not open in the 2D editor";
}

// A new start reads the class back: the project window lists it in the
// folder it was made in.
TEST_F(E2EEditor, AClassMadeAndSavedInTheEditorIsListedAfterANewStart)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    const std::string saved = home.file("data/orbendal/ombry/entity0.xmlentity");
    // The second line of the file list (the first is "gamedesc.xml").
    const Box secondFile{176, 56, 240, 63};
    const auto ink = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 120; };
    for (int run = 0; run < 2; ++run) {
        LoggedProgram program(home.path(), {"--nojava"});
        ASSERT_TRUE(program.started()) << program.log();
        ASSERT_NO_FATAL_FAILURE(loadWorld(program));
        pressF4(program);
        bool shown = false;
        testsupport::waitForWindow(program.id, 20, editorShown, &shown);
        ASSERT_TRUE(shown) << run;
        click(program, 20, 47);
        if (run == 0) {
            EXPECT_LT(share(testsupport::readWindow(program.id), secondFile, ink), 0.01)
                << "only the game description at first";
            // "New", "Entity", OK, then "Game", "Save".
            click(program, 67, 31);
            click(program, 70, 51);
            click(program, 295, 445);
            click(program, 24, 31);
            click(program, 30, 51);
            for (int i = 0; i < 50 && !fs::exists(saved); ++i)
                usleep(200000);
            ASSERT_TRUE(fs::exists(saved));
            std::string parsed;
            EXPECT_EQ(testsupport::runTool({"xmllint", "--xpath", "string(/root/@Name)", saved}, &parsed), 0)
                << parsed;
            EXPECT_EQ(parsed, "entity0\n");
        } else {
            testsupport::waitForWindow(
                program.id, 10, [&](const RgbImage& image) { return share(image, secondFile, ink) > 0.02; },
                &shown);
            EXPECT_TRUE(shown) << "the saved class is not listed after a new start";
        }
    }
}

} // namespace
#endif
