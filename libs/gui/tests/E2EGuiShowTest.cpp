// gui_show under a real X server with the OpenGL canvas and the flat-colour
// test skin: the skin's colours appear where the form, its caption, its menu
// line and its panels are; xdotool opens a popup and drags the form by its
// caption, partly past the left edge of the window, where its children stay
// clipped to the visible part of its client area. Screens are read with
// ImageMagick's import; outside tools start with an argument array.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SkinLayout.h"
#include "math/Box.h"
#include "support/SkinFixture.h"
#include "system/TestProcesses.h"

extern "C" char** environ;

#if defined(ORB_GUI_SHOW_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 960, kHeight = 720;

// gui_show running in the background, its standard output read line by line.
class ShowProgram {
public:
    bool start()
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("LSAN_OPTIONS=", 0) != 0)
                environment.push_back(entry);
        }
        // What the OpenGL driver keeps for the process is no leak of ours.
        environment.push_back("LSAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string program = ORB_GUI_SHOW_PROGRAM;
        std::vector<std::string> args{program, ORB_GUI_TEST_SKIN, ORB_GAME_DIR};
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

    ~ShowProgram()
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
    std::string waitForLine(const std::string& prefix, int milliseconds = 20000)
    {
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
            if (n <= 0)
                return std::string();
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

// The rectangles of a layout line.
struct Layout {
    CIntRect form, client, line, entry, popup;
    bool open = false;
};

bool parseRect(const std::string& text, const std::string& key, CIntRect& out)
{
    const size_t at = text.find(" " + key + "=");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + key.size() + 2, "%d,%d,%d,%d", &out.m_min.x, &out.m_min.y, &out.m_max.x,
                       &out.m_max.y) == 4;
}

bool parseLayout(const std::string& text, Layout& out)
{
    out.open = text.find(" open=1") != std::string::npos;
    return parseRect(text, "form", out.form) && parseRect(text, "client", out.client) &&
           parseRect(text, "line", out.line) && parseRect(text, "entry", out.entry) &&
           parseRect(text, "popup", out.popup);
}

struct Rgb {
    int r, g, b;
};

Rgb skinColour(const char* file, int region)
{
    const skinlayout::Rgb c = skinlayout::regionColour(skinlayout::findFile(file), region);
    return {c.r, c.g, c.b};
}

// A point of the window and the colour it must show.
struct Probe {
    const char* what;
    int x, y;
    Rgb colour;
};

class Screen {
public:
    explicit Screen(std::string window) : m_window(std::move(window)) {}

    bool grab()
    {
        return testsupport::runTool({"import", "-window", m_window, "-depth", "8", "rgb:-"}, &m_rgb) == 0 &&
               m_rgb.size() == size_t(kWidth) * kHeight * 3;
    }
    Rgb at(int x, int y) const
    {
        const size_t i = (size_t(y) * kWidth + size_t(x)) * 3;
        return {static_cast<uint8_t>(m_rgb[i]), static_cast<uint8_t>(m_rgb[i + 1]), static_cast<uint8_t>(m_rgb[i + 2])};
    }
    bool shows(const Probe& p) const
    {
        if (p.x < 0 || p.y < 0 || p.x >= kWidth || p.y >= kHeight)
            return false;
        const Rgb c = at(p.x, p.y);
        return std::abs(c.r - p.colour.r) <= 8 && std::abs(c.g - p.colour.g) <= 8 && std::abs(c.b - p.colour.b) <= 8;
    }
    // Takes screens until every probe shows its colour (frames may still be
    // on their way), at most a few seconds; then reports the ones that do not.
    void expectAll(const std::vector<Probe>& probes)
    {
        bool all = false;
        for (int attempt = 0; attempt < 40 && !all; ++attempt) {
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
            const Rgb c = p.x >= 0 && p.y >= 0 && p.x < kWidth && p.y < kHeight ? at(p.x, p.y) : Rgb{-1, -1, -1};
            ADD_FAILURE() << p.what << " at " << p.x << "," << p.y << " shows " << c.r << "," << c.g << "," << c.b
                          << " instead of " << p.colour.r << "," << p.colour.g << "," << p.colour.b;
        }
    }

private:
    std::string m_window;
    std::string m_rgb;
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(testsupport::runTool(command), 0);
}

const Rgb kRed{255, 0, 0}, kYellow{255, 255, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

TEST(E2EGuiShow, SkinPopupAndCaptionDragOnTheScreen)
{
    ShowProgram show;
    ASSERT_TRUE(show.start());
    std::string id;
    ASSERT_EQ(testsupport::runTool({"timeout", "30", "xdotool", "search", "--sync", "--name", "^Orbendal GUI$"}, &id),
              0);
    id = firstLine(id);
    ASSERT_FALSE(id.empty());
    Layout layout;
    ASSERT_TRUE(parseLayout(show.waitForLine("layout "), layout));
    // The form of gui_show: 480 x 360 at (200, 150).
    ASSERT_EQ(layout.form, CIntRect(200, 150, 680, 510));
    const CIntRect f = layout.form, c = layout.client;
    Screen screen(id);

    // The skin's colours: the caption strip's top border, the body's right
    // border and middle, the menu line's fill; the panels' own colours.
    const Rgb captionTop = skinColour("hud/bluebutton.png", 1);
    const Rgb bodyRight = skinColour("hud/silverbutton.png", 5);
    const Rgb bodyBottom = skinColour("hud/silverbutton.png", 7);
    const Rgb bodyMiddle = skinColour("hud/silverbutton.png", 4);
    const Rgb lineFill = skinColour("hud/BtnBGGray.jpg", 0);
    screen.expectAll({
        {"caption strip", f.m_min.x + 240, f.m_min.y + 2, captionTop},
        {"right frame", f.m_max.x - 3, (c.m_min.y + c.m_max.y) / 2, bodyRight},
        {"body", c.m_min.x + 235, c.m_min.y + 150, bodyMiddle},
        {"menu line", layout.line.m_max.x - 30, (layout.line.m_min.y + layout.line.m_max.y) / 2, lineFill},
        {"red panel", c.m_min.x + 100, c.m_min.y + 80, kRed},
        {"yellow panel in the red one", c.m_min.x + 40, c.m_min.y + 40, kYellow},
        {"desktop", 800, 600, kBlue},
    });

    // A click on the first entry of the menu line opens its popup: the entry
    // is drawn pressed and the popup covers the red panel.
    const CIntRect e = layout.entry;
    xdotool({"mousemove", "--window", id, std::to_string((e.m_min.x + e.m_max.x) / 2),
             std::to_string((e.m_min.y + e.m_max.y) / 2)});
    xdotool({"click", "1"});
    std::string line;
    do {
        line = show.waitForLine("layout ");
        ASSERT_TRUE(parseLayout(line, layout)) << line;
    } while (!layout.open || layout.popup.width() == 0);
    const CIntRect p = layout.popup;
    screen.expectAll({
        {"pressed entry", e.m_min.x + 2, e.m_min.y + 2, skinColour("hud/BtnCornersDGray.jpg", 0)},
        {"popup", p.m_max.x - 12, p.m_min.y + 4, lineFill}, // inside its gray frame
    });
    // A click beside the menu closes it again.
    xdotool({"mousemove", "--window", id, "800", "100", "click", "1"});
    do {
        line = show.waitForLine("layout ");
        ASSERT_TRUE(parseLayout(line, layout)) << line;
    } while (layout.open);

    // Drag by the caption 300 to the left (past the window's left edge) and
    // 40 down.
    const int x = f.m_min.x + 150, y = f.m_min.y + 12;
    xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "mousedown", "1"});
    for (int step = 1; step <= 6; ++step)
        xdotool({"mousemove", "--window", id, std::to_string(x - 50 * step), std::to_string(y + 40 * step / 6)});
    xdotool({"mouseup", "1"});
    do {
        line = show.waitForLine("layout ");
        ASSERT_TRUE(parseLayout(line, layout)) << line;
    } while (!(layout.form == CIntRect(-100, 190, 380, 550)));
    const CIntRect moved = layout.client;
    screen.expectAll({
        {"caption strip moved", 140, 192, captionTop},
        {"where the form was", 600, 300, kBlue},
        // The red panel lies partly left of the window: its visible part
        // starts at x = 0, and its yellow panel stays out of sight.
        {"red panel at the left edge", 2, moved.m_min.y + 60, kRed},
        {"red panel where yellow would be if shifted", 20, moved.m_min.y + 40, kRed},
        // The green panel runs past the client area and is cut at its edges.
        {"green panel inside", moved.m_max.x - 3, moved.m_max.y - 10, kGreen},
        {"right frame beside the green panel", moved.m_max.x + 2, moved.m_max.y - 10, bodyRight},
        {"bottom frame below the green panel", moved.m_max.x - 10, moved.m_max.y + 2, bodyBottom},
    });
}

} // namespace
#endif
