// CEButton: a push button. A press counts only strictly inside its four
// edges; the press follows the pointer while a mouse button is held (out
// releases it visually, back in presses again) and the release over the
// button sends the action event (code 0, parameter -1) to the key handler.
// Enter and Space press it from the keyboard and act on their release.
// While hidden or disabled the button ignores all input (it sends no
// notification either), and hiding or disabling clears the press.
#pragma once

#include "window/Window.h"

class CEButton : public CEBaseControl {
public:
    CEButton(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEButton() override;

    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    // Only while visible.
    void paint() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    // Only the base notifications, and only while visible and enabled.
    void onChar(char16_t character, int modifiers) override;
    void onMouseWheel(float delta, int steps) override;

    bool isPressed() const { return m_pressed; }
    bool isTracking() const { return m_tracking; }
    // Marks of a dialog's OK and Cancel buttons; the button does not act on them.
    void setDefault(bool on) { m_isDefault = on; }
    bool isDefault() const { return m_isDefault; }
    void setCancel(bool on) { m_isCancel = on; }
    bool isCancel() const { return m_isCancel; }

protected:
    bool isActive() { return isVisible() && isEnabled(); }
    bool isInside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }
    // Whether a mouse button is held down on the desktop.
    bool isMouseHeld() const;

    bool m_pressed = false;
    // The last press started inside the button.
    bool m_tracking = false;
    bool m_isDefault = false;
    bool m_isCancel = false;
};
