// The label kinds of HUD bridge: a plain label with the painter its element
// names, and the painted health-and-air bars.
#pragma once

#include <functional>

#include "hudbridge/BaseHUDBridge.h"
#include "math/Box.h"
#include "math/Vector.h"

class CELabelPainter;
class CQelCanvas;

namespace QelGame {

// The painter of a label's painter number: 0 and 6 the dark look with
// white text (6 highlighted), 1 to 5 the player HUD's value painters when
// they are installed; none for any other number.
CELabelPainter* makeLabelPainter(int painter);

// A bar of the fraction in the colour over a third of it, with the
// fraction's percentage written at its left. The fraction is kept within
// 0..1 for drawing; a value that is not a number draws an empty bar with
// "0".
void drawValueBar(CQelCanvas* canvas, const CRect& rect, float fraction, const CVector3& colour);

class LabelHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"LabelHUDBridge"); }
    void setupWidget() override;
    // The caption again every frame.
    void refresh(double dt) override;
};

// The health bar, and under it the air bar while the air is below 99
// percent. At 15 percent health or less the bar blinks red and dark red
// every half second; the text turns red at 25 percent or less.
class HealthLabelHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"HealthLabelHUDBridge"); }
    void setupWidget() override;
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    // The clock of the blinking, in seconds; the desktop's time by default.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    std::function<double()> m_clock;
};

} // namespace QelGame
