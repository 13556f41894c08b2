// End-to-end checks of the GUI's programs (libs/gui/tools) under a real X
// server: the program runs in the background with its standard output read
// line by line, xdotool sends real input, and ImageMagick's import reads
// the window back, so a test can ask whether points of the window show the
// colours of the flat-colour test skin (SkinLayout.h). Outside tools start
// with an argument array, never through a shell.
//
//   guitest::BackgroundProgram program;
//   ASSERT_TRUE(program.start(ORB_GUI_SHOW_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
//   const std::string id = guitest::findWindow("^Orbendal GUI$");
//   std::string line = program.waitForLine("layout ");
//   guitest::Screen screen(id);
//   screen.expectAll({{"caption", 440, 152, guitest::skinColour("hud/bluebutton.png", 1)}});
//   guitest::xdotool({"mousemove", "--window", id, "100", "100", "click", "1"});
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SkinLayout.h"
#include "e2e/ScreenCheck.h"
#include "math/Box.h"
#include "system/TestProcesses.h"

extern "C" char** environ;

namespace guitest {

// A program running in the background (started with the test's environment,
// leak checks off: what the OpenGL driver keeps for the process is no leak
// of ours), standard input from /dev/null, standard output read by lines.
// The destructor ends it (SIGTERM, then SIGKILL after three seconds).
class BackgroundProgram {
public:
    BackgroundProgram() = default;
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool start(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("LSAN_OPTIONS=", 0) != 0)
                environment.push_back(entry);
        }
        environment.push_back("LSAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> args{program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
        if (rc != 0)
            m_pid = -1;
        return rc == 0;
    }

    ~BackgroundProgram()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 300 && !ended; ++i) {
                ended = waitpid(m_pid, &status, WNOHANG) == m_pid;
                if (!ended)
                    usleep(10000);
            }
            if (!ended) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        if (m_fd >= 0)
            close(m_fd);
    }

    // The next line that starts with the prefix (others are skipped), within
    // the time limit; empty when none came.
    std::string waitForLine(const std::string& prefix, int milliseconds = 90000)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (line.rfind(prefix, 0) == 0)
                    return line;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || m_fd < 0)
                return std::string();
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                reportEnd();
                return std::string();
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // The exit code once the program has ended by itself within the time
    // limit; -1 when it still runs then or was ended by a signal.
    int waitForExit(int milliseconds = 30000)
    {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        for (int waited = 0; waited < milliseconds; waited += 10) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    // The program closed its output: says how it ended, for the failure
    // that follows (once).
    void reportEnd()
    {
        close(m_fd);
        m_fd = -1;
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 300 && ended == 0 && m_pid > 0; ++i) {
            ended = waitpid(m_pid, &status, WNOHANG);
            if (ended == 0)
                usleep(10000);
        }
        if (ended != m_pid) {
            std::fprintf(stderr, "BackgroundProgram: the program closed its output but runs on\n");
            return;
        }
        m_pid = -1;
        if (WIFEXITED(status))
            std::fprintf(stderr, "BackgroundProgram: the program ended with exit code %d\n", WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            std::fprintf(stderr, "BackgroundProgram: the program was ended by signal %d\n", WTERMSIG(status));
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

struct Rgb {
    int r, g, b;
};

// The colour of a region of a skin file in the test skin.
inline Rgb skinColour(const char* file, int region)
{
    const skinlayout::Rgb c = skinlayout::regionColour(skinlayout::findFile(file), region);
    return {c.r, c.g, c.b};
}

// top drawn over below with the alpha.
inline Rgb blend(const Rgb& top, const Rgb& below, float alpha)
{
    auto mix = [alpha](int a, int b) { return static_cast<int>(a * alpha + b * (1.0f - alpha) + 0.5f); };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b)};
}

// A point of the window and the colour it must show.
struct Probe {
    std::string what;
    int x, y;
    Rgb colour;
};

// The pixels of a window, taken with import.
class Screen {
public:
    // How long the expectations wait for the screen to show what they look for.
    static constexpr int kSettleSeconds = 30;

    explicit Screen(std::string window, int width = 960, int height = 720)
        : m_window(std::move(window)), m_width(width), m_height(height)
    {
    }

