/*
 * Draws a scroll bar and answers where its parts lie. The paint and the hit test take the thumb's
 * place from the same two helpers, so what is drawn and what is hit agree; positionFromPoint is
 * the inverse of that mapping. Lengths are counted in skin cells: one for each arrow and one for
 * the thumb, which leaves the bar length less three cells as the thumb's travel. Nothing is
 * cached, so a changed skin, size or position counts at the next call.
 */
#include "painter/StdScrollPainters.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "window/Window.h"

namespace {

CEDesktopSkin* skinOf(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    return desktop ? desktop->getSkin() : nullptr;
}

CIVector2 cellSize(CEBaseWindow* window)
{
    CEDesktopSkin* skin = skinOf(window);
    // With no skin the cell is empty, so the strict comparisons in hitTest can find no arrow and
    // no thumb, only track.
    return skin ? CIVector2(skin->getCellWidth(), skin->getCellHeight()) : CIVector2(0, 0);
}

// The thumb's offset from the start of the bar along its length: one arrow
// cell, then the fraction of the room left after the arrows and the thumb.
int thumbOffset(float fraction, int length, int cell)
{
    // On a bar of 100 with cells of 16 the travel is 52: fraction 0.5 gives 16 + 26 = 42, and the
    // -0.2 of an empty range gives 5.6, which puts the thumb partly over the first arrow.
    const float offset = static_cast<float>(cell) + fraction * static_cast<float>(length - 3 * cell);
    // Far outside any bar: keeps the conversion defined.
    if (!(std::fabs(offset) < 1.0e9f))
        return offset > 0.0f ? 1000000000 : -1000000000;
    // Truncates toward zero. NaN does not get here, because the negated comparison above is true
    // for it.
    return static_cast<int>(offset);
}

} // namespace

float CEStdScrollBarPainter::thumbFraction(const CEScrollBar* bar)
{
    if (!bar)
        return -0.2f;
    const float f = bar->getRelativePosition();
    // An infinite or NaN position is shown like an empty range, so callers get a finite fraction.
    return std::isfinite(f) ? f : -0.2f;
}

void CEStdScrollBarPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* bar = dynamic_cast<CEScrollBar*>(window);
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    // Without a skin nothing of the bar is drawn, but the overlay below still is.
    if (bar && canvas && skin) {
        const int W = skin->getCellWidth(), H = skin->getCellHeight();
        const CIntRect r = bar->getWindowRect();
        const int L = r.m_min.x, T = r.m_min.y, R = r.m_max.x, B = r.m_max.y;
        const float f = thumbFraction(bar);
        const int thumbRow = bar->hasFocus() ? 1 : 0;
        if (bar->getOrientation()) {
            // The track fills just the gap between the arrows; a bar of 100 with cells of 16 gets
            // 68.
            canvas->DrawRepeat(static_cast<float>(L + W), static_cast<float>(T), static_cast<float>((R - L) - 2 * W),
                               static_cast<float>(H), skin->grayBackground.get(), di_normal());
            desktop->drawButtonCell(L, T, 6, bar->isDecrementPressed() ? 3 : 2);
            desktop->drawButtonCell(R - W, T, 6, bar->isIncrementPressed() ? 1 : 0);
            // Drawn last so that the thumb lies on top where it overlaps an arrow.
            desktop->drawButtonCell(L + thumbOffset(f, R - L, W), T, 4, thumbRow);
        } else {
            canvas->DrawRepeat(static_cast<float>(L), static_cast<float>(T + H), static_cast<float>(W),
                               static_cast<float>((B - T) - 2 * H), skin->grayBackground.get(), di_normal());
            desktop->drawButtonCell(L, T, 0, bar->isDecrementPressed() ? 1 : 0);
            desktop->drawButtonCell(L, B - H, 0, bar->isIncrementPressed() ? 3 : 2);
            desktop->drawButtonCell(L, T + thumbOffset(f, B - T, H), 4, thumbRow);
        }
    }
    paintOverlay(window, canvas);
}

int CEStdScrollBarPainter::hitTest(CEBaseWindow* scrollBar, const CIVector2& p)
{
    auto* bar = dynamic_cast<CEScrollBar*>(scrollBar);
    if (!bar)
        return ScrollPartNone;
    const CIVector2 cell = cellSize(bar);
    // Measured along the bar (a) and across it (b).
    const bool horizontal = bar->getOrientation();
    // Swapping the axes here lets one set of tests serve both orientations. The point is relative
    // to the bar's own corner.
    const int a = horizontal ? p.x : p.y, b = horizontal ? p.y : p.x;
    const int W = horizontal ? cell.x : cell.y, H = horizontal ? cell.y : cell.x;
    const int L = horizontal ? bar->width() : bar->height();
    const int E = horizontal ? bar->height() : bar->width();
    const int T = thumbOffset(thumbFraction(bar), L, W);
    const bool acrossCell = 0 < b && b < H;
    // The arrows are tested before the thumb, so an arrow wins where the thumb overlaps it. With
    // length 100, cell 16 and the thumb at 42, the first arrow answers for 1 to 15, the second for
    // 85 to 99 and the thumb for 43 to 57.
    if (0 < a && a < W && acrossCell)
        return ScrollPartFirstArrow;
    if (L - W < a && a < L && acrossCell)
        return ScrollPartSecondArrow;
    if (T < a && a < T + W && acrossCell)
        return ScrollPartThumb;
    // Takes what is left inside the bar, including points beside the cells on a bar wider than one
    // cell. In the same example 30 is before the thumb and 70 after it.
    if (0 < a && a < L && 0 < b && b < E)
        return a < T ? ScrollPartTrackBefore : ScrollPartTrackAfter;
    return ScrollPartNone;
}

float CEStdScrollBarPainter::positionFromPoint(CEBaseWindow* scrollBar, const CIVector2& p)
{
    auto* bar = dynamic_cast<CEScrollBar*>(scrollBar);
    if (!bar)
        return 0.0f;
    const CIVector2 cell = cellSize(bar);
    // The fraction that would put the thumb's start at the point: 42 on a bar of 100 with cells of
    // 16 gives 26 / 52 = 0.5.
    if (bar->getOrientation())
        return static_cast<float>(p.x - cell.x) / static_cast<float>(bar->width() - 3 * cell.x);
    return static_cast<float>(p.y - cell.y) / static_cast<float>(bar->height() - 3 * cell.y);
}

CIVector2 CEStdScrollBarPainter::getButtonSize(CEBaseWindow* scrollBar) { return cellSize(scrollBar); }
