// The platform interfaces through the headless platform: input queues, key
// state, mouse capture and the screen's mode list.
#include <gtest/gtest.h>

#include "application/Application.h"
#include "platform/HeadlessPlatform.h"

namespace {

// The input tests post raw events to a headless computer, call processEvents once for each
// simulated frame and then read the outcome from the keyboard or mouse. Each test builds its own
// computer, so queues, button states and capture counts do not carry over. The remaining tests
// drive the same object directly for capture, quitting and screen modes. keyEvent packs the press
// state and the modifiers into the single flags byte that the key tests later take apart again.
TKeyEvent keyEvent(int key, bool pressed, uint8_t modifiers = 0, char16_t character = 0)
{
    TKeyEvent e;
    e.key = key;
    e.character = character;
    e.flags = static_cast<uint8_t>(modifiers | (pressed ? TKeyEvent::FlagPressed : 0));
    return e;
}

} // namespace

TEST(PlatformInput, KeyQueueKeepsAFramesEventsInOrderUpToItsCapacity)
{
    // Taken from the queue's own type, so the test follows a change of the size.
    constexpr int kCapacity = CInputEventQueue<TKeyEvent>::kCapacity;
    CHeadlessComputer computer;
    // Posts one event more than fits. The loop below expects the events from number 0 on, so the
    // one that gets lost has to be the newest, not the oldest.
    for (int i = 0; i < kCapacity + 1; ++i)
        computer.postKeyEvent(keyEvent(QelKey::A + (i % 26), true, 0, static_cast<char16_t>(u'a' + i % 26)));
    // An overfull queue is not a quit request, so the result is still true.
    EXPECT_TRUE(computer.processEvents());

    CQelKeyboard* keyboard = computer.getKeyboard(0);
    int taken = 0;
    while (keyboard->hasEvents()) {
        const TKeyEvent e = keyboard->popEvent();
        EXPECT_EQ(e.key, QelKey::A + (taken % 26)) << taken;
        EXPECT_EQ(e.character, static_cast<char16_t>(u'a' + taken % 26));
        ++taken;
    }
    EXPECT_EQ(taken, kCapacity);
}

TEST(PlatformInput, MouseQueueDropsWhenFullAndReadersEmptyIt)
{
    CHeadlessComputer computer;
    CQelMouse* mouse = computer.getMouse(0);
    constexpr int kCapacity = CInputEventQueue<TMouseEvent>::kCapacity;
    for (int i = 0; i < kCapacity + 8; ++i)
        computer.postMouseEvent(QelMouseEvent::WheelUp);
    computer.processEvents();
    int n = 0;
    // The bound of twice the capacity ends the loop even if hasEvents stayed true.
    while (mouse->hasEvents() && n < 2 * kCapacity) {
        mouse->popEvent();
        ++n;
    }
    EXPECT_EQ(n, kCapacity);
    // An emptied queue takes the next frame's events again.
    computer.postMouseEvent(QelMouseEvent::LeftDown);
    computer.processEvents();
    ASSERT_TRUE(mouse->hasEvents());
    EXPECT_EQ(mouse->popEvent(), QelMouseEvent::LeftDown);
    // The left button has index 0 and is still down, as no LeftUp was posted. Indexes 3 and -1
    // must simply answer false.
    EXPECT_TRUE(mouse->isButtonDown(0));
    EXPECT_FALSE(mouse->isButtonDown(3));
    EXPECT_FALSE(mouse->isButtonDown(-1));
}

TEST(PlatformInput, KeyStateAndModifierBits)
{
    CHeadlessComputer computer;
    CQelKeyboard* keyboard = computer.getKeyboard(0);
    computer.postKeyEvent(keyEvent(QelKey::Escape, true, TKeyEvent::FlagShift));
    computer.processEvents();
    EXPECT_TRUE(keyboard->isKeyDown(QelKey::Escape));
    // Binding codes are never keyboard keys.
    for (int code = 0; code <= QelKey::MouseWheelDown; ++code)
        EXPECT_FALSE(keyboard->isKeyDown(code)) << code;

    computer.postKeyEvent(keyEvent(QelKey::Escape, false, TKeyEvent::FlagShift | TKeyEvent::FlagAlt));
    computer.processEvents();
    EXPECT_FALSE(keyboard->isKeyDown(QelKey::Escape));
    // isKeyDown takes nothing from the queue, so the press of the first frame still waits in front
    // of the release and has to be popped first.
    keyboard->popEvent();
    const TKeyEvent released = keyboard->popEvent();
    EXPECT_FALSE(released.isPressed());
    EXPECT_TRUE(released.isShift());
    EXPECT_TRUE(released.isAlt());
    EXPECT_FALSE(released.isControl());
}

