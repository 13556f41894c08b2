/*
 * Paints the animation curve editors onto a shared canvas: background first, then keys and curve,
 * with a cursor line on request. The base class holds the edited animation and the selection and
 * brackets the painting between beginPaint and endPaint. The two derived views read the keys
 * through the qel_curve helpers and turn time and value into pixels with toPixel. Pen, brush and
 * font belong to the canvas, so a colour set by one step stays in force until a later step
 * replaces it.
 */
#include "curve-editor/AnimationViewControl.h"

#include <vector>

#include "animation/AniPoint.h"
#include "animation/Animation.h"
#include "animation/AnimationData.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "curve-editor/AnimationGraphicModel.h"
#include "font/QelFont.h"
#include "graphic-editor/GraphicModel.h"
#include "graphic-editor/Transform.h"
#include "text/NumberFormat.h"

namespace {

const CVector3 kBlack(0.0f, 0.0f, 0.0f);
const CVector3 kWhite(1.0f, 1.0f, 1.0f);
const CVector3 kRed(1.0f, 0.0f, 0.0f);
const CVector3 kGreen(0.0f, 1.0f, 0.0f);
const CVector3 kBlue(0.0f, 0.0f, 1.0f);

void penColor(CQelCanvas* canvas, const CVector3& c)
{
    if (CQelPen* pen = canvas->Pen())
        pen->setColor(c);
}

void brushColor(CQelCanvas* canvas, const CVector3& c)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(c);
}

} // namespace

// The size painted over: the view's (the panel's, which the transform is
// told), or the canvas's without a transform. A canvas shared by a whole
// desktop is larger than the panel that shows the editor.
CVector2 QelAnimationViewBase::paintSize()
{
    if (QelTransform* transform = getTransform())
        return CVector2(transform->getViewWidth(), transform->getViewHeight());
    CQelCanvas* canvas = getCanvas();
    return canvas ? CVector2(static_cast<float>(canvas->getWidth()), static_cast<float>(canvas->getHeight()))
                  : CVector2();
}

QelAnimationViewBase::QelAnimationViewBase() = default;
QelAnimationViewBase::~QelAnimationViewBase() = default;

void QelAnimationViewBase::setAnimatedValue(CAnimationClass* value)
{
    m_animatedValue = value;
}

void QelAnimationViewBase::setAnimation(CAnimation* animation)
{
    m_animation = animation;
}

void QelAnimationViewBase::setSelection(QelSelectionInterface* selection)
{
    m_selection = selection;
}

bool QelAnimationViewBase::isSelected(CAniPoint* key) const
{
    // The key pointer itself is what the selection is asked about, so model and view must share
    // one selection object. Without a selection no key counts as selected.
    return m_selection && m_selection->isSelected(key);
}

void QelAnimationViewBase::beginPaint(bool /*active*/)
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    canvas->beginPaint();
    brushColor(canvas, kWhite);
    if (CQelFont* font = canvas->Font())
        font->setColor(kBlack);
    const CVector2 size = paintSize();
    canvas->RectangleFill(0.0f, 0.0f, size.x, size.y, di_normal());
}

void QelAnimationViewBase::endPaint(bool /*active*/)
{
    if (CQelCanvas* canvas = getCanvas())
        canvas->endPaint();
}

// ---------------------------------------------------------------------------

CQelString QelAnimationViewControl::getClassName()
{
    return CQelString(u"QelAnimationViewControl");
}

CQelString QelAnimationViewControl::keyLabel(double time, float value)
{
    return CQelString(u"(T:") + time + CQelString(u"|V:") + value;
}

