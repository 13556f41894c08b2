// A world save is one step: a program killed after any file of a save (the
// staged big segments, the player file, the world document and the material
// ids beside the terrain folder, the record, each file put in place)
// leaves a world that loads as the whole previous save or the whole new one,
// and the load says when it fell back. A world is open in one program at a
// time; the lock of a killed program is taken over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/LogCapture.h"
#include "io/FileStream.h"
#include "io/FolderLock.h"
#include "io/SaveSet.h"
#include "support/VoxelWorldFixture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

const CIVector2 kNear(0, 0), kFar(1, 0);
// One voxel in each big segment.
const CIVector3 kNearVoxel(5, 7, 5), kFarVoxel(1024 + 5, 7, 5);

int g_stopAfter = 0;
int g_stops = 0;

// The write check of a full disk for the files whose temporary's path holds
// the text (none while empty).
std::string g_fullFor;
bool fullDisk(const std::string& temporary, int64_t)
{
    return g_fullFor.empty() || temporary.find(g_fullFor) == std::string::npos;
}
struct FullDisk {
    explicit FullDisk(const std::string& forFiles)
    {
        g_fullFor = forFiles;
        CReplacingFile::setWriteCheck(fullDisk);
    }
    ~FullDisk()
    {
        CReplacingFile::setWriteCheck(nullptr);
        g_fullFor.clear();
    }
};

// The threads that wrote the far big segment's temporaries.
std::mutex g_writersLock;
std::vector<std::thread::id> g_writers;
bool recordWriter(const std::string& temporary, int64_t)
{
    if (temporary.find("segmentp1xp0") != std::string::npos) {
        std::lock_guard<std::mutex> hold(g_writersLock);
        g_writers.push_back(std::this_thread::get_id());
    }
    return true;
}

void stopHere(const std::string&)
{
    if (++g_stops == g_stopAfter)
        std::raise(SIGKILL);
}

class WorldSaveTest : public scenetest::VoxelWorldFixture {
protected:
    // The state of save n: both big segments, the player, the world
    // document's name and the material ids hold n.
    void play(int n, bool unloadFar)
    {
        controller->setWorldName(fromUtf8("Save " + std::to_string(n)));
        entities->materialText = "<ids save=\"" + std::to_string(n) + "\"/>";
        for (const CIVector2& b : {kNear, kFar}) {
            controller->createTerrainSegment(b);
            controller->readTerrainSegment(b);
        }
        storage()->setData(kNearVoxel, TOstrelData(n, 0, 0), false, true);
        storage()->setData(kFarVoxel, TOstrelData(n, 0, 0), false, true);
        entities->playerValue = n;
        // The far one is unloaded before the save: it waits staged.
        if (unloadFar)
            controller->destroyTerrainSegment(kFar);
    }
    // Save 1 in place, save 2 played over it, and the frames' unloading on.
    void saveOneThenPlayTwo()
    {
        play(1, false);
        ASSERT_EQ(controller->saveWorld(false, true, false), 0);
        play(2, false);
        controller->setPhase(1);
    }
    // The save the world on disk holds: n when both big segments, the
    // player, the world document and the material ids agree on n, -1 for a
    // mix.
    int loadedSave()
    {
        EXPECT_EQ(openWorldAt(path("maps/W.ozemap")), kWorldInfoOk);
        const std::string name = toUtf8(controller->getWorldSettings().worldName);
        const std::string ids = testsupport::readFile((dir / "maps" / "W.ozemap.mat.xml").string());
        for (const CIVector2& b : {kNear, kFar}) {
            controller->createTerrainSegment(b);
            EXPECT_EQ(controller->readTerrainSegment(b), 0);
        }
        entities->calls.clear();
        controller->loadPlayerFile();
        const int nearValue = storage()->getData(kNearVoxel).getType();
        const int farValue = storage()->getData(kFarVoxel).getType();
        const std::string player = entities->calls.empty() ? std::string() : entities->calls.back();
        const std::string n = std::to_string(nearValue);
        return nearValue == farValue && player == "loadPlayer " + n && name == "Save " + n &&
                       ids == "<ids save=\"" + n + "\"/>"
                   ? nearValue
                   : -1;
    }
};

} // namespace

