/*
 * Draws a label whose text cross-fades and whose colour flashes on a change. setText hands the
 * same text to two controls, a list that keeps the fading texts and a pulse that fires on a
 * change. paint advances both, mixes the colour from the pulse and draws the list's texts at their
 * own visibility. The canvas font is shared with other drawing, so its old settings are put back
 * after use.
 */
#include "time/AnimatedLabel.h"

#include "canvas/Canvas.h"
#include "font/QelFont.h"

// Delay and hold are 0, so an entry's time over fadeTime is its visibility: with fadeTime 0.4, a
// fully shown text replaced 0.1 ago is at 0.75 and its successor at 0.25.
CAnimatedLabel::CAnimatedLabel(double fadeTime, double pingTime, const CVector3& normalColor,
                               const CVector3& pingColor, float textSize, int alignment, CTimeDataSource* source)
    : m_textList(new CListTimeControl<CQelString>(0.0, 0.0, fadeTime, source)),
      m_changePulse(new CPingOnChange<CQelString>(new CPingTimeControl(pingTime, pingTime * 0.5, source))),
      m_normalColor(normalColor),
      m_pingColor(pingColor),
      m_textSize(textSize),
      m_alignment(alignment)
{
}

CAnimatedLabel::~CAnimatedLabel() = default;

void CAnimatedLabel::setText(const CQelString& text)
{
    m_textList->setValue(text);
    m_changePulse->setValue(text);
}

float CAnimatedLabel::getPingLevel()
{
    CPingTimeControl* pulse = m_changePulse->getPulse();
    return pulse ? pulse->getValue() : 0.0f;
}

CVector3 CAnimatedLabel::getColor()
{
    float v = getPingLevel();
    // At level 0.5 a channel going from 0.2 to 1.0 gives 0.6.
    return CVector3(m_normalColor.x + v * (m_pingColor.x - m_normalColor.x),
                    m_normalColor.y + v * (m_pingColor.y - m_normalColor.y),
                    m_normalColor.z + v * (m_pingColor.z - m_normalColor.z));
}

float CAnimatedLabel::getTextHeight(CQelCanvas* canvas)
{
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!font)
        return 0.0f;
    float size = font->getSize();
    font->setSize(m_textSize);
    float height = canvas->TextHeight();
    font->setSize(size);
    return height;
}

float CAnimatedLabel::paint(CQelCanvas* canvas, const CRect& rect, float alpha)
{
    // List and pulse advance before the font check, so a call without a canvas still moves the
    // animation on.
    m_textList->update();
    CVector3 color = getColor();
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!font)
        return 0.0f;
    float savedAlpha = font->getAlpha();
    float savedSize = font->getSize();
    CVector3 savedColor = font->getColor();
    font->setSize(m_textSize);
    font->setColor(color);
    float height = canvas->TextHeight();

    auto drawText = [&](const CQelString& text, float visibility) {
        float width = canvas->TextWidth(text);
        font->setAlpha(visibility * alpha);
        float x;
        switch (m_alignment) {
        case -1:
            x = rect.getLeft();
            break;
        case 0:
            // From 100 to 300 with a text 80 wide, x is 100 + 100 - 40 = 160.
            x = rect.getLeft() + (rect.getRight() - rect.getLeft()) * 0.5f - width * 0.5f;
            break;
        case 1:
            x = rect.getRight() - width;
            break;
        default:
            return;
        }
        canvas->TextOutXY(x, rect.getTop(), text);
    };
    CListTimeControl<CQelString>& list = *m_textList;
    if (list.getEntryCount() == 0) {
        drawText(list.getValue(), 1.0f);
    } else {
        for (int i = 0; i < list.getEntryCount(); ++i) {
            auto* entry = list.getEntry(i);
            drawText(entry->key, list.getVisibility(entry));
        }
    }

    font->setSize(savedSize);
    font->setColor(savedColor);
    font->setAlpha(savedAlpha);
    return height;
}
