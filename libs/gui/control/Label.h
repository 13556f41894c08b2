// CELabel: a static text. It keeps the text only (the window text, "Text"
// until set); its painter draws it and never takes the focus.
#pragma once

#include "window/Window.h"

class CELabel : public CEBaseWindow {
public:
    CELabel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CELabel() override;
};
