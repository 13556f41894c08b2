// The SDL platform with SDL's "dummy" video driver: no display, the software
// canvas, events pushed into SDL's own queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "application/Application.h"
#include "canvas/Canvas.h"
#include "platform/sdl/SDLPlatform.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"

namespace {

// Runs the SDL platform without a display and checks its key map, mode list, windows, canvas
// output and event translation. Tests on this fixture get a computer created by name in SetUp,
// push events into SDL's queue, let processEvents translate them and read them back from the
// keyboard or mouse. TearDown destroys the computer, which is global state that must not reach the
// next test. The plain tests use a bare key map, a screen built on a null pointer, or a child
// process in which SDL fails to start.
class SdlPlatformDummy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL chooses its driver from this variable when video starts, so it must be set before
        // createComputer. The 1 replaces a value inherited from the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The cast gives null for a missing computer and for one of another type. The failed
        // ASSERT in SetUp then keeps the test body from running.
        computer = dynamic_cast<CSDLComputer*>(createComputer(CQelString(sdlPlatformName)));
        ASSERT_NE(computer, nullptr);
    }
    void TearDown() override { destroyComputer(); }

    // The key, the typed character and the modifiers are independent fields. A caller can thus
    // push a key without a character (0), or a character whose key has no mapping.
    static void pushKey(bool down, SDLKey sym, Uint16 unicode, SDLMod mod = KMOD_NONE)
    {
        SDL_Event e;
        // Clears the whole union, so the fields not set below hold zeros and not stack leftovers.
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.keysym.unicode = unicode;
        // SDL_PushEvent returns 0 on success. A failed ASSERT leaves just this helper: the test is
        // marked as failed but carries on.
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    // SDL 1.2 reports the wheel as buttons, so this makes wheel events too. The position defaults
    // to 0 for tests that do not look at it.
    static void pushButton(bool down, Uint8 button, Uint16 x = 0, Uint16 y = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    static void pushQuit()
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    // Empties the queue while copying it in order, so a second call without new events returns an
    // empty list.
    std::vector<int> mouseEvents()
    {
        std::vector<int> out;
        while (computer->getMouse(0)->hasEvents())
            out.push_back(computer->getMouse(0)->popEvent());
        return out;
    }

    // A plain pointer to the global computer. destroyComputer in TearDown ends its life, so it
    // must not be used after that.
    CSDLComputer* computer = nullptr;
};

} // namespace

TEST(SdlPlatformKeyMap, HoldsThePlatformPairsBothWays)
{
    CSDLKeyMap map;
    map.addDefaultPairs();
    // The exact count reveals a pair that was lost or added, even one that the table below does
    // not list.
    EXPECT_EQ(map.getPairCount(), 127);
    struct Pair {
        int code;
        int sdl;
    } pairs[] = {
        {QelKey::Exclamation, SDLK_EXCLAIM}, {QelKey::Caret, SDLK_CARET},     {QelKey::Backspace, SDLK_BACKSPACE},
        {QelKey::Delete, SDLK_DELETE},       {QelKey::Enter, SDLK_RETURN},    {QelKey::Home, SDLK_HOME},
        {QelKey::End, SDLK_END},             {QelKey::Down, SDLK_DOWN},       {QelKey::Comma, SDLK_COMMA},
        {QelKey::function(12), SDLK_F12},    {QelKey::letter('z'), SDLK_z},  {QelKey::Underscore, SDLK_UNDERSCORE},
        {QelKey::AltRight, SDLK_RALT},       {QelKey::NumLock, SDLK_NUMLOCK}, {QelKey::Undo, SDLK_UNDO},
        {QelKey::digit(9), SDLK_9},          {QelKey::KeypadEnter, SDLK_KP_ENTER}, {QelKey::Keypad0 + 9, SDLK_KP9},
        {QelKey::KeypadPlus, SDLK_KP_PLUS},  {QelKey::KeypadEquals, SDLK_KP_EQUALS}, {QelKey::Minus, SDLK_MINUS},
    };
    // Each row is looked up in both directions, since a match one way does not prove the other.
    for (const Pair& p : pairs) {
        EXPECT_EQ(map.toSDL(p.code), p.sdl) << p.code;
        EXPECT_EQ(map.fromSDL(p.sdl), p.code) << p.sdl;
    }
    // -1 means that there is no partner. Semicolon and backquote are not among the default pairs,
    // and MouseLeft is a binding code without a keyboard key.
    EXPECT_EQ(map.fromSDL(SDLK_SEMICOLON), -1);
    EXPECT_EQ(map.fromSDL(SDLK_BACKQUOTE), -1);
    EXPECT_EQ(map.toSDL(QelKey::MouseLeft), -1);
    // A key that is present keeps its first value.
    map.addPair(QelKey::Enter, SDLK_KP_ENTER);
    // Had the new pair won, Enter would now give SDLK_KP_ENTER, which belongs to KeypadEnter.
    EXPECT_EQ(map.toSDL(QelKey::Enter), SDLK_RETURN);
}

