// The class editor in the program `space` under a real X server with real
// key and mouse events: a world of the user map folder loaded from the
// start screen; F4 shows the editor's three windows over the running game
// (the world still drawn between them) and F4 returns to the game; in the
// editor a new entity class is made from the project window, given two
// modules from the 2D editor's module menu, connected by a drag from slot to
// slot and saved into the user data folder; a new start lists the class and
// reads it back with its connection, then opens the class the game ships
// from the project window (its boxes and connection drawn), shows a
// module's rows in the Properties form and previews its entity, whose box
// model stands ahead of the player back in the game. The editor's control
// log (the hidden option "--log-controls") tells where its menu entries,
// module boxes, slot rows, tree rows and file rows are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/ScreenCheck.h"
#include "math/Vector.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceE2E.h"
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

// Waits the seconds stretched by the end-to-end time scale
// (ORB_E2E_TIME_SCALE): a key or button held or released for a frame, the
// time a frame needs to take what was sent.
void pauseScaled(double seconds) { usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6)); }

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
const Box kProperties{LoggedProgram::windowPixels(710) + 4, 40, 795, 590};
// (The build line of the console overlay crosses the Properties caption.)
const Box kPropertiesCaption{LoggedProgram::windowPixels(710) + 30, 3, 795, 12};
const Box kTwoDBody{4, LoggedProgram::windowPixels(420) + 60, LoggedProgram::windowPixels(600) - 30, 590};
const Box kTwoDCaption{60, LoggedProgram::windowPixels(420) + 3, LoggedProgram::windowPixels(600) - 10,
                       LoggedProgram::windowPixels(420) + 12};
const Box kProjectCaption{60, 3, LoggedProgram::windowPixels(400) - 10, 12};
// Between the windows: the world.
const Box kBetween{LoggedProgram::windowPixels(400) + 20, LoggedProgram::windowPixels(200) + 20,
                   LoggedProgram::windowPixels(710) - 20, LoggedProgram::windowPixels(420) - 20};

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

// The share of the box's pixels that differ in two pictures by more than the
// noise in some channel.
double changedShare(const RgbImage& a, const RgbImage& b, const Box& box, int noise = 8)
{
    int hits = 0, all = 0;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x, ++all) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            hits += std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > noise;
        }
    return all ? double(hits) / all : 0.0;
}

// The last rectangle the control log gave the control, in window pixels;
// false when the log has none (or an empty one).
bool controlRect(const std::string& log, const std::string& name, Box& box)
{
    int l = 0, t = 0, r = 0, b = 0;
    if (!spacetest::lastControlRect(log, name, l, t, r, b))
        return false;
    box = Box{LoggedProgram::windowPixels(l), LoggedProgram::windowPixels(t), LoggedProgram::windowPixels(r),
              LoggedProgram::windowPixels(b)};
    return true;
}

