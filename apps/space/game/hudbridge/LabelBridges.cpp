/*
 * Puts HUD values on screen in two ways: as a text label whose caption is read again on each
 * refresh, or as a paint box that the bridge draws into itself. In the painted case setupWidget
 * registers the bridge as the box's event receiver, and receiveEvent later does the drawing when a
 * paint event from that same box arrives with a canvas. Values are read from the HUD element or
 * the running world at paint time, so setup only prepares widgets, images and animated labels.
 * Setup must therefore come first; a paint without a widget is ignored.
 */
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
#include "hudbridge/LabelPainters.h"
#include "painter/BlackPainters.h"
#include "text/NumberFormat.h"
#include "window/Window.h"
#include "client/Client.h"
#include "entity/GameEntity.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "time/AnimatedLabel.h"
#include "time/TimeDataSource.h"
#include "useitem/UseItemModul.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

// Each call makes a new painter, so no two labels share one. LabelHUDBridge::setupWidget passes
// the result on to its label unchecked, including the null for an unknown number.
CELabelPainter* makeLabelPainter(int painter)
{
    switch (painter) {
    case 0: return new CEBlackLabelPainter(0, CVector3(1, 1, 1));
    case 1: return new CEBigValueLabelPainter();
    case 2: return new CEHealthLabelPainter();
    case 3: return new CESmallValueLabelPainter();
    case 4: return new CECenterLabelPainter();
    case 5: return new CERestAirLabelPainter();
    case 6: return new CEBlackLabelPainter(1, CVector3(1, 1, 1));
    default: return nullptr;
    }
}

// Splits the rectangle at the fraction: from x 1 to 201 a fraction of 0.25 puts the split at 51,
// with the full colour left of it and the dark one right of it. Only the bar is limited to its
// range, not the text: 1.5 fills the whole bar and writes 150.
void drawValueBar(CQelCanvas* canvas, const CRect& rect, float fraction, const CVector3& colour)
{
    // Infinities count as not finite too, so they also give an empty bar and 0. The test comes
    // first because clamp would let a NaN through to the split and to the rounding.
    const bool finite = std::isfinite(fraction);
    const float f = finite ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    const float split = rect.m_min.x + (rect.m_max.x - rect.m_min.x) * f;
    canvas->Brush()->setColor(colour);
    // A side without width is skipped: a fraction of 0 draws just the dark part, a fraction of 1
    // just the bright one.
    if (split > rect.m_min.x)
        canvas->RectangleFill(rect.m_min.x, rect.m_min.y, split, rect.m_max.y, di_normal());
    canvas->Brush()->setColor(colour * 0.3333f);
    if (rect.m_max.x > split)
        canvas->RectangleFill(split, rect.m_min.y, rect.m_max.x, rect.m_max.y, di_normal());
    // The percentage of the value itself, halves away from zero (kept
    // within a range an int holds).
    const double shown = finite ? std::clamp(static_cast<double>(fraction) * 100.0, -1e9, 1e9) : 0.0;
    // Written after both fills so that it lies on top of them. The text colour is whatever the
    // caller last set on the canvas font.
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

// The entity is asked for anew each time, so the caption follows a change of entity as well as a
// change of value.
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

// Reacts only to a paint of its own widget that brings a canvas, and returns 0 whether it has
// drawn or not. The font colour is set before each bar because drawValueBar leaves it alone.
int HealthLabelHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object,
                                       bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDHealthLabel*>(m_element);
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    if (type != GuiEventPaint || !hud || !canvas || !m_widget || sender != m_widget)
        return 0;
    Entity* entity = getEntity();
    // The element gives percentages, the bars take fractions: 40 becomes 0.4.
    const float h = hud->getHealth(entity) / 100.0f;
    const float a = hud->getAir(entity) / 100.0f;
    const float t = canvas->TextHeight();
    canvas->Brush()->setAlpha(1.0f);
    const CVector3 white(1, 1, 1), red(1, 0, 0), green(0, 1, 0);
    canvas->Font()->setColor(h > 0.25f ? white : red);
    canvas->Pen()->setColor(green);
    CVector3 bar = green;
    // Written as a negation so that a NaN also counts as low health and blinks; exactly 15 percent
    // blinks as well.
    if (!(h > 0.15f)) {
        CEDesktop* desktop = getDesktop();
        // The clock that was set wins, then the desktop's time. With neither, the time stays 0 and
        // the bar is steadily bright red.
        const double s = m_clock ? m_clock() : desktop ? desktop->getTime() : 0.0;
        // Counts half seconds: 1.3 s gives 2, which is even and bright red; 1.6 s gives 3, which
        // is odd and dark red.
        const bool even = static_cast<long long>(std::floor(2.0 * s)) % 2 == 0;
        bar = even ? red : CVector3(68.0f / 255.0f, 0, 0);
    }
    // The bar is 200 pixels wide and one text line high. With a text height of 14 it covers y 1 to
    // 15, and the air bar below covers 20 to 34.
    drawValueBar(canvas, CRect(1, 1, 201, t + 1), h, bar);
    if (a < 0.99f) {
        // The health text may have left the font red.
        canvas->Font()->setColor(white);
        // The air colour reads (0, 0, 1) on the byte scale of the others; it
        // is drawn full blue so that the bar can be seen at all.
        drawValueBar(canvas, CRect(1, t + 6, 201, 2 * t + 6), a, CVector3(0, 0, 1));
    }
    return 0;
}

