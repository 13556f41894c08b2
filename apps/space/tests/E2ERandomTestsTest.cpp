// The automated in-game tests in the real program under a real X server:
// a new world through "Create World" and Start (real X input), then the
// hidden "--test" drives the player. The random walk goes forward (its
// mode lines in the log) and the view changes; the turning walk
// ("randomwalk:turn"), set down by the console's teleport before the
// world's edge, stands there, turns its view and walks on; the teleport
// test edits voxels, places and removes its voxel objects (the server's
// edit log lines) and, after the first-teleport delay of the hidden option
// (5 s of game time at the fixed step in place of the test's own 60 s),
// teleports the player; the hidden "--teleport-keep" lets its removal begin
// past 3 objects. Every run ends through the window's close with exit
// code 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/GameScreen.h"
#include "support/SpaceE2E.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

using testsupport::RgbImage;

// A fixed seed and step, the key log, the test (none: the player stands),
// and a memory limit that the sanitizer build's working set stays under (in
// a build without the sanitizers the game's own limit holds).
std::vector<std::string> options(const std::string& test, std::vector<std::string> more = {})
{
    std::vector<std::string> all = {"--seed", "7", "--fixed-step", "--log-keys"};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    all.insert(all.end(), {"--memory-limit", "16384"});
#endif
    if (!test.empty())
        all.insert(all.end(), {"--test", test});
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The teleport run's first teleport, in game seconds and in fixed steps of
// 0.04 s.
constexpr double kTeleportDelay = 5.0;
constexpr size_t kTeleportFrames = static_cast<size_t>(kTeleportDelay / 0.04);
// The voxel objects the teleport run's removal leaves: fewer than the test's
// own 20, since most random places near the player lie outside the small
// world and an object is placed only every few dozen frames.
constexpr size_t kKeptObjects = 3;

// The share of the view's edge pixels (between the HUD's top panel and its
// bottom bar) that changed clearly between two grabs. A pixel is on an edge
// where it differs from its neighbour three to the right by more than 24
// summed over the channels in either grab, and it changed where it differs
// by more than that between them. Counting edges only keeps the sky, which
// may fill most of a view the walk has turned upwards and which no step
// changes, out of the share: a step moves the edges of trunks, plants and
// the ground (0.6-0.98 of them seen after 20 key frames of walking).
double changedShare(const RgbImage& a, const RgbImage& b)
{
    const auto apart = [](const uint8_t* p, const uint8_t* q) {
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
    };
    int changed = 0, edges = 0;
    for (int y = 70; y <= 540; y += 3)
        for (int x = 0; x + 3 < spacetest::kE2EWidth; x += 3) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            if (!apart(p, a.at(x + 3, y)) && !apart(q, b.at(x + 3, y)))
                continue;
            ++edges;
            changed += apart(p, q);
        }
    return edges ? double(changed) / edges : 0.0;
}

class E2ERandomTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spacetest::writeE2ESettings(home.path())); }

    // The program with the test, a new world from the seed list, and the
    // game running once its server is handed keys.
    std::unique_ptr<testsupport::BackgroundProgram> startGame(const std::string& test,
                                                              std::vector<std::string> more = {},
                                                              bool withJava = false)
    {
        auto program = spacetest::startSpaceIn(home.path(), "run", options(test, std::move(more)),
                                               testsupport::BackgroundProgram::Log::file, withJava);
        EXPECT_TRUE(program->started());
        EXPECT_TRUE(program->findWindow("^Orbendal$", 60));
        spacetest::createWorldFromStartScreen(*program);
        return program;
    }
    void closeAndExpectCleanEnd(testsupport::BackgroundProgram& program)
    {
        ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program.window));
        int status = 0;
        ASSERT_TRUE(program.waitForEnd(180, &status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(program.log().find("QEL_ASSERT"), std::string::npos);
    }

    testsupport::XDisplayHold hold;
    testsupport::TempFolder home;
};

