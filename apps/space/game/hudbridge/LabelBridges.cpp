#include "hudbridge/LabelBridges.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Label.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "hud/HUDLabels.h"
#include "painter/BlackPainters.h"
#include "text/NumberFormat.h"
#include "window/Window.h"

namespace QelGame {

CELabelPainter* makeLabelPainter(int painter)
{
    switch (painter) {
    case 0: return new CEBlackLabelPainter(0, CVector3(1, 1, 1));
    case 6: return new CEBlackLabelPainter(1, CVector3(1, 1, 1));
    default: return nullptr;
    }
}

void drawValueBar(CQelCanvas* canvas, const CRect& rect, float fraction, const CVector3& colour)
{
    const bool finite = std::isfinite(fraction);
    const float f = finite ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    const float split = rect.m_min.x + (rect.m_max.x - rect.m_min.x) * f;
    canvas->Brush()->setColor(colour);
    if (split > rect.m_min.x)
        canvas->RectangleFill(rect.m_min.x, rect.m_min.y, split, rect.m_max.y, di_normal());
    canvas->Brush()->setColor(colour * 0.3333f);
    if (rect.m_max.x > split)
        canvas->RectangleFill(split, rect.m_min.y, rect.m_max.x, rect.m_max.y, di_normal());
    // The percentage of the value itself, halves away from zero (kept
    // within a range an int holds).
    const double shown = finite ? std::clamp(static_cast<double>(fraction) * 100.0, -1e9, 1e9) : 0.0;
    canvas->TextOutXY(rect.m_min.x, rect.m_min.y, fromInt(static_cast<int>(std::lround(shown))));
}

void LabelHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* label = new CELabel(desktop, getParentWidget(), makeLabelPainter(m_element->getPainter()));
    label->eventReceiver = this;
    setWidget(label);
    applyGeometry(label);
    label->setText(m_element->getCaption(getEntity()));
    BaseHUDBridge::setupWidget();
}

void LabelHUDBridge::refresh(double dt)
{
    if (m_widget && m_element)
        m_widget->setText(m_element->getCaption(getEntity()));
    BaseHUDBridge::refresh(dt);
}

void HealthLabelHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* box = new CEPaintBox(desktop, getParentWidget());
    box->eventReceiver = this;
    box->keyHandler = this;
    setWidget(box);
    applyGeometry(box);
    BaseHUDBridge::setupWidget();
}

int HealthLabelHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object,
                                       bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDHealthLabel*>(m_element);
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    if (type != GuiEventPaint || !hud || !canvas || !m_widget || sender != m_widget)
        return 0;
    Entity* entity = getEntity();
    const float h = hud->getHealth(entity) / 100.0f;
    const float a = hud->getAir(entity) / 100.0f;
    const float t = canvas->TextHeight();
    canvas->Brush()->setAlpha(1.0f);
    const CVector3 white(1, 1, 1), red(1, 0, 0), green(0, 1, 0);
    canvas->Font()->setColor(h > 0.25f ? white : red);
    canvas->Pen()->setColor(green);
    CVector3 bar = green;
    if (!(h > 0.15f)) {
        CEDesktop* desktop = getDesktop();
        const double s = m_clock ? m_clock() : desktop ? desktop->getTime() : 0.0;
        const bool even = static_cast<long long>(std::floor(2.0 * s)) % 2 == 0;
        bar = even ? red : CVector3(68.0f / 255.0f, 0, 0);
    }
    drawValueBar(canvas, CRect(1, 1, 201, t + 1), h, bar);
    if (a < 0.99f) {
        canvas->Font()->setColor(white);
        // The air colour reads (0, 0, 1) on the byte scale of the others; it
        // is drawn full blue so that the bar can be seen at all.
        drawValueBar(canvas, CRect(1, t + 6, 201, 2 * t + 6), a, CVector3(0, 0, 1));
    }
    return 0;
}

} // namespace QelGame
