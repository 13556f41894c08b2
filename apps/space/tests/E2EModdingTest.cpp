// The modder's guide's worked example in the program `space` under a real X
// server, installed as a player installs a mod: its folder (modinfo.xml and
// the archive built with javac and jar against the game's archive) in the
// user data folder's "mods". A world that lists it, and a mod that is not
// installed, is loaded from "Load World": the mod's content hook makes its
// block, tool, item and recipe, its server part places the block beside the
// player, its client part draws its badge over the HUD, the item given
// through the console ("additem('M5Gem', 3)") reaches the player's
// inventory and the badge shows one square per gem; the mod's recipe given
// the same way is crafted in the HUD's inventory (two gems make the mod's
// pick), the pick is held and digs, and the mod's block given through the
// console is held and placed; the missing mod is told once and the world
// starts without it. A second mod in the world runs full collections of the
// Java heap every few seconds from its server part, as any mod may: the
// example, which keeps its parts and access objects in no static field,
// goes on through all of it (its badge after the collections, its server
// counting the gems and the crafted pick afterwards, no hook refused).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceE2E.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_JAVA_EXAMPLE_MOD) && defined(ORB_JAVA_EXAMPLE_MOD_DIR)
namespace {

namespace fs = std::filesystem;
using spacetest::LoggedProgram;
using testsupport::RgbImage;

void pauseScaled(double seconds) { usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6)); }

bool loadingShown(const RgbImage& image)
{
    const uint8_t* p = image.at(60, 537);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

bool magenta(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }
bool yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }

// The mod's badge: its magenta square at the left below the help panel
// (whether the client's canvas is the window or the 960 x 720 desktop scaled
// into it).
bool badgeShown(const RgbImage& image)
{
    int hits = 0, all = 0;
    for (int y = 86; y <= 96; ++y)
        for (int x = 14; x <= 30; ++x, ++all)
            hits += magenta(image.at(x, y));
    return hits > all * 9 / 10;
}
// The yellow squares right of the badge along one row through them all.
int gemSquares(const RgbImage& image)
{
    int runs = 0;
    bool inside = false;
    for (int x = 40; x < 400; ++x) {
        const bool now = yellow(image.at(x, 90));
        runs += now && !inside;
        inside = now;
    }
    return runs;
}

// The HUD inventory form (800 x 600 window): its filter tabs right of the
// box, the buttons beside it, the cells of the box's first row.
constexpr int kTabX = 467, kRecipesTabY = 178, kBlocksTabY = 198, kToolsTabY = 219;
constexpr int kButtonX = 564, kEquipY = 363, kCraftY = 388;
constexpr int kFirstCellX = 55, kCellY = 137, kCellSize = 40, kRowCells = 9;

// A class without an icon shows in its cell as its item name across the
// cell's middle, with the cell's lower part left plain (an icon fills it):
// light text over the dark box, or, when it is the selected entry, dark text
// over the light grey selection bar. The first such cell of the box's first
// row, -1 when none.
int labelCellX(const RgbImage& image)
{
    for (int k = 0; k < kRowCells; ++k) {
        const int cx = kFirstCellX + k * kCellSize;
        int light = 0, dark = 0;
        for (int y = kCellY - 6; y <= kCellY + 5; ++y)
            for (int x = cx - 18; x <= cx + 18; ++x) {
                const uint8_t* p = image.at(x, y);
                light += p[0] > 170 && p[1] > 170 && p[2] > 170 &&
                         std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40;
                dark += std::max({p[0], p[1], p[2]}) < 90;
            }
        const spacetest::Mean below = spacetest::meanOf(image, cx - 15, kCellY + 9, cx + 15, kCellY + 17);
        const double top = std::max({below.r, below.g, below.b}), bottom = std::min({below.r, below.g, below.b});
        const bool onBox = light >= 6 && top < 60;
        const bool onSelectionBar = dark >= 6 && bottom > 120 && top - bottom < 12;
        if (onBox || onSelectionBar)
            return cx;
    }
    return -1;
}

// The inventory form over the game: the light line along the top of its
// box (window row 116, x 40..415) and its tabs' black button look right of
// the box, which the game's view never shows together (the box itself may
// be as dark as the view).
bool inventoryOpen(const RgbImage& image)
{
    int lit = 0;
    for (int x = 40; x <= 415; ++x) {
        const uint8_t* p = image.at(x, 116);
        lit += std::min({p[0], p[1], p[2]}) > 180;
    }
    const spacetest::Mean tabs = spacetest::meanOf(image, 444, 150, 490, 310);
    return lit > 300 && tabs.r < 90 && tabs.g < 90 && tabs.b < 110 && std::abs(tabs.r - tabs.b) < 40;
}