// Run by the test below in a child process: opens the world it names, plays
// save 2 over it and saves, killed at the given stop point.
TEST_F(WorldSaveTest, DISABLED_ChildPlaysTheSecondSave)
{
    const char* world = std::getenv("ORB_TEST_SAVE_WORLD");
    const char* stop = std::getenv("ORB_TEST_SAVE_STOP");
    if (!world || !stop)
        GTEST_SKIP() << "run by KilledAfterAnyFileOfASaveTheWorldLoadsAsOneWholeSave";
    ASSERT_EQ(openWorldAt(fromUtf8(world)), kWorldInfoOk);
    g_stopAfter = std::atoi(stop);
    CSaveSet::setStopPoint(stopHere);
    play(2, true);
    if (std::getenv("ORB_TEST_SAVE_BESIDE")) {
        // The autosave's way: taken at once, staged on the save thread, put
        // in place afterwards.
        ASSERT_TRUE(controller->beginWorldSave());
        int result = -1;
        ASSERT_TRUE(controller->finishWorldSave(true, &result));
        ASSERT_EQ(result, 0);
    } else {
        ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    }
    CSaveSet::setStopPoint(nullptr);
}

TEST_F(WorldSaveTest, KilledAfterAnyFileOfASaveTheWorldLoadsAsOneWholeSave)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    const fs::path world = dir / "maps";
    const fs::path pristine = dir / "pristine";
    fs::copy(world, pristine, fs::copy_options::recursive);

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Saved at once (Close Game) and beside the frames (the autosave).
    for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "saved beside the frames" : "saved at once");
    bool finished = false;
    for (int stop = 1; stop < 24 && !finished; ++stop) {
        SCOPED_TRACE("killed after file " + std::to_string(stop));
        fs::remove_all(world);
        fs::copy(pristine, world, fs::copy_options::recursive);
        testsupport::RunOptions options;
        std::vector<std::string> added{"ORB_TEST_SAVE_WORLD=" + toUtf8(path("maps/W.ozemap")),
                                       "ORB_TEST_SAVE_STOP=" + std::to_string(stop)};
        if (beside)
            added.push_back("ORB_TEST_SAVE_BESIDE=1");
        options.environment = testsupport::environmentWith({}, added);
        options.timeoutSeconds = 120;
        const testsupport::ProgramRun run =
            testsupport::runProcess({self, "--gtest_filter=WorldSaveTest.DISABLED_ChildPlaysTheSecondSave",
                                     "--gtest_also_run_disabled_tests"},
                                    options);
        ASSERT_TRUE(run.started);
        ASSERT_FALSE(run.timedOut);
        finished = run.exited;
        if (finished)
            ASSERT_EQ(run.exitStatus, 0) << run.output;
        // Whatever the kill left, the world document is there and reads,
        // before anything mends the folder (the world list reads it so).
        SWorldSettings listed;
        EXPECT_EQ(readWorldInfoDocument(path("maps/W.ozemap"), listed), kWorldInfoOk);
        const int save = loadedSave();
        const SSaveSetReport& report = controller->getSaveRecovery();
        // The far segment, the near one, the player, the world document and
        // the material ids are staged (1-5), then the record is written (6):
        // from there on the new save holds.
        if (stop < 6) {
            EXPECT_EQ(save, 1);
            EXPECT_TRUE(report.fellBack);
            EXPECT_EQ(report.generation, 1);
        } else {
            EXPECT_EQ(save, 2);
            EXPECT_FALSE(report.fellBack);
            EXPECT_EQ(report.generation, 2);
            // The record was there but not every file was put in place
            // (each has its backup, then its new version: 7-16).
            EXPECT_EQ(report.completed, stop < 16);
        }
        EXPECT_TRUE(report.damaged.empty());
        for (const auto& e : fs::recursive_directory_iterator(dir / "maps"))
            EXPECT_EQ(e.path().filename().string().find(".staged"), std::string::npos) << e.path();
        controller = nullptr;
    }
    EXPECT_TRUE(finished) << "the save ended without every stop";
    }
}

TEST_F(WorldSaveTest, AWorldSavedBeforeRecordsExistedLoadsAsItIsAndItsNextSaveIsRecorded)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    const fs::path terrain = dir / "maps" / "W.ozemap_ozeterrain";
    fs::remove(terrain / CSaveSet::kRecordName);
    EXPECT_EQ(loadedSave(), 1);
    EXPECT_EQ(controller->getSaveRecovery().generation, 0);
    EXPECT_FALSE(controller->getSaveRecovery().fellBack);
    play(3, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 3);
    EXPECT_EQ(controller->getSaveRecovery().generation, 1);
}

