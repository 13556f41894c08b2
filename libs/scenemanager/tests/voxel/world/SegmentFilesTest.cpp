// The world on disk through the controller: terrain segment names, creating,
// writing, reading and destroying big segments, saving the whole world with
// its progress texts, hostile and damaged files with their backups, the
// player file, and the far-view managers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/LogCapture.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "resource/ResourceManager.h"
#include "support/VoxelWorldFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/WorldInfo.h"

namespace fs = std::filesystem;

namespace {

using scenetest::FakeEntity;

// A Python helper that the hostile-file test runs as a separate process with the word "hostile",
// the name of a damage and the path to write. The folder comes from a macro that the build must
// define.
std::string script() { return std::string(ORB_SCENEMANAGER_SCRIPTS) + "/segment_writer.py"; }

// Adds to the voxel world fixture a view of both sides of a save: the files in the terrain folder
// as bytes, and the big segment's state in storage. The progress texts are taken from the calls
// the fake entities recorded.
class SegmentFilesTest : public scenetest::VoxelWorldFixture {
protected:
    // Backups and unfinished saves are named by putting an ending straight after this path, with
    // no dot or separator for "new", "old1" and "old2", so tests build their names as file(b) +
    // "old1".
    std::string file(const CIVector2& b) const { return toUtf8(controller->terrainSegmentPath(b)); }
    std::string bytes(const std::string& path) const { return fs::exists(path) ? testsupport::readFile(path) : "<none>"; }
    // A file in the terrain folder.
    void putTerrainFile(const std::string& name, const std::string& content) const
    {
        // The folder's path already ends in its separator, so the name is joined to it directly.
        testsupport::writeFile(toUtf8(controller->getTerrainFolder()) + name, content);
    }
    // Looked up anew on each call, because the tests remove a big segment and create it again in
    // between and a kept pointer would be to the earlier state.
    TBigSegmentState* state(const CIVector2& b) const { return storage()->getBigSegmentData(b); }
    std::vector<std::string> progress() const
    {
        std::vector<std::string> out;
        // A call counts when it starts with "showProgress ". Those 13 characters are cut off,
        // which leaves "title|text|fraction", for example "Saving the complete
        // world|Finishing|1.000000".
        for (const std::string& c : entities->calls)
            if (c.rfind("showProgress ", 0) == 0)
                out.push_back(c.substr(13));
        return out;
    }
};

} // namespace

TEST_F(SegmentFilesTest, NamesCarryTheSignAndTheMagnitudeOfBothIndices)
{
    EXPECT_EQ(toUtf8(COstrelController::terrainSegmentName(CIVector2(0, 0))), "segmentp0xp0.ozeterr");
    // The letter stands for the sign, n below zero and p otherwise, and the digits carry no minus:
    // (3, -12) becomes p3 and n12. Zero is written p0, so an index has one spelling.
    EXPECT_EQ(toUtf8(COstrelController::terrainSegmentName(CIVector2(-1, 2))), "segmentn1xp2.ozeterr");
    EXPECT_EQ(toUtf8(COstrelController::terrainSegmentName(CIVector2(3, -12))), "segmentp3xn12.ozeterr");
    EXPECT_EQ(file(CIVector2(0, 0)), toUtf8(controller->getTerrainFolder()) + "segmentp0xp0.ozeterr");
}

