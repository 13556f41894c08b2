// The standard painter family: the plain skinned look, drawn from the
// desktop's skin set. Form and panel painters.
#pragma once

#include <cstdint>

#include "painter/Painter.h"

class CEStdPanelPainter : public CEPanelPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

class CEStdFormPainter : public CEFormPainter {
public:
    void getClientRect(CEBaseWindow* window, CIntRect& out) override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    int hitTestFrame(CEForm* form, const CIVector2& p) override;
    CIVector2 getOuterSize(CEForm* form, const CIVector2& clientSize) override;

    int getCaptionHeight() const { return m_captionHeight; }
    int getMenuLineHeight() const { return m_menuLineHeight; }

protected:
    // Measured at paint time; 10 until the first paint.
    int32_t m_captionHeight = 10;
    int32_t m_menuLineHeight = 10;
};