void QelAnimationViewControl::paintModel(bool /*active*/)
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    const float w = paintSize().x;
    // Drawn before the key list is looked at, so the guide appears even for an animation without
    // keys. The pen goes back to black so that the curve is not drawn in blue.
    if (m_mode == 1) {
        penColor(canvas, kBlue);
        canvas->Line(0.0f, 1.0f, w, 1.0f);
        penColor(canvas, kBlack);
    }
    CAnimationDataPoints* list = qel_curve::keyList(getAnimation());
    if (!list)
        return;
    // The polyline joins keys in list order; with unsorted keys it would run backwards in time.
    // This reorders the animation's own list, not a copy.
    list->sortPoints();
    const int component = m_mode == 4 ? 1 : 0;
    // The keys that have the shown component, with their pixels.
    struct Shown {
        // Borrowed from the key list and used only during this paint.
        CAniPoint* key;
        CVector2 pixel;
        // Component 0, which the label prints; in mode 4 the height comes from component 1
        // instead.
        float first;
    };
    std::vector<Shown> shown;
    shown.reserve(static_cast<size_t>(list->getPointCount()));
    for (int i = 0; i < list->getPointCount(); ++i) {
        CAniPoint* key = list->getPoint(i);
        float y = 0.0f, first = 0.0f;
        if (!key || !qel_curve::keyComponent(key, component, y))
            continue;
        qel_curve::keyComponent(key, 0, first);
        shown.push_back({key, toPixel(CVector2(static_cast<float>(key->Time), y)), first});
    }
    // front() and back() below need at least one entry.
    if (shown.empty())
        return;
    // Starting at x 0 with the first key's height holds the first value flat from the left edge up
    // to that key.
    canvas->MoveToPoint(0.0f, shown.front().pixel.y);
    for (const Shown& s : shown) {
        canvas->LineToPoint(s.pixel.x, s.pixel.y);
        canvas->TextOutXY(s.pixel.x, s.pixel.y + 2.0f, keyLabel(s.key->Time, s.first));
    }
    // Holds the last value flat to the right: a last key at pixel 640 gives a line ending at 1640.
    canvas->LineToPoint(shown.back().pixel.x + 1000.0f, shown.back().pixel.y);
    penColor(canvas, kBlack);
    // A second pass, so that the boxes cover the lines and labels already drawn.
    for (const Shown& s : shown) {
        brushColor(canvas, isSelected(s.key) ? kRed : kWhite);
        canvas->Rectangle(s.pixel.x - 3.0f, s.pixel.y - 3.0f, s.pixel.x + 3.0f, s.pixel.y + 3.0f, di_normal());
    }
    brushColor(canvas, kWhite);
}

void QelAnimationViewControl::paintCursorAt(const CVector2& p)
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    // Only the time of p matters; its value is converted too but dropped.
    const float x = toPixel(p).x;
    penColor(canvas, kGreen);
    canvas->Line(x, 0.0f, x, paintSize().y);
    penColor(canvas, kBlack);
}

// ---------------------------------------------------------------------------

CQelString QelAnimationViewColor::getClassName()
{
    return CQelString(u"QelAnimationViewColor");
}

void QelAnimationViewColor::paintModel(bool /*active*/)
{
    CQelCanvas* canvas = getCanvas();
    CAnimationDataPoints* list = qel_curve::keyList(getAnimation());
    if (!canvas || !list)
        return;
    list->sortPoints();
    if (list->getPointCount() == 0)
        return;
    const float h = paintSize().y;
    penColor(canvas, kBlack);
    for (int i = 0; i < list->getPointCount(); ++i) {
        CAniPoint* key = list->getPoint(i);
        CVector4 c;
        // readKey returns how many components the key has. A colour needs four, so a float key,
        // which returns 1, is skipped.
        if (!key || qel_curve::readKey(key, c) < 4)
            continue;
        const float x = toPixel(CVector2(static_cast<float>(key->Time), 0.0f)).x;
        const bool selected = isSelected(key);
        brushColor(canvas, selected ? kRed : CVector3(c.x, c.y, c.z));
        // The bottom 8 pixels are left for the alpha strip: with a height of 100 the bar covers 0
        // to 92 and the strip 92 to 100.
        canvas->Rectangle(x - 3.0f, 0.0f, x + 3.0f, h - 8.0f, di_normal());
        brushColor(canvas, selected ? kRed : CVector3(c.w, c.w, c.w));
        canvas->Rectangle(x - 3.0f, h - 8.0f, x + 3.0f, h, di_normal());
    }
    brushColor(canvas, kWhite);
}
