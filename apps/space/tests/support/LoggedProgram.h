// The program `space` started in the background under the test's X server
// with its folders in a temporary home and its log (standard output and
// errors) in a file the test reads while it runs; its window found by name,
// driven with xdotool.
//
//   spacetest::LoggedProgram program(home.path(), {"--nojava"});
//   ASSERT_TRUE(program.started());
//   program.waitForLog("OpenGL Renderer: ", 30);
//   program.send({"key", "F4"});
//   testsupport::readWindow(program.windowId);
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SpaceRun.h"
#include "e2e/ScreenCheck.h"

#ifdef ORB_SPACE_PROGRAM
namespace spacetest {

// testsupport::BackgroundProgram with the program, its folder, its home and
// its window ("Orbendal", waited for at most 120 s) chosen.
class LoggedProgram : public testsupport::BackgroundProgram {
public:
    LoggedProgram(const std::string& home, const std::vector<std::string>& args)
        : BackgroundProgram(commandLine(args), environment(home), programFolder(), home + "/program.log")
    {
        findWindow("^Orbendal$", 120);
    }

    // Started, and its window found.
    bool started() const { return BackgroundProgram::started() && window != 0; }

    // Window pixels of desktop pixels: the 960 x 720 desktop of the menus and
    // the editor fills the 800 x 600 window.
    static int windowPixels(int desktop) { return desktop * 800 / 960; }

private:
    static std::vector<std::string> commandLine(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{ORB_SPACE_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static std::vector<std::string> environment(const std::string& home)
    {
        // What the OpenGL driver keeps for the process shows up as leaks of
        // an unknown module at the end; the in-process tests check leaks.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string leakOptions =
            std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
        // Mesa's software rasteriser with two threads, as on the two cores of
        // CI: one per processor of a large machine spins far more than it
        // draws at this window size.
        return environmentIn(home, {"LSAN_OPTIONS", "LP_NUM_THREADS"}, {leakOptions, "LP_NUM_THREADS=2"});
    }
};

// The last rectangle the control log ("--log-controls") gave the control, in
// desktop units ("control <name> l,t,r,b" at the start of a line); false
// when the log has none, or an empty one.
inline bool lastControlRect(const std::string& log, const std::string& name, int& l, int& t, int& r, int& b)
{
    const std::string key = "control " + name + " ";
    for (size_t at = log.rfind(key); at != std::string::npos; at = at ? log.rfind(key, at - 1) : std::string::npos) {
        if (at != 0 && log[at - 1] != '\n')
            continue;
        return std::sscanf(log.c_str() + at + key.size(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4 && r > l && b > t;
    }
    return false;
}

} // namespace spacetest
#endif
