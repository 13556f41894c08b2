/*
 * Runs a top-level window: showing and hiding, delayed layout, dragging and sizing by the frame,
 * and the keyboard focus among its children. A press records the pointer, the drag mode and an
 * anchor; moves compute the rectangle from these until the release ends the drag. A menu is
 * offered mouse and key presses first, then the base container or the focused control gets them.
 * Many handlers keep the form alive while they run, since the code they call may release it.
 */
#include "form/Form.h"

#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "form/Menu.h"
#include "math/Numeric.h"
#include "painter/Painter.h"
#include "platform/Keys.h"

CEForm::CEForm(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
    // Only a form without a parent is registered with the desktop.
    if (!parent && desktop)
        desktop->addForm(this);
}

CEForm::~CEForm()
{
    // The form owns its menu.
    delete m_menu;
    m_menu = nullptr;
}

CQelString CEForm::getClassName() { return CQelString(u"CEForm"); }
// Layout requests end here, at the top level. Marking them as pending lets several requests share
// one pass at the next paint.
void CEForm::requestParentLayout() { m_layoutPending = true; }
CEForm* CEForm::getForm() { return this; }
bool CEForm::isTopLevel() { return true; }

// Notifies only on a real change and before m_visible takes the new value, whereas show and hide
// notify at every call and after it. The first argument is true for hiding.
void CEForm::setVisible(bool visible)
{
    CEWindowKeepAlive keep(this);
    if (m_visible && !visible)
        onVisibilityChanged(true, 0);
    else if (!m_visible && visible)
        onVisibilityChanged(false, 0);
    m_visible = visible;
}

// ---------------------------------------------------------------------------
// Showing and hiding

void CEForm::centreOnDesktop()
{
    CEDesktop* desktop = getDesktop();
    if (!desktop)
        return;
    const int w = width(), h = height();
    // The result is cut toward zero: a form 301 wide on a desktop 800 wide gets 400 - 150.5 =
    // 249.5, so x is 249.
    const int x = static_cast<int>(desktop->getWidth() * 0.5 - w * 0.5);
    const int y = static_cast<int>(desktop->getHeight() * 0.5 - h * 0.5);
    setBounds(x, y, w, h);
}

void CEForm::show(bool centre)
{
    CEWindowKeepAlive keep(this);
    m_visible = true;
    m_modal = false;
    if (CEDesktop* desktop = getDesktop())
        desktop->activateForm(this);
    if (centre)
        centreOnDesktop();
    // Comes last, so that whoever is notified finds the form activated and already in its final
    // place.
    onVisibilityChanged(false, 0);
}

void CEForm::showModal(bool centre)
{
    m_visible = true;
    m_modal = true;
    if (CEDesktop* desktop = getDesktop())
        desktop->activateForm(this);
    if (centre)
        centreOnDesktop();
}

void CEForm::hide()
{
    CEWindowKeepAlive keep(this);
    m_visible = false;
    m_modal = false;
    onVisibilityChanged(true, 0);
}

// ---------------------------------------------------------------------------
// Painting and layout

void CEForm::paint()
{
    CEWindowKeepAlive keep(this);
    layoutIfNeeded();
    CEBaseContainer::paint();
    // Painted after the children, so that the menu lies over them.
    if (m_visible && m_menu)
        m_menu->paint(this);
}

void CEForm::layoutIfNeeded()
{
    if (m_layoutPending)
        updateLayoutRecursive();
    // Cleared after the pass, so requests made by the layout itself do not cause another pass at
    // the next paint.
    m_layoutPending = false;
}

void CEForm::setClientSize(int width, int height)
{
    // Stays the client size when the painter is no CEFormPainter and so gives no outer size.
    CIVector2 outer(width, height);
    if (auto* painter = dynamic_cast<CEFormPainter*>(m_painter.get()))
        outer = painter->getOuterSize(this, CIVector2(width, height));
    setWidth(outer.x);
    setHeight(outer.y);
}

// ---------------------------------------------------------------------------
// Mouse

int CEForm::frameHitAt(const CIVector2& p)
{
    auto* painter = dynamic_cast<CEFormPainter*>(m_painter.get());
    if (!painter)
        return DragNone;
    const int code = painter->hitTestFrame(this, p);
    // Only the codes of EDragMode mean something; any other is no hit.
    return code >= DragNone && code <= DragBottomRight ? code : DragNone;
}

