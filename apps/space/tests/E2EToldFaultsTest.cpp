// The faults of a world's files as a player meets them in the program
// `space` under a real X server, with a world made as a player makes one
// (the seed form's Start) and checked on the window's grabbed pixels, the
// program's log and the files it leaves:
//   - a world whose terrain files were damaged (bits flipped, files cut)
//     after the game saved them asks, when it is loaded from the world
//     list, whether to play on or go back, naming the big segments that
//     could not be read; Go Back returns to the world list with every file
//     of the world as it was;
//   - a disk that is full at "Close Game" (the program's files limited to a
//     few bytes, RLIMIT_FSIZE set on the running program, its log through a
//     pipe) keeps the game and asks to retry, naming the files that were
//     not written, with the previous save whole; Retry once the room is
//     back saves the world and the menus return without the game.
//
// ORB_E2E_GRABS names a folder that keeps the grabs and the logs.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceE2E.h"
#include "support/SpaceRun.h"
#include "support/StartScreen.h"
#include "system/FileSizeLimit.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using testsupport::BackgroundProgram;
using testsupport::RgbImage;

void pauseScaled(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(testsupport::scaledSeconds(seconds)));
}

// The message box over the menus: its black form, centred on the 960 x 720
// desktop (window pixels 133..666 x 236..363), is dark nearly all over,
// and the captions of its two answers (window 175..245 and 310..385, rows
// 339..351) are bright; a form without answers there (the world list's
// empty list box) is not the box.
int brightIn(const RgbImage& image, int x0, int y0, int x1, int y1)
{
    int bright = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            bright += std::min({image.at(x, y)[0], image.at(x, y)[1], image.at(x, y)[2]}) > 150;
    return bright;
}
bool messageBoxShown(const RgbImage& image)
{
    if (image.empty())
        return false;
    int dark = 0, all = 0;
    for (int y = 250; y <= 355; y += 2)
        for (int x = 150; x <= 650; x += 2) {
            const uint8_t* p = image.at(x, y);
            ++all;
            dark += std::max({p[0], p[1], p[2]}) < 60;
        }
    return dark > all * 8 / 10 && brightIn(image, 175, 339, 245, 351) >= 10 && brightIn(image, 310, 339, 385, 351) >= 10;
}

// The menus: the start screen's light tip panel shows below the centred
// forms (window 600..760 x 470..550), where the loading page is black.
bool menusShown(const RgbImage& image)
{
    if (image.empty())
        return false;
    const spacetest::Mean panel = spacetest::meanOf(image, 600, 470, 760, 550);
    return panel.r > 110 && panel.g > 110 && panel.b > 110;
}

// The world list over the menus, no message box over it: its dark form
// right of the list (window 300..420 x 230..330).
bool worldListShown(const RgbImage& image)
{
    if (image.empty())
        return false;
    int dark = 0, all = 0;
    for (int y = 230; y <= 330; y += 2)
        for (int x = 300; x <= 420; x += 2, ++all)
            dark += std::max({image.at(x, y)[0], image.at(x, y)[1], image.at(x, y)[2]}) < 40;
    return dark > all * 9 / 10 && menusShown(image) && !messageBoxShown(image);
}

// The mean difference per channel of two grabs over the box's area.
double boxAreaDifference(const RgbImage& a, const RgbImage& b)
{
    double sum = 0;
    int n = 0;
    for (int y = 250; y <= 355; y += 2)
        for (int x = 150; x <= 650; x += 2, ++n)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
    return n ? sum / (3.0 * n) : 0.0;
}

// Every file below the folder with its bytes, the lock of a running game
// left out.
std::map<std::string, std::string> filesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "world.lock")
            files[fs::relative(entry.path(), folder).string()] = testsupport::readFile(entry.path());
    return files;
}

// The names in the list that differ, for a message.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::string out;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes)
            out += " " + name;
    for (const auto& [name, bytes] : b)
        if (!a.count(name))
            out += " +" + name;
    return out;
}

// The last line of the log that starts with the text (empty when none).
std::string lastLineStarting(const std::string& log, const std::string& start)
{
    std::string found;
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1))
        if (at == 0 || log[at - 1] == '\n')
            found = log.substr(at, log.find('\n', at) - at);
    return found;
}

