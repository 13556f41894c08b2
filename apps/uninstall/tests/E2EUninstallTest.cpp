// The program under a real X server: its boxes are answered with xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"

namespace fs = std::filesystem;

namespace {

// The game's data and settings in a temporary home, a sentinel folder beside
// them, and the program started there with HOME and the XDG variables
// pointing into the folder.
class E2EUninstall : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display (run under xvfb-run)";
        fs::create_directories(dir / "home");
        putFile("data/orbendal/ombry/saves/world1/level.dat", "level");
        putFile("data/orbendal/.hidden", "hidden");
        putFile("config/orbendal/ombry/config/engine.xml", "<engine/>");
        putFile("data/sentinel/keep.txt", "keep");
        putFile("config/sentinel/keep.txt", "keep");
    }

    // Runs the program, answers each of its boxes with the key (alt+y: Yes,
    // Return: the default button) and returns its run. The boxes are found by
    // their title: the questions' and the closing box's caption unless a
    // title is given.
    struct Box {
        std::string key;
        std::string title = "^Orbendal: Delete User Game Data$";
    };
    testsupport::ProgramRun runAnswering(const std::vector<Box>& boxes, const std::string& home = "home",
                                         const std::string& data = "data", const std::string& config = "config")
    {
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWith(
            {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "LSAN_OPTIONS"},
            {"HOME=" + (dir / home).string(), "XDG_DATA_HOME=" + (dir / data).string(),
             "XDG_CONFIG_HOME=" + (dir / config).string(), "LSAN_OPTIONS=detect_leaks=0"});
        options.timeoutSeconds = 60;
        testsupport::ProgramRun run;
        std::thread program([&] { run = testsupport::runProcess({ORB_UNINSTALL_PROGRAM}, options); });
        std::string previous;
        for (const Box& box : boxes) {
            // Each box is a new window; wait for one that is not the last.
            std::string id;
            for (int attempt = 0; attempt < 100 && (id.empty() || id == previous); ++attempt) {
                std::string found;
                const int status = testsupport::runTool(
                    {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", box.title}, &found);
                id = found.substr(0, found.find('\n'));
                if (id.empty() && status == 124)
                    break; // the search waited long enough
                // The same box, or a search that failed because a window
                // went away while xdotool walked the window tree (BadWindow):
                // look again.
                if (id.empty() || id == previous)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            EXPECT_FALSE(id.empty()) << "no box appeared";
            if (id.empty())
                break;
            previous = id;
            testsupport::runTool({"xdotool", "windowfocus", "--sync", id});
            testsupport::runTool({"xdotool", "key", box.key});
        }
        program.join();
        return run;
    }
};

} // namespace

TEST_F(E2EUninstall, YesTwiceRemovesDataAndSettingsAndLeavesTheSentinel)
{
    // Two questions, then the box that says what was deleted.
    testsupport::ProgramRun run = runAnswering({{"alt+y"}, {"alt+y"}, {"Return"}});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("m_userdatapathbase = '" + (dir / "data/orbendal").string() + "'"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(dir / "data/orbendal"));
    EXPECT_FALSE(fs::exists(dir / "config/orbendal"));
    EXPECT_EQ(fileBytes("data/sentinel/keep.txt"), "keep");
    EXPECT_EQ(fileBytes("config/sentinel/keep.txt"), "keep");
}

TEST_F(E2EUninstall, TheDefaultButtonIsNo)
{
    testsupport::ProgramRun run = runAnswering({{"Return"}});
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(fileBytes("data/orbendal/.hidden"), "hidden");
    EXPECT_EQ(fileBytes("config/orbendal/ombry/config/engine.xml"), "<engine/>");
}

// Data and settings in one folder: deleted once, the run succeeds and ends
// with the box of what was deleted (no error box).
TEST_F(E2EUninstall, OneFolderForDataAndSettingsIsDeletedOnce)
{
    putFile("shared/orbendal/ombry/saves/s.dat", "save");
    putFile("shared/orbendal/ombry/config/engine.xml", "<engine/>");
    testsupport::ProgramRun run = runAnswering({{"alt+y"}, {"alt+y"}, {"Return"}}, "home", "shared", "shared");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_FALSE(fs::exists(dir / "shared/orbendal"));
    EXPECT_EQ(run.output.find("Error deleting files."), std::string::npos) << run.output;
    EXPECT_EQ(fileBytes("data/orbendal/.hidden"), "hidden");
}

// A refused folder: one error box, answered, and exit status 1; nothing is
// deleted.
TEST_F(E2EUninstall, ARefusalShowsItsErrorBoxAndDeletesNothing)
{
    testsupport::ProgramRun run = runAnswering({{"Return", "^Error$"}}, "data");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("Not deleted: its base folder is the home folder."), std::string::npos) << run.output;
    EXPECT_EQ(fileBytes("data/orbendal/.hidden"), "hidden");
    EXPECT_EQ(fileBytes("config/orbendal/ombry/config/engine.xml"), "<engine/>");
}
