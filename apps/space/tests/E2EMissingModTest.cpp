// A world that lists a mod the user folder no longer holds, loaded in the
// program `space` under a real X server from "Load World" as a player loads
// it: the player is told on the HUD that the mod is not installed and what
// it made is kept aside, in lines that fit the window (the mod's folder name
// is long), and the world starts without it. Checked on the window's pixels:
// the text is there in the first seconds of the game and gone once the
// start's messages have had their time.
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
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

#if defined(ORB_SPACE_PROGRAM)
namespace {

namespace fs = std::filesystem;
using spacetest::LoggedProgram;
using testsupport::RgbImage;

constexpr const char* kMissingMod = "mods/the-castle-builders-collection-that-was-removed-since/modinfo.xml";

void pauseScaled(double seconds) { usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6)); }

bool loadingShown(const RgbImage& image)
{
    const uint8_t* p = image.at(60, 537);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

bool white(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 200; }

// The HUD's message lines: the pixels of the band over the view's lower
// half that are white in the early grab and not in the late one (the view
// behind them stays; the text has gone).
struct MessageText {
    int pixels = 0, left = 800, right = -1, rows = 0;
};
MessageText messageText(const RgbImage& early, const RgbImage& late)
{
    MessageText t;
    bool lastRowLit = false;
    for (int y = 360; y < 555; ++y) {
        bool lit = false;
        for (int x = 0; x < 800; ++x)
            if (white(early.at(x, y)) && !white(late.at(x, y))) {
                ++t.pixels;
                lit = true;
                t.left = std::min(t.left, x);
                t.right = std::max(t.right, x);
            }
        // A run of lit rows is a line of text.
        t.rows += lit && !lastRowLit;
        lastRowLit = lit;
    }
    return t;
}

} // namespace

TEST(E2EMissingMod, AWorldWhoseModIsNotInstalledTellsItOnTheHUDInLinesThatFitTheWindow)
{
    testsupport::TempFolder home;
    const std::string user = home.file("data/orbendal/ombry");
    fs::create_directories(user + "/maps");
    SWorldSettings settings;
    settings.halfWidth = settings.halfHeight = 8;
    settings.seed = 7;
    settings.worldName = CQelString(u"Missing");
    settings.mods = {fromUtf8(kMissingMod)};
    ASSERT_EQ(writeWorldInfoDocument(fromUtf8(user + "/maps/Missing.ozemap"), settings), kWorldInfoOk);

    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    LoggedProgram program(home.path(), {"--log-controls"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(spacetest::loadFirstWorldFromStartScreen(program)) << "no start screen or world list";
    bool seen = false;
    testsupport::waitForWindow(program.windowId, 60, loadingShown, &seen);
    ASSERT_TRUE(seen) << "no loading page";
    testsupport::waitForWindow(program.windowId, 600, [](const RgbImage& image) { return !loadingShown(image); },
                               &seen);
    ASSERT_TRUE(seen) << "the world did not finish loading";
    const std::string told = std::string("Mod ") + kMissingMod + " of this world is not installed";
    ASSERT_TRUE(program.waitForLog(told, 30)) << program.log();
    EXPECT_EQ(spacetest::occurrences(program.log(), told), 1u);

    // The first seconds of the game (the view fades in from dark), then the
    // view once the start's messages have gone (they stay 20 s).
    const spacetest::KeptGrabs grabs{"missingmod"};
    RgbImage early = testsupport::readWindow(program.windowId);
    pauseScaled(3.0);
    RgbImage later = testsupport::readWindow(program.windowId);
    pauseScaled(30.0);
    const RgbImage late = testsupport::readWindow(program.windowId);
    grabs.keep(early, "missingmod-1-start");
    grabs.keep(later, "missingmod-2-told");
    grabs.keep(late, "missingmod-3-gone");
    const MessageText first = messageText(early, late), second = messageText(later, late);
    const MessageText& text = second.pixels > first.pixels ? second : first;
    EXPECT_GT(text.pixels, 400) << "no message on the HUD";
    EXPECT_GE(text.rows, 2) << "the long message is not in lines";
    EXPECT_GE(text.left, 8) << "the message runs off the window's left edge";
    EXPECT_LE(text.right, 791) << "the message runs off the window's right edge";
    EXPECT_EQ(program.log().find("QELASSERT"), std::string::npos);
}
#endif
