/*
 * Paints the desktop's backdrop: a slowly drifting cloud picture or a plain colour, then a banner
 * and a panel of rotating help pages. paintBackground drives it all from the desktop's time, and
 * state changes happen while painting, so clouds and pages advance only when it is called. Two
 * time controls hold the running transitions: one blends cloud pictures, the other fades from page
 * to page. The panel's position is computed from the banner's size and the left margin to keep
 * clear, so the layout helpers and the banner painting have to agree.
 */
#include "desktop/BitmapDesktopPainter.h"

#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopHelpText.h"
#include "desktop/DesktopLink.h"
#include "font/QelFont.h"
#include "html/Html.h"
#include "math/Box.h"
#include "math/Numeric.h"
#include "resource/BitmapReference.h"
#include "time/TimeDataSource.h"

// The start page is random and may exceed the number of pages, since none has been added yet.
// paintHelpPages reduces it later: 737 with 5 pages becomes page 2.
CEBitmapDesktopPainter::CEBitmapDesktopPainter(CEDesktop* desktop)
    : m_cloudControl(new CListTimeControl<int>(0.0, 1.0, 4.0, new CDesktopTimeDataSource(desktop))),
      m_desktop(desktop ? desktop->getLink() : nullptr), m_pageIndex(randomInt(1000)),
      m_helpControl(new CListQueueTimeControl<int>(1.0, new CDesktopTimeDataSource(desktop)))
{
}

CEBitmapDesktopPainter::~CEBitmapDesktopPainter()
{
    m_helpControl = nullptr;
    m_pages.clear();
    m_clouds.clear();
    m_banner = nullptr;
    m_backgroundPicture = nullptr;
    m_cloudControl = nullptr;
}

void CEBitmapDesktopPainter::addCloud(CBitmapReference* cloud)
{
    // Refusing null keeps each entry of m_clouds non-null, which the painting code relies on when
    // it dereferences them.
    if (!cloud)
        return;
    m_clouds.emplace_back(cloud);
    if (CQelBitmap* bitmap = cloud->getBitmap())
        bitmap->setCompression(false);
}

void CEBitmapDesktopPainter::setBanner(CBitmapReference* banner) { m_banner = banner; }

void CEBitmapDesktopPainter::addHelpPage(const CQelString& title, CBitmapReference* picture,
                                         const CQelString& fileName)
{
    addHelpPage(title, picture, fileName, CHtmlServices::installed());
}

void CEBitmapDesktopPainter::addHelpPage(const CQelString& title, CBitmapReference* picture,
                                         const CQelString& fileName, CHtmlServices* html)
{
    m_pages.emplace_back(new CEDesktopHelpText(title, picture, fileName, html));
}

CEDesktop* CEBitmapDesktopPainter::getDesktop() const { return m_desktop ? m_desktop->get() : nullptr; }

