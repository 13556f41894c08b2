// The SDL platform's start on an X server of its own that resets whenever
// its last client leaves (Xvfb without -noreset, as a hand-started Xvfb or a
// session's first program meets it): every start keeps its display, though
// the server resets between them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/Application.h"
#include "core/LogCapture.h"
#include "e2e/ScreenCheck.h"
#include "platform/sdl/SDLPlatform.h"
#include "text/QelString.h"

namespace {

TEST(E2ESdlDisplay, StartsAsTheOnlyClientOfAResettingServerKeepTheirDisplay)
{
    // Xvfb picks a free display and writes its number on the descriptor.
    testsupport::BackgroundProgram server;
    ASSERT_TRUE(server.start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x24"}));
    const std::string number = server.waitForLine("", 30000);
    ASSERT_FALSE(number.empty()) << "Xvfb named no display";
    // Each start is the server's only client; its end (SDL_Quit) leaves the
    // server without clients, and the server resets. Before the start held
    // a connection of its own, about one start in eight lost its display
    // and ended the process ("Couldn't open X11 display"): the starts run in
    // a child process, whose exit status says how many came up.
    constexpr int kStarts = 30;
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", (":" + number).c_str(), 1);
        testsupport::LogCapture log;
        int started = 0;
        for (int i = 0; i < kStarts; ++i) {
            started += dynamic_cast<CSDLComputer*>(createComputer(CQelString(sdlPlatformName))) != nullptr;
            destroyComputer();
        }
        std::printf("%d of %d starts, %d refusals asked again\n", started, kStarts,
                    log.countContaining("refused the connection"));
        std::fflush(nullptr);
        _exit(started == kStarts ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the starts ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a start lost its display (exit status " << WEXITSTATUS(status) << ")";
}

} // namespace
