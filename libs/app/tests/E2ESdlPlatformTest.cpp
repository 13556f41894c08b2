// The SDL platform in a real X server (Xvfb with Mesa): the OpenGL window,
// its caption, what a frame shows on the screen, and real input sent with
// xdotool. Outside tools are started with an argument array, never a shell.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "application/StateApplication.h"
#include "canvas/Canvas.h"
#include "console/Console.h"
#include "e2e/TimeScale.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gl/GLTestWindow.h"
#include "platform/XWindowImage.h"
#include "platform/sdl/SDLPlatform.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

// Last: the X11 headers behind it define macros such as None.
#include <SDL_syswm.h>

namespace {

using testsupport::runTool;

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The X window with the game's caption (waits for it at most 20 s).
std::string findGameWindow()
{
    std::string id;
    if (runTool({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Orbendal$"}, &id) != 0)
        return std::string();
    id = trimmed(id);
    const size_t line = id.find('\n');
    return line == std::string::npos ? id : id.substr(0, line);
}

// The X window of this process that carries the caption.
std::string ownWindowId()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0)
        return std::string();
    return std::to_string(static_cast<unsigned long>(info.info.x11.wmwindow));
}

class E2ESdlPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.isOpen());
        computer = dynamic_cast<CSDLComputer*>(createComputer(CQelString(sdlPlatformName)));
        ASSERT_NE(computer, nullptr);
        ASSERT_TRUE(computer->useOpenGL());
        const CIVector2 size(960, 720);
#ifdef ORB_GAME_DIR
        computer->getDefaultScreen()->setIcon(fromUtf8(std::string(ORB_GAME_DIR) + "/hud/space32.bmp"));
#endif
        window = computer->getDefaultScreen()->createWindow(640, 480, 24, false, false, false, &size);
        ASSERT_NE(window, nullptr);
        testsupport::keepGLDriverLoaded();
        // Windows of an earlier test process may still be going away: find
        // the captioned window, then use this process's own.
        ASSERT_FALSE(findGameWindow().empty());
        windowId = ownWindowId();
        ASSERT_FALSE(windowId.empty());
    }
    void TearDown() override
    {
        for (const std::string& error : orb::gl::takeGLErrors())
            ADD_FAILURE() << "OpenGL error " << error;
        destroyComputer();
    }
    // Gives the window the keyboard focus and waits until SDL knows it.
    void focus()
    {
        ASSERT_EQ(runTool({"xdotool", "windowfocus", "--sync", windowId}), 0);
        for (int i = 0; i < 400 && !computer->hasInputFocus(); ++i) {
            computer->processEvents();
            SDL_Delay(5);
        }
        ASSERT_TRUE(computer->hasInputFocus());
    }
    // Pumps frames until the queue holds count events (at most a few seconds).
    std::vector<TKeyEvent> keyEvents(size_t count)
    {
        std::vector<TKeyEvent> events;
        for (int i = 0; i < 400 && events.size() < count; ++i) {
            computer->processEvents();
            while (computer->getKeyboard(0)->hasEvents())
                events.push_back(computer->getKeyboard(0)->popEvent());
            if (events.size() < count)
                SDL_Delay(5);
        }
        return events;
    }
    std::vector<int> mouseEvents(size_t count)
    {
        std::vector<int> events;
        for (int i = 0; i < 400 && events.size() < count; ++i) {
            computer->processEvents();
            while (computer->getMouse(0)->hasEvents())
                events.push_back(computer->getMouse(0)->popEvent());
            if (events.size() < count)
                SDL_Delay(5);
        }
        return events;
    }

    testsupport::XDisplayHold display;
    CSDLComputer* computer = nullptr;
    CQelRenderWindow* window = nullptr;
    std::string windowId;
};

// Clears to one colour every frame.
class ClearLayer : public CAppLayer {
public:
    using CAppLayer::CAppLayer;
    void paint(CQelCanvas* canvas) override
    {
        canvas->setClearColor(CVector4(0.2f, 0.6f, 0.4f, 1.0f));
        canvas->clear();
    }
};

class ClearApplication : public CStateApplication {
public:
    void init(int argc, char** argv) override
    {
        if (!createComputer(CQelString(sdlPlatformName)))
            return;
        addState(new ClearLayer(this));
        CStateApplication::init(argc, argv);
    }
    TScreenMode getScreenMode() override { return TScreenMode(640, 480, 24); }
};

} // namespace