TEST(SdlPlatformModes, AddsTheStandardModes)
{
    using Modes = std::vector<std::pair<int, int>>;
    // Listed modes come first, with the depth passed in (32). Standard modes that are not listed
    // follow with depth 24. 1280 by 720 is added to the list that reaches 1920 by 1200, but not to
    // the empty one or the one that ends at 1024 by 768.
    struct Case {
        Modes listed;
        std::vector<TScreenMode> expected;
    } cases[] = {
        {{}, {{640, 480, 24}, {800, 600, 24}}},
        {{{1920, 1200}, {1024, 768}}, {{1920, 1200, 32}, {1024, 768, 32}, {640, 480, 24}, {800, 600, 24}, {1280, 720, 24}}},
        {{{1024, 768}}, {{1024, 768, 32}, {640, 480, 24}, {800, 600, 24}}},
        {{{1280, 720}, {800, 600}, {640, 480}}, {{1280, 720, 32}, {800, 600, 32}, {640, 480, 32}}},
    };
    for (const Case& c : cases) {
        CSDLScreen screen(nullptr);
        screen.buildModeList(c.listed, 32);
        ASSERT_EQ(screen.getModeCount(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(screen.getMode(static_cast<int>(i)), c.expected[i]) << i;
        EXPECT_THROW(screen.getMode(screen.getModeCount()), CQelOutOfRangeException);
    }
}

TEST(SdlPlatformStart, UnknownVideoDriverEndsTheProcessWithTheMessage)
{
    // EXPECT_EXIT runs the block in a child process, so neither the changed variable nor the exit
    // affects this one. The child must end with code 1, and its error output is matched against a
    // regular expression, hence the escaped full stop.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            createComputer(CQelString(sdlPlatformName));
        },
        ::testing::ExitedWithCode(1), "SDL konnte nicht initialisiert werden\\.");
}

TEST_F(SdlPlatformDummy, DummyDriverListsExactlyTheFallbackModes)
{
    CQelScreen* screen = computer->getDefaultScreen();
    // The same two modes, at depth 24, that an empty list gives in the mode table above.
    ASSERT_EQ(screen->getModeCount(), 2);
    EXPECT_EQ(screen->getMode(0), TScreenMode(640, 480, 24));
    EXPECT_EQ(screen->getMode(1), TScreenMode(800, 600, 24));
    EXPECT_FALSE(computer->useOpenGL());
}

