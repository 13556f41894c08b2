// CECheckBox: a check box that also serves as radio button and toggle
// button. Style bit 0 makes it exclusive within its group among the
// children of one parent (radio behaviour), bit 1 asks the painters for a
// push-button look: 0 check box, 1 radio button, 2 toggle button, 3 grouped
// toggle button. A click strictly inside, or Enter or Space while no mouse
// button is held, runs the toggle step, and a change sends the action event
// (code 0, parameter -1) to the key handler. A hidden or disabled check box
// does not toggle.
#pragma once

#include <cstdint>

#include "window/Window.h"

class CECheckBox : public CEBaseControl {
public:
    CECheckBox(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CECheckBox() override;

    void onMouseDown(int x, int y, int button) override;
    // No base handling: no painter hook and no key event.
    void onKeyDown(int key, int modifiers) override;
    // Does nothing.
    void onKeyUp(int key, int modifiers) override;

    bool isChecked() const { return m_checked; }
    // Stores the flag and tells the painter (checkedChanged); no event, and
    // the other boxes of a radio group stay as they are.
    void setChecked(bool checked);
    void setStyle(int style) { m_style = style; }
    int getStyle() const { return m_style; }
    void setGroup(int group) { m_group = group; }
    int getGroup() const { return m_group; }
    bool isRadio() const { return (m_style & ~2) == 1; }

    // A radio box checks itself and unchecks the radio boxes of its group
    // (nothing when it is checked already); any other style inverts. A
    // change sends the action event.
    void toggle();

protected:
    bool isInside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }

    bool m_checked = false;
    int32_t m_style = 0;
    int32_t m_group = 0;
};