TEST_F(E2ESdlPlatform, OpenGLWindowAppearsWithTheCaption)
{
    std::string name;
    ASSERT_EQ(runTool({"xdotool", "getwindowname", windowId}, &name), 0);
    EXPECT_EQ(trimmed(name), "Orbendal");
    std::string found;
    ASSERT_EQ(runTool({"xdotool", "search", "--name", "^Orbendal$"}, &found), 0);
    EXPECT_NE(found.find(windowId), std::string::npos);
    auto* canvas = dynamic_cast<CGLCanvas*>(window->getCanvas());
    ASSERT_NE(canvas, nullptr);
    // The 2D area is 720 units high and as wide as the mode's aspect makes it.
    EXPECT_EQ(canvas->getHeight(), 720);
    EXPECT_EQ(canvas->getWidth(), 960);
    EXPECT_EQ(canvas->getDrawableWidth(), 640);
    EXPECT_EQ(canvas->getDrawableHeight(), 480);
#ifdef ORB_GAME_DIR
    // The icon generated into the game folder is the window's icon.
    std::string hints;
    ASSERT_EQ(runTool({"xprop", "-id", windowId, "WM_HINTS"}, &hints), 0);
    EXPECT_NE(hints.find("icon"), std::string::npos) << hints;
#endif
    std::string geometry;
    ASSERT_EQ(runTool({"xdotool", "getwindowgeometry", "--shell", windowId}, &geometry), 0);
    EXPECT_NE(geometry.find("WIDTH=640"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=480"), std::string::npos) << geometry;
}

TEST(E2ESdlApplication, ScreenshotShowsTheColourALayerClearedTo)
{
    testsupport::XDisplayHold display;
    ASSERT_TRUE(display.isOpen());
    ClearApplication app;
    app.init(0, nullptr);
    ASSERT_NE(getComputer(), nullptr);
    testsupport::keepGLDriverLoaded();
    // Frames drawn before the window is mapped never reach the screen.
    ASSERT_FALSE(findGameWindow().empty());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(getComputer()->processEvents());
        ASSERT_TRUE(app.step(0.01));
    }
    std::string pixel;
    ASSERT_EQ(runTool({"import", "-window", "root", "-crop", "1x1+320+240", "-depth", "8", "txt:-"}, &pixel), 0);
    int r = -1, g = -1, b = -1;
    const size_t open = pixel.find('(', pixel.find('\n'));
    ASSERT_NE(open, std::string::npos) << pixel;
    ASSERT_EQ(std::sscanf(pixel.c_str() + open, "(%d,%d,%d", &r, &g, &b), 3) << pixel;
    EXPECT_NEAR(r, 51, 2);
    EXPECT_NEAR(g, 153, 2);
    EXPECT_NEAR(b, 102, 2);
    for (const std::string& error : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error " << error;
    app.exit();
}

// The console as the application's only layer.
class ConsoleApplication : public CStateApplication {
public:
    void init(int argc, char** argv) override
    {
        if (!createComputer(CQelString(sdlPlatformName)))
            return;
        console = new CConsole(this, nullptr);
        addState(console);
        CStateApplication::init(argc, argv);
    }
    TScreenMode getScreenMode() override { return TScreenMode(640, 480, 24); }
    CConsole* console = nullptr;
};

// A line typed during one long frame (the world streaming in on a busy
// machine, a few seconds), while the pointer moves, reaches the console whole
// and in order through the platform's pump and the frame: neither SDL's queue
// of 128 events nor the platform's queue drops a key of it. Typed without
// delay, the server stamps a release and the next press within one
// millisecond, as a busy server does: a key tapped twice in a row ("11",
// "dd") reaches the console twice.
TEST(E2ESdlApplication, ALineTypedDuringOneLongFrameReachesTheConsoleWhole)
{
    testsupport::XDisplayHold display;
    ASSERT_TRUE(display.isOpen());
    ConsoleApplication app;
    app.init(0, nullptr);
    CQelComputer* computer = getComputer();
    ASSERT_NE(computer, nullptr);
    ASSERT_NE(app.console, nullptr);
    testsupport::keepGLDriverLoaded();
    ASSERT_FALSE(findGameWindow().empty());
    const std::string windowId = ownWindowId();
    ASSERT_FALSE(windowId.empty());
    ASSERT_EQ(runTool({"xdotool", "windowfocus", "--sync", windowId}), 0);
    for (int i = 0; i < 400 && !(computer->hasInputFocus() && app.console->takesInput()); ++i) {
        ASSERT_TRUE(computer->processEvents());
        ASSERT_TRUE(app.step(0.1));
        SDL_Delay(5);
    }
    ASSERT_TRUE(computer->hasInputFocus());
    ASSERT_TRUE(app.console->takesInput());
    // The frame's events: 300 pointer moves, then 150 typed characters
    // (300 key events), all sent before the frame reads any.
    std::vector<std::string> moves = {"xdotool"};
    for (int i = 0; i < 300; ++i)
        for (const std::string& word : {std::string("mousemove"), std::to_string(100 + i % 200), std::string("200")})
            moves.push_back(word);
    ASSERT_EQ(runTool(moves), 0);
    std::string line = "teleport(211, 100, 98) additem('M5Gem', 3) ";
    for (int i = 0; line.size() < 150; ++i)
        line += i % 10 == 9 ? char('0' + i / 10 % 10) : char('a' + (i * 7) % 26);
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "0", line}), 0);
    // xdotool has closed its connection, so the server has made every event;
    // a round trip on the window's own connection brings them all into its
    // queue before the one frame reads them.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_GT(SDL_GetWMInfo(&info), 0);
    XSync(info.info.x11.display, False);
    ASSERT_TRUE(computer->processEvents());
    ASSERT_TRUE(app.step(0.01));
    EXPECT_EQ(toUtf8(CQelString(app.console->getCommandLine()->getText())), line);
    for (const std::string& error : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error " << error;
    app.exit();
}

