#include "painter/StdPainters.h"

#include "form/Form.h"
#include "window/Window.h"

void CEStdPanelPainter::paint(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}

void CEStdFormPainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (window)
        out = window->getWindowRect();
}

void CEStdFormPainter::paint(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}
int CEStdFormPainter::hitTestFrame(CEForm* /*form*/, const CIVector2& /*p*/) { return FormFrameNone; }
CIVector2 CEStdFormPainter::getOuterSize(CEForm* /*form*/, const CIVector2& clientSize) { return clientSize; }