TEST(PlatformInput, KeyCodesOfTheFrameworkTable)
{
    EXPECT_EQ(QelKey::letter('w'), 'W');
    EXPECT_EQ(QelKey::digit(7), '7');
    // Function keys have consecutive codes: 0xffbe for the first plus 11 gives 0xffc9 for the
    // twelfth.
    EXPECT_EQ(QelKey::function(1), 0xffbe);
    EXPECT_EQ(QelKey::function(12), 0xffc9);
    EXPECT_EQ(QelKey::Enter, 0x1000);
    EXPECT_EQ(QelKey::Space, 0xff80);
}

TEST(PlatformInput, MousePositionAndMovementUseTheSpeed)
{
    CHeadlessComputer computer;
    CQelMouse* mouse = computer.getMouse(0);
    mouse->setSpeed(2.0f);
    computer.postMouseMove(10.0f, 5.0f);
    computer.processEvents();
    // The speed scales the posted move: 10 * 2 = 20 across and 5 * 2 = 10 down.
    EXPECT_EQ(mouse->getPosition().x, 20.0f);
    EXPECT_EQ(mouse->getPosition().z, 0.0f);
    EXPECT_EQ(mouse->getMovement().y, 10.0f);
    EXPECT_EQ(mouse->getMovement().y, 0.0f); // only the movement since the previous call
}

TEST(PlatformCapture, CaptureIsACounterThatNeverGoesNegative)
{
    CHeadlessComputer computer;
    EXPECT_FALSE(computer.isMouseCaptured());

    // Releases without captures leave nothing behind.
    computer.releaseMouse();
    computer.releaseMouse();
    // The count stays at 0. At -2, the next two captures would only make up for the stray
    // releases.
    EXPECT_EQ(computer.getCaptureCount(), 0);
    EXPECT_FALSE(computer.isMouseCaptured());
    EXPECT_FALSE(computer.isPointerGrabbed());

    // Two holders: captured until the last one releases.
    computer.captureMouse();
    computer.captureMouse();
    EXPECT_TRUE(computer.isPointerGrabbed());
    computer.releaseMouse();
    EXPECT_TRUE(computer.isMouseCaptured());
    computer.releaseMouse();
    EXPECT_FALSE(computer.isMouseCaptured());
    EXPECT_FALSE(computer.isPointerGrabbed());

    // A stray release after that does not keep the next capture from ending.
    computer.releaseMouse();
    computer.captureMouse();
    computer.releaseMouse();
    EXPECT_FALSE(computer.isMouseCaptured());
}

TEST(PlatformQuit, CloseIsReportedOnceAndRequestQuitForEver)
{
    CHeadlessComputer computer;
    computer.postCloseRequest();
    // A close request is used up by the call that reports it, so the next frame goes on as usual.
    // After requestQuit, repeated calls keep returning false.
    EXPECT_FALSE(computer.processEvents());
    EXPECT_TRUE(computer.processEvents());
    computer.requestQuit();
    EXPECT_FALSE(computer.processEvents());
    EXPECT_FALSE(computer.processEvents());
}

TEST(PlatformScreen, ModeListAndWindows)
{
    CHeadlessComputer computer;
    CQelScreen* screen = computer.getDefaultScreen();
    const int count = screen->getModeCount();
    ASSERT_GT(count, 0);
    // Valid indexes run from 0 to count - 1, and the neighbours on both sides throw.
    EXPECT_NO_THROW(screen->getMode(count - 1));
    EXPECT_THROW(screen->getMode(count), CQelOutOfRangeException);
    EXPECT_THROW(screen->getMode(-1), CQelOutOfRangeException);

    const CIVector2 size(640, 480);
    CQelRenderWindow* window = screen->createFullScreenWindow(800, 600, 24, true, &size);
    EXPECT_TRUE(screen->isFullScreen());
    EXPECT_EQ(window->getWindowMode(), CQelRenderWindow::ModeFullScreen);
    EXPECT_TRUE(window->recreate(1024, 768, 32, &size));
    EXPECT_TRUE(window->isFullScreen()); // kept by recreate
    EXPECT_EQ(window->getModeWidth(), 1024);
    // The window pointer from the full-screen call stays in use below: the screen changes the mode
    // of its window object and does not replace it.
    screen->createWindow(800, 600, 24, true, true, false, &size);
    EXPECT_FALSE(screen->isFullScreen());
    EXPECT_EQ(window->getWindowMode(), CQelRenderWindow::ModeWindowed);
    EXPECT_TRUE(window->getTitle().isEmpty());
    window->setTitle(u"Orbendal");
    EXPECT_EQ(window->getTitle(), CQelString(u"Orbendal"));
}
