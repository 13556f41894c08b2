// The label kinds of HUD bridge: a plain label with the painter its element
// names, and the painted health-and-air bars.
#pragma once

#include <functional>

#include "core/RefPtr.h"

#include "hudbridge/BaseHUDBridge.h"
#include "resource/BitmapReference.h"
#include "time/AnimatedLabel.h"
#include "math/Box.h"
#include "math/Vector.h"

class CAnimatedLabel;
class CBitmapReference;
class CELabelPainter;
class CQelCanvas;

namespace QelGame {

// The painter of a label's painter number: 0 and 6 the dark look with
// white text (6 highlighted), 1 to 5 the player HUD's value painters
// (LabelPainters.h); none for any other number.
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

// The compass rose of "hud/compass.png", turned as the first player the
// running world's voxel controller tracks turns. Nothing at all is drawn
// while no world runs or it tracks no player.
class CompassLabelHUDBridge : public BaseHUDBridge {
public:
    static constexpr const char16_t* imageName = u"hud/compass.png";

    using BaseHUDBridge::BaseHUDBridge;
    ~CompassLabelHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"CompassLabelHUDBridge"); }
    void setupWidget() override;
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    CBitmapReference* getImage() const { return m_image.get(); }

private:
    qel_refptr<CBitmapReference> m_image;
};

// The tool's numbers (a main value, and a second one beside it), the size of
// the building shape and a text line, each in an animated label.
class WeaponLabelHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    ~WeaponLabelHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"WeaponLabelHUDBridge"); }
    void setupWidget() override;
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    // The text of a shape size index: "1x1x1" to "1x4x1" for 0 to 8, empty
    // for any other.
    static CQelString shapeSizeText(int index);
    CAnimatedLabel* getMainNumber() const { return m_mainNumber.get(); }
    CAnimatedLabel* getSecondNumber() const { return m_secondNumber.get(); }
    CAnimatedLabel* getInfoText() const { return m_infoText.get(); }

private:
    qel_refptr<CAnimatedLabel> m_mainNumber;
    qel_refptr<CAnimatedLabel> m_secondNumber;
    qel_refptr<CAnimatedLabel> m_infoText;
};

} // namespace QelGame