TEST_F(E2ERandomTests, TheRandomWalkMovesThePlayerAndTheView)
{
    ASSERT_TRUE(hold.isOpen());
    auto program = startGame("randomwalk");
    ASSERT_TRUE(program->started());
    // The walk changes its mode now and then (a log line each); in a
    // forward mode the test's keys move the player, in the others it turns
    // the view or stands. Once it walks, most of the view's edges move
    // within a few hundred frames.
    const auto walking = [&] {
        for (const std::string& line : program->logLines("RandomWalkTest: mode "))
            if (line.rfind("RandomWalkTest: mode 1 ", 0) == 0 || line.rfind("RandomWalkTest: mode 2 ", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(program->waitForLog("RandomWalkTest: mode ", 60)) << "the walk never started";
    // A mode lasts at least 5 s of game time, 125 fixed steps: on a loaded
    // machine that is more than a minute.
    for (int i = 0; i < 60 && !walking(); ++i) {
        const size_t n = program->logLines("RandomWalkTest: mode ").size();
        if (!program->waitForLog("RandomWalkTest: mode ", 120, n + 1))
            break;
    }
    ASSERT_TRUE(walking()) << "the walk never went forward";
    const size_t at = program->logLines("player keys ").size();
    program->waitForLog("player keys ", 60, at + 5);
    const RgbImage before = testsupport::readWindow(program->windowId);
    // A grab every 20 key frames until the view has changed or 300 have
    // gone: a walk held up by a trunk for a while changes the view again when
    // its mode turns it.
    const spacetest::KeptGrabs grabs("random-walk");
    grabs.keep(before, "walk-before");
    double largest = 0;
    for (size_t frames = 20; frames <= 300 && largest <= 0.3; frames += 20) {
        program->waitForLog("player keys ", 240, at + frames);
        const RgbImage later = testsupport::readWindow(program->windowId);
        grabs.keep(later, "walk-after-" + std::to_string(frames));
        largest = std::max(largest, changedShare(before, later));
    }
    const double changed = testsupport::reportMeasure("random walk view change", largest, 0.3);
    EXPECT_GT(changed, 0.3) << "the view changed in " << changed << " of its pixels";
    // The forward modes move the player (a view that changes could be the
    // view turning): the places the walk logs every 2 s of game time from
    // the first forward mode on lie apart: walking, the player goes 7 m and
    // more before the trees of the start stop it; turning the view instead
    // (the look-up key) it stayed within 0.1 m.
    // Ten more seconds of game time of the walk first.
    const size_t logged = program->logLines("RandomWalkTest: at ").size();
    program->waitForLog("RandomWalkTest: at ", 240, logged + 5);
    const std::vector<std::string> lines = program->logLines("RandomWalkTest: ");
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("RandomWalkTest: mode 1 ", 0) == 0 || line.rfind("RandomWalkTest: mode 2 ", 0) == 0;
    });
    double walked = 0;
    std::vector<std::pair<double, double>> places;
    // The walk's first place is logged at its first frame, while the player
    // may still be settling onto the start's slope: it is left out.
    bool firstPlace = true;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        double x, y, z;
        if (std::sscanf(it->c_str(), "RandomWalkTest: at (%lf, %lf, %lf)", &x, &y, &z) != 3)
            continue;
        if (!firstPlace && it > first)
            places.emplace_back(x, z);
        firstPlace = false;
    }
    for (const auto& a : places)
        for (const auto& b : places)
            walked = std::max(walked, std::hypot(a.first - b.first, a.second - b.second));
    EXPECT_GT(testsupport::reportMeasure("random walk: metres walked in the forward mode", walked, 4.0), 4.0)
        << "the walk's forward mode did not move the player (" << places.size() << " places logged)";
    closeAndExpectCleanEnd(*program);
}

