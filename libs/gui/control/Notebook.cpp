#include "control/Notebook.h"

#include <algorithm>

#include "painter/Painter.h"

CENotebook::CENotebook(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
}

CENotebook::~CENotebook() = default;

void CENotebook::addPage(const CQelString& title) { m_pageTitles.push_back(title); }

CQelString CENotebook::getPageTitle(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pageTitles.size()))
        return CQelString();
    return m_pageTitles[static_cast<size_t>(index)];
}

void CENotebook::setPageTitle(int index, const CQelString& title)
{
    if (index >= 0 && index < static_cast<int>(m_pageTitles.size()))
        m_pageTitles[static_cast<size_t>(index)] = title;
}

int CENotebook::getClampedActivePage()
{
    const int count = getChildCount();
    return count > 0 ? std::clamp(m_activePage, 0, count - 1) : 0;
}

CEBaseWindow* CENotebook::getActivePageWindow() { return getPage(m_activePage); }

CEBaseWindow* CENotebook::getPage(int index)
{
    const int count = getChildCount();
    if (count <= 0)
        return nullptr;
    return getChild(std::clamp(index, 0, count - 1));
}

void CENotebook::updateLayoutRecursive()
{
    CEWindowKeepAlive keep(this);
    applyRelativeRect();
    const CIntRect inner = getInnerRect();
    const CIntRect client = getClientArea();
    for (size_t i = 0; i < m_children.size(); ++i) {
        qel_refptr<CEBaseWindow> page = m_children[i];
        if (!page)
            continue;
        page->setBounds(CIntRect(0, 0, inner.width(), inner.height()));
        page->setClientRect(CIntRect(0, 0, client.width(), client.height()));
    }
    applyRelativeRect();
    for (size_t i = 0; i < m_children.size(); ++i) {
        qel_refptr<CEBaseWindow> page = m_children[i];
        if (page)
            page->updateLayoutRecursive();
    }
}

void CENotebook::paint()
{
    if (m_visible)
        CEBaseWindow::paint();
}

void CENotebook::paintChildren()
{
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->paint();
}

CEBaseWindow* CENotebook::hitTest(const CIVector2& p)
{
    if (!m_visible || p.x < 0 || p.x >= width() || p.y < 0 || p.y >= height())
        return nullptr;
    CEBaseWindow* page = getActivePageWindow();
    if (!page)
        return this;
    const CIntRect inner = getInnerRect();
    const CIVector2 q(p.x + getLeft() - inner.m_min.x - page->getLeft(),
                      p.y + getTop() - inner.m_min.y - page->getTop());
    CEBaseWindow* hit = page->hitTest(q);
    return hit ? hit : this;
}

CIVector2 CENotebook::toWindowPoint(int x, int y)
{
    const CIntRect inner = getInnerRect();
    return CIVector2(x + inner.m_min.x - getLeft(), y + inner.m_min.y - getTop());
}

int CENotebook::tabAt(const CIVector2& p)
{
    auto* painter = dynamic_cast<CENotebookPainter*>(m_painter.get());
    if (!painter)
        return -1;
    qel_refptr<CEBasePainter> keepPainter(painter);
    const STabHit hit = painter->hitTestTab(this, p);
    return hit.found ? hit.index : -1;
}

void CENotebook::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    // No click focus: the pages' controls take it.
    CEBaseWindow::onMouseDown(x, y, button);
    const int tab = tabAt(toWindowPoint(x, y));
    if (tab >= 0 && tab != m_activePage)
        m_activePage = tab;
}

void CENotebook::onMouseUp(int x, int y, int button) { CEBaseWindow::onMouseUp(x, y, button); }

void CENotebook::onMouseMove(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onMouseMove(x, y, button);
    m_hoverTab = tabAt(toWindowPoint(x, y));
}

void CENotebook::onKeyDown(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onKeyDown(key, modifiers);
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->onKeyDown(key, modifiers);
}

void CENotebook::onKeyUp(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onKeyUp(key, modifiers);
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->onKeyUp(key, modifiers);
}

void CENotebook::onChar(char16_t character, int modifiers)
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onChar(character, modifiers);
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->onChar(character, modifiers);
}

void CENotebook::onFocusGained()
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onFocusGained();
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->onFocusGained();
}

void CENotebook::onFocusLost()
{
    CEWindowKeepAlive keep(this);
    CEBaseWindow::onFocusLost();
    if (qel_refptr<CEBaseWindow> page = getActivePageWindow())
        page->onFocusLost();
}