void CEForm::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    m_menuTracking = false;
    if (!m_visible)
        return;
    const CIVector2 g = toGlobal(CIVector2(x, y));
    if (CEMenu* menu = m_menu) {
        CEMenuItem* root = menu->getRootItem();
        if (CEMenuItem* item = root->findItemAt(g)) {
            item->openChain();
            menu->setCurrentItem(item);
            m_menuTracking = true;
            return;
        }
        // A press outside the menu closes it and then goes on as an ordinary press.
        root->setDownRecursive(false);
        menu->setCurrentItem(nullptr);
    }
    CEBaseContainer::onMouseDown(x, y, button);
    m_pressX = g.x;
    m_pressY = g.y;
    m_dragMode = frameHitAt(g);
    bool allowed = m_sizeable;
    switch (m_dragMode) {
    // The anchor is the dragged corner as it stood at the press. A move uses the top left corner
    // and depends on m_movable, the four corners on m_sizeable.
    case DragMove:
        allowed = m_movable;
        m_anchorX = m_rect.m_min.x, m_anchorY = m_rect.m_min.y;
        break;
    case DragTopLeft: m_anchorX = m_rect.m_min.x, m_anchorY = m_rect.m_min.y; break;
    case DragTopRight: m_anchorX = m_rect.m_max.x, m_anchorY = m_rect.m_min.y; break;
    case DragBottomLeft: m_anchorX = m_rect.m_min.x, m_anchorY = m_rect.m_max.y; break;
    case DragBottomRight: m_anchorX = m_rect.m_max.x, m_anchorY = m_rect.m_max.y; break;
    default: break;
    }
    if (!allowed)
        m_dragMode = DragNone;
}

void CEForm::onMouseMove(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    if (!m_visible)
        return;
    const CIVector2 g = toGlobal(CIVector2(x, y));
    CEDesktop* desktop = getDesktop();
    // While the menu takes the movement, neither the children nor a drag see it.
    if (m_menu && m_menuTracking && desktop && desktop->isButtonHeld() && m_menu->mouseMove(g.x, g.y))
        return;
    CEBaseContainer::onMouseMove(x, y, button);
    if (m_dragMode == DragNone)
        return;
    // The pointer in desktop coordinates, taken before the form moved (the
    // local point is relative to the form's inner area at the time of the call).
    const int dx = g.x - m_pressX, dy = g.y - m_pressY;
    desktop = getDesktop();
    const int c = desktop && desktop->getSkin() ? desktop->getSkin()->getCaptionHeight() : 0;
    CIntRect& r = m_rect;
    // Width and height stay the same in a move, so no layout is requested.
    if (m_dragMode == DragMove) {
        const int w = r.width(), h = r.height();
        r.m_min.x = m_anchorX + dx;
        r.m_min.y = m_anchorY + dy;
        r.m_max.x = r.m_min.x + w;
        r.m_max.y = r.m_min.y + h;
        fireChanged();
        return;
    }
    const bool leftEdge = m_dragMode == DragTopLeft || m_dragMode == DragBottomLeft;
    const bool topEdge = m_dragMode == DragTopLeft || m_dragMode == DragTopRight;
    if (leftEdge) {
        // Anchor plus the whole distance since the press, so a clamped edge follows again once the
        // pointer comes back. With the right edge at 400, an anchor of 100 and dx 250 the left
        // edge would be 350; 350 + 99 reaches past 400, so it becomes 300 and the width 100.
        r.m_min.x = m_anchorX + dx;
        if (r.m_min.x + 99 >= r.m_max.x)
            r.m_min.x = r.m_max.x - 100;
    } else {
        r.m_max.x = m_anchorX + dx;
        if (r.m_min.x >= r.m_max.x - 99)
            r.m_max.x = r.m_min.x + 100;
    }
    // The height stops at the caption height, or at 0 without a skin; the opposite edge stays
    // where it is.
    if (topEdge) {
        r.m_min.y = m_anchorY + dy;
        if (r.m_max.y < r.m_min.y + c)
            r.m_min.y = r.m_max.y - c;
    } else {
        r.m_max.y = m_anchorY + dy;
        if (r.m_max.y - c < r.m_min.y)
            r.m_max.y = r.m_min.y + c;
    }
    fireChanged();
    requestParentLayout();
}