// A place the walk logs every 2 s of game time: where the player stands and
// the view's yaw.
struct WalkPlace {
    double x = 0, y = 0, z = 0, yaw = 0;
};
bool parseWalkPlace(const std::string& line, WalkPlace& at)
{
    return std::sscanf(line.c_str(), "RandomWalkTest: at (%lf, %lf, %lf) yaw %lf", &at.x, &at.y, &at.z, &at.yaw) == 4;
}
// The difference of two yaws in degrees, from -180 to 180.
double yawApart(double a, double b)
{
    const double d = std::fmod(a - b, 360.0);
    return d > 180 ? d - 360 : d < -180 ? d + 360 : d;
}

// The world's edge stops the turning walk: the console's teleport (typed by
// real X input, as a player types it) sets the player down 5 m before the
// seed world's edge (its last voxels lie at z 103-105 there), facing it as
// the walk faces from the start. The walk stands against the edge, turns
// (its log line), the view's yaw follows the turn and the player walks on
// along new ground.
TEST_F(E2ERandomTests, TheTurningWalkTurnsAtTheWorldsEdgeAndWalksOn)
{
    ASSERT_TRUE(hold.isOpen());
    auto program = startGame("randomwalk:turn");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(program->waitForLog("RandomWalkTest: mode 1 ", 60)) << "the turning walk did not begin walking";
    // The console over the game, the line, back into the game. A frame of
    // the sanitizer build can be longer than a key is held: F2 is pressed
    // again when the screen has not changed.
    const auto toggleConsole = [&](bool open) {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            ASSERT_TRUE(spacetest::holdKey(*program, "F2"));
            testsupport::waitForWindow(program->windowId, 8, open ? spacetest::consoleShown : spacetest::gameHudShown,
                                       &shown);
        }
        ASSERT_TRUE(shown) << (open ? "F2 does not open the console" : "F2 does not close the console");
    };
    // The walk's lines in their order, and the counts of its places and turns.
    const auto walkLines = [&] { return program->logLines("RandomWalkTest: "); };
    const auto count = [&](const char* prefix) { return program->logLines(prefix).size(); };
    const size_t linesBefore = walkLines().size();
    ASSERT_NO_FATAL_FAILURE(toggleConsole(true));
    const size_t loads = count("Teleport: the area loaded in ");
    EXPECT_TRUE(program->send({"type", "--delay", "40", "teleport(211, 100, 98)"}));
    EXPECT_TRUE(program->send({"key", "Return"}));
    // The place loads behind the loading page first: an F2 pressed then
    // was lost, and the console stayed over the game.
    EXPECT_TRUE(program->waitForLog("Teleport: the area loaded in ", 240, loads + 1)) << "the teleport loaded nothing";
    ASSERT_NO_FATAL_FAILURE(toggleConsole(false));
    // Set down near the target: the first place logged there.
    const auto firstOf = [](const std::vector<std::string>& lines, size_t from, auto accepted) {
        for (size_t i = from; i < lines.size(); ++i)
            if (accepted(lines[i]))
                return i;
        return lines.size();
    };
    const auto nearTarget = [](const std::string& line) {
        WalkPlace at;
        return parseWalkPlace(line, at) && std::hypot(at.x - 211, at.z - 98) < 4;
    };
    const auto isTurn = [](const std::string& line) { return line.rfind("RandomWalkTest: turn ", 0) == 0; };
    std::vector<std::string> lines;
    // The first walk line from `from` on that `wanted` takes, waiting for
    // up to `waits` more lines that begin with `marker`.
    const auto waitForLine = [&](size_t from, const auto& wanted, const char* marker, double seconds, int waits) {
        lines = walkLines();
        size_t found = firstOf(lines, from, wanted);
        for (int wait = 0; wait < waits && found == lines.size(); ++wait) {
            program->waitForLog(marker, seconds, count(marker) + 1);
            lines = walkLines();
            found = firstOf(lines, from, wanted);
        }
        return found;
    };
    const size_t teleported = waitForLine(linesBefore, nearTarget, "RandomWalkTest: at ", 60, 30);
    ASSERT_LT(teleported, lines.size()) << "the console's teleport did not set the player down near (211, 98)";
    // 5 m to the edge and 3 s standing: the first turn after the player was
    // set down.
    const size_t turned = waitForLine(teleported, isTurn, "RandomWalkTest: turn ", 120, 10);
    ASSERT_LT(turned, lines.size()) << "the walk did not turn at the world's edge";
    int turn = 0;
    double degrees = 0, stood = 0;
    WalkPlace turnedAt;
    const char* turnFormat = "RandomWalkTest: turn %d of %lf degrees after %lf s at (%lf, %lf, %lf)";
    ASSERT_EQ(std::sscanf(lines[turned].c_str(), turnFormat, &turn, &degrees, &stood, &turnedAt.x, &turnedAt.y,
                          &turnedAt.z),
              6)
        << lines[turned];
    EXPECT_GE(std::abs(degrees), 90.0) << lines[turned];
    EXPECT_LE(std::abs(degrees), 270.0) << lines[turned];
    EXPECT_GE(stood, 3.0) << lines[turned];
    EXPECT_LT(std::hypot(turnedAt.x - 211, turnedAt.z - 98), 10.0)
        << "the walk turned away from the edge: " << lines[turned];
    // The yaw before the turn, and the places of 10 s of game time after it.
    WalkPlace before;
    for (size_t i = teleported; i < turned; ++i)
        parseWalkPlace(lines[i], before);
    const auto placesAfterTurn = [&] {
        std::vector<std::pair<size_t, WalkPlace>> places;
        for (size_t i = turned + 1; i < lines.size(); ++i)
            if (WalkPlace at; parseWalkPlace(lines[i], at))
                places.emplace_back(i, at);
        return places;
    };
    while (placesAfterTurn().size() < 5 &&
           program->waitForLog("RandomWalkTest: at ", 240, count("RandomWalkTest: at ") + 1))
        lines = walkLines();
    const auto after = placesAfterTurn();
    ASSERT_GE(after.size(), 5u) << "the walk stopped logging its places";
    // A turn of at most 270 degrees at 180 a second is over within 1.5 s:
    // the second place after the turn line (2 to 4 s later) shows the yaw
    // before it plus the turn, unless the walk stood and turned again first.
    std::printf("turning walk: a turn of %.0f degrees at (%.1f, %.1f), the yaw %.1f before and %.1f after\n", degrees,
                turnedAt.x, turnedAt.z, before.yaw, after[1].second.yaw);
    if (firstOf(lines, turned + 1, isTurn) > after[1].first) {
        EXPECT_NEAR(yawApart(after[1].second.yaw, before.yaw + degrees), 0.0, 2.0)
            << "the view's yaw went from " << before.yaw << " to " << after[1].second.yaw << " in a turn of "
            << degrees << " degrees";
    } else {
        std::printf("turning walk: it turned again before the second place, the yaw is not compared\n");
    }
    double walked = 0;
    for (const auto& [line, at] : after)
        walked = std::max(walked, std::hypot(at.x - turnedAt.x, at.z - turnedAt.z));
    EXPECT_GT(testsupport::reportMeasure("turning walk: metres walked after the turn", walked, 8.0), 8.0)
        << "the walk did not walk on after its turn at (" << turnedAt.x << ", " << turnedAt.z << ")";
    closeAndExpectCleanEnd(*program);
}

