// The program `space` under a real X server: it opens its window and ends
// cleanly (exit status 0) when the window is closed the way a window manager
// closes it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "system/TestProcesses.h"

extern char** environ;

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
    std::vector<std::string> environment;
    std::string leakOptions = "LSAN_OPTIONS=detect_leaks=0";
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("LSAN_OPTIONS=", 0) == 0)
            leakOptions = entry + ":detect_leaks=0";
        else
            environment.push_back(entry);
    }
    environment.push_back(leakOptions);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const char* argv[] = {ORB_SPACE_PROGRAM, nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, ORB_SPACE_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), envp.data()), 0);
    const std::string id = firstLineOfOutput({"timeout", "30", "xdotool", "search", "--sync", "--name", "^Orbendal$"});
    ASSERT_FALSE(id.empty());

    // Open the console first: the program must also end from there (after
    // the console's fade-out).
    EXPECT_EQ(firstLineOfOutput({"xdotool", "windowfocus", "--sync", id}), "");
    EXPECT_EQ(firstLineOfOutput({"xdotool", "key", "F1", "h", "i", "Return"}), "");
    ASSERT_TRUE(closeWindow(std::strtoul(id.c_str(), nullptr, 10)));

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
}
#endif