TEST_F(SegmentFilesTest, CreatingMakesAnEmptyBigSegmentOnceAndMarksAFileForLoading)
{
    controller->createTerrainSegment(CIVector2(0, 1));
    ASSERT_TRUE(storage()->hasBigSegment(CIVector2(0, 1)));
    EXPECT_FALSE(state(CIVector2(0, 1))->pendingLoad);
    // A big segment is 8 x 8 columns, and x runs fastest. Big segment (0, 1) therefore starts at
    // column (0, 8), and call 63 = 7 * 8 + 7 is its last column, (7, 15).
    ASSERT_EQ(listener->calls.size(), 64u);
    EXPECT_EQ(listener->calls[0], "columnCreated 0,8");
    EXPECT_EQ(listener->calls[1], "columnCreated 1,8");
    EXPECT_EQ(listener->calls[63], "columnCreated 7,15");
    // A mark in the existing record: if the second call made the columns again, the 12 would be
    // lost and more listener calls would follow.
    column(3, 9)->m_heightMin = 12;
    controller->createTerrainSegment(CIVector2(0, 1));
    EXPECT_EQ(listener->calls.size(), 64u);
    EXPECT_EQ(column(3, 9)->m_heightMin, 12);

    // A file (or only a backup of one) beside it: load pending.
    for (const char* suffix : {"", "old1"}) {
        putTerrainFile(toUtf8(COstrelController::terrainSegmentName(CIVector2(1, 1))), "x");
        // With the empty ending this renames the file to itself and changes nothing; with "old1"
        // the proper name is gone and the backup stands alone. The content "x" is no valid
        // segment, so the mark below comes from the file being there, not from reading it.
        fs::rename(file(CIVector2(1, 1)), file(CIVector2(1, 1)) + suffix);
        // Creating does nothing for a big segment that exists, as shown above, so the one from the
        // previous pass has to go before the next file can be noticed.
        storage()->removeBigSegment(CIVector2(1, 1));
        controller->createTerrainSegment(CIVector2(1, 1));
        EXPECT_TRUE(state(CIVector2(1, 1))->pendingLoad) << suffix;
        fs::remove(file(CIVector2(1, 1)) + suffix);
    }
}

TEST_F(SegmentFilesTest, AWrittenBigSegmentReadsBackWithItsRecordsEntitiesAndVoxels)
{
    const CIVector2 home(0, 0);
    activateBigSegment(home);
    column(2, 3)->m_heightMin = 40;
    // State 4 does not survive the trip: the read below brings it back as 3, to be meshed, since
    // the file carries voxels and the mesh has to be made again.
    column(2, 3)->getSegment(4)->setState(4);
    // These are voxels, 128 to a column's side: 300 / 128 = 2 and 400 / 128 = 3, so the voxel lies
    // in the same column (2, 3) as the other marks. The entity below is placed in metres, 32 to a
    // column's side.
    storage()->setData(CIVector3(300, 70, 400), TOstrelData(3, 1, 2), false, true);
    entities->addLive("lamp", CVector3(70, 70, 100)); // in block (2, 4, 3)
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    // Saving stores the entity but leaves it alive in the game; a save during play must not empty
    // the world.
    EXPECT_EQ(entities->live.size(), 1u);

    // Destroying takes the big segment out of memory with a columnRemoved call for each of its 64
    // columns. The file written before stays, which is why creating it again finds a load pending.
    EXPECT_EQ(controller->destroyTerrainSegment(home), 0);
    EXPECT_FALSE(storage()->hasBigSegment(home));
    EXPECT_EQ(std::count_if(listener->calls.begin(), listener->calls.end(),
                            [](const std::string& c) { return c.rfind("columnRemoved", 0) == 0; }),
              64);
    controller->createTerrainSegment(home);
    EXPECT_TRUE(state(home)->pendingLoad);
    // Pending: never written over.
    const std::string before = bytes(file(home));
    // The big segment in memory is still empty here, so writing it would replace the stored voxels
    // with nothing. The skip counts as success and returns 0, unlike the refusal for an unreadable
    // file, which returns a failure.
    EXPECT_EQ(controller->writeTerrainSegment(home, false), 0);
    EXPECT_EQ(bytes(file(home)), before);

    ASSERT_EQ(controller->readTerrainSegment(home), 0);
    EXPECT_FALSE(state(home)->pendingLoad);
    EXPECT_FALSE(state(home)->loading);
    EXPECT_EQ(column(2, 3)->m_heightMin, 40);
    EXPECT_EQ(column(2, 3)->getSegment(4)->getState(), 3);
    EXPECT_EQ(storage()->getData(CIVector3(300, 70, 400)), TOstrelData(3, 1, 2));
    // The entity comes back as a record held by its segment, with its position in metres
    // unchanged: 70 / 16 = 4 gives segment 4 of column (2, 3).
    ASSERT_EQ(column(2, 3)->getSegment(4)->getSavedEntitiesCount(), 1);
    EXPECT_EQ(column(2, 3)->getSegment(4)->getSavedEntities(0)->getPosition(), CVector3(70, 70, 100));
}

