/*
 * Keeps a stack of forms, passes platform input to them and paints them between a background and a
 * foreground. The order of m_forms is the depth: painting runs from first to last, hit tests from
 * last to first. handleInput turns queued events into the mouse and key calls; the mouse goes to
 * an open menu first and then to windows, keys go to the active form. paint finds out whether a
 * visible form shows the mouse, and while none does, windows get no mouse input. Handlers may
 * change forms and windows, so objects are held during calls and state is read again afterwards.
 */
#include "desktop/Desktop.h"

#include <algorithm>
#include <cmath>

#include "application/Application.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "desktop/DesktopLink.h"
#include "desktop/DragAndDrop.h"
#include "desktop/GUISound.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/Painter.h"
#include "platform/Platform.h"
#include "sound/SoundInterfaces.h"
#include "window/Window.h"

namespace {

// Keys whose press gives no character event.
bool givesNoCharacter(int key)
{
    // A key not listed here counts as giving a character, so keyEvent follows its press with
    // keyPress.
    switch (key) {
    case 0xff08: // Backspace
    case 0xff95: // Pos 1
    case 0xff96: // Left
    case 0xff97: // Up
    case 0xff98: // Right
    case 0xff99: // Down
    case 0xff9c: // End
    case 0xffe1: // Shift Left
    case 0xffe2: // Shift Right
    case 0xffe9: // Alt Left
    case 0xffea: // Alt Right
    case 0xffff: // Del
        return true;
    default:
        return false;
    }
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

} // namespace

CEDesktop::CEDesktop(CQelCanvas* canvas)
    : m_defaultHoverSound(u"sound/ui/hover1.wav"), m_defaultClickSound(u"sound/ui/clicksound1.wav"),
      m_canvas(canvas), m_link(new CEDesktopLink(this))
{
    if (canvas) {
        m_width = canvas->getWidth();
        m_height = canvas->getHeight();
    }
    // The reference size is the canvas size at construction.
    m_referenceWidth = m_width;
    m_referenceHeight = m_height;
    m_skin = std::make_unique<CEDesktopSkin>(canvas);
}

CEDesktop::~CEDesktop()
{
    // From here on no window, painter or menu reaches this desktop.
    m_link->clear();
    // The plain pointers go first, so that nothing called while the forms are released can follow
    // one to a destroyed window.
    m_activeForm = nullptr;
    m_pressedWindow = nullptr;
    m_hoverWindow = nullptr;
    m_openMenu = nullptr;
    painter.release();
    m_dragObject.release();
    // The forms are moved to a local list first: m_forms is already empty while their destructors
    // run, and a call back into this desktop finds no half-destroyed form in it.
    std::vector<qel_refptr<CEForm>> forms;
    forms.swap(m_forms);
    forms.clear();
    // The skin goes after the forms, so it still exists while they are released.
    m_skin.reset();
}

// The topmost visible form containing the point decides alone. Its hitTest gets form coordinates,
// so 120,80 on a form at 100,50 is asked as 20,30, and even a null answer is final: forms below
// are not tried.
CEBaseWindow* CEDesktop::windowAt(const CIVector2& p)
{
    for (size_t i = m_forms.size(); i-- > 0;) {
        CEForm* form = m_forms[i].get();
        if (!form || !form->isVisible() || !form->getWindowRect().contains(p))
            continue;
        return form->hitTest(CIVector2(p.x - form->getLeft(), p.y - form->getTop()));
    }
    return nullptr;
}

// Gives a new object on every call, or null without a sound interface or a name, so callers must
// check the result.
CGUISound* CEDesktop::createSound(const CQelString& name)
{
    if (!m_soundInterface || name.isEmpty())
        return nullptr;
    return new CGUISound(name, m_soundInterface->getSoundProvider());
}

CGUISound* CEDesktop::createSound(const CQelString& name, const CQelString& defaultName)
{
    return createSound(name.isEmpty() ? defaultName : name);
}

// Puts the form above the ordinary forms but below those that stay in front. It does not make the
// form active.
void CEDesktop::addForm(CEForm* form)
{
    if (!form)
        return;
    m_forms.emplace_back(form);
    keepFrontFormsLast();
}

void CEDesktop::keepFrontFormsLast()
{
    // The partition is stable, so both groups keep their own order: A, F, B with F staying in
    // front becomes A, B, F. Null entries count as ordinary forms.
    std::stable_partition(m_forms.begin(), m_forms.end(),
                          [](const qel_refptr<CEForm>& form) { return !form || !form->staysInFront(); });
}

void CEDesktop::removeForm(CEForm* form)
{
    for (size_t i = 0; i < m_forms.size(); ++i) {
        if (m_forms[i].get() != form)
            continue;
        // This reference keeps the form alive past the erase, which may drop the last other one.
        const qel_refptr<CEForm> keep = m_forms[i];
        m_forms.erase(m_forms.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_activeForm == form) {
            // Cleared first, so that validateActiveForm chooses a new form from the list instead
            // of testing the removed one.
            m_activeForm = nullptr;
            validateActiveForm();
        }
        return;
    }
}

CEForm* CEDesktop::getForm(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_forms.size()))
        return nullptr;
    return m_forms[static_cast<size_t>(index)].get();
}