TEST_F(E2ERandomTests, TheTeleportTestEditsThePlacesItsObjectsAndTeleports)
{
    ASSERT_TRUE(hold.isOpen());
    auto program = startGame("randomteleport:111", {"--teleport-delay", "5", "--teleport-keep", std::to_string(kKeptObjects)});
    ASSERT_TRUE(program->started());
    // Every frame edits voxels and places an object; past 20 objects one
    // is removed a frame. Each edit is one line of the server.
    EXPECT_TRUE(program->waitForLog("markVoxelUpdates: voxels edited in ", 120, 30))
        << "the test edited no voxels";
    // It places its voxel objects around the player and, past 20 of them,
    // removes one a frame.
    EXPECT_TRUE(program->waitForLog("RandomTeleportTest: placed an object at (", 300)) << "no object was placed";
    // 5 s of game time are 125 frames of 0.04 s.
    EXPECT_TRUE(program->waitForLog("RandomTeleportTest: teleported to (", 300))
        << "no teleport after " << kTeleportDelay << " s";
    const std::vector<std::string> teleports = program->logLines("RandomTeleportTest: teleported to (");
    ASSERT_FALSE(teleports.empty());
    EXPECT_NE(teleports[0].find(", 260.0, "), std::string::npos) << teleports[0];
    // The frames the server was handed keys before the first teleport
    // (counted in the log, not when it was read): the delay's fixed steps,
    // give or take the frames before the player joined.
    const std::string log = program->log();
    const size_t teleportAt = log.find("RandomTeleportTest: teleported to (");
    ASSERT_NE(teleportAt, std::string::npos);
    size_t frames = 0;
    for (size_t at = log.find("player keys "); at < teleportAt; at = log.find("player keys ", at + 1))
        ++frames;
    EXPECT_GE(frames, kTeleportFrames - 25) << "the first teleport came early";
    EXPECT_LE(frames, kTeleportFrames + 50) << "the first teleport came late";
    // Past the kept objects the removals begin.
    const auto placed = [&] { return program->logLines("RandomTeleportTest: placed an object at (").size(); };
    const auto steps = [&] { return program->logLines("player keys ").size(); };
    EXPECT_TRUE(program->waitForLog("RandomTeleportTest: placed an object at (", 400, kKeptObjects + 1))
        << placed() << " objects placed in " << steps() << " frames";
    EXPECT_TRUE(program->waitForLog("RandomTeleportTest: removed an object of ", 60)) << "no object was removed";
    std::printf("teleport run: the first teleport after %zu frames, %zu objects placed after %zu\n", frames,
                kKeptObjects + 1, steps());
    closeAndExpectCleanEnd(*program);
}