TEST_F(SegmentFilesTest, SavingTheWholeWorldReportsEachBigSegmentAndSkipsPendingOnes)
{
    {
        testsupport::LogCapture log;
        EXPECT_EQ(controller->writeAllSegments(true, false, false), 0);
        // With no big segment to save, the first and the last text are all that is shown.
        EXPECT_EQ(progress(), (std::vector<std::string>{"Saving the complete world|Waiting for engine to shutdown|0.100000",
                                                        "Saving the complete world|Finishing|1.000000"}));
        EXPECT_TRUE(log.contains("writeAllSegments: Save World"));
        EXPECT_TRUE(log.contains("writeAllSegments finished"));
    }
    EXPECT_EQ(controller->getPhase(), 1);

    // Three cases for one save: (0, 0) and (-1, 0) are created without a file and get written,
    // while (1, 0) has a file that was not read yet and has to keep its bytes.
    controller->createTerrainSegment(CIVector2(0, 0));
    controller->createTerrainSegment(CIVector2(-1, 0));
    putTerrainFile(toUtf8(COstrelController::terrainSegmentName(CIVector2(1, 0))), "unread");
    controller->createTerrainSegment(CIVector2(1, 0));
    entities->calls.clear();
    EXPECT_EQ(controller->writeAllSegments(false, false, true), 0);
    // The earlier call, with false as its third argument, ended in phase 1; with true the phase
    // stays at 3 after the save.
    EXPECT_EQ(controller->getPhase(), 3);
    const std::vector<std::string> shown = progress();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& t) {
                                // The fraction after the last bar is left out of the match, so the
                                // test does not depend on the order in which the big segments are
                                // saved.
                                return t.rfind("Saving the complete world|Saving big segment (-1,0)|", 0) == 0;
                            }),
              1);
    EXPECT_TRUE(fs::exists(file(CIVector2(0, 0))));
    EXPECT_TRUE(fs::exists(file(CIVector2(-1, 0))));
    EXPECT_EQ(bytes(file(CIVector2(1, 0))), "unread");

    // The autosave: silent, the phase back at 1. A big segment nothing
    // changed keeps its file as it is (no write, no backup); a changed one
    // is written with a backup of the previous file.
    const std::string saved = bytes(file(CIVector2(0, 0)));
    // Equal bytes alone would not show that the file was left alone, as a rewrite of the same
    // content gives them too; the time of the last write does.
    const fs::file_time_type savedAt = fs::last_write_time(file(CIVector2(0, 0)));
    // Voxel x = -3 belongs to big segment (-1, 0), as indices round down below zero. That one
    // changes and gets a backup, while (0, 0), three voxels away, must count as unchanged.
    storage()->setData(CIVector3(-3, 1, 1), TOstrelData(2, 0, 0), false, true);
    entities->calls.clear();
    EXPECT_EQ(controller->writeAllSegments(false, true, false), 0);
    EXPECT_TRUE(progress().empty());
    EXPECT_EQ(controller->getPhase(), 1);
    EXPECT_EQ(bytes(file(CIVector2(0, 0))), saved);
    EXPECT_EQ(fs::last_write_time(file(CIVector2(0, 0))), savedAt);
    EXPECT_FALSE(fs::exists(file(CIVector2(0, 0)) + "old1"));
    EXPECT_TRUE(fs::exists(file(CIVector2(-1, 0)) + "old1"));
    storage()->setData(CIVector3(1, 1, 1), TOstrelData(2, 0, 0), false, true);
    EXPECT_EQ(controller->writeAllSegments(false, true, false), 0);
    EXPECT_NE(bytes(file(CIVector2(0, 0))), saved);
    EXPECT_EQ(bytes(file(CIVector2(0, 0)) + "old1"), saved);
}

