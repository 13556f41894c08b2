// The program `space` started in the background under the test's X server
// with its folders in a temporary home and its log (standard output and
// errors) in a file the test reads while it runs; its window found by name,
// driven with xdotool.
//
//   spacetest::LoggedProgram program(home.path(), {"--nojava"});
//   ASSERT_TRUE(program.started());
//   program.waitForLog("OpenGL Renderer: ", 30);
//   program.send({"key", "F4"});
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "SpaceRun.h"
#include "e2e/ScreenCheck.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
namespace spacetest {

class LoggedProgram {
public:
    LoggedProgram(const std::string& home, const std::vector<std::string>& args) : m_log(home + "/program.log")
    {
        // What the OpenGL driver keeps for the process shows up as leaks of
        // an unknown module at the end; the in-process tests check leaks.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string leakOptions =
            std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
        // Mesa's software rasteriser with two threads, as on the two cores of
        // CI: one per processor of a large machine spins far more than it
        // draws at this window size.
        std::vector<std::string> environment =
            environmentIn(home, {"LSAN_OPTIONS", "LP_NUM_THREADS"}, {leakOptions, "LP_NUM_THREADS=2"});
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{ORB_SPACE_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, programFolder().c_str());
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&m_pid, ORB_SPACE_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (m_pid > 0) {
            std::string found;
            const std::string bound = std::to_string(static_cast<int>(testsupport::scaledSeconds(120)));
            testsupport::runTool({"timeout", bound, "xdotool", "search", "--sync", "--name", "^Orbendal$"}, &found);
            id = found.substr(0, found.find('\n'));
        }
    }
    ~LoggedProgram()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    LoggedProgram(const LoggedProgram&) = delete;
    LoggedProgram& operator=(const LoggedProgram&) = delete;

    bool started() const { return m_pid > 0 && !id.empty(); }
    std::string log() const { return testsupport::readFile(m_log); }
    // Waits at most seconds (stretched by testsupport::timeScale()) for the
    // text in the log; false when it never came or the program ended first.
    bool waitForLog(const std::string& text, double seconds)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaledSeconds(seconds));
        while (std::chrono::steady_clock::now() < end) {
            if (log().find(text) != std::string::npos)
                return true;
            if (!stillRuns())
                return log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    bool stillRuns()
    {
        if (!m_ended && waitpid(m_pid, &m_status, WNOHANG) != 0)
            m_ended = true;
        return !m_ended;
    }
    // Waits at most seconds (scaled) for the end; false (the program is
    // killed later) when it does not end.
    bool ended(double seconds, int& status)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaledSeconds(seconds));
        while (stillRuns() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = m_status;
        return m_ended;
    }
    // xdotool with the arguments; true when it printed nothing.
    bool send(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        std::string out;
        testsupport::runTool(args, &out);
        return out.empty();
    }
    // Window pixels of desktop pixels: the 960 x 720 desktop of the menus and
    // the editor fills the 800 x 600 window.
    static int window(int desktop) { return desktop * 800 / 960; }

    std::string id;

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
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