// The path of the menu entry whose last caption is the leaf
// ("menu/2D Editor/<folder>/<leaf>"); empty when the log lists none.
std::string menuPath(const std::string& log, const std::string& menu, const std::string& leaf)
{
    const std::string prefix = "control " + menu + "/";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::string name = line.substr(8, line.rfind(' ') - 8);
        if (name.size() > leaf.size() && name.compare(name.size() - leaf.size() - 1, std::string::npos, "/" + leaf) == 0)
            return name;
    }
    return std::string();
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
    void click(LoggedProgram& program, int x, int y) { ASSERT_TRUE(spacetest::clickInWindow(program, x, y)); }
    void clickCentre(LoggedProgram& program, const Box& b) { click(program, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2); }
    // A drag with the left button held from one window point to another,
    // in steps the editor's frames see.
    void drag(LoggedProgram& program, int x0, int y0, int x1, int y1)
    {
        ASSERT_TRUE(program.send({"mousemove", "--window", program.windowId, std::to_string(x0), std::to_string(y0)}));
        pauseScaled(0.4);
        testsupport::HeldButton held;
        pauseScaled(0.4);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            ASSERT_TRUE(program.send({"mousemove", "--window", program.windowId,
                                      std::to_string(x0 + (x1 - x0) * i / kSteps),
                                      std::to_string(y0 + (y1 - y0) * i / kSteps)}));
            pauseScaled(0.15);
        }
        pauseScaled(0.4);
        held.release();
        pauseScaled(0.7);
    }
    // Waits for the control's rectangle in the log.
    bool waitForControl(LoggedProgram& program, const std::string& name, Box& box, double seconds = 15)
    {
        seconds = testsupport::scaledSeconds(seconds);
        for (double waited = 0; waited < seconds; waited += 0.2) {
            if (controlRect(program.log(), name, box))
                return true;
            usleep(200000);
        }
        return false;
    }
    // The module from the 2D editor's module menu: its folder, then the
    // entry, as the control log places them; the editor names it.
    void addModule(LoggedProgram& program, const std::string& type, const std::string& name)
    {
        const std::string path = menuPath(program.log(), "menu/2D Editor", type);
        ASSERT_FALSE(path.empty()) << "no menu entry of " << type;
        // Each folder of the path in turn, then the entry.
        Box entry{};
        for (size_t at = path.find('/', std::string("menu/2D Editor/").size()); at != std::string::npos;
             at = path.find('/', at + 1)) {
            const std::string folder = path.substr(0, at);
            ASSERT_TRUE(waitForControl(program, folder, entry)) << folder << " is not shown";
            clickCentre(program, entry);
        }
        ASSERT_TRUE(waitForControl(program, path, entry)) << path << " is not shown";
        clickCentre(program, entry);
        Box box{};
        ASSERT_TRUE(waitForControl(program, "modul/" + name, box)) << "no module " << name;
    }
    // F4 held until the window shows what it should, as a hand presses it
    // (the layers poll the key, so a press must last a frame however slow
    // the frames are; holding it longer does nothing more), then released
    // for a frame.
    template <class Until>
    RgbImage pressF4(LoggedProgram& program, Until until, bool& shown)
    {
        shown = false;
        EXPECT_TRUE(program.send({"keydown", "F4"}));
        RgbImage image = testsupport::waitForWindow(program.windowId, 30, until, &shown);
        EXPECT_TRUE(program.send({"keyup", "F4"}));
        pauseScaled(0.5);
        return image;
    }
    // Grabs the window until a grab shows what `until` accepts and the box
    // holds still (two grabs in a row alike there): a change the game draws
    // some frames later, later still on a loaded machine, is waited for
    // instead of a fixed time. The last grab; `ok` false when the time ran
    // out first.
    template <class Until>
    RgbImage waitForSteadyView(LoggedProgram& program, const Box& box, double seconds, Until until, bool& ok)
    {
        ok = false;
        // Grabs a frame apart or more: the spacing and the bound are
        // stretched by the time scale (a frame of the ThreadSanitizer build
        // can outlast 0.25 s, and two grabs of one frame always agree).
        const double spacing = testsupport::scaledSeconds(0.25);
        seconds = testsupport::scaledSeconds(seconds);
        RgbImage last = testsupport::readWindow(program.windowId);
        for (double waited = 0; waited < seconds; waited += spacing) {
            usleep(static_cast<useconds_t>(spacing * 1e6));
            RgbImage next = testsupport::readWindow(program.windowId);
            const bool steady = changedShare(last, next, box) < 0.001;
            last = std::move(next);
            if (steady && until(last)) {
                ok = true;
                break;
            }
        }
        return last;
    }
    // "Load World", the first world of the list, "Load"; then the loading
    // page until the game runs.
    void loadWorld(LoggedProgram& program)
    {
        ASSERT_TRUE(program.waitForLog("OpenGL Renderer: ", 120)) << program.log();
        ASSERT_TRUE(spacetest::loadFirstWorldFromStartScreen(program)) << "no start screen or world list";
        bool seen = false, gone = false;
        testsupport::waitForWindow(program.windowId, 60, loadingShown, &seen);
        ASSERT_TRUE(seen) << "no loading page: " << program.log().substr(0, 4000);
        testsupport::waitForWindow(
            program.windowId, 600, [](const RgbImage& image) { return !loadingShown(image); }, &gone);
        ASSERT_TRUE(gone) << "the world did not finish loading";
        // The view fades in from black over the first seconds of the game's
        // own time, which stands still while the editor is shown or the
        // game is paused: what the editor's steps see of the world is only
        // its full light once the fade is over.
        bool lit = false;
        testsupport::waitForWindow(program.windowId, 60, spacetest::healthBarLit, &lit);
        ASSERT_TRUE(lit) << "the game's view did not fade in";
    }
    // The text xmllint's XPath gives of the file.
    static std::string xpath(const std::string& file, const std::string& expression)
    {
        std::string out;
        EXPECT_EQ(testsupport::runTool({"xmllint", "--xpath", expression, file}, &out), 0) << out;
        return out;
    }

    // Keeps a grab (as PPM) or a text under the name in the folder that
    // ORB_E2E_GRABS names, when it names one.
    static void keep(const std::string& name, const RgbImage& image)
    {
        const char* folder = std::getenv("ORB_E2E_GRABS");
        if (!folder || image.empty())
            return;
        fs::create_directories(folder);
        testsupport::writePpm(std::string(folder) + "/" + name + ".ppm", image);
    }
    static void keep(const std::string& name, const std::string& text)
    {
        const char* folder = std::getenv("ORB_E2E_GRABS");
        if (!folder)
            return;
        fs::create_directories(folder);
        testsupport::writeFile(std::string(folder) + "/" + name, text);
    }

    testsupport::TempFolder home;
};

