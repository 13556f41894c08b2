// The looks of the player HUD's labels, chosen by the label's painter
// number 1 to 5: a big and a small value in the silver value frame, the
// health value that turns red and blinks when low, a rest-of-air bar, and a
// centred multi-line box whose "$%<n>" lines are percentage bars. They read
// only the label's text and rectangle.
#pragma once

#include <functional>

#include "painter/Painter.h"

namespace QelGame {

// A centred box of lines on a dark field; a line of more than two
// characters starting with "$%" is a 200-pixel bar of that many percent.
class CECenterLabelPainter : public CELabelPainter {
public:
    CQelString getClassName() override { return CQelString(u"CECenterLabelPainter"); }
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// The health value right-aligned in the value frame: red below 26, and
// below 16 a field that blinks red and dark red every half second.
class CEHealthLabelPainter : public CELabelPainter {
public:
    CQelString getClassName() override { return CQelString(u"CEHealthLabelPainter"); }
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    // The clock of the blinking, in seconds; the system time by default.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    std::function<double()> m_clock;
};

// A progress bar of the value's percent; nothing at 100.
class CERestAirLabelPainter : public CELabelPainter {
public:
    CQelString getClassName() override { return CQelString(u"CERestAirLabelPainter"); }
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// The text big and right-aligned in the value frame; nothing when empty.
class CEBigValueLabelPainter : public CELabelPainter {
public:
    CQelString getClassName() override { return CQelString(u"CEBigValueLabelPainter"); }
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// The text centred in a value frame one line high (the frame also for an
// empty text).
class CESmallValueLabelPainter : public CELabelPainter {
public:
    CQelString getClassName() override { return CQelString(u"CESmallValueLabelPainter"); }
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

} // namespace QelGame