namespace {

// A write check is asked with the bytes written so far, and false makes the save fail as on a full
// disk. The limit of 256 lies well inside the file, which the test requires to be longer than 512
// bytes.
bool fullAfterAPiece(const std::string&, int64_t written) { return written < 256; }

} // namespace

// The staged file cannot be begun (a folder stands there), or the disk runs
// full while the big segment's bytes go into it: either way the save says
// so and the file, its backups and the folder stay as they were.
TEST_F(SegmentFilesTest, AFailedSaveIsReportedAndLeavesTheFileAndItsBackups)
{
    for (const bool midWrite : {false, true}) {
        SCOPED_TRACE(midWrite ? "the disk runs full in the middle" : "the staged file cannot be begun");
        const CIVector2 home(0, 0);
        controller->createTerrainSegment(home);
        // Each write moves the file before it to a backup, so several in a row build up the
        // versions that the failing save must leave alone. The value is 2 in the first pass and 3
        // in the second, so these voxels really change in both.
        for (int i = 0; i < 3; ++i) {
            storage()->setData(CIVector3(i, 1, 1), TOstrelData(2 + int(midWrite), 0, 0), false, true);
            ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
        }
        const std::string a = bytes(file(home)), b = bytes(file(home) + "old1"), c = bytes(file(home) + "old2");
        ASSERT_GT(a.size(), 512u);
        const std::string folder = toUtf8(controller->getTerrainFolder());
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // The check is set after the good saves, or they would fail too. In the other case the
        // folder gets a subfolder, so that it is not empty and can be neither removed by a plain
        // remove nor replaced by a rename.
        if (midWrite)
            CReplacingFile::setWriteCheck(fullAfterAPiece);
        else
            fs::create_directories(file(home) + ".staged/x");
        storage()->setData(CIVector3(3, 1, 1), TOstrelData(5, 0, 0), false, true);
        testsupport::LogCapture log;
        entities->calls.clear();
        // 1004 is the value of CMemoryStream::ResultSaveFailed. The failure of a single big
        // segment becomes the result of the whole save.
        EXPECT_EQ(controller->writeAllSegments(false, false, false), 1004);
        // The check is static and would go on breaking the saves of later passes and tests. The
        // expectation above does not leave the test when it fails, so this line is still reached.
        CReplacingFile::setWriteCheck(nullptr);
        EXPECT_TRUE(log.contains("writeAllSegments: big segment (0,0) could not be saved (result 1004)"));
        const std::vector<std::string> shown = progress();
        EXPECT_NE(std::find(shown.begin(), shown.end(),
                            "Saving the complete world|Could not save big segment (0,0)|0.100000"),
                  shown.end());
        EXPECT_EQ(bytes(file(home)), a);
        EXPECT_EQ(bytes(file(home) + "old1"), b);
        EXPECT_EQ(bytes(file(home) + "old2"), c);
        // The first listing was taken before this folder was made, so it has to go before the
        // second one. Where no such folder exists, remove_all does nothing.
        fs::remove_all(file(home) + ".staged");
        std::vector<std::string> after;
        for (const auto& e : fs::directory_iterator(folder))
            after.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order, so both lists are sorted before they
        // are compared.
        std::sort(names.begin(), names.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, names) << "no temporary stays";
    }
}

namespace {

// Unlike the check above, this one leaves by an exception, so the save is unwound from the middle
// of its writing and has no result code to return.
bool throwAfterAPiece(const std::string&, int64_t written)
{
    if (written >= 256)
        throw std::runtime_error("the writer broke off");
    return true;
}

} // namespace