// One program run shows the editor over the game, makes the class, gives it
// two connected modules and saves it; a second run lists the class and reads
// it back with its connection, then opens and previews the shipped class.
TEST_F(E2EEditor, F4ShowsTheEditorAClassIsSavedAndReadBackAndTheShippedClassOpensAndPreviews)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    const std::string saved = home.file("data/orbendal/ombry/entity0.xmlentity");
    // The second line of the file list (the first is "gamedesc.xml").
    const Box secondFile{176, 56, 240, 63};
    const auto ink = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 120; };
    const Box menuBar{4, LoggedProgram::windowPixels(420) + 25, LoggedProgram::windowPixels(600) - 30,
                      LoggedProgram::windowPixels(420) + 34};
    const auto dark = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 120; };
    {
        LoggedProgram program(home.path(), {"--nojava", "--log-controls"});
        ASSERT_TRUE(program.started()) << program.log();
        ASSERT_NO_FATAL_FAILURE(loadWorld(program));
        const RgbImage game = testsupport::readWindow(program.windowId);
        ASSERT_TRUE(editorGone(game));

        bool shown = false;
        RgbImage editor = pressF4(program, editorShown, shown);
        ASSERT_TRUE(shown) << "F4 in the game shows no editor: " << describe(editor);
        // The world between the windows, as it was drawn a moment before
        // (it may have moved on a little under a loaded machine), and no
        // form over it.
        EXPECT_LT(testsupport::reportMeasure("world between the windows", meanDifference(game, editor, kBetween), 24.0),
                  24.0)
            << "the world shows between the windows";
        EXPECT_LT(share(editor, kBetween, light), 0.5) << "a form covers the world";

        pressF4(program, editorGone, shown);
        EXPECT_TRUE(shown) << "F4 in the editor does not return to the game";
        EXPECT_TRUE(program.stillRuns());

        // Back in the editor: Root in the tree lists only the game
        // description; "New", "Entity", OK makes the class "entity0" and
        // opens it in the 2D editor, whose menu bar then lists the module
        // categories.
        editor = pressF4(program, editorShown, shown);
        ASSERT_TRUE(shown);
        // The open Game menu's two separators share a name: each is logged
        // when it shows, not again with every frame while the menu stays
        // open. "Play" (the game runs already) closes it.
        Box entry{};
        ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game", entry));
        clickCentre(program, entry);
        ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game/Play", entry)) << "the Game menu did not open";
        pauseScaled(1.5);
        EXPECT_LE(spacetest::occurrences(program.log(), "control menu/Project Window/Game/- "), 4u);
        clickCentre(program, entry);
        EXPECT_LT(share(editor, menuBar, dark), 0.005) << "no class open yet";
        click(program, 20, 47);
        EXPECT_LT(share(testsupport::readWindow(program.windowId), secondFile, ink), 0.01)
            << "only the game description at first";
        click(program, 67, 31);
        click(program, 70, 51);
        click(program, 295, 445);
        ASSERT_TRUE(program.waitForLog("Entity class entity0 opened: 0 moduls, 0 connections", 10)) << program.log();
        testsupport::waitForWindow(
            program.windowId, 10, [&](const RgbImage& image) { return share(image, menuBar, dark) > 0.02; }, &shown);
        EXPECT_TRUE(shown) << "the new class did not open in the 2D editor";

        // Two modules from the module menu, both placed at the view's
        // centre: the first is selected and dragged aside by its title
        // before the second comes.
        ASSERT_NO_FATAL_FAILURE(addModule(program, "ComposeVector3Modul", "Unnamed0"));
        Box first{};
        ASSERT_TRUE(controlRect(program.log(), "modul/Unnamed0", first));
        const int titleX = first.x0 + 20, titleY = first.y0 + 3;
        // A press selects the module, a drag of the selection moves it.
        click(program, titleX, titleY);
        ASSERT_NO_FATAL_FAILURE(drag(program, titleX, titleY, titleX - 200, titleY - 60));
        Box moved{};
        for (int i = 0; i < 50 && (!controlRect(program.log(), "modul/Unnamed0", moved) || moved.x0 == first.x0); ++i)
            pauseScaled(0.2);
        ASSERT_LT(moved.x0, first.x0 - 100) << "the module was not moved";
        ASSERT_NO_FATAL_FAILURE(addModule(program, "NormalizeVector3Modul", "Unnamed1"));

        // A drag from the first module's result to the second's source.
        Box from{}, to{};
        ASSERT_TRUE(waitForControl(program, "slot/Unnamed0/Result", from)) << program.log();
        ASSERT_TRUE(waitForControl(program, "slot/Unnamed1/Source", to));
        const RgbImage before = testsupport::readWindow(program.windowId);
        ASSERT_NO_FATAL_FAILURE(
            drag(program, from.x1 - 20, (from.y0 + from.y1) / 2, to.x1 - 20, (to.y0 + to.y1) / 2));
        const Box between{std::min(from.x1, to.x0), std::min(from.y0, to.y0), std::max(from.x1, to.x0),
                          std::max(from.y1, to.y1)};
        const RgbImage after = testsupport::waitForWindow(
            program.windowId, 10,
            [&](const RgbImage& image) { return share(image, between, dark) > share(before, between, dark); },
            &shown);
        testsupport::reportMeasure("connection ink gained", share(after, between, dark) - share(before, between, dark),
                                   0.0);
        EXPECT_TRUE(shown) << "no connection line between the two slots";

        // "Game", "Save".
        click(program, 24, 31);
        click(program, 30, 51);
        for (int i = 0; i < 50 && !fs::exists(saved); ++i)
            pauseScaled(0.2);
        ASSERT_TRUE(fs::exists(saved));
        EXPECT_EQ(xpath(saved, "string(/root/@Name)"), "entity0\n");
        const std::string result = xpath(saved, "string(//child[@Name='Unnamed0']//child[@Name='Result']/@ID)");
        EXPECT_GT(result.size(), 1u);
        EXPECT_EQ(xpath(saved, "string(//child[@Name='Unnamed1']//child[@Name='Source']/@IValueSource)"), result)
            << "the source is not linked to the result";
        EXPECT_EQ(xpath(saved, "string(//child[@Name='Unnamed1']//child[@Name='Source']/@IValueType)"), "3\n");
    }
    // A new start lists the class in the folder it was made in and reads
    // it back with its connection.
    LoggedProgram program(home.path(), {"--nojava", "--log-controls"});
    ASSERT_TRUE(program.started()) << program.log();
    ASSERT_NO_FATAL_FAILURE(loadWorld(program));
    bool shown = false;
    pressF4(program, editorShown, shown);
    ASSERT_TRUE(shown);
    // "Game", "New Day" moves the clock to the morning, with the sun well
    // up, and after some frames (the sky recolours its dome every few
    // seconds) "Game", "Pause" holds that light for the preview at the end:
    // the light it is seen in then does not hang on how long the steps
    // between took on a loaded machine.
    Box row{};
    ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game", row));
    clickCentre(program, row);
    ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game/New Day", row));
    clickCentre(program, row);
    pauseScaled(6.0);
    ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game", row));
    clickCentre(program, row);
    ASSERT_TRUE(waitForControl(program, "menu/Project Window/Game/Pause", row));
    clickCentre(program, row);
    click(program, 20, 47);
    testsupport::waitForWindow(
        program.windowId, 10, [&](const RgbImage& image) { return share(image, secondFile, ink) > 0.02; }, &shown);
    EXPECT_TRUE(shown) << "the saved class is not listed after a new start";
    // The folder's files in the order of the disk's listing: the class is
    // on one of the two lines; a press on it opens it.
    for (int line = 0; line < 2 && !program.waitForLog("Entity class entity0 opened", line == 0 ? 0.1 : 5); ++line)
        click(program, (secondFile.x0 + secondFile.x1) / 2, (secondFile.y0 + secondFile.y1) / 2 - 8 + 8 * line);
    EXPECT_TRUE(program.waitForLog("Entity class entity0 opened: 2 moduls, 1 connections", 10))
        << "the class was not read back with its connection";

    // The class the game ships, from the folder "entities" under Root: its
    // boxes and the line from the result of "Direction" to the source of
    // "Normal" are drawn in the 2D editor.
    row = Box{};
    if (!controlRect(program.log(), "tree/Root/entities", row)) {
        ASSERT_TRUE(waitForControl(program, "treebox/Root", row)) << "Root has no expand box";
        clickCentre(program, row);
    }
    ASSERT_TRUE(waitForControl(program, "tree/Root/entities", row)) << "no folder entities under Root";
    clickCentre(program, row);
    ASSERT_TRUE(waitForControl(program, "file/VectorDemo.xmlentity", row)) << "the shipped class is not listed";
    clickCentre(program, row);
    ASSERT_TRUE(program.waitForLog("Entity class VectorDemo opened: 3 moduls, 1 connections", 10)) << program.log();
    Box direction{}, normal{}, look{}, from{}, to{};
    ASSERT_TRUE(waitForControl(program, "modul/Direction", direction));
    ASSERT_TRUE(waitForControl(program, "modul/Normal", normal));
    ASSERT_TRUE(waitForControl(program, "modul/Look", look));
    ASSERT_TRUE(waitForControl(program, "slot/Direction/Result", from));
    ASSERT_TRUE(waitForControl(program, "slot/Normal/Source", to));
    const Box twoD{0, LoggedProgram::windowPixels(420) + 40, LoggedProgram::windowPixels(600) - 20, 599};
    // The graph's document begins a slot row's width left of its boxes, so a
    // box at the right may run past the editor's right edge: its left part,
    // with the caption and the slot rows, shows, and only that part is checked.
    const auto inside = [&](const Box& b) {
        return b.x0 >= twoD.x0 && b.x0 + 40 <= twoD.x1 && b.y0 >= twoD.y0 && b.y1 <= twoD.y1;
    };
    ASSERT_TRUE(inside(direction) && inside(normal))
        << "the boxes lie outside the 2D editor: Direction " << direction.x0 << "," << direction.y0 << " - "
        << direction.x1 << "," << direction.y1 << ", Normal " << normal.x0 << "," << normal.y0 << " - " << normal.x1
        << "," << normal.y1 << ", the editor " << twoD.x0 << "," << twoD.y0 << " - " << twoD.x1 << "," << twoD.y1;
    direction.x1 = std::min(direction.x1, twoD.x1);
    normal.x1 = std::min(normal.x1, twoD.x1);
    // A box is drawn where the log places it: its outline or caption ink,
    // not the view's plain background. The connection crosses the gap
    // between the boxes: in most columns of the gap some pixel of the slot
    // rows' height is dark. (Grabbed until both show: the log names the
    // boxes a frame or more before the grab shows them.)
    const Box gap{direction.x1 + 3, std::min(from.y0, to.y0) - 3, normal.x0 - 3, std::max(from.y1, to.y1) + 3};
    ASSERT_GT(gap.x1, gap.x0 + 10);
    const auto crossedShare = [&](const RgbImage& image) {
        int crossed = 0;
        for (int x = gap.x0; x <= gap.x1; ++x)
            crossed += share(image, Box{x, gap.y0, x, gap.y1}, dark) > 0;
        return double(crossed) / (gap.x1 - gap.x0 + 1);
    };
    const auto boxesDrawn = [&](const RgbImage& image) {
        return share(image, direction, dark) > 0.02 && share(image, normal, dark) > 0.02;
    };
    const RgbImage opened = testsupport::waitForWindow(
        program.windowId, 10, [&](const RgbImage& image) { return boxesDrawn(image) && crossedShare(image) > 0.8; },
        &shown);
    for (const Box& b : {direction, normal})
        EXPECT_GT(testsupport::reportMeasure("module box ink", share(opened, b, dark), 0.02), 0.02)
            << "no module box drawn at " << b.x0 << "," << b.y0;
    EXPECT_GT(testsupport::reportMeasure("connection across the gap", crossedShare(opened), 0.8), 0.8)
        << "no connection line between the boxes";

    // A press on a box shows its rows in the Properties form: the rows' grey
    // edit fields on the light form (the file showed one, its name; the
    // module shows its name and its three values).
    const Box propertyRows{kProperties.x0, 40, kProperties.x1, 300};
    const auto field = [](const uint8_t* p) {
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return lo > 110 && hi < 200 && hi - lo < 25;
    };
    const double fieldsBound = 2 * share(opened, propertyRows, field) + 0.02;
    click(program, direction.x0 + 20, direction.y0 + 3);
    const RgbImage selected = testsupport::waitForWindow(
        program.windowId, 10,
        [&](const RgbImage& image) {
            return meanDifference(opened, image, propertyRows) > 1.0 && share(image, propertyRows, field) > fieldsBound;
        },
        &shown);
    EXPECT_GT(testsupport::reportMeasure("properties form change", meanDifference(opened, selected, propertyRows), 1.0),
              1.0)
        << "the Properties form did not change";
    EXPECT_GT(testsupport::reportMeasure("property fields", share(selected, propertyRows, field), fieldsBound),
              fieldsBound)
        << "no rows of the module in the Properties form";

    // "Preview" places the class's entity, a box model, 4 units ahead of
    // the player: back in the game the centre of the view shows it, while
    // the rest of the view stays as it was. The pause made at the start holds
    // the day's light, so that the two views differ by the entity alone. The
    // entity comes to the view some frames after the log line (many under a
    // loaded machine), so the view is grabbed until its centre differs from
    // the game's view before the preview, and after "Destroy Entity" until
    // it differs from the preview again; both waits are bounded, and when
    // nothing was placed the checks below see the same view twice.
    // The box, 1 unit wide at 4 units, covers some 140 pixels round the
    // centre; the game is paused, so the views beside it are the same.
    // The paused view repeats within a level or two of each channel, and the
    // box's dark faces differ from the dark ground behind them by a few
    // levels in places, so a change counts from 3 levels up: in the centre
    // the box then changes nearly every pixel, beside it none.
    const Box centre{330, 225, 470, 365}, left{40, 225, 180, 365}, right{620, 225, 760, 365};
    constexpr int kNoise = 3;
    constexpr double kShown = 0.1;
    const Box band{left.x0, centre.y0, right.x1, centre.y1};
    pressF4(program, editorGone, shown);
    ASSERT_TRUE(shown) << "F4 does not return to the game";
    bool steady = false;
    const RgbImage before = waitForSteadyView(program, band, 30, [](const RgbImage&) { return true; }, steady);
    ASSERT_TRUE(steady) << "the paused game's view does not hold still";
    pressF4(program, editorShown, shown);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitForControl(program, "button/Preview", row));
    clickCentre(program, row);
    pressF4(program, editorGone, shown);
    ASSERT_TRUE(shown) << "F4 does not return to the game";
    ASSERT_TRUE(program.waitForLog("Entity class preview VectorDemo_TEMP placed at ", 5)) << program.log();
    const RgbImage previewed = waitForSteadyView(
        program, band, 30,
        [&](const RgbImage& image) { return changedShare(before, image, centre, kNoise) > kShown; }, steady);
    // Against the same view without it: "Destroy Entity" in the editor.
    pressF4(program, editorShown, shown);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitForControl(program, "button/Destroy Entity", row));
    clickCentre(program, row);
    pressF4(program, editorGone, shown);
    ASSERT_TRUE(shown);
    const RgbImage destroyed = waitForSteadyView(
        program, band, steady ? 30 : 2,
        [&](const RgbImage& image) { return changedShare(previewed, image, centre, kNoise) > kShown; }, steady);
    keep("preview-before", before);
    keep("preview-shown", previewed);
    keep("preview-destroyed", destroyed);
    keep("program.log", program.log());
    const auto measure = [](const char* name, double value, double bound) {
        return testsupport::reportMeasure(name, value, bound);
    };
    EXPECT_GT(measure("preview shown", changedShare(before, previewed, centre, kNoise), kShown), kShown)
        << "the preview shows nothing ahead";
    EXPECT_GT(measure("preview destroyed", changedShare(previewed, destroyed, centre, kNoise), kShown), kShown)
        << "the preview entity does not show ahead";
    EXPECT_LT(measure("preview left", changedShare(previewed, destroyed, left, kNoise), 0.01), 0.01)
        << "the view beside it changed";
    EXPECT_LT(measure("preview right", changedShare(previewed, destroyed, right, kNoise), 0.01), 0.01)
        << "the view beside it changed";
    // Where the log says it stands: 4 units from the eye.
    const std::string log = program.log();
    const size_t placed = log.find("Entity class preview VectorDemo_TEMP placed at ");
    CVector3 at, eye;
    ASSERT_EQ(std::sscanf(log.c_str() + placed,
                          "Entity class preview VectorDemo_TEMP placed at %f, %f, %f, viewed from %f, %f, %f", &at.x,
                          &at.y, &at.z, &eye.x, &eye.y, &eye.z),
              6);
    EXPECT_NEAR((at - eye).length(), 4.0f, 1e-3f);
    EXPECT_TRUE(program.stillRuns());
}

} // namespace
#endif