void CEDesktop::activateForm(CEForm* form)
{
    if (!form)
        return;
    if (!m_activeForm)
        m_activeForm = form;
    // A visible modal form keeps its place as the active one against ordinary forms; only another
    // modal form or one that stays in front may take over.
    if (m_activeForm->isVisible() && m_activeForm->isModal() && !form->isModal() && !form->staysInFront())
        return;
    m_activeForm = form;
    // A form with fixed order becomes active but keeps its depth.
    if (form->hasFixedOrder() || m_forms.empty())
        return;
    for (size_t i = 0; i < m_forms.size(); ++i) {
        if (m_forms[i].get() == form) {
            if (i + 1 != m_forms.size())
                std::swap(m_forms[i], m_forms.back());
            break;
        }
    }
    // The swap may have put the form above one that stays in front. With F such a form, A, B, F
    // becomes F, B, A and is put right here to B, A, F.
    keepFrontFormsLast();
}

// Run before input is delivered, because forms may be hidden or removed at any time without the
// active form being updated.
void CEDesktop::validateActiveForm()
{
    if (!m_activeForm) {
        if (!m_forms.empty())
            m_activeForm = m_forms.front().get();
        return;
    }
    if (m_activeForm->isVisible())
        return;
    int index = -1;
    for (size_t i = 0; i < m_forms.size(); ++i)
        if (m_forms[i].get() == m_activeForm)
            index = static_cast<int>(i);
    // Looks for the nearest visible form below the hidden one: with C active in A, B, C and both B
    // and C hidden, A is taken, and activateForm also raises it. If the active form is not in the
    // list, index stays -1 and the loop does not run.
    for (int i = index - 1; i >= 0; --i) {
        CEForm* below = m_forms[static_cast<size_t>(i)].get();
        if (below && below->isVisible()) {
            activateForm(below);
            return;
        }
    }
    m_activeForm = nullptr;
}

// A computer set on this desktop takes precedence over the global one.
CQelComputer* CEDesktop::getComputer() const { return m_computer ? m_computer : ::getComputer(); }

bool CEDesktop::isKeyDown(int key)
{
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    return keyboard && keyboard->isKeyDown(key);
}

// Clears the plain pointers that mean this window, so that no later event is sent to it. The
// argument is returned unchanged.
CEBaseWindow* CEDesktop::forgetWindow(CEBaseWindow* window)
{
    if (!window)
        return window;
    if (m_activeForm && static_cast<CEBaseWindow*>(m_activeForm) == window)
        m_activeForm = nullptr;
    if (m_pressedWindow == window)
        m_pressedWindow = nullptr;
    if (m_hoverWindow == window)
        m_hoverWindow = nullptr;
    return window;
}