TEST_F(E2ESdlPlatform, XdotoolKeysArriveWithCodeAndCharacter)
{
    focus();
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "0", "a", "shift+b", "semicolon", "Return"}), 0);
    const std::vector<TKeyEvent> events = keyEvents(10);
    struct Expected {
        int key;
        char16_t character;
        bool shift;
    } expected[] = {{QelKey::letter('a'), u'a', false},
                    {QelKey::letter('b'), u'B', true},
                    {-1, u';', false},
                    {QelKey::Enter, u'\r', false}};
    std::vector<TKeyEvent> pressed;
    for (const TKeyEvent& e : events)
        if (e.isPressed() && e.key != QelKey::ShiftLeft && e.key != QelKey::ShiftRight)
            pressed.push_back(e);
    ASSERT_EQ(pressed.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pressed[i].key, expected[i].key) << i;
        EXPECT_EQ(pressed[i].character, expected[i].character) << i;
        EXPECT_EQ(pressed[i].isShift(), expected[i].shift) << i;
    }
    int released = 0;
    for (const TKeyEvent& e : events)
        released += !e.isPressed();
    EXPECT_EQ(released, 5); // a, shift, b, semicolon, Return
}

TEST_F(E2ESdlPlatform, WheelAndClicksShorterThanAFrameAreQueued)
{
    focus();
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--sync", "100", "100", "click", "4", "click", "5", "click", "1",
                       "click", "3"}),
              0);
    EXPECT_EQ(mouseEvents(6), (std::vector<int>{QelMouseEvent::WheelUp, QelMouseEvent::WheelDown,
                                                QelMouseEvent::LeftDown, QelMouseEvent::LeftUp,
                                                QelMouseEvent::RightDown, QelMouseEvent::RightUp}));
    computer->processEvents();
    EXPECT_FALSE(computer->getMouse(0)->isButtonDown(0)) << "the clicks are over";
}