TEST_F(SdlPlatformDummy, SoftwareWindowPresentsWhatTheCanvasDrew)
{
    CQelRenderWindow* window = computer->getDefaultScreen()->createWindow(64, 48, 24, false, false, false, nullptr);
    ASSERT_EQ(window, computer->getRenderWindow());
    EXPECT_EQ(window->getModeWidth(), 64);
    EXPECT_EQ(window->getModeHeight(), 48);
    EXPECT_EQ(window->getWindowMode(), CQelRenderWindow::ModeWindowed);
    EXPECT_EQ(window->getTitle(), CQelString()); // only setTitle stores one
    char* caption = nullptr;
    SDL_WM_GetCaption(&caption, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "Orbendal");
    window->setTitle(CQelString(u"Orbendal \u00e9"));
    // The earlier pointer refers to a string owned by SDL, which setTitle has replaced, so the
    // caption is fetched again.
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_STREQ(caption, "Orbendal \xc3\xa9"); // UTF-8 at the edge
    EXPECT_EQ(window->getTitle(), CQelString(u"Orbendal \u00e9"));

    auto* canvas = dynamic_cast<CBinCanvas*>(window->getCanvas());
    ASSERT_NE(canvas, nullptr);
    canvas->beginPaint();
    canvas->fill(CVector4(1.0f, 0.0f, 0.0f, 1.0f));
    // No separate present call follows, so endPaint itself has to bring the colour to SDL's
    // surface.
    canvas->endPaint();
    SDL_Surface* surface = SDL_GetVideoSurface();
    ASSERT_NE(surface, nullptr);
    // SDL requires some surfaces to be locked before their pixels are accessed, so the read below
    // stays between lock and unlock.
    ASSERT_EQ(SDL_LockSurface(surface), 0);
    Uint8 r = 0, g = 0, b = 0;
    // Row 20 starts 20 * pitch bytes in. The pitch is used because a row can be longer than its
    // width times the bytes per pixel.
    const auto* row = static_cast<const Uint8*>(surface->pixels) + 20 * surface->pitch;
    Uint32 pixel = 0;
    // Copies just the bytes that one pixel has, at column 30. memcpy also works where that address
    // is not aligned for a Uint32.
    std::memcpy(&pixel, row + 30 * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    SDL_UnlockSurface(surface);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // The same canvas is kept for the next mode.
    EXPECT_TRUE(window->recreate(80, 60, 24, nullptr));
    // Code that holds the canvas pointer can keep it across a mode change; the canvas itself takes
    // on the new size.
    EXPECT_EQ(window->getCanvas(), canvas);
    EXPECT_EQ(canvas->getWidth(), 80);
}

TEST_F(SdlPlatformDummy, RecreateKeepsBorderFullScreenAndVsync)
{
    CSDLScreen* screen = computer->getSDLScreen();
    screen->createWindow(64, 48, 24, false, false, true, nullptr); // framed, vsync
    CSDLRenderWindow* window = computer->getRenderWindow();
    ASSERT_TRUE(window->recreate(80, 60, 24, nullptr));
    EXPECT_FALSE(window->hasNoBorder());
    EXPECT_TRUE(window->hasVSync());
    EXPECT_FALSE(window->isFullScreen());

    screen->createFullScreenWindow(64, 48, 24, false, nullptr);
    ASSERT_TRUE(window->recreate(80, 60, 24, nullptr));
    EXPECT_TRUE(window->isFullScreen());
    // The window was framed before, so the borderless state comes from the full-screen mode.
    EXPECT_TRUE(window->hasNoBorder());
    EXPECT_FALSE(window->hasVSync());
    EXPECT_EQ(window->getWindowMode(), CQelRenderWindow::ModeFullScreen);
    EXPECT_TRUE(screen->isFullScreen());
    // The two create calls count; the two recreate calls between them do not.
    EXPECT_EQ(screen->getWindowsMade(), 2);
    // Opening the window again notes the mode on the screen too, but does
    // not count as a window made.
    window->open(64, 48, 24, false, false, false, nullptr);
    EXPECT_FALSE(screen->isFullScreen());
    EXPECT_EQ(screen->getWindowsMade(), 2);
}

TEST_F(SdlPlatformDummy, KeyEventsCarryCodeCharacterAndModifiers)
{
    pushKey(true, SDLK_a, u'A', KMOD_LSHIFT);
    pushKey(true, SDLK_SEMICOLON, u';');
    // Left and right modifier keys end in the same flag: the first event held the left shift, this
    // one holds the right. Left control and right alt set their flags too, and the release carries
    // no character.
    pushKey(false, SDLK_a, 0, static_cast<SDLMod>(KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT));
    pushKey(true, SDLK_F5, 0);
    ASSERT_TRUE(computer->processEvents());
    CQelKeyboard* keyboard = computer->getKeyboard(0);
    // The second row is a key without a mapping: its code is -1, but the character still arrives,
    // so text input does not depend on the key map.
    struct Expected {
        int key;
        char16_t character;
        uint8_t flags;
    } expected[] = {
        {QelKey::letter('a'), u'A', TKeyEvent::FlagShift | TKeyEvent::FlagPressed},
        {-1, u';', TKeyEvent::FlagPressed},
        {QelKey::letter('a'), 0, TKeyEvent::FlagShift | TKeyEvent::FlagControl | TKeyEvent::FlagAlt},
        {QelKey::function(5), 0, TKeyEvent::FlagPressed},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(keyboard->hasEvents());
        const TKeyEvent k = keyboard->popEvent();
        EXPECT_EQ(k.key, e.key);
        EXPECT_EQ(k.character, e.character);
        EXPECT_EQ(k.flags, e.flags);
    }
    EXPECT_FALSE(keyboard->hasEvents());
    // Binding codes and unknown codes are never down.
    EXPECT_FALSE(keyboard->isKeyDown(QelKey::MouseLeft));
    EXPECT_FALSE(keyboard->isKeyDown(0x7777));
}

// As many key events as SDL's queue holds (127) reach the keyboard in one
// frame, in order (a queue of 32 dropped the rest of a line typed in a long
// frame).
TEST_F(SdlPlatformDummy, EveryKeyEventOfAFrameReachesTheKeyboardInOrder)
{
    // Event i belongs to letter i / 2 % 26, pressed for even i and released for odd. For i = 53
    // that is 26 % 26 = 0, the release of the second 'a'.
    for (int i = 0; i < 120; ++i)
        pushKey(i % 2 == 0, static_cast<SDLKey>(SDLK_a + i / 2 % 26), static_cast<Uint16>(u'a' + i / 2 % 26));
    ASSERT_TRUE(computer->processEvents());
    // Checked before anything is popped, so the loop can take 120 events without asking hasEvents.
    EXPECT_EQ(computer->getSDLKeyboard()->getQueuedCount(), 120);
    for (int i = 0; i < 120; ++i) {
        const TKeyEvent e = computer->getKeyboard(0)->popEvent();
        EXPECT_EQ(e.character, u'a' + i / 2 % 26) << i;
        EXPECT_EQ(e.isPressed(), i % 2 == 0) << i;
    }
}

TEST_F(SdlPlatformDummy, ClickShorterThanAFrameAndTheWheelAreQueued)
{
    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(false, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_WHEELUP);
    // The wheel's release is pushed as well, but the expected list holds a single WheelUp: the
    // press alone counts as a turn.
    pushButton(false, SDL_BUTTON_WHEELUP);
    pushButton(true, SDL_BUTTON_WHEELDOWN);
    pushButton(true, SDL_BUTTON_RIGHT);
    pushButton(false, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(computer->processEvents());
    EXPECT_EQ(mouseEvents(), (std::vector<int>{QelMouseEvent::LeftDown, QelMouseEvent::LeftUp, QelMouseEvent::WheelUp,
                                               QelMouseEvent::WheelDown, QelMouseEvent::RightDown,
                                               QelMouseEvent::RightUp}));
    // Press and release were handled in the same call, so the button state is already up. The
    // click can be seen in the queue alone, which is why readers need the events.
    EXPECT_FALSE(computer->getButtonState(0));
}

TEST_F(SdlPlatformDummy, ButtonEventsKeepWhereThePointerWas)
{
    pushButton(true, SDL_BUTTON_LEFT, 30, 40);
    pushButton(true, SDL_BUTTON_WHEELDOWN, 50, 45);
    pushButton(false, SDL_BUTTON_LEFT, 70, 20);
    ASSERT_TRUE(computer->processEvents());
    // Set after the events were taken in, yet (30, 40) comes out as (60, 80). The speed is thus
    // applied when a position is read, not when it is queued.
    computer->getMouse(0)->setSpeed(2.0f);
    struct Expected {
        int code;
        float x, y;
    } expected[] = {{QelMouseEvent::LeftDown, 60, 80}, {QelMouseEvent::WheelDown, 100, 90}, {QelMouseEvent::LeftUp, 140, 40}};
    for (const Expected& e : expected) {
        ASSERT_TRUE(computer->getMouse(0)->hasEvents());
        EXPECT_EQ(computer->getMouse(0)->popEvent(), e.code);
        // The position belongs to the event popped last, so it has to be read before the next pop.
        const CVector3 at = computer->getMouse(0)->getEventPosition();
        EXPECT_EQ(at.x, e.x) << e.code;
        EXPECT_EQ(at.y, e.y) << e.code;
    }
    EXPECT_FALSE(computer->getMouse(0)->hasEvents());
}

TEST_F(SdlPlatformDummy, CloseRequestEndsTheCallAndLeavesLaterEventsQueued)
{
    pushKey(true, SDLK_a, u'a');
    pushQuit();
    pushKey(true, SDLK_b, u'b');
    EXPECT_FALSE(computer->processEvents());
    // The call stopped at the quit event, with 'a' delivered and 'b' still in SDL's queue. The
    // next call brings 'b', and the count becomes 2 because nothing was popped in between.
    EXPECT_EQ(computer->getSDLKeyboard()->getQueuedCount(), 1);
    EXPECT_TRUE(computer->processEvents());
    EXPECT_EQ(computer->getSDLKeyboard()->getQueuedCount(), 2);
    // Unlike the close request, this is not used up by being reported.
    computer->requestQuit();
    EXPECT_FALSE(computer->processEvents());
    EXPECT_FALSE(computer->processEvents());
}

TEST_F(SdlPlatformDummy, MissingIconKeepsTheDefault)
{
    // An icon file that cannot be loaded must not stop the window from being made afterwards.
    computer->getDefaultScreen()->setIcon(CQelString(u"/nonexistent/icon.bmp"));
    EXPECT_NE(computer->getDefaultScreen()->createWindow(32, 32, 24, false, true, false, nullptr), nullptr);
}