// ---------------------------------------------------------------------------
void CEDesktop::pointerAt(const CVector3& windowPosition)
{
    float x = windowPosition.x;
    float y = windowPosition.y;
    // The platform reports the pointer in the window's pixels, so it is
    // scaled from the canvas's pixel size: the canvas's window size is the
    // size the application asked for (960 x 720) whatever the mode, and an
    // 800 x 600 window shows that canvas scaled down.
    if (m_canvas && m_canvas->getPixelWidth() > 0 && m_canvas->getPixelHeight() > 0) {
        const CVector2 p = m_canvas->pixelToCanvas(CVector2(x, y));
        x = p.x;
        y = p.y;
    }
    // Compared with the last platform position: the stored position is
    // rounded, and a pointer resting between pixels must not move again.
    if (x != m_platformX || y != m_platformY) {
        m_platformX = x;
        m_platformY = y;
        m_mouseX = x;
        m_mouseY = y;
        // The button -1 stands for a move without a button. mouseMove stores the rounded position:
        // 100.4 leaves 100 in m_mouseX and 100.4 in m_platformX.
        mouseMove(-1, roundHalfAway(x), roundHalfAway(y));
    }
}

void CEDesktop::handleInput()
{
    CEWindowKeepAlive keepDesktop(this);
    CQelComputer* computer = getComputer();
    if (!computer)
        return;
    // A frame may hold a press, the moves of a drag after it and the release
    // (a slow frame, or input faster than the frames): each button event is
    // handled where the platform says it happened, and the pointer then goes
    // on to where it is now. Handled at the frame's last position, a press
    // would land where the drag went and miss what it was made on.
    struct Taken {
        int code;
        CVector3 at;
    };
    std::vector<Taken> taken;
    CVector3 now;
    CQelMouse* mouse = computer->getMouse(0);
    if (mouse) {
        mouse->getMovement();
        now = mouse->getPosition();
        while (mouse->hasEvents()) {
            const int code = mouse->popEvent();
            // The event position is read right after its event is popped, since it is asked for
            // without naming an event.
            taken.push_back({code, mouse->getEventPosition()});
        }
        // The pointer goes to the first button event's place, not yet to its present one, so the
        // moves are delivered in the order they happened.
        pointerAt(taken.empty() ? now : taken.front().at);
    }
    // Keys come before the buttons: a click in the same frame changes the active form only after
    // these keys were delivered.
    if (CQelKeyboard* keyboard = computer->getKeyboard(0)) {
        while (keyboard->hasEvents())
            keyEvent(keyboard->popEvent());
    }
    for (const Taken& event : taken) {
        pointerAt(event.at);
        // Taken from the stored position, which pointerAt has scaled to the canvas; event.at is
        // still in window pixels.
        const int x = roundHalfAway(m_mouseX);
        const int y = roundHalfAway(m_mouseY);
        const int yTruncated = static_cast<int>(m_mouseY);
        // Codes 0 to 2 are presses and 10 to 12 the matching releases; 13 and 3 turn the wheel by
        // one step in opposite directions.
        switch (event.code) {
        case 0: mouseDown(GuiButtonLeft, x, yTruncated); break;
        case 1: mouseDown(GuiButtonMiddle, x, y); break;
        case 2: mouseDown(GuiButtonRight, x, yTruncated); break;
        case 10: mouseUp(GuiButtonLeft, x, y); break;
        case 11: mouseUp(GuiButtonMiddle, x, y); break;
        case 12: mouseUp(GuiButtonRight, x, y); break;
        case 13: mouseWheel(1.0f, 1); break;
        case 3: mouseWheel(-1.0f, -1); break;
        default: break;
        }
    }
    if (mouse)
        pointerAt(now);
}

