#include "control/ScrollBar.h"

#include "painter/Painter.h"

CEScrollBar::CEScrollBar(CEDesktop* desktop, CEBaseWindow* parent, CEScrollBarPainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEScrollBar::~CEScrollBar() = default;

void CEScrollBar::paint() { CEBaseWindow::paint(); }
bool CEScrollBar::canFocus() { return true; }
void CEScrollBar::onMouseDown(int x, int y, int button) { CEBaseControl::onMouseDown(x, y, button); }
void CEScrollBar::onMouseUp(int x, int y, int button) { CEBaseWindow::onMouseUp(x, y, button); }
void CEScrollBar::onMouseMove(int x, int y, int buttons) { CEBaseWindow::onMouseMove(x, y, buttons); }
void CEScrollBar::onKeyDown(int /*key*/, int /*modifiers*/) {}
void CEScrollBar::onKeyUp(int /*key*/, int /*modifiers*/) {}
void CEScrollBar::setMin(float min) { m_min = min; }
void CEScrollBar::setMax(float max) { m_max = max; }
void CEScrollBar::setPosition(float position) { m_position = position; }
CIVector2 CEScrollBar::getButtonSize() { return CIVector2(0, 0); }
float CEScrollBar::getRelativePosition() const { return 0.0f; }
void CEScrollBar::setClock(std::function<double()> clock) { m_clock = std::move(clock); }
double CEScrollBar::now() const { return 0.0; }
CEScrollBarPainter* CEScrollBar::scrollPainter() { return nullptr; }
void CEScrollBar::sendChanged() {}
bool CEScrollBar::isMouseHeld() const { return false; }
