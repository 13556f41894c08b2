/*
 * Turns clicks and key presses into changes of one checked flag. The mouse and key handlers end in
 * toggle, which updates the flags, for a radio box those of its siblings too, before it sends the
 * event, so a handler sees the group settled. setChecked is the quiet way in: it informs the
 * painter instead of the key handler.
 */
#include "control/CheckBox.h"

#include "desktop/Desktop.h"
#include "painter/Painter.h"
#include "platform/Keys.h"

CECheckBox::CECheckBox(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CECheckBox::~CECheckBox() = default;

void CECheckBox::setChecked(bool checked)
{
    CEWindowKeepAlive keep(this);
    m_checked = checked;
    if (auto* painter = dynamic_cast<CECheckBoxPainter*>(m_painter.get())) {
        // Holds a reference so that the painter outlives its own callback.
        qel_refptr<CECheckBoxPainter> held(painter);
        held->checkedChanged(this);
    }
}

void CECheckBox::toggle()
{
    if (!isVisible() || !isEnabled())
        return;
    if (isRadio()) {
        if (m_checked)
            return;
        m_checked = true;
        if (CEBaseWindow* parent = getParent()) {
            const int count = parent->getChildCount();
            for (int i = 0; i < count; ++i) {
                auto* sibling = dynamic_cast<CECheckBox*>(parent->getChild(i));
                // Boxes with the same parent but another group number, or without radio style,
                // keep their state.
                if (sibling && sibling != this && sibling->isRadio() && sibling->m_group == m_group)
                    sibling->m_checked = false;
            }
        }
    } else {
        m_checked = !m_checked;
    }
    sendEvent(keyHandler, GuiEventAction, -1, nullptr);
}

void CECheckBox::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    if (isInside(x, y))
        toggle();
}

void CECheckBox::onKeyDown(int key, int /*modifiers*/)
{
    CEWindowKeepAlive keep(this);
    CEDesktop* desktop = getDesktop();
    if (desktop && desktop->isButtonHeld())
        return;
    if (key == QelKey::Enter || key == QelKey::Space)
        toggle();
}

void CECheckBox::onKeyUp(int /*key*/, int /*modifiers*/) {}
