// A text label that cross-fades from its old text to a new one and flashes
// towards a second colour whenever its text changes (the HUD's weapon
// labels). All texts still fading are drawn at the same place.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "time/ListTimeControls.h"
#include "time/ValueTimeControls.h"

class CQelCanvas;
class CTimeDataSource;

class CAnimatedLabel : public ReferenceQelOB {
public:
    // Texts fade in and out over fadeTime; a change flashes the colour over
    // pingTime (rising for half of it). Alignment: -1 left, 0 centred, 1
    // right; any other value draws nothing. All controls share the source.
    CAnimatedLabel(double fadeTime, double pingTime, const CVector3& normalColor, const CVector3& pingColor,
                   float textSize, int alignment, CTimeDataSource* source);
    ~CAnimatedLabel() override;

    // The text list takes the text (no sound); a changed text pings.
    void setText(const CQelString& text);
    CListTimeControl<CQelString>* getTextList() const { return m_textList.get(); }
    CPingOnChange<CQelString>* getChangePulse() const { return m_changePulse.get(); }
    // The flash level (advances the pulse).
    float getPingLevel();
    // The text colour now: the normal colour moved towards the ping colour by
    // the flash level (advances the pulse).
    CVector3 getColor();
    // The height of a line at the label's text size; the canvas font's size
    // is left as it was.
    float getTextHeight(CQelCanvas* canvas);
    // Draws every text of the list at the top of the rectangle (its bottom is
    // not used) with the entry's visibility times alpha, and returns the line
    // height, by which callers move the next label down. The canvas font's
    // size, colour and alpha are restored.
    float paint(CQelCanvas* canvas, const CRect& rect, float alpha);
    // The HUD's name for paint.
    float draw(CQelCanvas* canvas, const CRect& rect, float alpha) { return paint(canvas, rect, alpha); }

    const CVector3& getNormalColor() const { return m_normalColor; }
    const CVector3& getPingColor() const { return m_pingColor; }
    float getTextSize() const { return m_textSize; }
    int getAlignment() const { return m_alignment; }

private:
    qel_refptr<CListTimeControl<CQelString>> m_textList;
    qel_refptr<CPingOnChange<CQelString>> m_changePulse;
    CVector3 m_normalColor;
    CVector3 m_pingColor;
    float m_textSize;
    int m_alignment;
};
