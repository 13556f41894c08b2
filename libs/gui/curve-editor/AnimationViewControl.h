// The view controls of the curve editor: they paint the background, the keys
// of the edited animation and the curve through them.
//
// QelAnimationViewControl draws the curve as a polyline through the keys
// (running on to the right after the last one), a label "(T:time|V:value"
// under each key and a 6-pixel box on each key, red when selected; in mode
// 1 (bool and int values) a blue guide line at pixel row 1.
// QelAnimationViewColor draws each key of a colour curve as a bar in its
// colour with its alpha as a grey strip at the bottom, red when selected.
// Keys without the shown component are skipped. "The canvas's size" is the
// view's as the transform knows it, so an editor on a shared canvas paints
// its own panel only.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "graphic-editor/ViewControl.h"

class CAniPoint;
class CAnimation;
class CAnimationClass;
class QelSelectionInterface;

class QelAnimationViewBase : public QelViewControl {
public:
    QelAnimationViewBase();
    ~QelAnimationViewBase() override;

    // Background: white over the whole canvas; the font black.
    void beginPaint(bool active) override;
    void endPaint(bool active) override;
    void controlHook(int /*a*/, int /*b*/) override {}

    CAnimationClass* getAnimatedValue() const { return m_animatedValue.get(); }
    void setAnimatedValue(CAnimationClass* value);
    CAnimation* getAnimation() const { return m_animation.get(); }
    void setAnimation(CAnimation* animation);
    QelSelectionInterface* getSelection() const { return m_selection.get(); }
    void setSelection(QelSelectionInterface* selection);

protected:
    bool isSelected(CAniPoint* key) const;
    // The view's size in pixels (the canvas's without a transform).
    CVector2 paintSize();

private:
    qel_refptr<CAnimationClass> m_animatedValue;
    qel_refptr<CAnimation> m_animation;
    qel_refptr<QelSelectionInterface> m_selection;
};

class QelAnimationViewControl : public QelAnimationViewBase {
public:
    CQelString getClassName() override;

    void paintModel(bool active) override;
    // A green vertical line at the point's pixel x over the canvas height.
    void paintCursorAt(const CVector2& p) override;

    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

    // The label under a key.
    static CQelString keyLabel(double time, float value);

private:
    int32_t m_mode = 0;
};

class QelAnimationViewColor : public QelAnimationViewBase {
public:
    CQelString getClassName() override;

    void paintModel(bool active) override;
};