    bool grab()
    {
        return testsupport::runTool({"import", "-window", m_window, "-depth", "8", "rgb:-"}, &m_rgb) == 0 &&
               m_rgb.size() == size_t(m_width) * size_t(m_height) * 3;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The colour at a point of the last screen; -1s outside.
    Rgb at(int x, int y) const
    {
        if (!inside(x, y))
            return {-1, -1, -1};
        const size_t i = (size_t(y) * size_t(m_width) + size_t(x)) * 3;
        return {static_cast<uint8_t>(m_rgb[i]), static_cast<uint8_t>(m_rgb[i + 1]), static_cast<uint8_t>(m_rgb[i + 2])};
    }
    bool shows(const Probe& p) const
    {
        if (!inside(p.x, p.y))
            return false;
        const Rgb c = at(p.x, p.y);
        return std::abs(c.r - p.colour.r) <= 8 && std::abs(c.g - p.colour.g) <= 8 && std::abs(c.b - p.colour.b) <= 8;
    }
    // Takes screens until every probe shows its colour (frames may still be
    // on their way; a loaded machine rasterising in software is slow), for at
    // most kSettleSeconds; then reports the ones that do not.
    void expectAll(const std::vector<Probe>& probes)
    {
        bool all = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; !all && (attempt == 0 || std::chrono::steady_clock::now() < deadline); ++attempt) {
            if (attempt > 0)
                usleep(100000);
            ASSERT_TRUE(grab());
            all = true;
            for (const Probe& p : probes)
                all = all && shows(p);
        }
        for (const Probe& p : probes) {
            if (shows(p))
                continue;
            const Rgb c = at(p.x, p.y);
            ADD_FAILURE() << p.what << " at " << p.x << "," << p.y << " shows " << c.r << "," << c.g << "," << c.b
                          << " instead of " << p.colour.r << "," << p.colour.g << "," << p.colour.b;
        }
    }

    // Takes screens until done answers true for one, for at most
    // kSettleSeconds; false when none did (the last screen stays).
    bool waitFor(const std::function<bool(const Screen&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; attempt == 0 || std::chrono::steady_clock::now() < deadline; ++attempt) {
            if (attempt > 0)
                usleep(100000);
            if (grab() && done(*this))
                return true;
        }
        return false;
    }

    // Takes screens until some pixel of the rectangle shows the colour, for
    // at most kSettleSeconds; reports when none does.
    void expectSomewhere(const std::string& what, int left, int top, int right, int bottom, const Rgb& colour)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; attempt == 0 || std::chrono::steady_clock::now() < deadline; ++attempt) {
            if (attempt > 0)
                usleep(100000);
            ASSERT_TRUE(grab());
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    if (shows({what, x, y, colour}))
                        return;
        }
        ADD_FAILURE() << what << ": no pixel of " << left << "," << top << "-" << right << "," << bottom << " shows "
                      << colour.r << "," << colour.g << "," << colour.b;
    }

    // Where a rectangle of the last screen shows ink: pixels brighter than
    // the level in every channel (white text of the black look). The first
    // and last such column and row; all -1 without any.
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
        bool any() const { return left >= 0; }
    };
    Ink inkIn(const CIntRect& r, int level) const
    {
        Ink ink;
        for (int y = r.m_min.y; y < r.m_max.y; ++y)
            for (int x = r.m_min.x; x < r.m_max.x; ++x) {
                const Rgb c = at(x, y);
                if (std::min({c.r, c.g, c.b}) <= level)
                    continue;
                if (!ink.any()) {
                    ink.left = ink.right = x;
                    ink.top = ink.bottom = y;
                }
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }

private:
    std::string m_window;
    int m_width, m_height;
    std::string m_rgb;
};

inline std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

inline void xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(testsupport::runTool(command), 0);
}

// A mouse button held down on the X server until release() or the end of
// the scope (shared with the program's end-to-end tests).
using HeldButton = testsupport::HeldButton;

// The id of the window whose name matches, waiting up to 90 seconds for it
// (a sanitizer build on a loaded machine starts slowly); empty when none
// came.
inline std::string findWindow(const std::string& namePattern)
{
    std::string id;
    if (testsupport::runTool({"timeout", "90", "xdotool", "search", "--sync", "--name", namePattern}, &id) != 0)
        return std::string();
    return firstLine(id);
}

} // namespace guitest
