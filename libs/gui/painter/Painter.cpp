#include "painter/Painter.h"

#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "form/Form.h"
#include "window/Window.h"

CEBasePainter::CEBasePainter() = default;
CEBasePainter::~CEBasePainter() = default;

void CEBasePainter::attach(CEBaseWindow* window)
{
    m_window = window;
    m_desktopLink = window ? window->getDesktopLink() : nullptr;
    loadResources();
}

CEBasePainter* CEBasePainter::getFormPainter()
{
    if (!m_window)
        return nullptr;
    CEForm* form = m_window->getForm();
    if (!form)
        return nullptr;
    return form->getPainter();
}

CEDesktop* CEBasePainter::getDesktop() const { return m_desktopLink ? m_desktopLink->get() : nullptr; }

void CEBasePainter::loadResources() {}
bool CEBasePainter::isOpaque(CEBaseWindow* /*window*/) { return true; }
CIVector2 CEBasePainter::getMaxSize(CEBaseWindow* /*window*/) { return CIVector2(32000, 32000); }
CIVector2 CEBasePainter::getMinSize(CEBaseWindow* /*window*/) { return CIVector2(0, 0); }
CIVector2 CEBasePainter::getPreferredSize(CEBaseWindow* /*window*/) { return CIVector2(100, 20); }

void CEBasePainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (window)
        out = window->getWindowRect();
}

void CEBasePainter::paint(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}
void CEBasePainter::onEventA(CEBaseWindow* /*window*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
void CEBasePainter::onEventB(CEBaseWindow* /*window*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
void CEBasePainter::onMouseDown(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*button*/) {}
void CEBasePainter::onMouseUp(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*button*/) {}
void CEBasePainter::onMouseMove(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*buttons*/) {}
void CEBasePainter::onMouseWheel(CEBaseWindow* /*window*/, float /*delta*/, int /*steps*/) {}
void CEBasePainter::onKeyDown(CEBaseWindow* /*window*/, int /*key*/, int /*modifiers*/) {}
void CEBasePainter::onKeyUp(CEBaseWindow* /*window*/, int /*key*/, int /*modifiers*/) {}
void CEBasePainter::onChar(CEBaseWindow* /*window*/, char16_t /*character*/, int /*modifiers*/) {}
void CEBasePainter::onFocusGained(CEBaseWindow* /*window*/) {}
void CEBasePainter::onFocusLost(CEBaseWindow* /*window*/) {}
void CEBasePainter::paintOverlay(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}

void CECheckBoxPainter::checkedChanged(CEBaseWindow* /*checkBox*/) {}

void CEEditPainter::charTyped(char16_t /*character*/) {}
void CEEditPainter::paintText(CEBaseWindow* /*edit*/, int /*scrollOffset*/, CQelCanvas* /*canvas*/) {}
void CEEditPainter::applyFont(CQelCanvas* /*canvas*/) {}
int CEEditPainter::cursorFromPoint(CEBaseWindow* /*edit*/, int /*scrollOffset*/, const CIVector2& /*p*/,
                                   CQelCanvas* /*canvas*/)
{
    return 0;
}

void CEHotKeyPainter::charTyped(char16_t /*character*/) {}
void CEHotKeyPainter::paintText(CEBaseWindow* /*hotKey*/, int /*scrollOffset*/, CQelCanvas* /*canvas*/) {}
int CEHotKeyPainter::cursorFromPoint(CEBaseWindow* /*hotKey*/, int /*scrollOffset*/, const CIVector2& /*p*/,
                                     CQelCanvas* /*canvas*/)
{
    return 0;
}

STabHit CENotebookPainter::hitTestTab(CEBaseWindow* /*notebook*/, const CIVector2& /*p*/) { return STabHit(); }

void CEDesktopPainter::paintBackground(CEDesktop* /*desktop*/, CQelCanvas* /*canvas*/) {}
void CEDesktopPainter::paintForeground(CEDesktop* /*desktop*/, CQelCanvas* /*canvas*/) {}
