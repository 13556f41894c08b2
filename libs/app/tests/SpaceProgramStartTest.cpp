// The program `space` started where it cannot run: without a display, or
// away from its game data. Each start must end at once with a message that
// names the cause and a non-zero exit status, without opening a window and
// without a terminal driver's escape sequences. No display is needed: the
// program is started with DISPLAY unset or pointing at a display that does
// not exist.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;

// A copy of the program in a folder of its own (the program looks for its
// data beside itself), with the given files of the real game folder.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::vector<std::string>& dataFiles)
    {
        std::string pattern = (fs::temp_directory_path() / "orb_space_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_dir = pattern;
        const fs::path program(ORB_SPACE_PROGRAM);
        m_program = m_dir / program.filename();
        std::error_code error;
        fs::create_hard_link(program, m_program, error);
        if (error)
            fs::copy_file(program, m_program, error);
        for (const std::string& file : dataFiles) {
            fs::create_directories((m_dir / file).parent_path());
            fs::copy_file(program.parent_path() / file, m_dir / file);
        }
    }
    ~ProgramCopy()
    {
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }
    std::string program() const { return m_program.string(); }
    std::string folder() const { return m_dir.string(); }

private:
    fs::path m_dir;
    fs::path m_program;
};

const std::vector<std::string> kAllData = {"hud/Arial-28-N-N.qelfont", "hud/Arial-28-N-N.qelfontinfo",
                                           "hud/Arial-48-N-N.qelfont", "hud/Arial-48-N-N.qelfontinfo",
                                           "hud/consolebg.jpg", "icon.bmp"};

std::vector<std::string> allDataBut(const std::string& missing)
{
    std::vector<std::string> files;
    for (const std::string& f : kAllData)
        if (f != missing)
            files.push_back(f);
    return files;
}

struct StartCase {
    const char* name;
    std::vector<std::string> dataFiles; // copied beside a copy of the program; empty: the build tree's program
    bool copy;
    std::vector<std::string> environment; // added to the test's, after DISPLAY and SDL_VIDEODRIVER are removed
    std::vector<std::string> expected;    // texts the output must hold
};

} // namespace

TEST(SpaceProgramStart, EndsAtOnceWithTheCauseWhenItCannotRun)
{
    const StartCase cases[] = {
        {"no display", {}, false, {}, {"No display", "DISPLAY is not set"}},
        {"display that cannot be opened",
         {},
         false,
         {"DISPLAY=:65531"},
         {"No display", "\":65531\" cannot be opened"}},
        // The data is looked for before the platform starts: with SDL's
        // dummy driver a program that did not look would run its frames.
        {"no game data beside the program", {}, true, {"SDL_VIDEODRIVER=dummy"}, {"game data is missing", "\"hud\""}},
        {"one game file missing",
         allDataBut("hud/consolebg.jpg"),
         true,
         {"SDL_VIDEODRIVER=dummy"},
         {"game data is incomplete", "\"hud/consolebg.jpg\""}},
        {"font metrics missing",
         allDataBut("hud/Arial-48-N-N.qelfontinfo"),
         true,
         {"SDL_VIDEODRIVER=dummy"},
         {"game data is incomplete", "\"hud/Arial-48-N-N.qelfontinfo\""}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy copy(c.dataFiles);
        const std::string program = c.copy ? copy.program() : std::string(ORB_SPACE_PROGRAM);
        // A frame limit: a program that started anyway ends by itself.
        const testsupport::ProgramRun run = testsupport::runProgram(
            program, {"--frames", "3"}, testsupport::environmentWith({"DISPLAY", "SDL_VIDEODRIVER"}, c.environment), 60);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_NE(run.exitStatus, 0) << run.output;
        for (const std::string& text : c.expected)
            EXPECT_NE(run.output.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << run.output;
        if (c.copy) {
            EXPECT_NE(run.output.find(copy.folder()), std::string::npos) << "the game folder is not named:\n"
                                                                         << run.output;
        }
        // Nothing was drawn into the terminal, and no window was made.
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("CSDLScreen::createWindow"), std::string::npos) << run.output;
    }
}
#endif