TEST_F(WorldSaveTest, AFileThatCannotBeWrittenLeavesThePreviousSaveWholeAndTheNextTryPutsItInPlace)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    play(2, false);
    const fs::path staged = dir / "maps" / "W.ozemap_ozeterrain" / "player.xqel.staged";
    fs::create_directories(staged / "x");
    EXPECT_NE(controller->saveWorld(false, true, false), 0);
    ASSERT_EQ(controller->getUnsavedFiles().size(), 1u);
    EXPECT_EQ(toUtf8(controller->getUnsavedFiles()[0]), "player.xqel");
    fs::remove_all(staged);
    EXPECT_EQ(controller->saveWorld(false, true, false), 0);
    EXPECT_TRUE(controller->getUnsavedFiles().empty());
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 2);
}

// A big segment whose file cannot be staged when it is unloaded (a full
// disk) stays loaded with its edits: the next save puts the whole world in
// place, never the other files with its previous version.
TEST_F(WorldSaveTest, ABigSegmentThatCannotBeStagedWhenUnloadedStaysForTheNextSave)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    play(2, false);
    {
        FullDisk full("segmentp1xp0");
        EXPECT_NE(controller->destroyTerrainSegment(kFar), 0);
    }
    EXPECT_TRUE(storage()->hasBigSegment(kFar)) << "its edits are nowhere else";
    EXPECT_EQ(storage()->getData(kFarVoxel).getType(), 2);
    EXPECT_EQ(controller->saveWorld(false, true, false), 0);
    EXPECT_TRUE(controller->getUnsavedFiles().empty());
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 2);
}

// A big segment unloaded as the frames go on is deflated and staged on the
// save's thread, never in a frame, and joins the next save.
TEST_F(WorldSaveTest, AnUnloadedBigSegmentIsStagedOnTheSavesThreadAndJoinsTheNextSave)
{
    saveOneThenPlayTwo();
    g_writers.clear();
    CReplacingFile::setWriteCheck(recordWriter);
    const bool unloaded = unloadFramesUntil([&] { return !storage()->hasBigSegment(kFar); });
    CReplacingFile::setWriteCheck(nullptr);
    ASSERT_TRUE(unloaded);
    ASSERT_FALSE(g_writers.empty()) << "its file was not staged";
    for (const std::thread::id& writer : g_writers)
        EXPECT_NE(writer, std::this_thread::get_id()) << "staged in the frame";
    EXPECT_TRUE(fs::exists(dir / "maps" / "W.ozemap_ozeterrain" / "segmentp1xp0.ozeterr.staged"))
        << "put in place before the save";
    EXPECT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 2);
}

// The frames go on while the save's thread stages an unloaded big segment:
// what they change in it meanwhile is not lost with it.
TEST_F(WorldSaveTest, WhatTheFramesChangeInABigSegmentWhileItsUnloadIsStagedIsSaved)
{
    saveOneThenPlayTwo();
    ASSERT_TRUE(unloadFramesUntil([&] { return controller->isSegmentUnloadRunning(); }));
    play(3, false);
    ASSERT_TRUE(unloadFramesUntil([&] { return !storage()->hasBigSegment(kNear) && !storage()->hasBigSegment(kFar); }));
    EXPECT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 3);
}

// A big segment whose file the save's thread cannot stage when the frames
// unload it (a full disk) stays loaded, is not unloaded again, and the next
// save puts the whole world in place.
TEST_F(WorldSaveTest, ABigSegmentWhoseUnloadCannotBeStagedStaysLoadedForTheNextSave)
{
    saveOneThenPlayTwo();
    {
        FullDisk full("segmentp1xp0");
        ASSERT_TRUE(unloadFramesUntil(
            [&] { return !controller->getUnsavedFiles().empty() && !controller->isSegmentUnloadRunning(); }));
        for (int i = 0; i < 50; ++i)
            controller->unloadIdleBigSegments();
    }
    EXPECT_FALSE(storage()->hasBigSegment(kNear));
    ASSERT_TRUE(storage()->hasBigSegment(kFar)) << "its edits are nowhere else";
    EXPECT_FALSE(controller->isSegmentUnloadRunning()) << "unloaded again before a save was in place";
    EXPECT_EQ(storage()->getData(kFarVoxel).getType(), 2);
    EXPECT_EQ(controller->saveWorld(false, true, false), 0);
    EXPECT_TRUE(controller->getUnsavedFiles().empty());
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 2);
}

