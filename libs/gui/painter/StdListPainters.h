// The standard painters of the collection controls: the list box (a white
// field left of its scroll-bar column, items with a check cell in a check
// list, every selected item in white on a dark bar) and the
// notebooks (a row of tabs over a tiled page background, or no border at
// all). Skins come from the painted window's desktop (desktop/Skin.h).
#pragma once

#include <cstdint>

#include "painter/Painter.h"

class CEListBoxElement;

class CEStdListBoxPainter : public CEListBoxPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    // The canvas text height at the painter's font size (which stays set);
    // in a check list at least the symbol-cell height.
    int getLineHeight(CEBaseWindow* listBox) override;
    // A selected item: the bar across the item area one line high, then the
    // text in white (black again after it).
    void paintItem(CEBaseWindow* listBox, CQelCanvas* canvas, int index, const CQelString& text, bool checked,
                   int value, int y) override;
    // Inset by half the grey top-edge height, left of the scroll-bar column.
    CIntRect getItemArea(CEBaseWindow* listBox) override;
    CEScrollBarPainter* createScrollBarPainter() override;
    // A column one symbol cell wide at the right edge, as tall as the box.
    void getScrollBarBounds(CEBaseWindow* listBox, int& x, int& y, int& width, int& height) override;
    int getCheckColumnWidth(CEBaseWindow* listBox) override;

    float getFontSize() const { return m_fontSize; }

protected:
    float m_fontSize = 8.0f;
};

class CEStdNotebookPainter : public CENotebookPainter {
public:
    // Measures the tab height with the desktop canvas's current font.
    explicit CEStdNotebookPainter(CEDesktop* desktop);

    // Below the tab row, right of half a grey corner.
    void getClientRect(CEBaseWindow* window, CIntRect& out) override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    // p relative to the notebook's top-left corner; every edge of a tab
    // counts as inside.
    STabHit hitTestTab(CEBaseWindow* notebook, const CIVector2& p) override;
    // Tab k relative to the notebook's top-left corner, measured with the
    // canvas's current font as the paint and hitTestTab measure it; empty
    // outside the shown tabs.
    CIntRect getTabRect(CEBaseWindow* notebook, int k);

    // Measured at construction and at every paint.
    int getTabHeight() const { return m_tabHeight; }

protected:
    // The label of tab k: its page title, or "caption" past the titles.
    static CQelString tabLabel(CEBaseWindow* notebook, int k);

    int32_t m_tabHeight = 0;
};

// The pages alone, in the whole window rectangle: no tabs, no background.
class CENotebookNoBorderPainter : public CENotebookPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};
