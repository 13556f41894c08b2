// The program `space` under a real X server: it opens its window with its
// icon at the size of the screen settings, ends cleanly (exit status 0)
// when the window is closed the way a window manager closes it, and then
// has written its three configuration files.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

std::string firstLineOfOutput(const std::vector<std::string>& args)
{
    std::string text;
    testsupport::runTool(args, &text);
    return text.substr(0, text.find('\n'));
}

// Sends WM_DELETE_WINDOW, as a window manager does when the user closes it.
bool closeWindow(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

} // namespace

TEST(E2ESdlProgram, ClosingTheWindowEndsTheProgramCleanly)
{
    // Held for the test: Xvfb resets itself (refusing connections) whenever
    // its last client leaves.
    Display* hold = nullptr;
    for (int i = 0; i < 500 && !hold; ++i)
        if (!(hold = XOpenDisplay(nullptr)))
            usleep(20000);
    ASSERT_NE(hold, nullptr);
    struct Closer {
        Display* d;
        ~Closer() { XCloseDisplay(d); }
    } closer{hold};

    // SDL unloads the OpenGL driver when the program ends, so what the driver
    // keeps for the process shows up as leaks of an unknown module, which no
    // suppression can name. The leak check of the program's own code is the
    // in-process tests' job; here only the exit status counts.
    testsupport::TempFolder home;
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leakOptions =
        std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
    std::vector<std::string> environment = spacetest::environmentIn(home.path(), {"LSAN_OPTIONS"}, {leakOptions});
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const char* argv[] = {ORB_SPACE_PROGRAM, nullptr};
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, spacetest::programFolder().c_str());
    const int spawned =
        posix_spawn(&pid, ORB_SPACE_PROGRAM, &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    const std::string id = firstLineOfOutput({"timeout", "30", "xdotool", "search", "--sync", "--name", "^Orbendal$"});
    ASSERT_FALSE(id.empty());
    const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);

    // The default screen settings are 800 x 600; the icon is set before the
    // window is made.
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(hold, window, &attributes), 0);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    XWMHints* hints = XGetWMHints(hold, window);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_NE(hints->icon_pixmap, 0u);
    XFree(hints);

    // Open the console first: the program must also end from there (after
    // the console's fade-out).
    EXPECT_EQ(firstLineOfOutput({"xdotool", "windowfocus", "--sync", id}), "");
    EXPECT_EQ(firstLineOfOutput({"xdotool", "key", "F1", "h", "i", "Return"}), "");
    ASSERT_TRUE(closeWindow(window));

    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 3000 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            usleep(10000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after its window was closed";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* file : {"config.cfg", "game.cfg", "bitmapprecache.cfg"})
        EXPECT_TRUE(std::filesystem::exists(home.path() + "/config/orbendal/ombry/config/" + file)) << file;
}
#endif
