#include "form/Form.h"

#include "desktop/Desktop.h"
#include "form/Menu.h"
#include "painter/Painter.h"

CEForm::CEForm(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
    if (!parent && desktop)
        desktop->addForm(this);
}

CEForm::~CEForm()
{
    delete m_menu;
    m_menu = nullptr;
}

CQelString CEForm::getClassName() { return CQelString(u"CEForm"); }
void CEForm::requestParentLayout() { m_layoutPending = true; }
CEForm* CEForm::getForm() { return this; }
bool CEForm::isTopLevel() { return true; }
void CEForm::setVisible(bool visible) { CEBaseContainer::setVisible(visible); }
void CEForm::paint() { CEBaseContainer::paint(); }
void CEForm::onMouseDown(int x, int y, int button) { CEBaseContainer::onMouseDown(x, y, button); }
void CEForm::onMouseUp(int x, int y, int button) { CEBaseContainer::onMouseUp(x, y, button); }
void CEForm::onMouseMove(int x, int y, int button) { CEBaseContainer::onMouseMove(x, y, button); }

void CEForm::onKeyDown(int key, int modifiers)
{
    if (m_visible && m_focusedControl)
        m_focusedControl->onKeyDown(key, modifiers);
}

void CEForm::onKeyUp(int key, int modifiers)
{
    if (m_visible && m_focusedControl)
        m_focusedControl->onKeyUp(key, modifiers);
}

void CEForm::onChar(char16_t character, int modifiers)
{
    if (m_visible && m_focusedControl)
        m_focusedControl->onChar(character, modifiers);
}

void CEForm::show(bool /*centre*/)
{
    m_visible = true;
    m_modal = false;
    if (CEDesktop* desktop = getDesktop())
        desktop->activateForm(this);
}

void CEForm::showModal(bool /*centre*/)
{
    m_visible = true;
    m_modal = true;
    if (CEDesktop* desktop = getDesktop())
        desktop->activateForm(this);
}

void CEForm::hide()
{
    m_visible = false;
    m_modal = false;
}

void CEForm::setFocusedControl(CEBaseControl* control)
{
    if (control == m_focusedControl)
        return;
    if (CEBaseControl* old = m_focusedControl) {
        old->setFocusFlag(false);
        old->onFocusLost();
    }
    m_focusedControl = control;
    if (control) {
        control->setFocusFlag(true);
        control->onFocusGained();
    }
}

void CEForm::releaseFocus(CEBaseControl* control)
{
    if (!control || control != m_focusedControl)
        return;
    control->onFocusLost();
    m_focusedControl = nullptr;
}

CEBaseControl* CEForm::findFocusableChild(int /*start*/) { return nullptr; }
CEBaseControl* CEForm::getFocusableChildAt(int /*index*/) { return nullptr; }

void CEForm::layoutIfNeeded()
{
    if (m_layoutPending)
        updateLayoutRecursive();
    m_layoutPending = false;
}

void CEForm::setClientSize(int width, int height)
{
    setWidth(width);
    setHeight(height);
}
