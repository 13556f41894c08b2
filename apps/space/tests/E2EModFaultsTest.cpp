// Broken mods as a player meets them in the program `space` under a real X
// server, installed in the user data folder's "mods": one whose init
// throws, one whose archive is missing, and one whose description names a
// permission with a typo and whose server part throws on every tick. The
// start screen's box tells the first three faults, a page of four lines at
// a time (OK shows the next page, OK on the last closes it); a world that
// lists the throwing mod and the one that did not start is loaded, and the
// HUD's player message tells the hook that threw, once, with the mod's
// name, while the game goes on. Checked on the window's grabbed pixels and
// the program's log.
//
// ORB_E2E_GRABS names a folder that keeps the grabs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceE2E.h"
#include "support/SpaceRun.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_JAVA_TEST_MODS)
namespace {

namespace fs = std::filesystem;
using spacetest::LoggedProgram;
using testsupport::RgbImage;


bool bright(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 150; }

// The message box over the start screen (800 x 600 window): its black form
// (window 133..666 x 236..362) dark nearly all over, its OK caption
// (window 150..200 x 338..350) bright.
bool boxShown(const RgbImage& image)
{
    if (image.empty())
        return false;
    int dark = 0, all = 0;
    for (int y = 240; y <= 330; y += 2)
        for (int x = 140; x <= 660; x += 2, ++all)
            dark += std::max({image.at(x, y)[0], image.at(x, y)[1], image.at(x, y)[2]}) < 70;
    int ok = 0;
    for (int y = 338; y <= 350; ++y)
        for (int x = 150; x <= 200; ++x)
            ok += bright(image.at(x, y));
    return dark > all * 8 / 10 && ok >= 10;
}
// How many of the box's four text lines (rows of 13 pixels from window row
// 270) hold text: bright pixels along the line.
int boxLinesWithText(const RgbImage& image)
{
    int lines = 0;
    for (int line = 0; line < 4; ++line) {
        int lit = 0;
        for (int y = 270 + line * 13; y < 283 + line * 13; ++y)
            for (int x = 140; x <= 660; ++x)
                lit += bright(image.at(x, y));
        lines += lit >= 25;
    }
    return lines;
}

bool loadingShown(const RgbImage& image)
{
    const uint8_t* p = image.at(60, 537);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

// The HUD's player messages: light text centred under the middle of the
// view (from desktop row 560 down, window row 466, above the bar of the
// HUD's slots at window row 557), over the world's ground, which is never
// that light over so many pixels. The count of light pixels there.
int messagePixels(const RgbImage& image)
{
    if (image.empty())
        return 0;
    int white = 0;
    for (int y = 455; y <= 552; ++y)
        for (int x = 40; x <= 760; ++x) {
            const uint8_t* p = image.at(x, y);
            white += std::min({p[0], p[1], p[2]}) > 180;
        }
    return white;
}

class E2EModFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string user = home.file("data/orbendal/ombry");
        install(user, "initthrows", R"(<mod name="Init Thrower" library="mod.jar" initclass="testmods.InitThrows"/>)");
        install(user, "nojar", R"(<mod name="No Archive" library="gone.jar" initclass="testmods.GoodMod"/>)", false);
        install(user, "hookthrows", R"(<mod name="Hook Thrower" library="mod.jar" initclass="testmods.ThinkThrows">
                                         <permission_entites/></mod>)");
        fs::create_directories(user + "/maps");
        SWorldSettings settings;
        settings.halfWidth = settings.halfHeight = 8;
        settings.seed = 7;
        settings.worldName = CQelString(u"Faulty");
        settings.mods = {CQelString(u"mods/hookthrows/modinfo.xml"), CQelString(u"mods/initthrows/modinfo.xml")};
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8(user + "/maps/Faulty.ozemap"), settings), kWorldInfoOk);
    }
    void install(const std::string& user, const std::string& folder, const std::string& description,
                 bool withArchive = true)
    {
        const std::string mod = user + "/mods/" + folder;
        fs::create_directories(mod);
        testsupport::writeFile(mod + "/modinfo.xml", description);
        if (withArchive)
            fs::copy_file(ORB_JAVA_TEST_MODS, mod + "/mod.jar");
    }
    void keep(const std::string& name, const RgbImage& image) { spacetest::KeptGrabs().keep(image, name); }

    testsupport::TempFolder home;
};

} // namespace