// A save that a throw cuts short in the middle of a big segment's file
// puts nothing in place, and the next save is put in place again (a step
// left open would keep every later save staged for ever, reported as saved).
TEST_F(SegmentFilesTest, ASaveCutShortByAThrowLeavesTheNextSavePutInPlace)
{
    const CIVector2 home(0, 0);
    controller->createTerrainSegment(home);
    storage()->setData(CIVector3(1, 1, 1), TOstrelData(2, 0, 0), false, true);
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    const std::string before = bytes(file(home));
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole world's save" : "one big segment's save");
        // The value differs in each pass, 3 and then 4, so there is a change to write; the whole
        // world's save passes over big segments that nothing changed.
        storage()->setData(CIVector3(2, 1, 1), TOstrelData(whole ? 4 : 3, 0, 0), false, true);
        CReplacingFile::setWriteCheck(throwAfterAPiece);
        testsupport::LogCapture log;
        if (whole)
            EXPECT_THROW(controller->saveWorld(false, true, false), std::runtime_error);
        else
            EXPECT_THROW(controller->writeTerrainSegment(home, false), std::runtime_error);
        CReplacingFile::setWriteCheck(nullptr);
        EXPECT_EQ(bytes(file(home)), before);
        EXPECT_TRUE(log.contains("is not put in place"));
    }
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    EXPECT_NE(bytes(file(home)), before) << "the save after the throw was not put in place";
    // The backup is the file from before both broken saves, which shows that neither of them moved
    // a version along.
    EXPECT_EQ(bytes(file(home) + "old1"), before);
}

TEST_F(SegmentFilesTest, HostileFilesAreLoggedKeptByteForByteAndNeverSavedOver)
{
    const CIVector2 home(0, 0);
    for (const char* damage : {"magic", "zlib", "n1", "objects", "entities", "length"}) {
        SCOPED_TRACE(damage);
        // Each damage starts with nothing in memory and no backups on disk. A readable old1 from
        // elsewhere would be loaded in place of the damaged file, and the read would return 0.
        storage()->removeBigSegment(home);
        for (const char* suffix : {"", "new", "old1", "old2"})
            fs::remove(file(home) + suffix);
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "hostile", damage, file(home)}), 0);
        const std::string before = bytes(file(home));
        controller->createTerrainSegment(home);
        testsupport::LogCapture log;
        EXPECT_NE(controller->readTerrainSegment(home), 0);
        EXPECT_TRUE(log.contains("could be read; it is kept as it is and not saved over"));
        EXPECT_TRUE(state(home)->unreadable);
        // Never saved over, and never reported as saved.
        log.clear();
        // Here, unlike with a pending load, the skipped write is a failure: what is in memory
        // cannot be stored, and the caller has to learn of it.
        EXPECT_EQ(controller->writeTerrainSegment(home, true), CMemoryStream::ResultSaveFailed);
        EXPECT_EQ(controller->writeAllSegments(false, true, false), CMemoryStream::ResultSaveFailed);
        // One message from each of the two saves; the log was cleared after the read so that its
        // messages do not count.
        EXPECT_EQ(log.countContaining("Big segment (0,0) is not written"), 2);
        EXPECT_TRUE(log.contains("writeAllSegments: big segment (0,0) could not be saved (result 1004)"));
        EXPECT_EQ(bytes(file(home)), before);
        EXPECT_FALSE(fs::exists(file(home) + "old1"));
    }
    // An unknown state reads as "to be meshed".
    storage()->removeBigSegment(home);
    fs::remove(file(home));
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "hostile", "state9", file(home)}), 0);
    controller->createTerrainSegment(home);
    ASSERT_EQ(controller->readTerrainSegment(home), 0);
    EXPECT_EQ(segment(0, 0, 0)->getState(), 3);
}