// The autosave's save beside the frames holds the world as it was when it
// began, whatever the frames change meanwhile; one that cannot write a file
// names it and puts nothing in place, and the next one puts its save in
// place whole.
TEST_F(WorldSaveTest, ASaveBesideTheFramesIsTheWorldOfItsBeginningAndFailsAsAWhole)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    play(2, true);
    int result = 0;
    {
        FullDisk full("player.xqel");
        ASSERT_TRUE(controller->beginWorldSave());
        EXPECT_FALSE(controller->beginWorldSave()) << "one at a time";
        ASSERT_TRUE(controller->finishWorldSave(true, &result));
    }
    EXPECT_NE(result, 0);
    ASSERT_EQ(controller->getUnsavedFiles().size(), 1u);
    EXPECT_EQ(toUtf8(controller->getUnsavedFiles()[0]), "player.xqel");
    EXPECT_FALSE(controller->finishWorldSave(true, &result)) << "it ended";

    ASSERT_TRUE(controller->beginWorldSave());
    // The frames play on while the save thread stages: save 3 is not in it,
    // and goes with the next one.
    play(3, false);
    while (!controller->finishWorldSave(false, &result))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(controller->getUnsavedFiles().empty());
    ASSERT_TRUE(controller->beginWorldSave());
    ASSERT_TRUE(controller->finishWorldSave(true, &result));
    EXPECT_EQ(result, 0);
    controller = nullptr;
    EXPECT_EQ(loadedSave(), 3);
    // Save 2 alone: the files the save beside the frames put in place are
    // the backups now.
    const fs::path terrain = dir / "maps" / "W.ozemap_ozeterrain";
    controller = nullptr;
    for (const char* name : {"segmentp0xp0.ozeterr", "segmentp1xp0.ozeterr", "player.xqel"})
        fs::copy_file(terrain / (std::string(name) + "old1"), terrain / name, fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "maps" / "W.ozemapold1", dir / "maps" / "W.ozemap", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "maps" / "W.ozemap.mat.xmlold1", dir / "maps" / "W.ozemap.mat.xml",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(loadedSave(), 2);
}

// Run by the test below in a child process: opens the world it names, says
// so, and holds it until told to end (or is killed where it stands).
TEST_F(WorldSaveTest, DISABLED_ChildHoldsTheWorld)
{
    const char* world = std::getenv("ORB_TEST_HOLD_WORLD");
    const char* ready = std::getenv("ORB_TEST_HOLD_READY");
    if (!world || !ready)
        GTEST_SKIP() << "run by OneWorldIsOpenInOneProgramAndALockOfAKilledOneIsTakenOver";
    ASSERT_EQ(openWorldAt(fromUtf8(world)), kWorldInfoOk);
    testsupport::writeFile(ready, "open");
    if (std::getenv("ORB_TEST_HOLD_KILL"))
        std::raise(SIGKILL);
    const std::string done = std::string(ready) + ".done";
    for (int i = 0; i < 1200 && !fs::exists(done); ++i)
        usleep(50000);
}

TEST_F(WorldSaveTest, OneWorldIsOpenInOneProgramAndALockOfAKilledOneIsTakenOver)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    const fs::path terrain = dir / "maps" / "W.ozemap_ozeterrain";
    EXPECT_FALSE(fs::exists(terrain / CFolderLock::kLockName)) << "a closed world leaves no lock";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string ready = (dir / "ready").string();
    auto holder = [&](bool kill) {
        testsupport::RunOptions options;
        std::vector<std::string> added{"ORB_TEST_HOLD_WORLD=" + toUtf8(path("maps/W.ozemap")),
                                       "ORB_TEST_HOLD_READY=" + ready};
        if (kill)
            added.push_back("ORB_TEST_HOLD_KILL=1");
        options.environment = testsupport::environmentWith({}, added);
        options.timeoutSeconds = 120;
        return testsupport::runProcess(
            {self, "--gtest_filter=WorldSaveTest.DISABLED_ChildHoldsTheWorld", "--gtest_also_run_disabled_tests"},
            options);
    };

    // A running program holds it: loading, and creating over it, are
    // refused, and nothing of the world changes.
    testsupport::ProgramRun held;
    std::thread other([&] { held = holder(false); });
    for (int i = 0; i < 2400 && !fs::exists(ready); ++i)
        usleep(50000);
    ASSERT_TRUE(fs::exists(ready)) << "the other program did not open the world";
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir / "maps"))
            if (e.is_regular_file())
                files[e.path().string()] = testsupport::readFile(e.path().string());
        return files;
    };
    const auto before = snapshot();
    {
        testsupport::LogCapture log;
        EXPECT_EQ(openWorldAt(path("maps/W.ozemap")), kWorldInfoLocked);
        EXPECT_TRUE(log.contains("is open in another running game"));
        controller = nullptr;
    }
    EXPECT_EQ(snapshot(), before);
    testsupport::writeFile(ready + ".done", "");
    other.join();
    EXPECT_TRUE(held.exited) << held.output;
    EXPECT_FALSE(fs::exists(terrain / CFolderLock::kLockName));

    // A program killed with the world open leaves its lock; the next one
    // takes it over.
    fs::remove(ready);
    const testsupport::ProgramRun killed = holder(true);
    EXPECT_FALSE(killed.exited);
    ASSERT_TRUE(fs::exists(terrain / CFolderLock::kLockName));
    testsupport::LogCapture log;
    EXPECT_EQ(loadedSave(), 1);
    EXPECT_TRUE(log.contains("which is no longer running; it is taken over"));
    // A second lock of the same program shares it.
    int result = -1;
    std::unique_ptr<CFolderLock> second = CFolderLock::acquire(fromUtf8(terrain.string()), &result);
    EXPECT_EQ(result, CFolderLock::Taken);
    second.reset();
    EXPECT_TRUE(fs::exists(terrain / CFolderLock::kLockName));
    controller = nullptr;
    EXPECT_FALSE(fs::exists(terrain / CFolderLock::kLockName));
}