CEDesktopHelpText* CEBitmapDesktopPainter::getHelpPage(int index) const
{
    return index >= 0 && index < getHelpPageCount() ? m_pages[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------
void CEBitmapDesktopPainter::paintBackground(CEDesktop* desktop, CQelCanvas* canvas)
{
    if (!desktop || !canvas)
        return;
    const double time = desktop->getTime();

    // The next change lies 3 seconds ahead plus twice a random unit: at time 10 with 0.5 drawn, it
    // is due after 14. The new pick may be the same cloud again.
    if (time > m_nextCloudChange && !m_clouds.empty()) {
        m_cloudControl->setValue(randomInt(getCloudCount()));
        m_nextCloudChange = time + 3.0 + 2.0 * static_cast<double>(randomUnit());
    }
    m_cloudControl->update();

    // Without clouds the plain colour is all that is painted; banner and help pages are not
    // reached.
    if (m_clouds.empty()) {
        fillBackground(desktop, canvas);
        return;
    }
    // The first cloud's size stands for all of them, so the source rectangles in paintClouds fit
    // the others only if they are equally large.
    const int cloudWidth = m_clouds[0]->getWidth(), cloudHeight = m_clouds[0]->getHeight();
    if (m_displayMode == 2 && cloudWidth > 0 && cloudHeight > 0)
        paintClouds(desktop, canvas, time, static_cast<float>(cloudWidth), static_cast<float>(cloudHeight));
    else
        fillBackground(desktop, canvas);

    paintBanner(canvas);
    if (!m_pages.empty())
        paintHelpPages(canvas, time);
}

void CEBitmapDesktopPainter::fillBackground(CEDesktop* desktop, CQelCanvas* canvas)
{
    CQelBrush* brush = canvas->Brush();
    if (brush)
        brush->setColor(m_backgroundColour);
    canvas->RectangleFill(0.0f, 0.0f, static_cast<float>(desktop->getWidth()), static_cast<float>(desktop->getHeight()),
                          di_normal());
    // The brush is shared with later drawing, which gets it back white.
    if (brush)
        brush->setColor(CVector3(1.0f, 1.0f, 1.0f));
}

void CEBitmapDesktopPainter::paintClouds(CEDesktop* desktop, CQelCanvas* canvas, double time, float cloudWidth,
                                         float cloudHeight)
{
    const float wd = static_cast<float>(desktop->getWidth()), hd = static_cast<float>(desktop->getHeight());
    // The larger ratio makes the picture cover the whole desktop, cropping the excess. For 1920 x
    // 1080 and a 1024 x 1024 cloud s is 1.875, so the destination is 1920 x 1920 and reaches from
    // y -420 to 1500.
    const float s = std::max(wd / cloudWidth, hd / cloudHeight);
    const CRect destination(wd / 2.0f - cloudWidth * s / 2.0f, hd / 2.0f - cloudHeight * s / 2.0f,
                            wd / 2.0f + cloudWidth * s / 2.0f, hd / 2.0f + cloudHeight * s / 2.0f);
    auto draw = [&](int k, float visibility) {
        // The control's keys are plain numbers, so one that names no cloud is skipped rather than
        // used as an index.
        if (k < 0 || k >= getCloudCount())
            return;
        // An angle in radians: a full circle takes 10 pi, about 31.4 seconds, and the 2 * k offset
        // puts each cloud at a different point of it.
        const double a = 2.0 * k + time / 5.0;
        // The cosine is mapped to 0 to 1, so x stays between 0 and half the width. The window is
        // half the picture wide, so for 1024 pixels it starts at 512 at most and ends at 1024,
        // inside the picture.
        const float x = cloudWidth / 2.0f * static_cast<float>(0.5 * std::cos(a) + 0.5);
        const float y = cloudHeight / 2.0f * static_cast<float>(0.5 * std::sin(a) + 0.5);
        const CRect source(x, y, x + cloudWidth / 2.0f, y + cloudHeight / 2.0f);
        canvas->DrawStretch(destination, source, m_clouds[static_cast<size_t>(k)]->getBitmap(),
                            di_alpha_combine(visibility));
    };
    const int entries = m_cloudControl->getEntryCount();
    // With no entries in the control, its current value is drawn fully visible.
    if (entries == 0) {
        draw(m_cloudControl->getValue(), 1.0f);
        return;
    }
    for (int i = 0; i < entries; ++i) {
        const CListTimeControl<int>::Entry* entry = m_cloudControl->getEntry(i);
        draw(entry->key, m_cloudControl->getVisibility(entry));
    }
}

float CEBitmapDesktopPainter::bannerBottom(float canvasWidth) const
{
    if (!m_banner || m_banner->getWidth() <= 0 || m_banner->getHeight() <= 0)
        return 0.0f;
    // Must match paintBanner: top at 100, 80 percent of the canvas width, aspect kept. A 400 x 100
    // banner on a 1000 pixel canvas is 800 x 200 and ends at 300.
    return 100.0f + canvasWidth * 0.8f * static_cast<float>(m_banner->getHeight()) /
                        static_cast<float>(m_banner->getWidth());
}

CRect CEBitmapDesktopPainter::getPanelRect(CQelCanvas* canvas) const
{
    const float wc = static_cast<float>(canvas->getWidth()), hc = static_cast<float>(canvas->getHeight());
    // Pushed right of the buttons and below the banner, the panel narrows
    // and shortens; it never reaches past the canvas's edges.
    const float right = wc - kPanelRight, bottom = hc - kPanelBottom;
    // The cap at the right edge is applied last, so a canvas that is too narrow gives a panel of
    // zero width, not an inverted one.
    const float left = std::min(std::max(wc - kPanelLeft, m_clearLeft + kPanelGap), right);
    const float top = std::min(std::max(kPanelTop, bannerBottom(wc) + kPanelGap), bottom);
    return CRect(left, top, right, bottom);
}

CRect CEBitmapDesktopPainter::getPageRect(CQelCanvas* canvas) const
{
    const CRect panel = getPanelRect(canvas);
    // Both constants are distances from the canvas's right edge, so their difference is the gap
    // between panel and page. It is reused for the top and right, while the bottom gets no inset.
    const float inset = kPanelLeft - kPageLeft;
    return CRect(panel.m_min.x + inset, panel.m_min.y + inset, std::max(panel.m_min.x + inset, panel.m_max.x - inset),
                 panel.m_max.y);
}

void CEBitmapDesktopPainter::paintBanner(CQelCanvas* canvas)
{
    if (!m_banner)
        return;
    const int bw = m_banner->getWidth(), bh = m_banner->getHeight();
    if (bw <= 0 || bh <= 0)
        return;
    const float wc = static_cast<float>(canvas->getWidth());
    const float f = wc * 0.8f / static_cast<float>(bw);
    const float w = f * static_cast<float>(bw), h = f * static_cast<float>(bh);
    canvas->DrawStretch(CRect(wc / 2.0f - w / 2.0f, 100.0f, wc / 2.0f + w / 2.0f, 100.0f + h),
                        CRect(0.0f, 0.0f, static_cast<float>(bw), static_cast<float>(bh)), m_banner->getBitmap(),
                        di_alpha_combine());
}

void CEBitmapDesktopPainter::paintHelpPages(CQelCanvas* canvas, double time)
{
    // One page forward at most per paint, however long the pause was, and the waiting time
    // restarts from now.
    if (time > m_lastPageChange + kPageTime) {
        m_lastPageChange = time;
        ++m_pageIndex;
    }
    // Needs at least one page, which paintBackground checks; zero pages would mean a division by
    // zero.
    m_pageIndex %= getHelpPageCount();
    // The remainder keeps the sign of a negative index: -1 with 5 pages stays -1 and becomes 4
    // here.
    if (m_pageIndex < 0)
        m_pageIndex += getHelpPageCount();
    m_helpControl->setValue(m_pageIndex);

    if (CQelBrush* brush = canvas->Brush()) {
        const CRect panel = getPanelRect(canvas);
        brush->setColor(CVector3(1.0f, 1.0f, 1.0f));
        // Half transparent, so the background shows through the panel. The alpha is put back to 1
        // afterwards because the brush is shared.
        brush->setAlpha(0.5f);
        canvas->RectangleFill(panel.m_min.x, panel.m_min.y, panel.m_max.x, panel.m_max.y, di_normal());
        brush->setAlpha(1.0f);
    }

    m_helpControl->update();
    if (!m_helpControl->isIdle()) {
        const float p = m_helpControl->getProgress();
        // The pages fade one after the other and never overlap: at progress 0.25 the old page has
        // alpha 0.5, at 0.5 the new one starts from 0, and at 0.75 it has reached 0.5.
        if (p < 0.5f)
            paintPage(canvas, m_helpControl->getFrom(), 1.0f - 2.0f * p);
        else
            paintPage(canvas, m_helpControl->getTo(), 2.0f * (p - 0.5f));
    } else {
        paintPage(canvas, m_pageIndex, 1.0f);
    }
    // Undoes the alpha that paintPage left on the shared font, so later text is opaque.
    if (CQelFont* font = canvas->Font())
        font->setAlpha(1.0f);
}

void CEBitmapDesktopPainter::paintPage(CQelCanvas* canvas, int index, float alpha)
{
    CEDesktopHelpText* page = getHelpPage(index);
    // An index outside the page list, as a transition's start may be, draws nothing.
    if (!page)
        return;
    if (CQelFont* font = canvas->Font())
        font->setAlpha(alpha);
    const CRect area = getPageRect(canvas);
    page->paint(canvas, area.m_min.x, area.m_min.y, area.m_max.x, alpha);
}