TEST_F(SegmentFilesTest, TemporariesOfSavesCutShortGoWithTheNextSaveOrWhenTheWorldOpens)
{
    // What a kill during a segment save, a backup save, the player file's
    // save and the document's save leaves behind; and a temporary of a save
    // that is still running in another process.
    const std::string terrain = toUtf8(controller->getTerrainFolder());
    const std::string segmentName = toUtf8(COstrelController::terrainSegmentName(CIVector2(0, 0)));
    // The number after ".tmp" is a process id. One that has ended marks the temporary as left
    // behind, while the parent process of this test is sure to be running, so the file with its id
    // must be kept.
    const std::string ended = ".tmp" + std::to_string(testsupport::endedProcessId()) + "_";
    const std::string running = ".tmp" + std::to_string(getppid()) + "_7";
    const std::string document = toUtf8(path("maps/W.ozemap"));
    for (const std::string& name : {segmentName + ended + "1", segmentName + "new" + ended + "2",
                                    std::string("player.xqelnew") + ended + "3", segmentName + running})
        putTerrainFile(name, std::string(1000, 'x'));
    testsupport::writeFile(document + ended + "4", "<root");

    controller->createTerrainSegment(CIVector2(0, 0));
    testsupport::LogCapture log;
    ASSERT_EQ(controller->writeTerrainSegment(CIVector2(0, 0), false), 0);
    EXPECT_FALSE(fs::exists(terrain + segmentName + ended + "1"));
    EXPECT_TRUE(log.contains(segmentName + ended + "1', left behind by a save that did not finish"));
    // Saving a segment clears the temporaries of the very name it writes. This one belongs to the
    // "new" file and stays until the world is opened.
    EXPECT_TRUE(fs::exists(terrain + segmentName + "new" + ended + "2"));

    log.clear();
    ASSERT_EQ(controller->loadWorld(path("maps/W.ozemap")), kWorldInfoOk);
    // The three are those of the "new" file, the player file and the document. The segment's own
    // went with the save above, and the running process's is left alone.
    EXPECT_EQ(log.countContaining("left behind by a save that did not finish"), 3);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(terrain))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"save.generation", segmentName, segmentName + running, "world.lock"}));
    EXPECT_FALSE(fs::exists(document + ended + "4"));
}

TEST_F(SegmentFilesTest, ADamagedFileGivesWayToItsNewestReadableBackup)
{
    const CIVector2 home(0, 0);
    controller->createTerrainSegment(home);
    storage()->setData(CIVector3(5, 5, 5), TOstrelData(4, 0, 0), false, true);
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    storage()->setData(CIVector3(5, 5, 5), TOstrelData(6, 0, 0), false, true);
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    putTerrainFile(toUtf8(COstrelController::terrainSegmentName(home)), "garbage");
    storage()->removeBigSegment(home);
    controller->createTerrainSegment(home);
    testsupport::LogCapture log;
    ASSERT_EQ(controller->readTerrainSegment(home), 0);
    // The file held 6 and its backup 4. With the 6 overwritten by garbage, the read falls back to
    // the 4: the last change is lost, but the big segment is usable and may be saved again.
    EXPECT_EQ(storage()->getData(CIVector3(5, 5, 5)), TOstrelData(4, 0, 0));
    EXPECT_TRUE(log.contains("Recovered"));
    EXPECT_FALSE(state(home)->unreadable);
    EXPECT_EQ(bytes(file(home)), "garbage");

    // A save cut short after the file went to old1: the name is missing and
    // "new" holds the newest bytes.
    storage()->setData(CIVector3(5, 5, 5), TOstrelData(8, 0, 0), false, true);
    ASSERT_EQ(controller->writeTerrainSegment(home, false), 0);
    // Puts the disk in the state of such a save: the 8 exists under the ending "new" alone. Moving
    // old1 to a name that is not a backup's keeps it from being read instead.
    fs::rename(file(home), file(home) + "new");
    fs::rename(file(home) + "old1", file(home) + "old1x");
    storage()->removeBigSegment(home);
    controller->createTerrainSegment(home);
    ASSERT_EQ(controller->readTerrainSegment(home), 0);
    EXPECT_EQ(storage()->getData(CIVector3(5, 5, 5)), TOstrelData(8, 0, 0));
}

