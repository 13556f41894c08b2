// CENotebook: a container whose children are pages, of which only the active
// one is laid out visibly, painted, hit and given keys. Its painter
// (a CENotebookPainter) draws the tabs from the page titles and answers which
// tab lies under a point; a click on a tab switches the page, a move records
// the tab under the pointer.
//
// The active index is stored as set and clamped to 0 .. page count - 1
// wherever it is used, so it survives adding and removing pages.
#pragma once

#include <cstdint>
#include <vector>

#include "text/QelString.h"
#include "window/Window.h"

class CENotebook : public CEBaseContainer {
public:
    CENotebook(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CENotebook() override;

    // Appends a tab title; the page itself is any window created with the
    // notebook as its parent.
    void addPage(const CQelString& title);
    int getPageTitleCount() const { return static_cast<int>(m_pageTitles.size()); }
    // Empty outside the titles.
    CQelString getPageTitle(int index) const;
    void setPageTitle(int index, const CQelString& title);

    // Stored unchecked.
    void setActivePage(int index) { m_activePage = index; }
    int getActivePage() const { return m_activePage; }
    // The stored index clamped to the pages; 0 without pages.
    int getClampedActivePage();
    // The child at the clamped active index; null without pages.
    CEBaseWindow* getActivePageWindow();
    // The child at the index clamped to the pages; null without pages.
    CEBaseWindow* getPage(int index);
    int getPageCount() { return getChildCount(); }
    // The tab under the pointer at the last move; -1 for none.
    int getHoverTab() const { return m_hoverTab; }
    // The first tab the painter shows (earlier tabs are scrolled away).
    void setFirstTab(int index) { m_firstTab = index < 0 ? 0 : index; }
    int getFirstTab() const { return m_firstTab; }

    void updateLayoutRecursive() override;
    // Only while visible.
    void paint() override;
    // Only the active page.
    void paintChildren() override;
    CEBaseWindow* hitTest(const CIVector2& p) override;
    // (x, y) relative to the inner rectangle, as the desktop delivers them.
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;
    void onFocusGained() override;
    void onFocusLost() override;

protected:
    // The point relative to the notebook's top-left corner.
    CIVector2 toWindowPoint(int x, int y);
    // The painter's tab under a point relative to the top-left corner.
    int tabAt(const CIVector2& p);

    int32_t m_activePage = 0;
    int32_t m_hoverTab = -1;
    std::vector<CQelString> m_pageTitles;
    int32_t m_firstTab = 0;
};