void CEDesktop::keyEvent(const TKeyEvent& event)
{
    if (event.flags & TKeyEvent::FlagPressed) {
        keyDown(event.key, 0);
        // Without this test a key such as Backspace would reach the form twice, as a key and as a
        // character.
        if (!givesNoCharacter(event.key))
            keyPress(event.character, 0);
    } else {
        keyUp(event.key, 0);
    }
}

void CEDesktop::mouseMove(int button, int x, int y)
{
    CEWindowKeepAlive keepDesktop(this);
    // Stored even while the mouse is not wanted, so the cursor appears in the right place once a
    // form shows it.
    m_mouseX = static_cast<float>(x);
    m_mouseY = static_cast<float>(y);
    m_hoverWindow = nullptr;
    if (!m_mouseWanted)
        return;
    // A menu that takes the move ends it here, and the hover window stays null.
    if (m_openMenu && m_buttonHeld && m_openMenu->mouseMove(x, y))
        return;
    m_hoverWindow = windowAt(CIVector2(x, y));
    validateActiveForm();
    // The pressed window gets every move, even with the pointer outside it, so its local
    // coordinates may be negative or beyond its size.
    if (CEBaseWindow* pressed = m_pressedWindow) {
        CEWindowKeepAlive keep(pressed);
        const CIVector2 local = pressed->toLocal(CIVector2(x, y));
        pressed->onMouseMove(local.x, local.y, button);
        // The handler may have ended the press or had the window forgotten; then no drag may start
        // from it.
        if (!m_dragging && m_pressedWindow == pressed) {
            const float dx = static_cast<float>(x - m_pressX);
            const float dy = static_cast<float>(y - m_pressY);
            // A drag needs more than 2 pixels from the press: an offset of 2,0 is none, 2,1 with a
            // length of about 2.24 is one.
            if (std::sqrt(dx * dx + dy * dy) > 2.0f) {
                // Set even if the window gives no drag object, so it is asked only once per press.
                m_dragging = true;
                // The object is created for the point of the press, not for where the pointer is
                // by now.
                m_dragObject = pressed->createDragObject(pressed->toLocal(CIVector2(m_pressX, m_pressY)));
            }
        }
    }
    // Looked up again because the pressed window's handler may have moved or closed windows. The
    // pressed window is left out below, as it already had this move.
    CEBaseWindow* under = windowAt(CIVector2(x, y));
    if (under && under != m_pressedWindow) {
        CEWindowKeepAlive keep(under);
        const CIVector2 local = under->toLocal(CIVector2(x, y));
        under->onMouseMove(local.x, local.y, button);
    }
}

void CEDesktop::mouseDown(int button, int x, int y)
{
    if (!m_mouseWanted)
        return;
    CEWindowKeepAlive keepDesktop(this);
    m_pressedWindow = nullptr;
    m_dragging = false;
    m_pressX = x;
    m_pressY = y;
    if (m_openMenu && m_openMenu->mouseDown(x, y))
        return;
    validateActiveForm();
    const CIVector2 p(x, y);
    // Only the topmost form under the point is offered for activation, and activateForm may refuse
    // it when a modal form is active.
    for (size_t i = m_forms.size(); i-- > 0;) {
        CEForm* form = m_forms[i].get();
        if (form && form->isVisible() && form->getWindowRect().contains(p)) {
            activateForm(form);
            break;
        }
    }
    validateActiveForm();
    CEForm* form = m_activeForm;
    // The press goes to the active form, which need not be the one under the pointer.
    // validateActiveForm may have chosen the list's first form without testing its visibility, so
    // that is tested here.
    if (!form || !form->isVisible()) {
        m_buttonHeld = true;
        return;
    }
    CEWindowKeepAlive keepForm(form);
    CEBaseWindow* hit = form->hitTest(CIVector2(x - form->getLeft(), y - form->getTop()));
    // Set before the handler runs, so that forgetWindow can clear it if the handler closes the
    // window.
    m_pressedWindow = hit;
    if (hit) {
        CEWindowKeepAlive keep(hit);
        const CIVector2 local = hit->toLocal(p);
        hit->onMouseDown(local.x, local.y, button);
    }
    m_buttonHeld = true;
}

