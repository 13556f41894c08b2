/*
 * Keeps the panels' texts and widths behind one index check and derives the bar's rectangle from
 * the parent's size at each layout pass.
 */
#include "control/StatusBar.h"

CEStatusBar::CEStatusBar(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseWindow(desktop, parent, painter)
{
    m_panelText.fill(CQelString(u"Text"));
    m_panelWidth[0] = 100;
}

CEStatusBar::~CEStatusBar() = default;

void CEStatusBar::updateLayoutRecursive()
{
    CEBaseWindow* parent = getParent();
    if (!parent)
        return;
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();
    // With a parent 300 high and a bar 20 high, y runs from 280 to 300; height() is read before
    // the new bounds are set, so the thickness carries over.
    setBounds(CIntRect(0, parentHeight - height(), parentWidth, parentHeight));
}

void CEStatusBar::setPanelText(int index, const CQelString& text)
{
    if (isPanel(index))
        m_panelText[static_cast<size_t>(index)] = text;
}

CQelString CEStatusBar::getPanelText(int index) const
{
    return isPanel(index) ? m_panelText[static_cast<size_t>(index)] : CQelString();
}

void CEStatusBar::setPanelWidth(int index, int width)
{
    if (isPanel(index))
        m_panelWidth[static_cast<size_t>(index)] = width;
}

int CEStatusBar::getPanelWidth(int index) const
{
    return isPanel(index) ? m_panelWidth[static_cast<size_t>(index)] : 0;
}
