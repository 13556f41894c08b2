// CEProgressBar: a bar filled to (position - minimum) / (maximum - minimum).
// The setters store without clamping or repainting; the painter clamps the
// fraction and draws an empty bar when the range is empty.
#pragma once

#include <cstdint>

#include "window/Window.h"

class CEProgressBar : public CEBaseWindow {
public:
    CEProgressBar(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEProgressBar() override;

    void setMinimum(float value) { m_minimum = value; }
    float getMinimum() const { return m_minimum; }
    void setMaximum(float value) { m_maximum = value; }
    float getMaximum() const { return m_maximum; }
    void setPosition(float value) { m_position = value; }
    float getPosition() const { return m_position; }
    // Inset of the bar inside the frame, pixels.
    void setMargin(int margin) { m_margin = margin; }
    int getMargin() const { return m_margin; }
    void setFrame(bool frame) { m_frame = frame; }
    bool hasFrame() const { return m_frame; }
    // The frame in the pressed-button pieces.
    void setSunkenFrame(bool sunken) { m_sunkenFrame = sunken; }
    bool isSunkenFrame() const { return m_sunkenFrame; }
    // Grows along x; otherwise from the top down.
    void setHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool isHorizontal() const { return m_horizontal; }

protected:
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    float m_position = 0.0f;
    int32_t m_margin = 0;
    bool m_frame = true;
    bool m_sunkenFrame = true;
    bool m_horizontal = true;
};