// The tab under the game's cursor: the hovered tab is filled with the
// desktop's colour field (its hue turns with time), the others are black
// buttons with a white caption. Its y (one of the tabs' rows), -1 when the
// cursor is on none: a click that was to go there went elsewhere.
int hoveredTab(const RgbImage& image)
{
    int best = -1, bestSpread = 25;
    for (const int y : {157, kRecipesTabY, kBlocksTabY, kToolsTabY, 240, 261, 282, 303}) {
        const spacetest::Mean m = spacetest::meanOf(image, kTabX - 21, y - 5, kTabX + 23, y + 5);
        const int spread = int(std::max({m.r, m.g, m.b}) - std::min({m.r, m.g, m.b}));
        if (spread > bestSpread) {
            bestSpread = spread;
            best = y;
        }
    }
    return best;
}

constexpr const char* kEditLine = "markVoxelUpdates: voxels edited in ";

class E2EModding : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string user = home.file("data/orbendal/ombry");
        // The mod as the guide installs it.
        const std::string mod = user + "/mods/m5content";
        fs::create_directories(mod);
        fs::copy_file(std::string(ORB_JAVA_EXAMPLE_MOD_DIR) + "/modinfo.xml", mod + "/modinfo.xml");
        fs::copy_file(ORB_JAVA_EXAMPLE_MOD, mod + "/m5content.jar");
        // The mod that collects the heap (one of the test mods).
        const std::string collector = user + "/mods/collector";
        fs::create_directories(collector);
        testsupport::writeFile(collector + "/modinfo.xml",
                               R"(<mod name="Collector" library="testmods.jar" initclass="testmods.Collector"/>)");
        fs::copy_file(ORB_JAVA_TEST_MODS, collector + "/testmods.jar");
        // A small world that lists it, and a mod nobody installed.
        fs::create_directories(user + "/maps");
        SWorldSettings settings;
        settings.halfWidth = settings.halfHeight = 8;
        settings.seed = 7;
        settings.worldName = CQelString(u"Modded");
        settings.mods = {CQelString(u"mods/m5content/modinfo.xml"), CQelString(u"mods/absent/modinfo.xml"),
                         CQelString(u"mods/collector/modinfo.xml")};
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8(user + "/maps/Modded.ozemap"), settings), kWorldInfoOk);
    }
    // A click at window pixels.
    void click(LoggedProgram& program, int x, int y) { ASSERT_TRUE(spacetest::clickInWindow(program, x, y)); }
    void holdKey(LoggedProgram& program, const std::string& key)
    {
        ASSERT_TRUE(program.send({"keydown", key}));
        pauseScaled(0.6);
        ASSERT_TRUE(program.send({"keyup", key}));
        pauseScaled(0.5);
    }
    // F2, the line typed into the console and Return, F2 back into the game,
    // until the log shows the expected line (typed keys can be lost while
    // the world streams in).
    bool consoleUntil(LoggedProgram& program, const std::string& line, const std::string& expected)
    {
        for (int attempt = 0; attempt < 3 && !program.waitForLog(expected, attempt ? 20 : 1); ++attempt) {
            holdKey(program, "F2");
            pauseScaled(1.0);
            if (!program.send({"type", "--delay", "40", line}) || !program.send({"key", "Return"}))
                return false;
            pauseScaled(2.0);
            holdKey(program, "F2");
        }
        return program.waitForLog(expected, 30);
    }
    // Tab until the inventory form shows, its filter tab at y clicked (the
    // game's cursor on it), and the first cell that shows a class without an icon
    // (the mod's): its x. A key or a click can be lost in a long frame: both
    // are tried again. What each try saw is kept ("name-try1" ...), and what
    // the last one saw is told.
    int openInventoryAt(LoggedProgram& program, int tabY, const std::string& name)
    {
        RgbImage view;
        for (int attempt = 0; attempt < 4; ++attempt) {
            bool seen = inventoryOpen(testsupport::readWindow(program.windowId));
            if (!seen) {
                holdKey(program, "Tab");
                view = testsupport::waitForWindow(program.windowId, 10, inventoryOpen, &seen);
                if (!seen) {
                    keep(name + "-try" + std::to_string(attempt + 1), view);
                    continue;
                }
            }
            EXPECT_TRUE(spacetest::clickWithGameCursor(program, kTabX, tabY)) << "the game did not take the pointer";
            view = testsupport::waitForWindow(
                program.windowId, 10,
                [&](const RgbImage& image) {
                    return inventoryOpen(image) && hoveredTab(image) == tabY && labelCellX(image) >= 0;
                },
                &seen);
            keep(name + "-try" + std::to_string(attempt + 1), view);
            if (seen)
                break;
        }
        keep(name, view);
        const bool open = !view.empty() && inventoryOpen(view);
        EXPECT_TRUE(open) << "Tab does not open the inventory form";
        if (!open)
            return -1;
        EXPECT_EQ(hoveredTab(view), tabY) << "the game's cursor is not on the filter tab at y " << tabY;
        return hoveredTab(view) == tabY ? labelCellX(view) : -1;
    }
    // Tab until the game's view shows again.
    void closeInventory(LoggedProgram& program)
    {
        bool closed = false;
        for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
            holdKey(program, "Tab");
            testsupport::waitForWindow(
                program.windowId, 10, [](const RgbImage& image) { return !inventoryOpen(image); },
                &closed);
        }
        EXPECT_TRUE(closed) << "Tab does not close the inventory form";
    }
    // The mod's class in the filter tab at y selected, "Equip" clicked and
    // the inventory closed; false when the tab shows none of the mod's.
    bool equipFrom(LoggedProgram& program, int tabY, const std::string& name)
    {
        const int x = openInventoryAt(program, tabY, name);
        if (x < 0)
            return false;
        EXPECT_TRUE(spacetest::clickWithGameCursor(program, x, kCellY));
        pauseScaled(1.0);
        EXPECT_TRUE(spacetest::clickWithGameCursor(program, kButtonX, kEquipY));
        pauseScaled(1.0);
        closeInventory(program);
        return true;
    }
    // Grabs every 2 s (scaled) until two in a row agree (at most 20): the last.
    RgbImage steadyView(LoggedProgram& program)
    {
        RgbImage last = testsupport::readWindow(program.windowId);
        for (int i = 0; i < 20; ++i) {
            pauseScaled(2.0);
            RgbImage now = testsupport::readWindow(program.windowId);
            const bool steady = spacetest::centreChangedShare(last, now) < 0.005;
            last = std::move(now);
            if (steady)
                break;
        }
        return last;
    }
    void keep(const std::string& name, const RgbImage& image)
    {
        const char* folder = std::getenv("ORB_E2E_GRABS");
        if (!folder || image.empty())
            return;
        fs::create_directories(folder);
        testsupport::writePpm(std::string(folder) + "/" + name + ".ppm", image);
    }

    testsupport::TempFolder home;
};

} // namespace

