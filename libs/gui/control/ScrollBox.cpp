#include "control/ScrollBox.h"

#include "control/ScrollBar.h"

CEScrollBox::CEScrollBox(CEDesktop* desktop, CEBaseWindow* parent, bool /*horizontalBar*/, bool /*verticalBar*/,
                         CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
}

CEScrollBox::~CEScrollBox() = default;

void CEScrollBox::paint() {}
void CEScrollBox::onMouseDown(int x, int y, int button) { CEBaseControl::onMouseDown(x, y, button); }
void CEScrollBox::onMouseUp(int x, int y, int button) { CEBaseWindow::onMouseUp(x, y, button); }
void CEScrollBox::onMouseMove(int x, int y, int buttons) { CEBaseWindow::onMouseMove(x, y, buttons); }
CEBaseWindow* CEScrollBox::hitTest(const CIVector2& p) { return CEBaseContainer::hitTest(p); }
void CEScrollBox::setBounds(int x, int y, int width, int height) { CEBaseWindow::setBounds(x, y, width, height); }
CIntRect CEScrollBox::getInnerRect() { return m_viewRect; }
void CEScrollBox::paintContent() {}
void CEScrollBox::setContentSize(int width, int height)
{
    m_contentWidth = width;
    m_contentHeight = height;
}
void CEScrollBox::scrollBy(float /*dx*/, float /*dy*/) {}
int CEScrollBox::verticalBarWidth() const { return 0; }
int CEScrollBox::horizontalBarHeight() const { return 0; }
int CEScrollBox::updateBar(CEScrollBar* /*bar*/, int /*content*/, int /*view*/) { return 0; }