class E2EToldFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(spacetest::writeE2ESettings(home.path()));
        maps = spacetest::e2eUserFolder(home.path()) + "/maps";
    }
    std::unique_ptr<BackgroundProgram> start(const std::string& name, BackgroundProgram::Log log = BackgroundProgram::Log::file)
    {
        // The keys logged (the seed form's start waits for the game's first
        // keys), and memory enough that the working set stays whole.
        auto program = spacetest::startSpaceIn(home.path(), name,
                                               {"--log-controls", "--log-keys", "--memory-limit", "16384"}, log);
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(program->findWindow("^Orbendal$", 120)) << program->log();
        return program;
    }
    void keep(const RgbImage& image, const std::string& name) { grabs.keep(image, name); }
    void keepLog(BackgroundProgram& program, const std::string& name) { grabs.keepText(program.log(), name + ".log"); }
    RgbImage waitFor(BackgroundProgram& program, double seconds, const std::function<bool(const RgbImage&)>& accepted,
                     bool& shown, const std::string& name)
    {
        RgbImage image = testsupport::waitForWindow(program.windowId, seconds, accepted, &shown);
        keep(image, name);
        return image;
    }
    void holdKey(BackgroundProgram& program, const std::string& key)
    {
        ASSERT_TRUE(spacetest::holdKey(program, key)) << key;
    }
    void clickBox(BackgroundProgram& program, const spacetest::Box& b)
    {
        ASSERT_TRUE(program.clickAt((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2));
    }
    // A click on the message box's answer with this caption, where the
    // control log places it.
    void answer(BackgroundProgram& program, const std::string& caption)
    {
        int l = 0, t = 0, r = 0, b = 0;
        bool logged = false;
        for (int i = 0; i < 100 && !(logged = spacetest::lastControlRect(program.log(), "button/Orbendal/" + caption,
                                                                           l, t, r, b));
             ++i)
            pauseScaled(0.2);
        ASSERT_TRUE(logged) << "no answer \"" << caption << "\" in the control log";
        const auto window = spacetest::LoggedProgram::windowPixels;
        ASSERT_TRUE(program.clickAt(window((l + r) / 2), window((t + b) / 2)));
    }
    // A new world through the seed form's Start, until its view has faded
    // in; its terrain folder.
    fs::path createWorld(BackgroundProgram& program)
    {
        spacetest::createWorldFromStartScreen(program);
        bool lit = false;
        testsupport::waitForWindow(program.windowId, 120, spacetest::healthBarLit, &lit);
        EXPECT_TRUE(lit) << "the new world's view did not fade in";
        for (const auto& entry : fs::directory_iterator(maps))
            if (entry.is_directory() && entry.path().string().size() > 18 &&
                entry.path().string().compare(entry.path().string().size() - 18, 18, ".ozemap_ozeterrain") == 0)
                return entry.path();
        ADD_FAILURE() << "no terrain folder in " << maps;
        return {};
    }
    // Escape in the game until the menus show with the game's buttons.
    void toMenus(BackgroundProgram& program, const std::string& name)
    {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey(program, "Escape");
            waitFor(program, 20, spacetest::startScreenWithGame, shown, name);
        }
        ASSERT_TRUE(shown) << "Escape in the game does not show the menus";
        pauseScaled(1.0);
    }
    void expectCleanEnd(BackgroundProgram& program)
    {
        int status = 0;
        ASSERT_TRUE(program.waitForEnd(60, &status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    testsupport::TempFolder home;
    std::string maps;
    spacetest::KeptGrabs grabs{"toldfaults"};
};

} // namespace

// A world saved by the game, then damaged: loading it asks, naming the big
// segments, and Go Back leaves every file as it was.
TEST_F(E2EToldFaults, ADamagedWorldAsksAndGoBackLeavesItsFilesUnchanged)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    fs::path terrain;
    {
        auto program = start("made");
        ASSERT_NO_FATAL_FAILURE(terrain = createWorld(*program));
        ASSERT_FALSE(terrain.empty());
        ASSERT_NO_FATAL_FAILURE(toMenus(*program, "a-01-menu"));
        clickBox(*program, spacetest::buttonBox(50, 420)); // Close Game
        bool shown = false;
        waitFor(*program, 120, spacetest::startScreenShown, shown, "a-02-closed");
        ASSERT_TRUE(shown) << "Close Game did not end the game";
        ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
        expectCleanEnd(*program);
        keepLog(*program, "a-made");
    }

    // Every version of every big segment's file damaged, by turns: bits
    // flipped through the file, or the file cut to half (one to nothing).
    std::vector<std::string> damaged;
    int turn = 0;
    for (const auto& entry : fs::directory_iterator(terrain)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("segment", 0) != 0)
            continue;
        std::string bytes = testsupport::readFile(entry.path());
        ASSERT_FALSE(bytes.empty()) << name;
        if (turn % 3 == 0) {
            for (size_t i = bytes.size() / 7; i < bytes.size(); i += std::max<size_t>(1, bytes.size() / 13))
                bytes[i] = char(bytes[i] ^ 0x5a);
        } else {
            bytes.resize(turn % 3 == 1 ? bytes.size() / 2 : 0);
        }
        ++turn;
        testsupport::writeFile(entry.path(), bytes);
        damaged.push_back(name);
    }
    ASSERT_FALSE(damaged.empty()) << "the game saved no big segment";
    const auto damagedFiles = filesBelow(terrain);

    auto program = start("damaged");
    bool shown = false;
    waitFor(*program, 60, spacetest::startScreenShown, shown, "a-03-start");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(program->send({"windowfocus", "--sync", program->windowId}));
    clickBox(*program, spacetest::buttonBox(50, 340)); // Load World
    const auto win = spacetest::LoggedProgram::windowPixels;
    waitFor(*program, 10, spacetest::seedFormShown, shown, "a-04-list");
    ASSERT_TRUE(shown) << "the world list does not show";
    ASSERT_TRUE(program->clickAt(win(200), win(252))); // the world, the list's only line
    pauseScaled(0.5);
    ASSERT_TRUE(program->clickAt(win(754), win(524))); // Load

    // The question over the menus.
    waitFor(*program, 400, messageBoxShown, shown, "a-05-damaged-world-asks");
    ASSERT_TRUE(shown) << "no question after the damaged world was loaded:\n" << program->log().substr(0, 6000);
    // The world list fades out behind the box: the view once it is gone.
    pauseScaled(1.5);
    const RgbImage asked = testsupport::readWindow(program->windowId);
    keep(asked, "a-05-damaged-world-asks");
    EXPECT_TRUE(messageBoxShown(asked));
    EXPECT_TRUE(menusShown(asked)) << "the question is not asked over the menus";
    const std::string log = program->log();
    const std::string text = lastLineStarting(log, "Part of this world could not be read: big segment ");
    ASSERT_FALSE(text.empty()) << log;
    EXPECT_NE(text.find("It is kept unchanged on disk and is not saved over"), std::string::npos) << text;
    EXPECT_NE(text.find("Play On, or Go Back to the world list without writing anything."), std::string::npos) << text;
    // Each big segment the loader found unreadable before the question is
    // named (the first few, then how many more). One read after it (the
    // game stands still behind the menus) is told once the game goes on.
    const std::regex unreadable("Big segment (\\(-?[0-9]+,-?[0-9]+\\)): no version of '[^']*' could be read");
    const std::string beforeQuestion = log.substr(0, log.rfind(text));
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(beforeQuestion.begin(), beforeQuestion.end(), unreadable);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    ASSERT_FALSE(found.empty()) << log;
    size_t named = 0;
    for (const std::string& segment : found)
        named += text.find(segment) != std::string::npos;
    EXPECT_EQ(named, std::min<size_t>(found.size(), 6)) << text;
    if (found.size() > 6) {
        EXPECT_NE(text.find("and " + std::to_string(found.size() - 6) + " more"), std::string::npos) << text;
    }
    testsupport::reportMeasure("big segments named unreadable", double(found.size()), 1.0);

    // What the start wrote is there now; Go Back writes nothing more.
    const auto loaded = filesBelow(terrain);
    for (const std::string& name : damaged)
        EXPECT_EQ(loaded.at(name), damagedFiles.at(name)) << name << " was written";
    answer(*program, "Go Back");
    EXPECT_TRUE(program->waitForLog("ends without saving", 30)) << program->log();
    waitFor(*program, 60, worldListShown, shown, "a-06-go-back-world-list");
    if (!shown)
        keepLog(*program, "a-damaged");
    ASSERT_TRUE(shown) << "Go Back does not show the world list";
    // The box fades out, the list in: the view once both are done.
    pauseScaled(1.5);
    const RgbImage list = testsupport::readWindow(program->windowId);
    keep(list, "a-06-go-back-world-list");
    EXPECT_TRUE(worldListShown(list));
    pauseScaled(2.0);
    EXPECT_EQ(filesBelow(terrain), loaded) << "written after Go Back:" << differences(loaded, filesBelow(terrain));
    EXPECT_FALSE(fs::exists(terrain / "world.lock")) << "the world is still held";
    keepLog(*program, "a-damaged");
    ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    expectCleanEnd(*program);
    EXPECT_EQ(filesBelow(terrain), loaded);
}