// The long runs: the random walk and standing still, each for a stretch of
// game time at the fixed step. The walk is the turning one
// ("randomwalk:turn"): it turns where the player has stood for 3 s, so a
// trunk, a slope or the world's edge does not hold it for the rest of the
// run; its turns are printed at the end. The program's resident memory is
// read from /proc at every tenth of the run. The peak is the kernel's high-water mark
// of the resident set, cleared at the early reading, so a burst between two
// readings counts too. The walk passes when the peak
// is at most 1.5 x the reading after the first two minutes of game time and (in
// a build without the sanitizers, whose shadow memory and quarantine are not
// the game's) under 1 GB; standing still, the last reading is at most 5 %
// (or 24 MiB, whichever is more) above the early one, and the highest is
// under 1 GB in the same builds. Game minutes from
// ORB_LONG_GAME_MINUTES (default 30; standing ORB_STAND_GAME_MINUTES, default
// 10) and ORB_LONG_REFERENCE_MINUTES (default 2); with ORB_LONG_JAVA=1 the
// Java VM starts as in a player's game (else "--nojava"). The game's memory reports
// ("memory report: " lines, one a game minute) and the finest levels',
// level buffers' and scratch file's lines beside them are printed beside
// the readings. Labelled long, in no stage of scripts/test.sh.
class LongRandomWalk : public E2ERandomTests {
protected:
    // A column of the world is 32 m wide: a span of at least that much
    // crossed into ground the early reading did not hold.
    static constexpr double kNewGroundMetres = 32.0;