TEST_F(SegmentFilesTest, ThePlayerFileIsWrittenFoundAndHandedToTheGame)
{
    EXPECT_FALSE(controller->hasPlayerFile());
    entities->playerValue = 41;
    ASSERT_EQ(controller->savePlayerFile(), 0);
    EXPECT_EQ(toUtf8(controller->playerFilePath()), toUtf8(controller->getTerrainFolder()) + "player.xqel");
    EXPECT_TRUE(controller->hasPlayerFile());
    entities->calls.clear();
    // The fake game records the value it is handed, so "loadPlayer 41" shows that the content went
    // through the file and not just that a file was found.
    EXPECT_EQ(controller->loadPlayerFile(), COstrelController::kPlayerFileLoaded);
    EXPECT_EQ(entities->calls, std::vector<std::string>{"loadPlayer 41"});

    // A damaged file gives way to the version before, and says so.
    entities->playerValue = 42;
    // This save moves the 41 to old1. The 42 is then overwritten, so the load hands over 41 and
    // reports an older version, which lets the caller tell the user.
    ASSERT_EQ(controller->savePlayerFile(), 0);
    const std::string player = toUtf8(controller->playerFilePath());
    putTerrainFile("player.xqel", "not a document");
    entities->calls.clear();
    EXPECT_EQ(controller->loadPlayerFile(), COstrelController::kPlayerFileOlder);
    EXPECT_EQ(entities->calls, std::vector<std::string>{"loadPlayer 41"});
    EXPECT_EQ(bytes(player), "not a document");

    for (const char* suffix : {"", "old1", "old2"})
        fs::remove(player + suffix);
    EXPECT_FALSE(controller->hasPlayerFile());
    entities->calls.clear();
    EXPECT_EQ(controller->loadPlayerFile(), COstrelController::kPlayerFileMissing);
    EXPECT_TRUE(entities->calls.empty());
    putTerrainFile("player.xqel", "not a document");
    // A file that cannot be read does not count as a player file, yet loading tells it apart from
    // a missing one, so a damaged save need not pass for a new game. The game is not called in
    // either case.
    EXPECT_FALSE(controller->hasPlayerFile());
    EXPECT_EQ(controller->loadPlayerFile(), COstrelController::kPlayerFileUnreadable);
    EXPECT_TRUE(entities->calls.empty());
    EXPECT_EQ(bytes(player), "not a document") << "kept as it is";
}

TEST_F(SegmentFilesTest, TheFarViewManagersServeTheFourKindsInTheirOrder)
{
    controller->createFarViewManagers();
    // A manager is asked for by its place and a controller by its kind, and these are two
    // numberings. The loop checks that both ways lead to the same manager.
    const int order[] = {COzeRoot2DInterface::KindMap, COzeRoot2DInterface::KindFarMesh, COzeRoot2DInterface::KindInfo,
                         COzeRoot2DInterface::KindMeshTexture};
    for (int place = 0; place < 4; ++place) {
        CGeneralResourceManager* manager = controller->getFarViewManager(place);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getQueueCount(), 2);
        C2DResourceController* byKind = controller->getFarViewController(order[place]);
        ASSERT_NE(byKind, nullptr);
        EXPECT_EQ(byKind->getManager(), manager);
        EXPECT_EQ(static_cast<COzeRoot2DInterface*>(byKind->getInterface())->getKind(), order[place]);
    }
    const CIntRect rect(0, 0, 2, 1);
    controller->changeFarInterest(rect, 1);
    for (int kind = 0; kind < 4; ++kind) {
        // Interest in a rectangle goes to three of the kinds; kind 0 is left out and stays at 0.
        C2DResourceController* c = controller->getFarViewController(kind);
        EXPECT_EQ(c->getManager()->getInterest(c->getInterface()->keyAt(CIVector2(1, 0))), kind == 0 ? 0 : 1) << kind;
    }
    // Interest is a count, so whoever added it has to take it back with the same rectangle; +1 and
    // -1 together give 0.
    controller->changeFarInterest(rect, -1);
    C2DResourceController* info = controller->getFarViewController(COzeRoot2DInterface::KindInfo);
    EXPECT_EQ(info->getManager()->getInterest(info->getInterface()->keyAt(CIVector2(1, 0))), 0);
    // Made again: the old ones are replaced.
    controller->createFarViewManagers();
    // Code that keeps a controller has to fetch it again after this call. The old pointer is
    // compared by its address and not followed.
    EXPECT_NE(controller->getFarViewController(COzeRoot2DInterface::KindInfo), info);
}

