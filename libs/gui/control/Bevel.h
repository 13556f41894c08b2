// CEBevel: a decorative frame, sunken (the default) or raised. Its painter
// draws the frame; it takes neither input nor the focus.
#pragma once

#include "window/Window.h"

class CEBevel : public CEBaseWindow {
public:
    CEBevel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEBevel() override;

    void setSunken(bool sunken) { m_sunken = sunken; }
    bool isSunken() const { return m_sunken; }

protected:
    bool m_sunken = true;
};