    struct Readings {
        double early = 0, last = 0, peak = 0;
        // The widest span (x and z, metres) of the places the walk logged
        // after the early reading.
        double spanAfterEarly = 0;
        double minutesAfterEarly = 0;
        // The turns the walk made where the player had stood.
        size_t turns = 0;
    };
    // Runs the test (empty: none) for the minutes, reading the resident set.
    void run(const std::string& test, const char* label, double minutes, Readings& r)
    {
        const double referenceMinutes = std::min(envMinutes("ORB_LONG_REFERENCE_MINUTES", 2.0), minutes);
        // One frame a fixed step of 0.04 s; the key log writes a line a frame.
        const auto framesOf = [](double m) { return static_cast<size_t>(m * 60.0 / 0.04); };
        const char* java = std::getenv("ORB_LONG_JAVA");
        const bool withJava = java && std::string(java) == "1";
        std::printf("%s: the Java VM %s\n", label, withJava ? "runs" : "is off (--nojava)");
        auto program = startGame(test, {}, withJava);
        ASSERT_TRUE(program->started());
        const size_t start = program->logLines("player keys ").size();
        // The wait for a stretch of frames: a frame takes up to a few seconds
        // on a loaded machine under the sanitizers.
        const auto waitFrames = [&](size_t frames) {
            return program->waitForLog("player keys ", 5.0 * double(frames) + 120.0, start + frames);
        };
        ASSERT_TRUE(waitFrames(framesOf(referenceMinutes))) << "the game stopped before " << referenceMinutes << " minutes";
        r.early = residentMiB(program->pid());
        ASSERT_GT(r.early, 0.0) << "no resident memory in /proc";
        r.peak = r.last = r.early;
        const bool peakTracked = clearPeak(program->pid());
        if (!peakTracked)
            std::printf("%s: the resident peak cannot be cleared: the peak is the highest reading\n", label);
        r.minutesAfterEarly = minutes - referenceMinutes;
        const size_t placesAtEarly = program->logLines("RandomWalkTest: at ").size();
        const size_t reportsAtEarly = program->logLines("memory report: ").size();
        const auto report = [&](double at, double value) {
            const std::vector<std::string> reports = program->logLines("memory report: ");
            std::printf("%s: %.2f game minutes %.0f MiB\n", label, at, value);
            if (!reports.empty())
                std::printf("  %s\n", reports.back().c_str());
            if (const std::vector<std::string> finest = program->logLines("finest levels: "); !finest.empty())
                std::printf("  %s\n", finest.back().c_str());
            if (const std::vector<std::string> levels = program->logLines("level buffers: "); !levels.empty())
                std::printf("  %s\n", levels.back().c_str());
            if (const std::vector<std::string> spilled = program->logLines("packed sub-trees on disk: ");
                !spilled.empty())
                std::printf("  %s\n", spilled.back().c_str());
            std::fflush(stdout);
        };
        report(referenceMinutes, r.early);
        for (int tenth = 1; tenth <= 10; ++tenth) {
            const double at = referenceMinutes + (minutes - referenceMinutes) * tenth / 10.0;
            ASSERT_TRUE(waitFrames(framesOf(at))) << "the game stopped before " << at << " minutes";
            r.last = residentMiB(program->pid());
            r.peak = std::max(r.peak, r.last);
            if (peakTracked)
                r.peak = std::max(r.peak, residentMiB(program->pid(), "VmHWM:"));
            report(at, r.last);
            std::printf("%s: peak since the early reading %.0f MiB\n", label, r.peak);
            std::fflush(stdout);
        }
        std::vector<std::pair<double, double>> places;
        const std::vector<std::string> placeLines = program->logLines("RandomWalkTest: at ");
        for (size_t i = placesAtEarly; i < placeLines.size(); ++i) {
            double x, y, z;
            if (std::sscanf(placeLines[i].c_str(), "RandomWalkTest: at (%lf, %lf, %lf)", &x, &y, &z) == 3)
                places.emplace_back(x, z);
        }
        for (size_t i = 0; i < places.size(); ++i)
            for (size_t j = i + 1; j < places.size(); ++j)
                r.spanAfterEarly = std::max(r.spanAfterEarly, std::hypot(places[i].first - places[j].first,
                                                                         places[i].second - places[j].second));
        r.turns = program->logLines("RandomWalkTest: turn ").size();
        if (!test.empty())
            std::printf("%s: the places after the early reading span %.1f m; the walk turned %zu times\n", label,
                        r.spanAfterEarly, r.turns);
        // The game's report with the highest resident set after the early
        // reading: what each owner held nearest the peak.
        const std::vector<std::string> reports = program->logLines("memory report: ");
        double highest = 0;
        std::string highestReport;
        for (size_t i = reportsAtEarly; i < reports.size(); ++i) {
            double resident = 0;
            if (std::sscanf(reports[i].c_str(), "memory report: resident %lf", &resident) == 1 && resident > highest) {
                highest = resident;
                highestReport = reports[i];
            }
        }
        if (!highestReport.empty())
            std::printf("%s: the highest report after the early reading (%zu of %zu):\n  %s\n", label,
                        size_t(std::find(reports.begin(), reports.end(), highestReport) - reports.begin()) + 1,
                        reports.size(), highestReport.c_str());
        const std::string areaLine = "AreaOf Interest decremented!";
        std::printf("%s: the memory watch narrowed the area %zu times\n", label, program->logLines(areaLine).size());
        std::printf("%s: the heap's free pages went back on growth %zu times\n", label,
                    program->logLines("heap pages handed back: ").size());
        for (const std::string& line : program->logLines("RandomWalkTest: turn "))
            std::printf("  %s\n", line.c_str());
        closeAndExpectCleanEnd(*program);
    }