TEST_F(E2EModFaults, TheStartScreenAndTheHUDTellWhatWentWrongWithEachMod)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    LoggedProgram program(home.path(), {});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLog("OpenGL Renderer: ", 120)) << program.log();
    const std::string started = program.log();
    for (const char* told :
         {"The mod 'Init Thrower' did not start: its init threw java.lang.IllegalStateException",
          "The mod 'No Archive' is not loaded: its archive '", "The mod 'Hook Thrower' asks for the unknown permission "
                                                                 "'permission_entites'; it is ignored."})
        EXPECT_NE(started.find(told), std::string::npos) << told << "\n" << started;

    // The box over the start screen: a full first page, OK, the rest on the
    // second page, OK, the start screen without the box.
    bool seen = false;
    RgbImage view = testsupport::waitForWindow(
        program.windowId, 60, [](const RgbImage& image) { return boxShown(image) && boxLinesWithText(image) == 4; },
        &seen);
    keep("modfaults-01-box", view);
    ASSERT_TRUE(seen) << "no box with four lines over the start screen (" << boxLinesWithText(view) << ")";
    ASSERT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));
    ASSERT_TRUE(spacetest::clickInWindow(program, 175, 344));
    view = testsupport::waitForWindow(
        program.windowId, 20,
        [](const RgbImage& image) {
            const int lines = boxLinesWithText(image);
            return boxShown(image) && lines >= 1 && lines < 4;
        },
        &seen);
    keep("modfaults-02-second-page", view);
    ASSERT_TRUE(seen) << "OK did not show the box's second page (" << boxLinesWithText(view) << " lines)";
    ASSERT_TRUE(spacetest::clickInWindow(program, 175, 344));
    view = testsupport::waitForWindow(
        program.windowId, 20, [](const RgbImage& image) { return !boxShown(image) && spacetest::startScreenShown(image); },
        &seen);
    keep("modfaults-03-closed", view);
    ASSERT_TRUE(seen) << "OK on the last page did not close the box";

    // The world that lists the throwing mod and the one that did not start.
    ASSERT_TRUE(spacetest::loadFirstWorldFromStartScreen(program)) << "no start screen or world list";
    testsupport::waitForWindow(program.windowId, 60, loadingShown, &seen);
    ASSERT_TRUE(seen) << "no loading page: " << program.log().substr(0, 4000);
    testsupport::waitForWindow(program.windowId, 600, [](const RgbImage& image) { return !loadingShown(image); },
                               &seen);
    ASSERT_TRUE(seen) << "the world did not finish loading";

    // The hook throws on every tick; the player is told once.
    const std::string told = "The mod 'Hook Thrower' failed in CModServer.think: java.lang.RuntimeException: "
                             "ThinkThrows at ";
    view = testsupport::waitForWindow(
        program.windowId, 30, [](const RgbImage& image) { return messagePixels(image) > 150; }, &seen);
    keep("modfaults-04-hud", view);
    EXPECT_TRUE(seen) << "no player message on the HUD (" << messagePixels(view) << " light pixels):\n"
                      << program.log().substr(program.log().size() > 20000 ? program.log().size() - 20000 : 0);
    ASSERT_TRUE(program.waitForLog(told, 60)) << program.log();
    const size_t calls = program.logLines("ThinkThrows call ").size();
    // Three more calls: the hook is still called, and the player would
    // have been told again by now.
    program.waitForLog("ThinkThrows call ", 30, calls + 3);
    const std::string log = program.log();
    EXPECT_GT(program.logLines("ThinkThrows call ").size(), calls) << "the game does not go on calling the hook";
    // The log has the throw once, with where the mod threw it.
    EXPECT_EQ(program.logLines("Java mod 'Hook Thrower': CModServer.think threw").size(), 1u) << log;
    EXPECT_EQ(spacetest::occurrences(log, " at testmods.ThinkThrows$Server.think(ThinkThrows.java:19)"), 1u) << log;
    EXPECT_EQ(spacetest::occurrences(log, told), 1u) << "told more than once:\n" << log;
    // The mod that did not start runs in the world without a word more; it
    // is installed, so it is not told as missing.
    EXPECT_EQ(log.find("Mod mods/initthrows/modinfo.xml of this world is not installed"), std::string::npos) << log;
}
#endif
