#include "painter/StdScrollPainters.h"

#include "control/ScrollBar.h"

void CEStdScrollBarPainter::paint(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}
int CEStdScrollBarPainter::hitTest(CEBaseWindow* /*scrollBar*/, const CIVector2& /*p*/) { return ScrollPartNone; }
float CEStdScrollBarPainter::positionFromPoint(CEBaseWindow* /*scrollBar*/, const CIVector2& /*p*/) { return 0.0f; }
CIVector2 CEStdScrollBarPainter::getButtonSize(CEBaseWindow* /*scrollBar*/) { return CIVector2(0, 0); }
float CEStdScrollBarPainter::thumbFraction(const CEScrollBar* /*bar*/) { return -0.2f; }