    static double envMinutes(const char* name, double fallback)
    {
        const char* text = std::getenv(name);
        const double value = text ? std::atof(text) : 0.0;
        return value > 0 && value <= 600 ? value : fallback;
    }

    // A field of the process's status (VmRSS, the resident set, or VmHWM,
    // its high-water mark), in MiB; 0 when it cannot be read.
    static double residentMiB(int pid, const std::string& field = "VmRSS:")
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0)
                return std::atof(line.c_str() + field.size()) / 1024.0;
        return 0.0;
    }

    // Sets the process's resident high-water mark back to its resident set
    // now; false when the kernel refuses.
    static bool clearPeak(int pid)
    {
        std::ofstream refs("/proc/" + std::to_string(pid) + "/clear_refs");
        refs << "5";
        refs.flush();
        return refs.good() && residentMiB(pid, "VmHWM:") > 0.0;
    }
};

TEST_F(LongRandomWalk, ResidentMemoryStaysWithinItsEarlyFigure)
{
    ASSERT_TRUE(hold.isOpen());
    Readings r;
    ASSERT_NO_FATAL_FAILURE(
        run("randomwalk:turn", "long random walk", envMinutes("ORB_LONG_GAME_MINUTES", 30.0), r));
    // The readings say something of streaming only when the walk reached
    // new ground after the early one: a walk caught against a wall or a
    // trunk would keep the early world and pass on what it loaded first.
    // A try of a few minutes (see ORB_LONG_GAME_MINUTES) only prints it.
    if (r.minutesAfterEarly >= 5.0) {
        EXPECT_GE(r.spanAfterEarly, kNewGroundMetres)
            << "the walk stayed within " << r.spanAfterEarly << " m after the early reading: it loaded no new ground";
    }
    EXPECT_LE(r.peak, 1.5 * r.early) << "resident memory grew from " << r.early << " MiB to " << r.peak << " MiB";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(r.peak, 1024.0) << "resident memory reached " << r.peak << " MiB";
#endif
}

class LongStandingStill : public LongRandomWalk {};

TEST_F(LongStandingStill, ResidentMemoryDoesNotGrow)
{
    ASSERT_TRUE(hold.isOpen());
    Readings r;
    ASSERT_NO_FATAL_FAILURE(run("", "standing still", envMinutes("ORB_STAND_GAME_MINUTES", 10.0), r));
    EXPECT_LE(r.last, std::max(1.05 * r.early, r.early + 24.0))
        << "standing still, resident memory grew from " << r.early << " MiB to " << r.last << " MiB";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(r.peak, 1024.0) << "standing still, resident memory reached " << r.peak << " MiB";
#endif
}

} // namespace
#endif
