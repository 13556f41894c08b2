// CEHotKey: a field that captures one key, mouse button or wheel direction
// for a key binding and shows its name. A key press stores its code (Escape
// clears the binding to 0, Tab is left to the form), a wheel turn stores 4
// (up) or 5 (down), and a click captures its mouse button (1 left, 2 right,
// 3 middle) once the field has had the focus for more than half a second, so
// the click that focuses the field never captures itself. Each stored key
// or wheel code and each click sends the action event (0, -1) to the key
// handler, so the owner learns the new binding.
//
// The half second is measured on the GUI clock (CEDesktop::getTime) unless
// the owner gives the field a clock of its own (setClock).
#pragma once

#include <cstdint>
#include <functional>

#include "window/Window.h"

class CEHotKey : public CEBaseControl {
public:
    // How long the field must have had the focus before a click is captured.
    static constexpr double kCaptureDelay = 0.5;

    CEHotKey(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEHotKey() override;

    // The painter's look, then its text painting; nothing while hidden.
    void paint() override;
    bool canFocus() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseWheel(float delta, int steps) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;
    // Notes the time; no painter hook.
    void onFocusGained() override;
    void onFocusLost() override;

    // 0 no key, 1-5 the mouse codes, otherwise a keyboard code (QelKey).
    int getKeyCode() const { return m_keyCode; }
    void setKeyCode(int code) { m_keyCode = code; }
    // The display name of the stored code.
    CQelString getKeyName() const;
    // The display name of any key code; "Invalid Key" for a code without one.
    static CQelString keyName(int code);

    double getFocusTime() const { return m_focusTime; }
    // The clock the capture delay is measured on; an empty one restores the
    // GUI clock.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

protected:
    // The painter's text.
    void paintAfterPainter(CEBasePainter* painter, CQelCanvas* canvas) override;
    double now() const;
    // Stores the code and tells the key handler.
    void storeCode(int code);

    double m_focusTime = 0.0;
    int32_t m_keyCode = 0;
    std::function<double()> m_clock;
};