// A full disk at Close Game: the game stays and asks, the files named are
// the save's, the previous save stays whole; Retry once there is room saves
// and the menus return without the game.
TEST_F(E2EToldFaults, ACloseGameOnAFullDiskAsksAndRetrySavesOnceThereIsRoom)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::IgnoredFileSizeSignal ignored;
    auto program = start("full", BackgroundProgram::Log::piped);
    fs::path terrain;
    ASSERT_NO_FATAL_FAILURE(terrain = createWorld(*program));
    ASSERT_FALSE(terrain.empty());
    // Some steps, so that this session holds progress of its own.
    ASSERT_TRUE(program->send({"keydown", "w"}));
    pauseScaled(1.5);
    ASSERT_TRUE(program->send({"keyup", "w"}));
    ASSERT_NO_FATAL_FAILURE(toMenus(*program, "b-01-menu"));
    const RgbImage menu = testsupport::readWindow(program->windowId);
    EXPECT_FALSE(messageBoxShown(menu));
    const auto previous = filesBelow(terrain);

    {
        testsupport::ProcessFileSizeLimit full(program->pid(), 16);
        ASSERT_TRUE(full.isSet()) << "the program's file size limit could not be set";
        clickBox(*program, spacetest::buttonBox(50, 420)); // Close Game
        bool shown = false;
        waitFor(*program, 60, messageBoxShown, shown, "b-02-full-disk-asks");
        ASSERT_TRUE(shown) << "no question after Close Game on a full disk:\n" << program->log();
        pauseScaled(1.0);
        const RgbImage asked = testsupport::readWindow(program->windowId);
        keep(asked, "b-02-full-disk-asks");
        EXPECT_TRUE(messageBoxShown(asked));
        const double apart = testsupport::reportMeasure("box area against the menus", boxAreaDifference(asked, menu), 20.0);
        EXPECT_GT(apart, 20.0) << "the box is not drawn over the menus";
        const std::string text = lastLineStarting(program->log(), "The world could not be saved: ");
        ASSERT_FALSE(text.empty()) << program->log();
        EXPECT_NE(text.find("(is the disk full?). The previous save is kept whole."), std::string::npos) << text;
        EXPECT_NE(text.find("press Retry, or Quit Without Saving"), std::string::npos) << text;
        // The files named are the save's.
        const size_t from = std::string("The world could not be saved: ").size();
        const std::string listed = text.substr(from, text.find(" could not be written") - from);
        const std::regex file("(segment[pn][0-9]+x[pn][0-9]+\\.ozeterr|player\\.xqel)( and [0-9]+ more)?");
        size_t at = 0;
        int names = 0;
        for (size_t comma; at <= listed.size(); at = comma + 2, ++names) {
            comma = listed.find(", ", at);
            if (comma == std::string::npos)
                comma = listed.size();
            const std::string name = listed.substr(at, comma - at);
            EXPECT_TRUE(std::regex_match(name, file)) << "not a file of the save: " << name << " in " << text;
        }
        EXPECT_GE(names, 1);
        // Nothing of the previous save was touched.
        pauseScaled(1.0);
        auto now = filesBelow(terrain);
        for (auto it = now.begin(); it != now.end();)
            it = it->first.size() > 7 && it->first.compare(it->first.size() - 7, 7, ".staged") == 0 ? now.erase(it)
                                                                                                   : std::next(it);
        EXPECT_EQ(now, previous) << "the previous save changed:" << differences(previous, now);
        EXPECT_TRUE(program->stillRuns());
        // The room is back.
        ASSERT_TRUE(full.restore());
    }
    keep(testsupport::readWindow(program->windowId), "b-03-room-back");
    answer(*program, "Retry");
    bool shown = false;
    waitFor(*program, 120, spacetest::startScreenShown, shown, "b-04-retry-saved-menus");
    EXPECT_TRUE(shown) << "after Retry the menus still show the game's buttons";
    EXPECT_TRUE(program->waitForLog("writeAllSegments finished", 60)) << program->log();
    keepLog(*program, "b-full");
    ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    expectCleanEnd(*program);

    // The save is whole: no staged file is left, the player file is there,
    // and every file the previous save had is there still.
    const auto saved = filesBelow(terrain);
    for (const auto& [name, bytes] : saved)
        EXPECT_EQ(name.find(".staged"), std::string::npos) << name;
    EXPECT_TRUE(saved.count("player.xqel"));
    EXPECT_TRUE(saved.count("save.generation"));
    for (const auto& [name, bytes] : previous)
        EXPECT_TRUE(saved.count(name)) << name << " was lost";
}
#endif