// ---- compass

CompassLabelHUDBridge::~CompassLabelHUDBridge() = default;

void CompassLabelHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* box = new CEPaintBox(desktop, getParentWidget());
    box->eventReceiver = this;
    box->keyHandler = this;
    // Without a resource controller the image stays null, and painting then stops after the dark
    // background.
    if (CResourceController* resources = getGLResourceController())
        m_image = resources->getBitmap(1, CQelString(imageName), CQelString(), true);
    setWidget(box);
    applyGeometry(box);
    BaseHUDBridge::setupWidget();
}

int CompassLabelHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object,
                                        bool* /*handled*/)
{
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    if (type != GuiEventPaint || !canvas || !m_widget || sender != m_widget || !m_root)
        return 0;
    Client* client = m_root->getClient();
    NetSystem* net = client ? client->getNetSystem() : nullptr;
    COstrelController* voxels = net ? net->getVoxelController() : nullptr;
    COstrelPlayer* first = voxels ? voxels->getFirstPlayer() : nullptr;
    // Every link from the client to the player may be missing, so each is tested before the next
    // is asked.
    if (!first)
        return 0;
    const float w = static_cast<float>(m_widget->width());
    const float h = static_cast<float>(m_widget->height());
    CVector2 d = first->getHorizontalDirection();
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // A direction of almost no length is left as it is, which avoids dividing by zero.
    if (length >= 0.00001f)
        d = CVector2(d.x / length, d.y / length);
    // x comes before y here, so the angle is measured from the y axis: direction (0, 1) gives 0
    // and (1, 0) gives minus 90 degrees.
    const float angle = -std::atan2(d.x, d.y);
    const float m = std::sin(angle), o = std::cos(angle), v = w / 2;
    canvas->Brush()->setAlpha(0.75f);
    canvas->Brush()->setColor(CVector3(0, 0, 0));
    canvas->RectangleFill(0, 0, w, h, di_normal());
    canvas->Brush()->setAlpha(1.0f);
    canvas->Brush()->setColor(CVector3(1, 1, 1));
    // Asked for at each paint, since the reference may have no bitmap to give.
    CQelBitmap* image = m_image ? m_image->getBitmap() : nullptr;
    if (!image)
        return 0;
    // The whole rose upright, in the canvas's texture coordinates (0 .. 1,
    // v counted from the bottom row, as bitmapCoordinate gives them).
    const CValueRect texture(CVector3(0, 1, 0), CVector3(1, 0, 0));
    // The corner is chosen so that adding half of both edge vectors always gives (v, v), which
    // keeps the rose turning about a fixed centre. For direction (1, 0), m is -1 and o is 0: the
    // corner is (0, w) and the edges are (0, -w) and (w, 0). Both edges have length w, so the
    // height plays no part in the rose's size.
    canvas->DrawRotate(CVector2(v - o * v + m * v, v - m * v - o * v), CVector2(o * w, m * w), CVector2(-m * w, o * w),
                       texture, image, di_normal());
    return 0;
}

// ---- weapon label

WeaponLabelHUDBridge::~WeaponLabelHUDBridge() = default;

CQelString WeaponLabelHUDBridge::shapeSizeText(int index)
{
    return VoxelModul::brushName(index);
}

void WeaponLabelHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    // All three labels run on this one time source. They are made together and before the widget,
    // which is why receiveEvent tests only the main number.
    qel_refptr<CTimeDataSource> time(new CDesktopTimeDataSource(desktop));
    m_mainNumber = new CAnimatedLabel(0.3, 0.5, CVector3(1, 1, 0), CVector3(1, 0, 0), 20, 1, time.get());
    m_secondNumber = new CAnimatedLabel(0.3, 0.5, CVector3(1, 1, 0), CVector3(1, 0, 0), 20, 1, time.get());
    m_infoText = new CAnimatedLabel(0.3, 0.5, CVector3(1, 1, 0), CVector3(1, 0, 0), 12, 1, time.get());
    auto* box = new CEPaintBox(desktop, getParentWidget());
    box->eventReceiver = this;
    box->keyHandler = this;
    setWidget(box);
    applyGeometry(box);
    BaseHUDBridge::setupWidget();
}

