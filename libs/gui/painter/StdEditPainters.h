// The standard look of edits and hot-key fields: a sunken silver frame (the
// pressed silver skin) with black text inside the gray button's inner
// rectangle (a field too low for it keeps a line's height, centred). The
// text, caret and selection come from the painter bases.
#pragma once

#include "painter/Painter.h"

class CEStdEditPainter : public CEEditPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    CIntRect getTextRect(CEBaseWindow* edit) override;
};

// The edit's look for a hot-key field.
class CEStdHotKeyPainter : public CEHotKeyPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    CIntRect getTextRect(CEBaseWindow* hotKey) override;
};
