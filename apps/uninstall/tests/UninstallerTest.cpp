/*
 * Exercises the uninstaller's path computation, folder selection, questions and recursive delete
 * on a planted folder tree, and checks the result, the log, the message boxes and what is left on
 * disk. The Uninstall fixture points the environment into the temporary folder before a test calls
 * paths(), so runUninstall works on the planted files, while Answers plays the user and records
 * the questions. Some tests hand a folder straight to RemDirRF, with no questions in between. Log
 * and box captures add up within a test, so tests that loop over several runs clear the log or
 * compare with an earlier box count.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Uninstaller.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "system/SystemServices.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

// A home, a configuration base and a data base inside a temporary folder
// (HOME and the XDG variables point there while a test runs), with the
// game's data, its settings and a sentinel folder beside them.
class Uninstall : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            // The value is copied into a string because a later setenv may invalidate the pointer
            // getenv returned.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // Comes after the loop above; otherwise the temporary paths would be saved as the values
        // to restore.
        setEnvironment(dir / "home", dir / "config", dir / "data");
        fs::create_directories(dir / "home");
        putFile("data/orbendal/ombry/saves/world1/level.dat", "level");
        putFile("data/orbendal/ombry/maps/m.map", "map");
        // Dot names sit at the top of the data folder and, on the next line, in a nested folder,
        // so a delete that skips hidden entries leaves something behind at either depth.
        putFile("data/orbendal/.hidden", "hidden");
        putFile("data/orbendal/ombry/.cache/.inner", "hidden too");
        putFile("config/orbendal/ombry/config/engine.xml", "<engine/>");
        // Shares the data base with the game's folder: it disappears if the base is deleted
        // instead of the folder inside it.
        putFile("data/sentinel/keep.txt", "keep");
    }
    void TearDown() override
    {
        // A variable that was unset is removed again instead of being left as an empty string,
        // which programs can tell apart.
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Tests call this again to move a base or the home folder; the final 1 makes setenv replace
    // the value already there. Only paths computed afterwards can reflect the change.
    static void setEnvironment(const fs::path& home, const fs::path& config, const fs::path& data)
    {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }

    // Computed afresh on each call, so the result follows the environment and the files present at
    // that moment.
    UninstallPaths paths() const { return computeUninstallPaths(fromUtf8(dir.string())); }

    // Samples a save, a hidden file and the settings, so losing either the data or the settings
    // folder shows. The map and the nested hidden file are not looked at.
    bool gameDataIntact() const
    {
        return fileBytes("data/orbendal/ombry/saves/world1/level.dat") == "level" &&
               fileBytes("data/orbendal/.hidden") == "hidden" &&
               fileBytes("config/orbendal/ombry/config/engine.xml") == "<engine/>";
    }

    // Each variable's name with its value before the test; nullopt means it was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    testsupport::LogCapture log;
    testsupport::MessageBoxCapture boxes;
};

// Answers the questions from a list (No once the list is used up) and keeps
// what was asked.
struct Answers {
    explicit Answers(std::vector<bool> list) : answers(std::move(list)) {}
    // The returned function refers to this object, so the Answers must outlive the run that uses
    // it.
    UninstallConfirm confirm()
    {
        return [this](const CQelString& caption, const CQelString& text) {
            captions.push_back(toUtf8(caption));
            texts.push_back(toUtf8(text));
            // The text is already stored, so size() - 1 is this question's index. With {true,
            // false} the second question reads answers[1], No; a third finds size 3 > 2 and gives
            // No without indexing past the end.
            return texts.size() <= answers.size() && answers[texts.size() - 1];
        };
    }
    std::vector<bool> answers;
    std::vector<std::string> captions;
    std::vector<std::string> texts;
};

} // namespace

TEST_F(Uninstall, PathsAreTheGameFoldersAndTheBaseFollowsFileaccess)
{
    SysGameFolders game = sysGetGameFolders();
    // Stops the test here if the folders do not follow the environment, since the expectations
    // below are built from them.
    ASSERT_EQ(toUtf8(game.data), (dir / "data/orbendal").string());

    UninstallPaths p = paths();
    EXPECT_EQ(toUtf8(p.gamePath), toUtf8(sysGetProgramFolder()) + "/orbendal/ombry/");
    EXPECT_EQ(toUtf8(p.subPath), "ombry/");
    EXPECT_EQ(toUtf8(p.configPath), toUtf8(game.config) + "/ombry/config/");
    EXPECT_EQ(toUtf8(p.userDataPath), toUtf8(game.data) + "/ombry/");
    EXPECT_EQ(toUtf8(p.userMapPath), toUtf8(game.data) + "/ombry/maps");
    EXPECT_EQ(toUtf8(p.userSavePath), toUtf8(game.data) + "/ombry/saves");
    EXPECT_EQ(toUtf8(p.userScreenshotPath), toUtf8(game.data) + "/ombry/screenshots");
    EXPECT_EQ(p.configPathBase, game.config);
    EXPECT_EQ(p.userDataPathBase, game.data);

    // An empty file is enough: its presence moves the game path from the program folder to the
    // given one, while the user's data and settings bases stay where they were.
    putFile("fileaccess.txt", "");
    UninstallPaths beside = paths();
    EXPECT_EQ(toUtf8(beside.gamePath), dir.string() + "/ombry/");
    EXPECT_EQ(beside.userDataPathBase, game.data);
    EXPECT_EQ(beside.configPathBase, game.config);

    logUninstallPaths(beside);
    // The whole list is compared, so an extra, missing or reordered line fails, as does anything
    // logged earlier in this test.
    const std::vector<std::string> expected{
        "m_gamepath = '" + dir.string() + "/ombry/'",
        "m_subpath = 'ombry/'",
        "m_configpath = '" + toUtf8(game.config) + "/ombry/config/'",
        "m_userdatapath = '" + toUtf8(game.data) + "/ombry/'",
        "m_usermappath = '" + toUtf8(game.data) + "/ombry/maps'",
        "m_usersavepath = '" + toUtf8(game.data) + "/ombry/saves'",
        "m_userscreenshotpath = '" + toUtf8(game.data) + "/ombry/screenshots'",
        "m_configpathbase = '" + toUtf8(game.config) + "'",
        "m_userdatapathbase = '" + toUtf8(game.data) + "'",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(Uninstall, AnsweringNoDeletesNothingAndAsksNoMore)
{
    struct Case {
        std::vector<bool> answers;
        size_t asked;
    };
    // No to the first question ends the run after one; Yes then No ends it after two. Declining
    // counts as a normal end, with exit status 0.
    for (const Case& c : {Case{{false}, 1}, Case{{true, false}, 2}}) {
        Answers answers(c.answers);
        UninstallResult result = runUninstall(paths(), answers.confirm());
        EXPECT_EQ(result, UninstallResult::declined);
        EXPECT_EQ(uninstallExitStatus(result), 0);
        EXPECT_EQ(answers.texts.size(), c.asked);
        EXPECT_TRUE(gameDataIntact());
    }
    EXPECT_EQ(boxes.boxes, 0);
}

TEST_F(Uninstall, YesTwiceDeletesDataAndSettingsWithHiddenEntries)
{
    Answers answers({true, true});
    UninstallResult result = runUninstall(paths(), answers.confirm());
    EXPECT_EQ(result, UninstallResult::deleted);
    EXPECT_EQ(uninstallExitStatus(result), 0);

    EXPECT_FALSE(fs::exists(dir / "data/orbendal"));
    EXPECT_FALSE(fs::exists(dir / "config/orbendal"));
    // The neighbour in the same base and both base folders must outlive the game's own folders.
    EXPECT_EQ(fileBytes("data/sentinel/keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(dir / "data"));
    EXPECT_TRUE(fs::exists(dir / "config"));

    // An assertion, not an expectation, because the checks below index the texts.
    ASSERT_EQ(answers.texts.size(), 2u);
    // The questions show paths with links resolved. The base is resolved and the name appended,
    // because canonical() fails on a path that does not exist and the game's folder is gone by
    // now.
    const std::string data = fs::canonical(dir / "data").string() + "/orbendal";
    const std::string config = fs::canonical(dir / "config").string() + "/orbendal";
    // The run ends with a box that says what was deleted.
    ASSERT_EQ(boxes.boxes, 1);
    EXPECT_EQ(boxes.titles[0], "Orbendal: Delete User Game Data");
    EXPECT_EQ(boxes.texts[0], "The user game data was deleted: \n\n" + data + "\n" + config);
    EXPECT_EQ(answers.texts[0], "Do you want to delete all user game data (Created Worlds, Settings, Save Games): \n\n" +
                                    data + "\n" + config);
    EXPECT_EQ(answers.texts[1],
              "I will now permanently delete the following directory (check it!): \n\n" + data + "\n" + config);
    for (const std::string& caption : answers.captions)
        EXPECT_EQ(caption, "Orbendal: Delete User Game Data");
}

// Data and settings in the same folder (the same base, or a base that links
// to the other): the folder is asked about and deleted once, and the run
// succeeds.
TEST_F(Uninstall, AFolderNamedTwiceIsDeletedOnce)
{
    putFile("shared/orbendal/ombry/saves/s.dat", "save");
    putFile("shared/orbendal/ombry/config/engine.xml", "<engine/>");
    fs::create_directory_symlink(dir / "shared", dir / "shared-link");
    for (const char* configBase : {"shared", "shared-link"}) {
        SCOPED_TRACE(configBase);
        // The first pass deletes the folder, so the second needs a new save to find anything.
        putFile("shared/orbendal/ombry/saves/s.dat", "save");
        // In the second pass the settings base is shared-link and the data base is shared: two
        // spellings that both lead to shared/orbendal.
        setEnvironment(dir / "home", dir / configBase, dir / "shared");
        const int before = boxes.boxes;
        log.clear();
        Answers answers({true, true});
        UninstallResult result = runUninstall(paths(), answers.confirm());
        EXPECT_EQ(result, UninstallResult::deleted);
        EXPECT_EQ(uninstallExitStatus(result), 0);
        EXPECT_FALSE(fs::exists(dir / "shared/orbendal"));
        EXPECT_TRUE(fs::exists(dir / "shared-link"));
        const std::string shared = fs::canonical(dir / "shared").string() + "/orbendal";
        ASSERT_EQ(answers.texts.size(), 2u);
        // The text ends after one path; a folder listed twice would add a second line.
        EXPECT_EQ(answers.texts[1], "I will now permanently delete the following directory (check it!): \n\n" + shared);
        ASSERT_EQ(boxes.boxes, before + 1);
        EXPECT_FALSE(boxes.contains("Error deleting files."));
        EXPECT_EQ(boxes.texts.back(), "The user game data was deleted: \n\n" + shared);
        // A second attempt at the same folder would log this, as it would be gone after the first.
        EXPECT_FALSE(log.contains("does not exist"));
    }
    EXPECT_TRUE(gameDataIntact());
}

TEST_F(Uninstall, DistinctFoldersDropRepeatsAndFoldersInsideOthers)
{
    // Creates a, the folder nested in it and the file, while b is never created, so paths under b
    // cannot be compared through the disk.
    putFile("a/orbendal/inner/orbendal/x", "x");
    fs::create_directory_symlink(dir / "a", dir / "a-link");
    const std::string a = (dir / "a/orbendal").string(), link = (dir / "a-link/orbendal").string();
    const std::string inner = (dir / "a/orbendal/inner/orbendal").string(), b = (dir / "b/orbendal").string();
    struct Case {
        std::vector<std::string> named;
        std::vector<std::string> kept;
    };
    // Of two names for one folder the first is kept as it was spelled: {link, a} gives link. When
    // one folder contains the other, the outer one is kept whatever the order: {inner, a} and {a,
    // inner} both give a.
    const std::vector<Case> cases{
        {{a, b}, {a, b}},
        {{a, a}, {a}},
        {{a, a + "/"}, {a}},
        {{a, link}, {a}},
        {{link, a}, {link}},
        {{inner, a}, {a}},
        {{a, inner}, {a}},
        {{b, b + "//"}, {b}}, // not on disk: by its text
    };
    for (const Case& c : cases) {
        std::vector<CQelString> named;
        for (const std::string& n : c.named)
            named.push_back(fromUtf8(n));
        std::vector<std::string> kept;
        for (const CQelString& k : distinctUninstallFolders(named))
            kept.push_back(toUtf8(k));
        EXPECT_EQ(kept, c.kept) << c.named[0] << " | " << c.named[1];
    }
}

TEST_F(Uninstall, AMissingDataFolderIsLoggedAndShown)
{
    // The settings folder is still there; one missing folder is enough to make the whole run count
    // as failed.
    fs::remove_all(dir / "data/orbendal");
    Answers answers({true, true});
    UninstallResult result = runUninstall(paths(), answers.confirm());
    EXPECT_EQ(result, UninstallResult::failed);
    EXPECT_NE(uninstallExitStatus(result), 0);

    const std::string data = (dir / "data/orbendal").string();
    EXPECT_TRUE(log.contains(data + " does not exist.  Could not remove directory."));
    EXPECT_TRUE(boxes.contains("Error deleting files." + data));
}

TEST_F(Uninstall, ALinkInsideIsRemovedAndItsTargetStays)
{
    putFile("outside/folder/precious.txt", "precious");
    putFile("outside/file.txt", "file");
    fs::create_directory_symlink(dir / "outside/folder", dir / "data/orbendal/ombry/link-to-folder");
    fs::create_symlink(dir / "outside/file.txt", dir / "data/orbendal/ombry/saves/link-to-file");
    // This link's target does not exist, so it can only be found and removed as a link, not by
    // following it.
    fs::create_symlink(dir / "nowhere", dir / "data/orbendal/dangling");

    EXPECT_TRUE(RemDirRF(fromUtf8((dir / "data/orbendal").string())));
    // symlink_status looks at the entry itself; plain exists() would follow a link and report a
    // dangling one as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data/orbendal")));
    EXPECT_EQ(fileBytes("outside/folder/precious.txt"), "precious");
    EXPECT_EQ(fileBytes("outside/file.txt"), "file");
}

TEST_F(Uninstall, UnsafeTargetsAreRefusedAndNothingIsDeleted)
{
    putFile("elsewhere/precious.txt", "precious");
    struct Case {
        const char* what;
        const char* reason; // the refusal's log line names it
        // Called inside the loop, just before the run, as it may change the environment or the
        // tree as well as the returned paths.
        std::function<UninstallPaths()> prepare;
    };
    const std::vector<Case> cases{
        {"empty base", "its base folder is unknown",
         [&] {
             UninstallPaths p = paths();
             p.dataBase = CQelString();
             p.userDataPathBase = CQelString();
             return p;
         }},
        {"the root as base", "its base folder is the root folder",
         [&] {
             setEnvironment(dir / "home", dir / "config", "/");
             return paths();
         }},
        {"home as base", "its base folder is the home folder",
         [&] {
             // Home and the data base are the same folder here, so the target would lie directly
             // in the home folder.
             setEnvironment(dir / "data", dir / "config", dir / "data");
             return paths();
         }},
        {"home as the target", "the home folder lies inside it",
         [&] {
             // Home equal to the target is refused with the same reason as home deeper inside it,
             // which the next case covers.
             setEnvironment(dir / "data/orbendal", dir / "config", dir / "data");
             return paths();
         }},
        {"home inside the target", "the home folder lies inside it",
         [&] {
             setEnvironment(dir / "data/orbendal/ombry", dir / "config", dir / "data");
             return paths();
         }},
        {"relative base", "it is not an absolute path",
         [&] {
             UninstallPaths p = paths();
             p.dataBase = u"data";
             p.userDataPathBase = u"data/orbendal";
             return p;
         }},
        {"data folder is a link", "it is a symbolic link",
         [&] {
             // Nothing undoes this move, so the case has to stay last: the checks after the loop
             // rely on data/moved and on the link left in its place.
             fs::rename(dir / "data/orbendal", dir / "data/moved");
             fs::create_directory_symlink(dir / "elsewhere", dir / "data/orbendal");
             return paths();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UninstallPaths p = c.prepare();
        // Cleared after the preparation, so the reason found below must come from the run itself.
        log.clear();
        Answers answers({true, true});
        const int before = boxes.boxes;
        UninstallResult result = runUninstall(p, answers.confirm());
        EXPECT_EQ(result, UninstallResult::failed);
        EXPECT_NE(uninstallExitStatus(result), 0);
        // The refusal comes before the first question, even though both answers would have been
        // Yes.
        EXPECT_TRUE(answers.texts.empty());
        EXPECT_TRUE(log.contains(std::string("\": ") + c.reason + ".")) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_EQ(boxes.boxes, before + 1);
        // The box gives the reason, not only the console.
        EXPECT_TRUE(boxes.contains("Error deleting files."));
        EXPECT_TRUE(boxes.contains(std::string("Not deleted: ") + c.reason + ".")) << boxes.texts.back();
        EXPECT_EQ(fileBytes("elsewhere/precious.txt"), "precious");
        // Only the data folder is at fault in these cases, yet the settings stay too: one refused
        // folder stops the deletion of both.
        EXPECT_EQ(fileBytes("config/orbendal/ombry/config/engine.xml"), "<engine/>");
        EXPECT_EQ(fileBytes("data/sentinel/keep.txt"), "keep");
        // Gives the next case the usual folders, whatever this one set.
        setEnvironment(dir / "home", dir / "config", dir / "data");
    }
    EXPECT_EQ(fileBytes("data/moved/.hidden"), "hidden");

    // The walk itself refuses a top folder that is a link.
    EXPECT_FALSE(RemDirRF(fromUtf8((dir / "data/orbendal").string())));
    EXPECT_EQ(fileBytes("elsewhere/precious.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "data/orbendal"));
}

TEST_F(Uninstall, RootLikeAndRelativePathsAreRefusedByTheWalk)
{
    for (const char* path : {"/", "/a", "a/b", ""}) {
        SCOPED_TRACE(path);
        log.clear();
        EXPECT_FALSE(RemDirRF(fromUtf8(path)));
        // A refusal must also leave a line in the log, not just return false.
        EXPECT_FALSE(log.lines.empty());
    }
    // The log is cleared in each pass, so this sees only what the last path in the list produced.
    EXPECT_TRUE(log.contains("You asked RemDirRF() to delete a possible root directory.This is disabled by default.  "
                             "If you really need to delete \"\" please alter the RemDirRF() definition."));
}

namespace {

// Makes a folder's entries impossible to remove while it lives: the
// immutable attribute for a superuser (who may unlink regardless of
// permissions), else taking away the write permission.
class LockedFolder {
public:
    explicit LockedFolder(const fs::path& folder) : m_folder(folder)
    {
        if (geteuid() == 0)
            m_locked = setImmutable(true);
        else
            m_locked = chmod(folder.c_str(), 0555) == 0;
    }
    // Unlocks the folder again, without which the temporary tree could not be cleaned up. The user
    // check must take the same branch as in the constructor.
    ~LockedFolder()
    {
        if (geteuid() == 0)
            setImmutable(false);
        else
            chmod(m_folder.c_str(), 0755);
    }
    // False when the lock could not be applied, for example on a file system without the immutable
    // attribute; a test should check it before relying on the folder.
    bool locked() const { return m_locked; }

private:
    bool setImmutable(bool on)
    {
        int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Changes one bit of the flags just read, so the folder's other attributes are written
        // back as they were.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Skipped if reading failed, since flags would then not hold the folder's real attributes.
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    fs::path m_folder;
    bool m_locked = false;
};

} // namespace

TEST_F(Uninstall, AFileThatCannotBeRemovedIsLoggedAndTheTopCallFails)
{
    // Written before the lock, which would also prevent creating the file.
    putFile("data/orbendal/ombry/locked/stuck.dat", "stuck");
    LockedFolder locked(dir / "data/orbendal/ombry/locked");
    ASSERT_TRUE(locked.locked()) << "the folder could not be locked";

    const std::string top = (dir / "data/orbendal").string();
    EXPECT_FALSE(RemDirRF(fromUtf8(top)));
    // Both ends of the failure are logged: the file that could not be removed and, after the
    // failure has passed up through its parents, the top folder.
    EXPECT_TRUE(log.contains("Could not remove file \"" + top + "/ombry/locked/stuck.dat\""));
    EXPECT_TRUE(log.contains("Could not remove directory " + top));
    // The rest went; the file and the folders on its way stay.
    EXPECT_EQ(fileBytes("data/orbendal/ombry/locked/stuck.dat"), "stuck");
    // The walk goes on after a failure, so entries outside the locked branch are still removed.
    EXPECT_FALSE(fs::exists(dir / "data/orbendal/.hidden"));
    EXPECT_FALSE(fs::exists(dir / "data/orbendal/ombry/saves"));
}
