/*
 * Simulates a computer with window, screen, keyboard and mouse, driven by posted input instead of
 * real devices. Posted keys, moves and mouse events wait in lists until processEvents hands them
 * to the devices, which update their state and queue the events for readers. A script callback can
 * post input at the start of each frame. Windows only record the parameters they were opened with.
 */
#include "platform/HeadlessPlatform.h"

#include "application/Application.h"
#include "io/FileSystem.h"
#include "text/NumberFormat.h"

namespace {

CHeadlessComputer*& liveInstance()
{
    static CHeadlessComputer* instance = nullptr;
    return instance;
}

// Runs during static initialisation and registers the computer with the object factory under its
// name.
const bool registered = [] {
    getObjectFactory()->addCreator(CQelString(CHeadlessComputer::kName), new CDefaultCreator<CHeadlessComputer>());
    return true;
}();

} // namespace

// ---------------------------------------------------------------------------
// window and screen

bool CHeadlessRenderWindow::recreate(int width, int height, int depth, const CIVector2* windowSize)
{
    open(width, height, depth, m_fullScreen, m_noBorder, m_vsync, windowSize);
    return true;
}

void CHeadlessRenderWindow::open(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                                 const CIVector2* windowSize)
{
    m_mode = TScreenMode(width, height, depth);
    m_fullScreen = fullScreen;
    m_noBorder = noBorder;
    m_vsync = vsync;
    // Without a given size the window keeps its previous one.
    if (windowSize)
        m_windowSize = *windowSize;
    ++m_openCount;
}

CHeadlessScreen::CHeadlessScreen()
    : m_modes{TScreenMode(640, 480, 24), TScreenMode(800, 600, 16), TScreenMode(800, 600, 24),
              TScreenMode(1024, 768, 24), TScreenMode(1280, 1024, 32)}
{
}

CQelRenderWindow* CHeadlessScreen::createFullScreenWindow(int width, int height, int depth, bool vsync,
                                                          const CIVector2* windowSize)
{
    // One window object serves both modes and is reopened in place, so pointers handed out earlier
    // stay valid while the screen keeps it.
    if (!m_window)
        m_window = std::make_unique<CHeadlessRenderWindow>();
    m_window->open(width, height, depth, true, false, vsync, windowSize);
    m_lastFullScreen = true;
    return m_window.get();
}

CQelRenderWindow* CHeadlessScreen::createWindow(int width, int height, int depth, bool /*ignored*/, bool noBorder,
                                                bool vsync, const CIVector2* windowSize)
{
    if (!m_window)
        m_window = std::make_unique<CHeadlessRenderWindow>();
    m_window->open(width, height, depth, false, noBorder, vsync, windowSize);
    m_lastFullScreen = false;
    return m_window.get();
}

TScreenMode CHeadlessScreen::getMode(int index)
{
    if (index < 0 || index >= getModeCount())
        throw CQelOutOfRangeException(CQelString(u"Screen mode index out of range: ") + fromInt(index));
    return m_modes[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// keyboard and mouse

bool CHeadlessKeyboard::isKeyDown(int keyCode)
{
    // 0..5 are binding codes (none and the mouse), never keyboard keys.
    if (keyCode <= QelKey::MouseWheelDown)
        return false;
    // The second test catches a key pressed and released within one batch: m_down has already lost
    // it, but the press was noted.
    return m_down.count(keyCode) != 0 || m_pressed.wasPressed(keyCode);
}

void CHeadlessKeyboard::take(const TKeyEvent& event)
{
    if (event.isPressed()) {
        m_down.insert(event.key);
        m_pressed.notePress(event.key);
    } else {
        m_down.erase(event.key);
    }
    m_queue.push(event);
}

bool CHeadlessMouse::isButtonDown(int button)
{
    if (button < 0 || button > 2)
        return false;
    return m_buttons[button] || m_pressed.wasPressed(button);
}

CVector3 CHeadlessMouse::getPosition()
{
    return CVector3(m_x * m_speed, m_y * m_speed, 0.0f);
}

CVector3 CHeadlessMouse::getMovement()
{
    // Measures from the position at the last call and then moves that mark, so two readers would
    // split the movement between them. At speed 2, going from 10 to 25 reports 30, and an
    // immediate second call reports 0.
    const CVector3 movement((m_x - m_reportedX) * m_speed, (m_y - m_reportedY) * m_speed, 0.0f);
    m_reportedX = m_x;
    m_reportedY = m_y;
    return movement;
}

int CHeadlessMouse::popEvent()
{
    // The popped event is kept because getEventPosition reads its position from it; until the next
    // pop that answer refers to this event.
    m_popped = m_queue.pop();
    return m_popped.code;
}

CVector3 CHeadlessMouse::getEventPosition() { return CVector3(m_popped.x * m_speed, m_popped.y * m_speed, 0.0f); }

void CHeadlessMouse::take(int code) { take(code, m_x, m_y); }

// Down codes serve directly as button indexes, and up codes are shifted to the same range. Other
// codes change no button and are only queued. The given position belongs to the event alone; the
// cursor does not move.
void CHeadlessMouse::take(int code, float x, float y)
{
    if (code >= QelMouseEvent::LeftDown && code <= QelMouseEvent::RightDown) {
        m_buttons[code] = true;
        m_pressed.notePress(code);
    } else if (code >= QelMouseEvent::LeftUp && code <= QelMouseEvent::RightUp)
        m_buttons[code - QelMouseEvent::LeftUp] = false;
    m_queue.push({code, x, y});
}

void CHeadlessMouse::moveTo(float x, float y)
{
    m_x = x;
    m_y = y;
}

// ---------------------------------------------------------------------------
// computer

CHeadlessComputer::CHeadlessComputer()
{
    liveInstance() = this;
}

CHeadlessComputer::~CHeadlessComputer()
{
    // A computer created later may have replaced this one as the current instance; then the
    // pointer is left alone.
    if (liveInstance() == this)
        liveInstance() = nullptr;
}

CHeadlessComputer* CHeadlessComputer::current()
{
    return liveInstance();
}

void CHeadlessComputer::postMouseMove(float x, float y)
{
    m_postedMoves.push_back({x, y});
}

bool CHeadlessComputer::processEvents()
{
    // Runs before the lists are emptied, so input posted by the script arrives in this same frame.
    // It gets the frame number before the increment.
    if (m_script)
        m_script(m_frame);
    ++m_frame;
    // Must come before the posted events are taken, so that their presses are noted in the new
    // frame.
    m_keyboard.beginFrame();
    m_mouse.beginFrame();
    for (const TKeyEvent& e : m_postedKeys)
        m_keyboard.take(e);
    m_postedKeys.clear();
    // Moves go first, so an event without its own position gets the last one: after moves to 10,10
    // and 20,20, such a click lands at 20,20.
    for (const SMove& m : m_postedMoves)
        m_mouse.moveTo(m.x, m.y);
    m_postedMoves.clear();
    for (const SPostedMouse& e : m_postedMouse) {
        if (e.placed)
            m_mouse.take(e.code, e.x, e.y);
        else
            m_mouse.take(e.code);
    }
    m_postedMouse.clear();

    // A posted close makes a single call return false, whereas the quit request is not reset here
    // and keeps the result false.
    const bool closed = m_closePosted;
    m_closePosted = false;
    return !(closed || m_quitRequested);
}