TEST(FolderLock, ReadsWhatItWritesAndRefusesEverythingElse)
{
    long pid = 0;
    unsigned long long started = 0;
    ASSERT_TRUE(CFolderLock::parseLock(CFolderLock::formatLock(1234, 99), pid, started));
    EXPECT_EQ(pid, 1234);
    EXPECT_EQ(started, 99u);
    for (const char* bad : {"", "orbendal world lock 1\npid 0\nstarted 1\n", "orbendal world lock 1\npid 1\n",
                            "orbendal world lock 1\npid 1e3\nstarted 1\n", "orbendal world lock 1\npid 1\nstarted 1",
                            "orbendal world lock 1\npid 1\nstarted 1\nmore"})
        EXPECT_FALSE(CFolderLock::parseLock(bad, pid, started)) << bad;
}

// A save puts a regular file in place of each file it writes. A world file
// that is a symbolic link out of the world's folder (its document, a file
// beside it, the terrain folder or a file in it) makes the world refused
// when it is opened, with nothing read or written; a link that stays in the
// folder is a file like any other and keeps its backup (the link itself,
// which still leads to the previous version).
TEST_F(WorldSaveTest, AWorldFileLinkedOutOfTheFolderIsRefusedAndOneThatStaysInKeepsItsBackup)
{
    play(1, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    controller = nullptr;
    const fs::path maps = dir / "maps", terrain = maps / "W.ozemap_ozeterrain", outside = dir / "elsewhere";
    fs::create_directories(outside);
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            files[e.path().string()] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                                       : e.is_regular_file() ? testsupport::readFile(e.path().string())
                                                             : std::string();
        return files;
    };
    const fs::path linked[] = {terrain / "player.xqel", maps / "W.ozemap", maps / "W.ozemap.mat.xml", terrain};
    for (const fs::path& file : linked) {
        SCOPED_TRACE(file.string());
        fs::rename(file, outside / file.filename());
        fs::create_symlink(outside / file.filename(), file);
        const auto before = snapshot();
        {
            testsupport::LogCapture log;
            EXPECT_EQ(openWorldAt(path("maps/W.ozemap")), kWorldInfoLinkOut);
            EXPECT_EQ(log.countContaining("' is a link to '" + (outside / file.filename()).string()), 1)
                << ::testing::PrintToString(log.lines);
            controller = nullptr;
        }
        EXPECT_EQ(snapshot(), before) << "nothing read or written, no lock taken";
        fs::remove(file);
        fs::rename(outside / file.filename(), file);
    }

    // A link in the terrain folder to a file beside it in that folder.
    fs::rename(terrain / "player.xqel", terrain / "player.real");
    fs::create_symlink("player.real", terrain / "player.xqel");
    const std::string first = testsupport::readFile((terrain / "player.real").string());
    EXPECT_EQ(loadedSave(), 1);
    play(2, false);
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    EXPECT_FALSE(fs::is_symlink(terrain / "player.xqel"));
    EXPECT_TRUE(fs::is_symlink(terrain / "player.xqelold1"));
    EXPECT_EQ(testsupport::readFile((terrain / "player.xqelold1").string()), first) << "the previous version";
    EXPECT_EQ(loadedSave(), 2);
}
