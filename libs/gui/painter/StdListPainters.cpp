/*
 * Draws list boxes and notebooks with tabs from the desktop's skin, and answers the layout
 * questions that go with them. Sizes come from the skin's pieces and from measuring text on the
 * desktop's canvas; a missing skin makes the skin's share 0. The list box is split into an item
 * area and a scroll bar column one skin cell wide, and the methods must agree on that split. The
 * notebook keeps its tab height between calls: the constructor sets it, paint renews it, and the
 * client and tab rectangles depend on it.
 */
#include "painter/StdListPainters.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "painter/StdScrollPainters.h"
#include "window/Window.h"

namespace {

// Null at any step gives null, so callers need only one test.
CEDesktopSkin* skinOf(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    return desktop ? desktop->getSkin() : nullptr;
}

CQelCanvas* canvasOf(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    return desktop ? desktop->getCanvas() : nullptr;
}

// Width of the scroll bar column and of a check symbol's cell; 0 without a skin, and the white
// field then covers the whole list.
int cellWidth(CEBaseWindow* window)
{
    CEDesktopSkin* skin = skinOf(window);
    return skin ? skin->getCellWidth() : 0;
}

// Must be matched by a PopWindow on the same canvas once the contents are drawn.
void pushWindow(CQelCanvas* canvas, const CIntRect& r)
{
    canvas->PushWindow(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                       static_cast<float>(r.m_max.y));
}

// The bar behind a selected row.
const CVector3 kSelectionColour(0.1f, 0.2f, 0.55f);

void setBrush(CQelCanvas* canvas, float r, float g, float b)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(CVector3(r, g, b));
}

} // namespace

// ---------------------------------------------------------------------------
void CEStdListBoxPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* list = dynamic_cast<CEListBox*>(window);
    if (!list || !canvas)
        return;
    const int W = cellWidth(window);
    if (CQelFont* font = canvas->Font()) {
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));
        font->setSize(m_fontSize);
    }
    setBrush(canvas, 1.0f, 1.0f, 1.0f);
    if (CQelPen* pen = canvas->Pen())
        pen->setColor(CVector3(0.0f, 0.0f, 0.0f));
    const CIntRect r = list->getWindowRect();
    // The white field, leaving the scroll bar's column free.
    canvas->RectangleFill(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y),
                          static_cast<float>(r.m_max.x - W), static_cast<float>(r.m_max.y), di_normal());
    if (list->hasFocus()) {
        // A three-pixel bar at the right edge of the item area.
        CIntRect a = getItemArea(list);
        // getItemArea counts from the list's own corner, while this method draws in the window
        // rectangle's frame, so the origin is added.
        a.m_min.x += r.m_min.x;
        a.m_max.x += r.m_min.x;
        a.m_min.y += r.m_min.y;
        a.m_max.y += r.m_min.y;
        setBrush(canvas, 0.0f, 0.0f, 0.0f);
        canvas->FrameRect(static_cast<float>(a.m_max.x - 3), static_cast<float>(a.m_min.y),
                          static_cast<float>(a.m_max.x), static_cast<float>(a.m_max.y), di_normal());
    }
    paintOverlay(window, canvas);
}

// Measures with the desktop's canvas and leaves its font at m_fontSize. The size must be set
// before TextHeight, or the height would follow whatever was drawn last. In a check list a row is
// at least as high as the skin's cell: text 12 and cell 16 give 16.
int CEStdListBoxPainter::getLineHeight(CEBaseWindow* listBox)
{
    CQelCanvas* canvas = canvasOf(listBox);
    if (!canvas)
        return 0;
    if (CQelFont* font = canvas->Font())
        font->setSize(m_fontSize);
    int h = static_cast<int>(canvas->TextHeight());
    auto* list = dynamic_cast<CEListBox*>(listBox);
    if (list && list->isCheckList()) {
        CEDesktopSkin* skin = skinOf(listBox);
        if (skin && skin->getCellHeight() > h)
            h = skin->getCellHeight();
    }
    return h;
}