void CEForm::onMouseUp(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    if (!m_visible)
        return;
    if (m_menu && m_menuTracking) {
        const CIVector2 g = toGlobal(CIVector2(x, y));
        if (m_menu->mouseUp(g.x, g.y, button))
            return;
    }
    CEBaseContainer::onMouseUp(x, y, button);
    m_dragMode = DragNone;
}

// ---------------------------------------------------------------------------
// Keyboard and focus

void CEForm::onKeyDown(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (!m_visible)
        return;
    if (m_menu && m_menu->keyDown(key))
        return;
    // Tab also reaches the focused control before it moves the focus.
    if (CEBaseControl* focused = m_focusedControl) {
        CEWindowKeepAlive keepFocused(focused);
        focused->onKeyDown(key, modifiers);
    }
    if (key != QelKey::Tab)
        return;
    // Read again, because the control's key handler may have changed or cleared the focus.
    CEBaseControl* focused = m_focusedControl;
    const int position = focused ? childIndexOf(focused) : -1;
    CEDesktop* desktop = getDesktop();
    const bool shift = desktop && (desktop->isKeyDown(QelKey::ShiftLeft) || desktop->isKeyDown(QelKey::ShiftRight));
    // Shift+Tab looks at the previous child alone and clears the focus if that one cannot take it.
    // With no focused control Shift makes no difference and the search runs forward from child 0.
    if (focused && shift) {
        const int count = getChildCount();
        if (count <= 0) {
            setFocusedControl(nullptr);
            return;
        }
        CEBaseWindow* candidate = getChild(wrapIndex(position - 1, count));
        auto* control = dynamic_cast<CEBaseControl*>(candidate);
        if (control && control->canFocus() && control->isVisible())
            setFocusedControl(control);
        else
            setFocusedControl(nullptr);
        return;
    }
    setFocusedControl(findFocusableChild(position + 1));
}

void CEForm::onKeyUp(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (!m_visible)
        return;
    if (CEBaseControl* focused = m_focusedControl) {
        CEWindowKeepAlive keepFocused(focused);
        focused->onKeyUp(key, modifiers);
    }
}

void CEForm::onChar(char16_t character, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (!m_visible)
        return;
    if (CEBaseControl* focused = m_focusedControl) {
        CEWindowKeepAlive keepFocused(focused);
        focused->onChar(character, modifiers);
    }
}

int CEForm::childIndexOf(CEBaseWindow* window)
{
    const int count = getChildCount();
    for (int i = 0; i < count; ++i)
        if (getChild(i) == window)
            return i;
    return -1;
}

void CEForm::setFocusedControl(CEBaseControl* control)
{
    if (control == m_focusedControl)
        return;
    if (CEBaseControl* old = m_focusedControl) {
        CEWindowKeepAlive keepOld(old);
        old->setFocusFlag(false);
        // Cleared before onFocusLost, so a control that calls releaseFocus from there finds
        // nothing left to release and is not notified twice.
        m_focusedControl = nullptr;
        old->onFocusLost();
    }
    m_focusedControl = control;
    if (control) {
        CEWindowKeepAlive keepNew(control);
        control->setFocusFlag(true);
        control->onFocusGained();
    }
}

// Acts only for the control that has the focus, so a late call cannot take it away from another
// one.
void CEForm::releaseFocus(CEBaseControl* control)
{
    if (!control || control != m_focusedControl)
        return;
    m_focusedControl = nullptr;
    CEWindowKeepAlive keepOld(control);
    control->onFocusLost();
}

// Tries each child once, beginning at start and wrapping at the end. With 4 children and the focus
// on child 2, Tab tries 3, 0, 1 and then 2 itself, so a lone focusable control keeps the focus.
// Null when no child qualifies or there are none.
CEBaseControl* CEForm::findFocusableChild(int start)
{
    const int count = getChildCount();
    for (int i = 0; i < count; ++i) {
        auto* control = dynamic_cast<CEBaseControl*>(getChild(wrapIndex(start + i, count)));
        if (control && control->canFocus() && control->isVisible())
            return control;
    }
    return nullptr;
}

// A negative index counts from the end: with 5 children, -1 means child 4. If that child is hidden
// or cannot take the focus the result is null; no neighbour is tried instead.
CEBaseControl* CEForm::getFocusableChildAt(int index)
{
    const int count = getChildCount();
    if (count <= 0)
        return nullptr;
    auto* control = dynamic_cast<CEBaseControl*>(getChild(index < 0 ? count + index : index));
    return control && control->canFocus() && control->isVisible() ? control : nullptr;
}