// A key tapped for 12 ms and a click, each between two frames of a slow
// game: the reader that looks at the state once a frame sees each down in
// exactly one frame.
TEST_F(E2ESdlPlatform, ATapShorterThanAFrameIsDownInExactlyOneFrame)
{
    focus();
    struct Case {
        const char* what;
        std::vector<std::string> command;
        std::function<bool()> down;
        std::function<bool()> hasEvents;
        std::function<void()> pop;
    };
    CQelKeyboard* keyboard = computer->getKeyboard(0);
    CQelMouse* mouse = computer->getMouse(0);
    const Case cases[] = {
        {"F2", {"xdotool", "key", "--delay", "12", "F2"}, [&] { return keyboard->isKeyDown(QelKey::function(2)); },
         [&] { return keyboard->hasEvents(); }, [&] { keyboard->popEvent(); }},
        {"E", {"xdotool", "key", "--delay", "12", "e"}, [&] { return keyboard->isKeyDown(QelKey::letter('E')); },
         [&] { return keyboard->hasEvents(); }, [&] { keyboard->popEvent(); }},
        {"left button", {"xdotool", "mousemove", "--sync", "120", "120", "click", "1"},
         [&] { return mouse->isButtonDown(0); }, [&] { return mouse->hasEvents(); }, [&] { mouse->popEvent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        computer->processEvents();
        while (c.hasEvents())
            c.pop();
        // The tap is over before the next frame takes its events.
        ASSERT_EQ(runTool(c.command), 0);
        SDL_Delay(100);
        int framesDown = 0, events = 0;
        for (int frame = 0; frame < 40; ++frame) {
            computer->processEvents();
            framesDown += c.down() ? 1 : 0;
            for (; c.hasEvents(); ++events)
                c.pop();
            SDL_Delay(10);
        }
        EXPECT_EQ(events, 2) << "a press and a release";
        EXPECT_EQ(framesDown, 1);
    }
}

// A key held past the server's repeat delay, then released: one press and
// one release, while the frames go on (the server's repeat is no tap).
TEST_F(E2ESdlPlatform, AKeyHeldPastTheRepeatDelayIsOnePressAndOneRelease)
{
    focus();
    CQelKeyboard* keyboard = computer->getKeyboard(0);
    computer->processEvents();
    while (keyboard->hasEvents())
        keyboard->popEvent();
    ASSERT_EQ(runTool({"xdotool", "keydown", "g"}), 0);
    int presses = 0, releases = 0, framesDown = 0;
    auto frame = [&] {
        computer->processEvents();
        framesDown += keyboard->isKeyDown(QelKey::letter('G')) ? 1 : 0;
        while (keyboard->hasEvents())
            (keyboard->popEvent().isPressed() ? presses : releases) += 1;
        SDL_Delay(10);
    };
    // Past the server's repeat delay (660 ms, then 25 repeats a second).
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500);)
        frame();
    ASSERT_EQ(runTool({"xdotool", "keyup", "g"}), 0);
    for (int i = 0; i < 400 && releases == 0; ++i)
        frame();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_GT(framesDown, 10);
    EXPECT_FALSE(keyboard->isKeyDown(QelKey::letter('G')));
}

TEST_F(E2ESdlPlatform, CapturedPointerIsPulledBackToTheMiddle)
{
    focus();
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--sync", "10", "20"}), 0);
    computer->processEvents();
    computer->getMouse(0)->getMovement(); // not captured: the pointer stays
    std::string location;
    ASSERT_EQ(runTool({"xdotool", "getmouselocation", "--shell"}, &location), 0);
    EXPECT_NE(location.find("X=10\n"), std::string::npos) << location;

    computer->captureMouse();
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--sync", "600", "50"}), 0);
    computer->processEvents();
    // A key pressed between the frame's events and the warp (read by the
    // warp's pump) stays queued, before a key pressed after the warp that
    // the next frame's pump reads.
    ASSERT_EQ(runTool({"xdotool", "key", "q"}), 0);
    computer->getMouse(0)->getMovement();
    ASSERT_EQ(runTool({"xdotool", "key", "w"}), 0);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_GT(SDL_GetWMInfo(&info), 0);
    XSync(info.info.x11.display, False);
    const std::vector<TKeyEvent> keys = keyEvents(4);
    ASSERT_EQ(keys.size(), 4u);
    const std::pair<int, bool> expected[] = {
        {QelKey::letter('q'), true}, {QelKey::letter('q'), false}, {QelKey::letter('w'), true}, {QelKey::letter('w'), false}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key, expected[i].first) << i;
        EXPECT_EQ(keys[i].isPressed(), expected[i].second) << i;
    }
    ASSERT_EQ(runTool({"xdotool", "getmouselocation", "--shell"}, &location), 0);
    EXPECT_NE(location.find("X=320\n"), std::string::npos) << location;
    EXPECT_NE(location.find("Y=240\n"), std::string::npos) << location;

    // A move of (30, -12) from the middle is read once; the pointer's jump
    // back to the middle is no movement.
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--sync", "350", "228"}), 0);
    computer->processEvents();
    const CVector3 moved = computer->getMouse(0)->getMovement();
    EXPECT_FLOAT_EQ(moved.x, 30.0f);
    EXPECT_FLOAT_EQ(moved.y, -12.0f);
    for (int frame = 0; frame < 3; ++frame) {
        computer->processEvents();
        const CVector3 still = computer->getMouse(0)->getMovement();
        EXPECT_FLOAT_EQ(still.x, 0.0f) << frame;
        EXPECT_FLOAT_EQ(still.y, 0.0f) << frame;
    }
    // A move made after the frame's events were read and before the warp
    // (while the frame does its work between the two) counts once, in this
    // frame or the next: the warp's jump back to the middle does not swallow
    // it. Moves after the warp count too.
    ASSERT_EQ(runTool({"xdotool", "mousemove_relative", "--sync", "--", "25", "15"}), 0);
    CVector3 late = computer->getMouse(0)->getMovement();
    ASSERT_EQ(runTool({"xdotool", "mousemove_relative", "--sync", "--", "-7", "4"}), 0);
    computer->processEvents();
    late = late + computer->getMouse(0)->getMovement();
    computer->processEvents();
    late = late + computer->getMouse(0)->getMovement();
    EXPECT_FLOAT_EQ(late.x, 18.0f);
    EXPECT_FLOAT_EQ(late.y, 19.0f);
    computer->releaseMouse();
}