// Coordinates count from the item area's left edge, so the selection bar runs from 0 to that
// area's width. The bar goes down before the text, which would otherwise be hidden.
void CEStdListBoxPainter::paintItem(CEBaseWindow* listBox, CQelCanvas* canvas, int index, const CQelString& text,
                                    bool checked, int /*value*/, int y)
{
    auto* list = dynamic_cast<CEListBox*>(listBox);
    if (!list || !canvas)
        return;
    const float fy = static_cast<float>(y);
    // A selected row is a dark bar across the item area with its text in
    // white: lines at its edges would run through the glyphs of rows as
    // tight as the font.
    const bool selected = list->isSelected(index);
    CQelFont* font = canvas->Font();
    if (selected) {
        const float w = static_cast<float>(getItemArea(list).width());
        const float h = static_cast<float>(list->getLineHeight());
        setBrush(canvas, kSelectionColour.x, kSelectionColour.y, kSelectionColour.z);
        canvas->RectangleFill(0.0f, fy, w, fy + h, di_normal());
        if (font)
            font->setColor(CVector3(1.0f, 1.0f, 1.0f));
    }
    if (list->isCheckList()) {
        const int W = cellWidth(listBox);
        // The symbol starts at 2 and takes W, so two pixels stay free before the text: with W = 16
        // it ends at 18 and the text starts at 20.
        canvas->TextOutXY(static_cast<float>(W + 4), fy, text);
        if (CEDesktop* desktop = list->getDesktop())
            desktop->drawButtonCell(2, y, 3, checked ? 0 : 2);
    } else {
        canvas->TextOutXY(2.0f, fy, text);
    }
    // Unselected rows set no colour themselves, so black has to be restored here or the rows after
    // a selected one would come out white.
    if (selected && font)
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));
}

// In the list's own coordinates, not the window rectangle's. A 200 by 100 list with W = 16 and e =
// 4 gives (4, 4, 180, 96).
CIntRect CEStdListBoxPainter::getItemArea(CEBaseWindow* listBox)
{
    if (!listBox)
        return CIntRect(0, 0, 0, 0);
    CEDesktopSkin* skin = skinOf(listBox);
    const int e = skin && skin->grayTopBottom ? skin->grayTopBottom->getHeight() / 2 : 0;
    const int W = cellWidth(listBox);
    return CIntRect(e, e, listBox->width() - W - e, listBox->height() - e);
}

// Makes a new painter on each call and keeps no pointer to it.
CEScrollBarPainter* CEStdListBoxPainter::createScrollBarPainter() { return new CEStdScrollBarPainter(); }

// Covers exactly the column that paint leaves out of the white field, in the window rectangle's
// frame: a right edge of 300 and W = 16 give x = 284. Without a list the four outputs keep their
// values.
void CEStdListBoxPainter::getScrollBarBounds(CEBaseWindow* listBox, int& x, int& y, int& width, int& height)
{
    if (!listBox)
        return;
    const CIntRect r = listBox->getWindowRect();
    const int W = cellWidth(listBox);
    x = r.m_max.x - W;
    y = r.m_min.y;
    width = W;
    height = r.height();
}

// The symbol's left offset of 2 plus its cell, matching paintItem.
int CEStdListBoxPainter::getCheckColumnWidth(CEBaseWindow* listBox) { return cellWidth(listBox) + 2; }

// ---------------------------------------------------------------------------
CEStdNotebookPainter::CEStdNotebookPainter(CEDesktop* desktop)
{
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    const float text = canvas ? canvas->TextHeight() : 0.0f;
    // Gives the rectangles a usable height before the first paint: text 12 and hh = 4 make 20.
    m_tabHeight = static_cast<int>(text + 2.0f * static_cast<float>(hh));
}

// Relies on the current m_tabHeight and answers in the window rectangle's frame; out is left alone
// without a window.
void CEStdNotebookPainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (!window)
        return;
    CEDesktopSkin* skin = skinOf(window);
    const int hw = skin ? skin->getHalfCornerWidth() : 0;
    const CIntRect r = window->getWindowRect();
    out = CIntRect(r.m_min.x + hw, r.m_min.y + m_tabHeight + 4, r.m_max.x, r.m_max.y);
}

// Pages may outnumber titles, and the rest share a fixed label. Painting and measuring both come
// through here, so tab widths agree with the drawn text.
CQelString CEStdNotebookPainter::tabLabel(CEBaseWindow* notebook, int k)
{
    auto* book = dynamic_cast<CENotebook*>(notebook);
    if (book && k < book->getPageTitleCount())
        return book->getPageTitle(k);
    return CQelString(u"caption");
}

void CEStdNotebookPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* book = dynamic_cast<CENotebook*>(window);
    if (!book || !canvas)
        return;
    // The book is still used after its children have painted, so it is held until the end of this
    // method.
    CEWindowKeepAlive keep(book);
    CEDesktop* desktop = book->getDesktop();
    CEDesktopSkin* skin = skinOf(book);
    const int hw = skin ? skin->getHalfCornerWidth() : 0;
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    // Has to come before getClientRect below, since the font may have changed since the last
    // measurement.
    m_tabHeight = static_cast<int>(canvas->TextHeight() + 2.0f * static_cast<float>(hh));

    const CIntRect r = book->getWindowRect();
    const int count = book->getPageCount();
    const int current = book->getClampedActivePage();
    int x = r.m_min.x + hw;
    // Tabs scrolled off before the first one take no room. Only the current tab gets a frame; the
    // others are bare text.
    for (int k = book->getFirstTab(); k < count; ++k) {
        const CQelString label = tabLabel(book, k);
        const int tw = static_cast<int>(canvas->TextWidth(label) + 2.0f * static_cast<float>(hw));
        if (k == current && desktop && skin) {
            const CIntRect tab(x, r.m_min.y + hh, x + tw, r.m_min.y + m_tabHeight + hh);
            desktop->drawSkinFrame(tab, skin->blueButton.pressed.get(), skin->blueButton.inner, di_alpha_combine());
        }
        canvas->TextOutXY(static_cast<float>(x + hw), static_cast<float>(r.m_min.y + 2 * hh), label);
        // getTabRect repeats this step and the width above; change them together, or clicks will
        // miss the drawn tabs.
        x += tw + 3 * hw;
    }

    CIntRect c;
    getClientRect(book, c);
    if (skin && skin->formBackground)
        canvas->DrawRepeat(static_cast<float>(c.m_min.x), static_cast<float>(c.m_min.y),
                           static_cast<float>(c.width()), static_cast<float>(c.height()),
                           skin->formBackground.get(), di_normal());
    // The background is drawn in the outer frame first, then the children inside the pushed
    // window; the overlay waits for the pop so that it lies over them.
    pushWindow(canvas, c);
    book->paintChildren();
    canvas->PopWindow();
    paintOverlay(book, canvas);
}

// p counts from the notebook's corner, as getTabRect does. Edges belong to the tab, the gaps of 3
// * hw between tabs hit nothing, and the first match wins.
STabHit CEStdNotebookPainter::hitTestTab(CEBaseWindow* notebook, const CIVector2& p)
{
    STabHit hit;
    auto* book = dynamic_cast<CENotebook*>(notebook);
    if (!book || !canvasOf(notebook))
        return hit;
    for (int k = book->getFirstTab(); k < book->getPageCount(); ++k) {
        const CIntRect tab = getTabRect(book, k);
        if (p.x >= tab.m_min.x && p.x <= tab.m_max.x && p.y >= tab.m_min.y && p.y <= tab.m_max.y) {
            hit.found = true;
            hit.index = k;
            return hit;
        }
    }
    return hit;
}

CIntRect CEStdNotebookPainter::getTabRect(CEBaseWindow* notebook, int k)
{
    auto* book = dynamic_cast<CENotebook*>(notebook);
    CQelCanvas* canvas = canvasOf(notebook);
    // The loop below has no end condition of its own; this range check guarantees that i reaches
    // k.
    if (!book || !canvas || k < book->getFirstTab() || k >= book->getPageCount())
        return CIntRect(0, 0, 0, 0);
    CEDesktopSkin* skin = skinOf(book);
    const int hw = skin ? skin->getHalfCornerWidth() : 0;
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    // Starts at hw without the window's origin, unlike paint. With hw = 5 and text widths 40 and
    // 30, tab 0 spans 5 to 55 and tab 1 spans 70 to 110.
    int x = hw;
    for (int i = book->getFirstTab();; ++i) {
        const int tw = static_cast<int>(canvas->TextWidth(tabLabel(book, i)) + 2.0f * static_cast<float>(hw));
        if (i == k)
            return CIntRect(x, hh, x + tw, hh + m_tabHeight);
        x += tw + 3 * hw;
    }
}

// ---------------------------------------------------------------------------
void CENotebookNoBorderPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    // The whole window serves as the starting value, should getClientRect leave it unchanged.
    CIntRect inner = window->getWindowRect();
    getClientRect(window, inner);
    pushWindow(canvas, inner);
    window->paintChildren();
    canvas->PopWindow();
    paintOverlay(window, canvas);
}