// Draws from top to bottom, with y as the running offset: first the row of numbers, if there is
// one, then a separating line and the info text. Without numbers y stays 0 and the text starts at
// the top.
int WeaponLabelHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object,
                                       bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDWeaponLabel*>(m_element);
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    if (type != GuiEventPaint || !hud || !canvas || !m_widget || sender != m_widget || !m_mainNumber)
        return 0;
    Entity* entity = getEntity();
    canvas->Font()->setAlpha(1.0f);
    const float w = static_cast<float>(m_widget->width()), h = static_cast<float>(m_widget->height());
    const CRect r(0, 0, w - 2, h);
    float y = 0;
    // A negative main value means no number row at all, even if there is a second value; a
    // negative second value means the main number stands alone. A size index of -1 means no size.
    const int mainValue = hud->getPrimaryValue(entity);
    const int secondValue = hud->getSecondaryValue(entity);
    int sizeIndex = hud->getSizeIndex(entity);
    CQelString text = hud->getTextValue(entity);

    // The shape item of the holder's shape slot, when asked for.
    ShapeModul* shape = nullptr;
    // Goes from the entity to its holder, then through the holder's use-item module to the item in
    // the server's shape slot. If a step yields nothing, shape stays null and the size text
    // further down is used instead.
    if (hud->getShowSlotItem(entity) && entity) {
        Entity* holder = entity->getInventoryParent();
        auto* holderClass = holder ? dynamic_cast<GameEntity*>(holder->getEntityClass()) : nullptr;
        UseItemModul* useItem = holderClass ? holderClass->getUseItemModul() : nullptr;
        auto* server = dynamic_cast<Server*>(entity->getServer());
        Entity* item = useItem && server ? useItem->getSlotEntity(holder, server->getShapeSlotIndex()) : nullptr;
        auto* itemClass = item ? dynamic_cast<GameEntity*>(item->getEntityClass()) : nullptr;
        if (itemClass && itemClass->getItemModul())
            shape = itemClass->getShapeModul();
    }

    bool numbers = false;
    CVector3 lineColour(1, 1, 0);
    if (mainValue >= 0) {
        numbers = true;
        if (secondValue < 0) {
            m_mainNumber->setText(fromInt(mainValue));
            y += m_mainNumber->draw(canvas, r, 1.0f);
        } else {
            m_secondNumber->setText(fromInt(secondValue));
            m_mainNumber->setText(fromInt(mainValue));
            const CVector3 a = m_mainNumber->getColor(), b = m_secondNumber->getColor();
            // The brighter of the two in each channel: (1, 1, 0) and (1, 0, 0) give (1, 1, 0). The
            // separating line below the row uses the same colour.
            lineColour = CVector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
            canvas->Pen()->setColor(lineColour);
            canvas->Line(w - 102, y, w - 102, y + m_mainNumber->getTextHeight(canvas));
            const float used = m_secondNumber->draw(canvas, r, 1.0f);
            // Ends 2 pixels left of the divider: at a width of 300 the divider is at 198 and this
            // rectangle stops at 196.
            m_mainNumber->draw(canvas, CRect(0, y, w - 104, h), 1.0f);
            y += used;
        }
    }
    if (shape) {
        auto* generator = dynamic_cast<CBlockShapeGenerator*>(shape->getShapeGenerator());
        if (generator && sizeIndex != -1) {
            // At least 1, because clamp needs an upper bound that is not below the lower one. With
            // 4 states an index of 7 becomes 3.
            const int states = std::max(1, generator->getStateCount());
            sizeIndex = std::clamp(sizeIndex, 0, states - 1);
            text = generator->getName(sizeIndex) + CQelString(u" - ") + text;
        }
    } else if (sizeIndex != -1) {
        text = shapeSizeText(sizeIndex) + CQelString(u" - ") + text;
    }
    m_infoText->setText(text);
    if (numbers) {
        canvas->Pen()->setColor(lineColour);
        canvas->Line(0, y, w - 2, y);
    }
    canvas->Pen()->setColor(CVector3(1, 1, 1));
    m_infoText->draw(canvas, CRect(0, y, w - 2, h), 1.0f);
    return 0;
}

} // namespace QelGame
