/*
 * Turns mouse and keyboard input into a pressed state and an action event. The input handlers do
 * nothing unless the button is visible and enabled; otherwise the base handler runs first, and
 * then the press is updated.
 */
#include "control/Button.h"

#include "desktop/Desktop.h"
#include "platform/Keys.h"

CEButton::CEButton(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEButton::~CEButton() = default;

bool CEButton::isMouseHeld() const
{
    CEDesktop* desktop = getDesktop();
    // Without a desktop no button counts as held.
    return desktop && desktop->isButtonHeld();
}

void CEButton::setVisible(bool visible)
{
    // Setting the same value again returns early, so it does not cancel a press in progress.
    if (visible == m_visible)
        return;
    CEBaseControl::setVisible(visible);
    m_pressed = false;
}

void CEButton::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    CEBaseControl::setEnabled(enabled);
    m_pressed = false;
}

void CEButton::paint()
{
    if (m_visible)
        CEBaseControl::paint();
}

void CEButton::onMouseDown(int x, int y, int button)
{
    if (!isActive())
        return;
    // Created before the base call, because members are still used after that call.
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    // Cleared first, so a press outside the edges leaves no tracking from an earlier one.
    m_tracking = false;
    if (isInside(x, y)) {
        m_tracking = true;
        m_pressed = true;
    }
}

void CEButton::onMouseMove(int x, int y, int button)
{
    if (!isActive())
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseMove(x, y, button);
    // Moves without a held button leave m_pressed alone, so they do not cancel a press made by
    // key.
    if (isMouseHeld())
        m_pressed = m_tracking && isInside(x, y);
}

void CEButton::onMouseUp(int x, int y, int button)
{
    if (!isActive())
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseUp(x, y, button);
    if (m_pressed) {
        // Cleared before the event is sent, so the handler already finds the button released.
        m_pressed = false;
        sendEvent(keyHandler, GuiEventAction, -1, nullptr);
    }
}

void CEButton::onKeyDown(int key, int modifiers)
{
    if (!isActive())
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onKeyDown(key, modifiers);
    // While a mouse button is held the pointer decides m_pressed, so keys do not set it.
    if (!isMouseHeld() && (key == QelKey::Enter || key == QelKey::Space))
        m_pressed = true;
}

void CEButton::onKeyUp(int key, int modifiers)
{
    if (!isActive())
        return;
    CEWindowKeepAlive keep(this);
    CEBaseControl::onKeyUp(key, modifiers);
    if (key == QelKey::Enter || key == QelKey::Space) {
        m_pressed = false;
        sendEvent(keyHandler, GuiEventAction, -1, nullptr);
    }
}

void CEButton::onChar(char16_t character, int modifiers)
{
    if (isActive())
        CEBaseControl::onChar(character, modifiers);
}

void CEButton::onMouseWheel(float delta, int steps)
{
    if (isActive())
        CEBaseControl::onMouseWheel(delta, steps);
}