// A busy machine stops the game between the frame's motion being read and
// the pointer being put back in the middle; the player's move made then
// counts once, over this frame and the next, and the pointer ends where the
// move took it from the middle. A move that leaves the window is not known;
// the pointer is brought back and the look does not run on.
TEST_F(E2ESdlPlatform, AMoveWhileTheGameStandsBeforeTheWarpCountsOnce)
{
    focus();
    computer->captureMouse();
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--sync", "300", "200"}), 0);
    computer->processEvents();
    computer->getMouse(0)->getMovement();
    computer->processEvents();
    computer->getMouse(0)->getMovement();
    // The frame's own move (read with its events), then the move made
    // while the game stands.
    struct Case {
        const char* what;
        int frameX, frameY, moveX, moveY;
        float readX, readY;
    };
    const Case cases[] = {
        {"a small move", 0, 0, 25, 15, 25.0f, 15.0f},
        {"a move up and left", 0, 0, -40, -31, -40.0f, -31.0f},
        {"a move on top of the frame's own", 20, 10, 25, 15, 45.0f, 25.0f},
        {"a move out of the window", 0, 0, 400, 0, 0.0f, 0.0f},
        {"a move out of the window after the frame's own", 20, -10, 400, 0, 20.0f, -10.0f},
    };
    CSDLMouse* mouse = computer->getSDLMouse();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.frameX != 0 || c.frameY != 0)
            ASSERT_EQ(runTool({"xdotool", "mousemove_relative", "--sync", "--", std::to_string(c.frameX),
                               std::to_string(c.frameY)}),
                      0);
        computer->processEvents();
        bool moved = false;
        mouse->setBeforeWarp([&] {
            if (!moved)
                moved = runTool({"xdotool", "mousemove_relative", "--sync", "--", std::to_string(c.moveX),
                                 std::to_string(c.moveY)}) == 0;
        });
        CVector3 read = mouse->getMovement();
        mouse->setBeforeWarp(nullptr);
        ASSERT_TRUE(moved);
        for (int frame = 0; frame < 3; ++frame) {
            computer->processEvents();
            read = read + mouse->getMovement();
        }
        EXPECT_FLOAT_EQ(read.x, c.readX);
        EXPECT_FLOAT_EQ(read.y, c.readY);
        std::string location;
        ASSERT_EQ(runTool({"xdotool", "getmouselocation", "--shell"}, &location), 0);
        EXPECT_NE(location.find("X=320\n"), std::string::npos) << location;
        EXPECT_NE(location.find("Y=240\n"), std::string::npos) << location;
    }
    computer->releaseMouse();
}

// The grabs of the end-to-end tests: a window that is gone (its program
// ended or was killed) reads as nothing, at once, and a wait for what it
// shows ends then instead of at its time limit. ImageMagick's import, which
// makes the grabs, reports such a window and then waits for a click.
TEST(E2EWindowImage, AWindowThatIsGoneReadsAsNothingAtOnce)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    Display* display = hold.display();
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 64, 48, 0, 0, 0x3366cc);
    XMapWindow(display, window);
    XSync(display, False);
    const std::string id = std::to_string(window);
    bool shown = false;
    const testsupport::RgbImage image =
        testsupport::waitForWindow(id, 20, [](const testsupport::RgbImage& i) { return !i.empty(); }, &shown);
    ASSERT_TRUE(shown) << "the mapped window never read";
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_TRUE(testsupport::windowExists(id));

    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_FALSE(testsupport::windowExists(id));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(testsupport::readWindow(id).empty());
    const testsupport::RgbImage gone =
        testsupport::waitForWindow(id, 600, [](const testsupport::RgbImage&) { return true; }, &shown);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(gone.empty());
    // Two grabs that fail at once; the bound is far below the wait's limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::duration<double>(testsupport::scaledSeconds(120)));
}