void CEDesktop::mouseUp(int button, int x, int y)
{
    if (!m_mouseWanted)
        return;
    CEWindowKeepAlive keepDesktop(this);
    if (m_openMenu && m_openMenu->mouseUp(x, y, button))
        return;
    const CIVector2 p(x, y);
    // The release goes to the window that was pressed, wherever the pointer is, so a button can
    // tell a click from a press that was dragged away.
    if (CEBaseWindow* pressed = m_pressedWindow) {
        CEWindowKeepAlive keep(pressed);
        const CIVector2 local = pressed->toLocal(p);
        pressed->onMouseUp(local.x, local.y, button);
    }
    if (m_dragObject) {
        // The local reference keeps the object alive should the drop handler cause m_dragObject to
        // be replaced.
        qel_refptr<CDragAndDropObject> object = m_dragObject;
        if (CEBaseWindow* target = windowAt(p)) {
            CEWindowKeepAlive keep(target);
            const CIVector2 local = target->toLocal(p);
            // The source is passed as m_pressedWindow, which is therefore cleared only afterwards;
            // it is null if the window was forgotten during its onMouseUp.
            target->onDrop(m_pressedWindow, local, object.get());
        }
        m_dragObject = nullptr;
    }
    m_pressedWindow = nullptr;
    m_buttonHeld = false;
    m_dragging = false;
}

void CEDesktop::mouseWheel(float delta, int steps)
{
    if (!m_mouseWanted)
        return;
    CEWindowKeepAlive keepDesktop(this);
    // The wheel goes to the window under the pointer, not to the active form.
    if (CEBaseWindow* window = windowAt(CIVector2(roundHalfAway(m_mouseX), roundHalfAway(m_mouseY)))) {
        CEWindowKeepAlive keep(window);
        window->onMouseWheel(delta, steps);
    }
}

// Shared path of the three key calls: brings the active form up to date, holds it while the
// handler runs and does nothing if there is no form.
template <class F>
void CEDesktop::toActiveForm(F&& deliver)
{
    CEWindowKeepAlive keepDesktop(this);
    validateActiveForm();
    if (CEForm* form = m_activeForm) {
        CEWindowKeepAlive keep(form);
        deliver(form);
    }
}

void CEDesktop::keyDown(int key, int modifiers)
{
    toActiveForm([&](CEForm* form) { form->onKeyDown(key, modifiers); });
}

void CEDesktop::keyUp(int key, int modifiers)
{
    toActiveForm([&](CEForm* form) { form->onKeyUp(key, modifiers); });
}

void CEDesktop::keyPress(char16_t character, int modifiers)
{
    toActiveForm([&](CEForm* form) { form->onChar(character, modifiers); });
}

void CEDesktop::moveMouseBy(const CVector3& v)
{
    // Moves shorter than a thousandth are ignored; z counts for this length but does not move the
    // pointer.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.001f)
        return;
    // Both borders are included: on a width of 960 a move of 20 from 950 ends at 960. m_platformX
    // is left alone, so a platform pointer at rest does not pull the position back in the next
    // pointerAt.
    m_mouseX = std::clamp(m_mouseX + v.x, 0.0f, static_cast<float>(m_width));
    m_mouseY = std::clamp(m_mouseY + v.y, 0.0f, static_cast<float>(m_height));
    mouseMove(-1, static_cast<int>(m_mouseX), static_cast<int>(m_mouseY));
}