TEST_F(SegmentFilesTest, SavingTheWholeWorldWithTheFarViewMakesBothImagesOfEachLoadedFarDataAnew)
{
    // Two big segments whose far information is loaded, with images made
    // before the ground of a column changed: the save with the far view
    // makes the map and then the mesh texture of each anew (the two jobs of
    // a far data one after the other), so that they show the ground as
    // saved, and saves both with the information.
    const CIVector2 segments[] = {CIVector2(0, 0), CIVector2(-1, 0)};
    std::vector<const void*> before;
    for (const CIVector2& b : segments) {
        controller->createTerrainSegment(b);
        COzeFarData* far = storage()->getFarDataEntry(b);
        ASSERT_NE(far, nullptr);
        // Set by hand, as no information file is read here; the save renews the images of far data
        // whose information is loaded.
        far->m_infoLoaded = true;
        ASSERT_TRUE(far->runMapJob());
        ASSERT_TRUE(far->runMeshTextureJob());
        before.push_back(far->m_mapImage.get());
        before.push_back(far->m_meshTexture.get());
    }
    for (const CIVector2& b : segments) {
        TGenerationInfo cell{};
        cell.setTopHeight(40);
        // The first column of the big segment, at 8 columns a side: (0, 0) for the first and (-8,
        // 0) for the second. Its ground is put at height 40 after the images were made, so they
        // are out of date.
        ZipArray2D<TGenerationInfo>& cells = column(b.x * 8, b.y * 8)->m_cells;
        cells.setSize(128, 128);
        for (int x = 0; x < 128; ++x)
            for (int z = 0; z < 128; ++z)
                cells.get(x, z) = cell;
        cells.compress();
    }
    EXPECT_EQ(controller->writeAllSegments(true, true, false), 0);
    for (size_t i = 0; i < std::size(segments); ++i) {
        const CIVector2& b = segments[i];
        COzeFarData* far = storage()->getFarDataEntry(b);
        EXPECT_TRUE(far->m_mapPresent && far->m_meshTexturePresent) << b.x;
        EXPECT_NE(far->m_mapImage.get(), before[2 * i]) << b.x;
        EXPECT_NE(far->m_meshTexture.get(), before[2 * i + 1]) << b.x << ": the mesh texture was not made again";
        // The save returns after both jobs of the far data are done, not while one is still
        // queued.
        EXPECT_FALSE(far->isBusy()) << b.x;
        // Heights are stored in 16 bits over a range of 4096, rounded down: 40 * 65535 / 4096 =
        // 639.99, stored as 639. The expected value repeats that integer division.
        EXPECT_EQ(far->m_heights.get(5, 5), uint16_t(40 * 65535 / 4096)) << b.x;
        for (const char* ending : {".info", "_map.jpg", "_mesh.jpg"})
            EXPECT_TRUE(fs::exists(toUtf8(far->getBaseName()) + ending)) << b.x << ending;
    }
}
