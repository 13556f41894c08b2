/*
 * Paints an inventory grid cell by cell, then the arrow and the result cell where the geometry has
 * one. Each paint hands the current highlight and first count to the time controls built by
 * loadResources and then reads their levels, so the grid itself keeps no animation state for this
 * look.
 */
#include "painter/BlackInventoryGridPainter.h"

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "painter/BlackPainters.h"
#include "time/TimeDataSource.h"
#include "time/ValueTimeControls.h"

namespace {

CRect toRect(const CIntRect& r)
{
    return CRect(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                 static_cast<float>(r.m_max.y));
}

const CVector3 kWhite(1.0f, 1.0f, 1.0f);

} // namespace

CEBlackInventoryGridPainter::CEBlackInventoryGridPainter(float strength) : m_strength(strength) {}
CEBlackInventoryGridPainter::~CEBlackInventoryGridPainter() = default;

void CEBlackInventoryGridPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    // Without a desktop both controls keep their present value, null at first, which is why paint
    // tests each of them before use.
    if (!desktop)
        return;
    // The ramp is the single-precision 0.3, as the game's data gives it.
    m_highlight = makeBlackControl(desktop, 0.0, 0.0, static_cast<double>(0.3f));
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    qel_refptr<CPingTimeControl> pulse(new CPingTimeControl(0.5, 0.25, source.get()));
    m_countPulse = new CPingOnChange<int>(pulse.get(), 0);
}

void CEBlackInventoryGridPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* g = dynamic_cast<CEInventoryGrid*>(window);
    CEDesktop* desktop = getDesktop();
    if (!g || !canvas || !desktop)
        return;
    float hv = 0.0f;
    if (m_highlight) {
        m_highlight->setTarget(g->getHighlight());
        hv = m_highlight->getValue();
    }
    const float a = blackFormAlpha(this);
    CQelFont* font = canvas->Font();
    font->setSize(12.0f);
    font->setColor(kWhite);
    const SInventoryGridGeometry geo = SInventoryGridGeometry::of(g);
    const CQelString caption = g->getCaption();
    if (geo.hasCells) {
        for (int w = 0; w < geo.rows; ++w)
            for (int c = 0; c < geo.columns; ++c) {
                CIntRect q = geo.cell(c, w);
                CEInventoryBoxElement* e = g->getCell(c, w);
                // An empty first cell hands over no value, so the control keeps the last count it
                // was given until an element is there again.
                if (c == 0 && w == 0 && e && m_countPulse) {
                    m_countPulse->setValue(e->getCount());
                    CPingTimeControl* pulse = m_countPulse->getPulse();
                    // The cast truncates to whole pixels: a pulse of 0.6 gives 2.4, so the cell
                    // grows by 2 on each side.
                    const int p = pulse ? static_cast<int>(4.0f * pulse->getValue()) : 0;
                    q = CIntRect(q.m_min.x - p, q.m_min.y - p, q.m_max.x + p, q.m_max.y + p);
                }
                // Taken from the enlarged rectangle, so the element and the caption move with the
                // pop, as does the outline drawn around q.
                const CIntRect i = desktop->getButtonInnerRect(q);
                if (e)
                    e->paint(g, canvas, toRect(i), a);
                // Set again in each cell, because the element just painted draws on the same
                // canvas and may have changed the font.
                font->setColor(kWhite);
                font->setAlpha(0.5f);
                if (!caption.isEmpty())
                    canvas->TextOutXY(static_cast<float>(i.m_min.x),
                                      static_cast<float>(i.m_max.y) - canvas->TextHeight(), caption);
                font->setAlpha(1.0f);
                // The three factors multiply: a half-faded highlight on an opaque form with a
                // strength of 0.8 gives an alpha of 0.4.
                if (hv != 0.0f)
                    drawColorFieldOutline(desktop, canvas, q, di_alpha_combine(hv * a * m_strength));
            }
        if (geo.resultCell) {
            const CIntRect q = geo.result();
            paintArrow(canvas, q);
            if (CEInventoryBoxElement* e = g->getResultEntry())
                e->paint(g, canvas, toRect(desktop->getButtonInnerRect(q)), a);
        }
    }
    // The font belongs to the canvas, so it is left opaque, white and at size 12 for whatever is
    // painted next.
    font->setAlpha(1.0f);
    font->setColor(kWhite);
    font->setSize(12.0f);
}