// ---------------------------------------------------------------------------
void CEDesktop::paint(double dt)
{
    CEWindowKeepAlive keepDesktop(this);
    CQelCanvas* canvas = m_canvas;
    if (canvas) {
        // Brush, pen and font start every frame from the same state, whatever the last one left in
        // them.
        if (CQelBrush* brush = canvas->Brush())
            brush->setColor(CVector3(0.0f, 0.0f, 0.0f));
        if (CQelPen* pen = canvas->Pen())
            pen->setColor(CVector3(0.0f, 0.0f, 0.0f));
        if (CQelFont* font = canvas->Font()) {
            font->setSize(12.0f);
            font->setColor(CVector3(0.0f, 0.0f, 0.0f));
        }
    }
    // The local reference keeps the painter alive even if it is replaced while it paints.
    if (qel_refptr<CEDesktopPainter> p = painter)
        p->paintBackground(this, canvas);
    // Advanced after the background, which therefore still sees the last frame's time while the
    // forms see the new one.
    m_time += dt;
    // The step is limited while the clock takes dt in full: after a pause of 1 second m_time grows
    // by 1 and the step is 0.25. A negative dt gives a step of 0.
    m_frameStep = std::clamp(dt, 0.0, 0.25);
    bool cursorWanted = false;
    // The size is read anew each round and the form is held, because painting a form may add or
    // remove forms.
    for (size_t i = 0; i < m_forms.size(); ++i) {
        qel_refptr<CEForm> form = m_forms[i];
        if (!form)
            continue;
        form->paint();
        // Asked after painting, so a form that hides itself in paint no longer counts.
        if (form->isVisible() && form->getShowsMouse())
            cursorWanted = true;
    }
    // The dragged object lies above all forms, 6 pixels right of and below the pointer.
    if (qel_refptr<CDragAndDropObject> object = m_dragObject)
        object->paint(canvas, m_mouseX + 6.0f, m_mouseY + 6.0f);
    if (qel_refptr<CEDesktopPainter> p = painter)
        p->paintForeground(this, canvas);
    // The cursor is drawn last so that nothing covers it.
    if (cursorWanted && canvas && m_skin && m_skin->cursor)
        canvas->Draw(m_mouseX, m_mouseY, m_skin->cursor.get(), di_alpha_test_greater());
    // Takes effect for the input after this frame.
    m_mouseWanted = cursorWanted;
}

// ---------------------------------------------------------------------------
void CEDesktop::drawButtonFrame(CQelCanvas* canvas, int left, int top, int right, int bottom, CQelBitmap* topBottom,
                                CQelBitmap* leftRight, CQelBitmap* corners, CQelBitmap* background)
{
    // Called on the class, with the caller's canvas and bitmaps; the desktop's own skin plays no
    // part.
    CEDesktopSkin::drawButtonFrame(canvas, left, top, right, bottom, topBottom, leftRight, corners, background);
}

void CEDesktop::drawGrayButton(const CIntRect& rect)
{
    if (m_skin)
        m_skin->drawGrayButton(m_canvas, rect);
}

void CEDesktop::drawGrayButtonState(const CIntRect& rect, bool pressed)
{
    if (m_skin)
        m_skin->drawGrayButtonState(m_canvas, rect, pressed);
}

void CEDesktop::drawSkinFrame(const CIntRect& rect, CQelBitmap* skin, const CIntRect& inner, const DrawInfo& info)
{
    // Uses the bitmap passed in, not m_skin, but draws on the desktop's canvas.
    CEDesktopSkin::drawSkinFrame(m_canvas, rect, skin, inner, info);
}

void CEDesktop::drawButtonCell(int x, int y, int column, int row)
{
    if (m_skin)
        m_skin->drawButtonCell(m_canvas, x, y, column, row);
}

void CEDesktop::drawButtonCell(int x, int y, int column, int row, float alpha)
{
    if (m_skin)
        m_skin->drawButtonCell(m_canvas, x, y, column, row, alpha);
}

CIntRect CEDesktop::getButtonInnerRect(const CIntRect& rect)
{
    // Without a skin there is no frame to subtract, so the whole rectangle is the inner one.
    return m_skin ? m_skin->getButtonInnerRect(rect) : rect;
}
