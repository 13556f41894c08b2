#include "control/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "desktop/Desktop.h"
#include "painter/Painter.h"
#include "platform/Keys.h"
#include "system/SystemServices.h"

CEScrollBar::CEScrollBar(CEDesktop* desktop, CEBaseWindow* parent, CEScrollBarPainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEScrollBar::~CEScrollBar() = default;

CEScrollBarPainter* CEScrollBar::scrollPainter() { return dynamic_cast<CEScrollBarPainter*>(m_painter.get()); }

void CEScrollBar::sendChanged() { sendEvent(keyHandler, GuiEventScrollChanged, 0, nullptr); }

bool CEScrollBar::isMouseHeld() const
{
    CEDesktop* desktop = getDesktop();
    return desktop && desktop->isButtonHeld();
}

void CEScrollBar::setClock(std::function<double()> clock) { m_clock = std::move(clock); }

double CEScrollBar::now() const { return m_clock ? m_clock() : sysGetTime(); }

void CEScrollBar::setMin(float min)
{
    m_min = min;
    if (m_position < m_min)
        m_position = m_min;
}

void CEScrollBar::setMax(float max)
{
    m_max = max;
    if (m_position > m_max)
        m_position = m_max;
}

void CEScrollBar::setPosition(float position)
{
    if (std::isnan(position))
        return;
    if (position < m_min)
        position = m_min;
    if (position > m_max)
        position = m_max;
    m_position = position;
}

CIVector2 CEScrollBar::getButtonSize()
{
    qel_refptr<CEScrollBarPainter> painter = scrollPainter();
    return painter ? painter->getButtonSize(this) : CIVector2(0, 0);
}

float CEScrollBar::getRelativePosition() const
{
    if (m_min >= m_max)
        return -0.2f;
    return (m_position - m_min) / (m_max - m_min);
}

bool CEScrollBar::canFocus() { return true; }

void CEScrollBar::paint()
{
    if (!m_visible)
        return;
    CEWindowKeepAlive keep(this);
    CEBaseWindow::paint();
    if (!m_pageDecrementPressed && !m_pageIncrementPressed)
        return;
    // The position runs from where it was at the press at a steady speed, so
    // the frame rate does not change how far a held track scrolls.
    const float distance = static_cast<float>(now() - m_pressTime) * m_largeChange * 4.0f;
    if (m_pageDecrementPressed) {
        setPosition(m_pressPosition - distance);
        sendChanged();
    }
    if (m_pageIncrementPressed) {
        setPosition(m_pressPosition + distance);
        sendChanged();
    }
}

void CEScrollBar::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    if (!m_visible || !m_enabled)
        return;
    qel_refptr<CEScrollBarPainter> painter = scrollPainter();
    const CIVector2 p(x, y);
    const int part = painter ? painter->hitTest(this, p) : ScrollPartNone;
    m_pressTime = now();
    m_pressPosition = m_position;
    m_decrementPressed = part == ScrollPartFirstArrow;
    m_incrementPressed = part == ScrollPartSecondArrow;
    m_pageDecrementPressed = part == ScrollPartTrackBefore;
    m_pageIncrementPressed = part == ScrollPartTrackAfter;
    m_dragging = part == ScrollPartThumb;
    if (m_dragging) {
        const float offset = painter->positionFromPoint(this, p) - getRelativePosition();
        m_grabOffset = std::isfinite(offset) ? offset : 0.0f;
    }
}

void CEScrollBar::onMouseMove(int x, int y, int buttons)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseMove(x, y, buttons);
    if (!m_visible || !m_enabled || !m_dragging)
        return;
    // A release that never reached the bar ends the drag; this move still
    // counts.
    if (!isMouseHeld())
        m_dragging = false;
    qel_refptr<CEScrollBarPainter> painter = scrollPainter();
    const float fraction = painter ? painter->positionFromPoint(this, CIVector2(x, y)) - m_grabOffset : NAN;
    const float position = m_min + (m_max - m_min) * fraction;
    // A bar too short for its track has no thumb fraction: keep the position.
    if (std::isfinite(position))
        setPosition(position);
    sendChanged();
}

void CEScrollBar::onMouseUp(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseUp(x, y, button);
    // A thumb release reports nothing: the moves did.
    const bool pressed = m_decrementPressed || m_incrementPressed || m_pageDecrementPressed || m_pageIncrementPressed;
    const bool acts = m_visible && m_enabled;
    if (acts && m_decrementPressed)
        setPosition(std::max(m_min, m_position - m_smallChange));
    if (acts && m_incrementPressed)
        setPosition(std::min(m_max, m_position + m_smallChange));
    // The press ends whatever the bar's state, so a track held while the bar
    // was disabled or hidden does not scroll on afterwards.
    m_decrementPressed = m_incrementPressed = m_pageDecrementPressed = m_pageIncrementPressed = m_dragging = false;
    if (acts && pressed)
        sendChanged();
}

void CEScrollBar::onKeyDown(int key, int /*modifiers*/)
{
    if (!m_visible || !m_enabled || isMouseHeld())
        return;
    CEWindowKeepAlive keep(this);
    if (key == QelKey::Left || key == QelKey::Up) {
        setPosition(std::max(m_min, m_position - m_smallChange));
        sendChanged();
    } else if (key == QelKey::Right || key == QelKey::Down) {
        setPosition(std::min(m_max, m_position + m_smallChange));
        sendChanged();
    }
}

void CEScrollBar::onKeyUp(int /*key*/, int /*modifiers*/) {}