TEST_F(E2EModding, TheGuidesExampleModFromTheUserFolderRunsInAWorldThatListsIt)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    LoggedProgram program(home.path(), {"--log-controls"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLog("OpenGL Renderer: ", 120)) << program.log();
    const std::string started = program.log();
    EXPECT_NE(started.find("Load Mod 'mods/m5content/modinfo.xml'"), std::string::npos) << started;
    EXPECT_NE(started.find("Mod 'M5 Content' loads from " + home.file("data/orbendal/ombry/mods/m5content/m5content.jar")),
              std::string::npos)
        << "the mod does not load from its archive in the user data folder:\n"
        << started;
    EXPECT_NE(started.find("M5Content init 100"), std::string::npos) << started;

    // "Load World", the world list's first entry, "Load"; the loading page
    // until the game runs.
    ASSERT_TRUE(spacetest::loadFirstWorldFromStartScreen(program)) << "no start screen or world list";
    bool seen = false;
    testsupport::waitForWindow(program.windowId, 60, loadingShown, &seen);
    ASSERT_TRUE(seen) << "no loading page: " << program.log().substr(0, 4000);
    testsupport::waitForWindow(program.windowId, 600, [](const RgbImage& image) { return !loadingShown(image); },
                               &seen);
    ASSERT_TRUE(seen) << "the world did not finish loading";

    // The mod's parts ran in this world: its content hook made its four
    // classes, its server part placed the block and counts the gems, and
    // its client part draws the badge over the HUD.
    ASSERT_TRUE(program.waitForLog("M5Content gems 0", 120)) << program.log();
    const std::string running = program.log();
    for (const char* line : {"M5Content server init", "M5Content client init", "M5Content tool M5Pick",
                             "M5Content item M5Gem", "M5Content recipe M5Pick_Recipe", "M5Content server think"})
        EXPECT_NE(running.find(line), std::string::npos) << line << "\n" << running;
    EXPECT_NE(running.find("M5Content block "), std::string::npos) << running;
    EXPECT_EQ(running.find("M5Content block -1"), std::string::npos) << "the block was refused:\n" << running;
    const size_t placed = running.find("M5Content placed M5Stone true reads ");
    ASSERT_NE(placed, std::string::npos) << running;
    const size_t blockAt = running.find("M5Content block ") + std::string("M5Content block ").size();
    const std::string blockType = running.substr(blockAt, running.find(' ', blockAt) - blockAt);
    EXPECT_EQ(running.compare(placed + std::string("M5Content placed M5Stone true reads ").size(), blockType.size(),
                              blockType),
              0)
        << "the placed voxel does not read as the mod's block " << blockType << ":\n"
        << running;
    // The mod that is not installed: told once, no assertion report.
    const std::string told = "Mod mods/absent/modinfo.xml of this world is not installed";
    EXPECT_EQ(spacetest::occurrences(running, told), 1u) << running;
    EXPECT_EQ(running.find("QELASSERT"), std::string::npos) << running;
    EXPECT_EQ(running.find("Did not found the mod"), std::string::npos) << running;

    RgbImage view = testsupport::waitForWindow(program.windowId, 60, badgeShown, &seen);
    keep("modding-01-badge", view);
    ASSERT_TRUE(seen) << "the mod's client part drew no badge:\n" << program.log().substr(program.log().rfind("M5Content"));
    EXPECT_EQ(gemSquares(view), 0);

    // Full collections of the Java heap between the hooks: the badge is
    // still drawn after them (the client part's canvas through its access).
    const size_t collections = program.logLines("Collector collected ").size();
    ASSERT_TRUE(program.waitForLog("Collector collected ", 60, collections + 2)) << program.log();
    pauseScaled(1.0);
    view = testsupport::waitForWindow(program.windowId, 30, badgeShown, &seen);
    keep("modding-01b-badge-after-collections", view);
    EXPECT_TRUE(seen) << "the badge is gone after full collections";

    // Three gems through the console: the server part counts them and the
    // badge shows three squares.
    for (int attempt = 0; attempt < 3 && !program.waitForLog("M5Content gems 3", attempt ? 20 : 1); ++attempt) {
        holdKey(program, "F2");
        pauseScaled(1.0);
        ASSERT_TRUE(program.send({"type", "--delay", "40", "additem('M5Gem', 3)"}));
        ASSERT_TRUE(program.send({"key", "Return"}));
        pauseScaled(2.0);
        keep("modding-02-console", testsupport::readWindow(program.windowId));
        holdKey(program, "F2");
    }
    ASSERT_TRUE(program.waitForLog("M5Content gems 3", 30)) << program.log();
    EXPECT_EQ(program.log().find("EntityClass not found: M5Gem"), std::string::npos) << program.log();
    view = testsupport::waitForWindow(
        program.windowId, 60, [](const RgbImage& image) { return badgeShown(image) && gemSquares(image) == 3; },
        &seen);
    keep("modding-03-gems", view);
    EXPECT_TRUE(seen) << "the badge shows " << gemSquares(view) << " gem squares, not 3";

    // Craft: the mod's recipe given through the console, the inventory's
    // "Recipes" tab, the recipe (its name, the class has no icon) selected
    // and "Craft" clicked once: two gems make one pick, and the badge shows
    // the one gem left.
    ASSERT_TRUE(program.waitForLog("M5Content picks 0", 10)) << program.log();
    ASSERT_TRUE(consoleUntil(program, "additem('M5Pick_Recipe', 1)", "M5Content plans 1")) << program.log();
    const int recipeX = openInventoryAt(program, kRecipesTabY, "modding-04-recipes");
    ASSERT_GE(recipeX, 0) << "the \"Recipes\" tab shows no recipe of the mod";
    EXPECT_TRUE(spacetest::clickWithGameCursor(program, recipeX, kCellY));
    pauseScaled(1.0);
    EXPECT_TRUE(spacetest::clickWithGameCursor(program, kButtonX, kCraftY));
    EXPECT_TRUE(program.waitForLog("M5Content picks 1", 30)) << "\"Craft\" made no pick:\n" << program.log();
    EXPECT_TRUE(program.waitForLog("M5Content gems 1", 10)) << "\"Craft\" used no gems:\n" << program.log();
    view = testsupport::waitForWindow(
        program.windowId, 30, [](const RgbImage& image) { return badgeShown(image) && gemSquares(image) == 1; },
        &seen);
    keep("modding-05-crafted", view);
    EXPECT_TRUE(seen) << "after crafting the badge shows " << gemSquares(view) << " gem squares, not 1";
    closeInventory(program);

    // Dig: the crafted pick from the "Tools" tab held with "Equip", the view
    // turned down, the primary button held: the server logs the dug voxels
    // and the centre of the view changes.
    ASSERT_TRUE(equipFrom(program, kToolsTabY, "modding-06-tools")) << "the \"Tools\" tab shows no tool of the mod";
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(program.send({"mousemove_relative", "--", "0", "40"}));
        pauseScaled(0.2);
    }
    const RgbImage turned = steadyView(program);
    keep("modding-07-turned", turned);
    const size_t edits = program.logLines(kEditLine).size();
    {
        testsupport::HeldButton dig(1);
        EXPECT_TRUE(program.waitForLog(kEditLine, 30, edits + 1)) << "holding the mod's pick dug nothing";
        pauseScaled(1.0);
    }
    view = testsupport::waitForWindow(
        program.windowId, 20, [&](const RgbImage& image) { return spacetest::centreChangedShare(turned, image) > 0.2; },
        &seen);
    keep("modding-08-dug", view);
    EXPECT_TRUE(seen) << "digging changed only " << spacetest::centreChangedShare(turned, view) << " of the centre";

    // Place: the mod's block given through the console, held from the
    // "Blocks" tab, one press of the primary button into the hole: the
    // server logs the placed voxels, the mod counts fewer stones, and the
    // centre of the view changes.
    ASSERT_TRUE(consoleUntil(program, "additem('M5Stone', 64)", "M5Content stones 64")) << program.log();
    ASSERT_TRUE(equipFrom(program, kBlocksTabY, "modding-09-blocks"))
        << "the \"Blocks\" tab shows no block of the mod";
    // The view before the press, and its noise between two frames a second
    // apart: on a loaded machine a view that looked steady once may still
    // change (12 % of the centre seen), which would lift the bound below
    // past what the placed block changes; it is taken again until it holds.
    RgbImage hole;
    double stillNoise = 1.0;
    for (int i = 0; i < 4 && stillNoise > 0.02; ++i) {
        hole = steadyView(program);
        pauseScaled(1.0);
        stillNoise = spacetest::centreChangedShare(hole, testsupport::readWindow(program.windowId));
    }
    keep("modding-10-hole", hole);
    const size_t before = program.logLines(kEditLine).size();
    {
        testsupport::HeldButton place(1);
        pauseScaled(0.4);
        EXPECT_TRUE(program.waitForLog(kEditLine, 30, before + 1)) << "the held M5 stone placed nothing";
    }
    // The mod's count of stones after the press (all of them, in the hand
    // or not): less than the 64 given.
    const auto stonesLeft = [&] {
        const std::vector<std::string> lines = program.logLines("M5Content stones ");
        return lines.empty() ? -1 : std::atoi(lines.back().c_str() + std::string("M5Content stones ").size());
    };
    for (int i = 0; i < 60 && stonesLeft() == 64; ++i)
        pauseScaled(0.5);
    EXPECT_LT(stonesLeft(), 64) << "placing used no M5 stone:\n" << program.log();
    EXPECT_GE(stonesLeft(), 0);
    const double placedShare = std::max(0.02, 5.0 * stillNoise);
    view = testsupport::waitForWindow(
        program.windowId, 20,
        [&](const RgbImage& image) { return spacetest::centreChangedShare(hole, image) > placedShare; }, &seen);
    keep("modding-11-placed", view);
    EXPECT_TRUE(seen) << "placing changed only " << spacetest::centreChangedShare(hole, view)
                      << " of the centre (two still frames: " << stillNoise << ")";

    // The collections went on all along, and no hook of the example met a
    // part or an access object the collector had taken.
    const std::string log = program.log();
    EXPECT_GE(program.logLines("Collector collected ").size(), collections + 5);
    for (const char* refused : {"was deleted", "null upcall object", "Java mod 'M5 Content'"})
        EXPECT_EQ(log.find(refused), std::string::npos) << refused << ":\n" << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
}
#endif
