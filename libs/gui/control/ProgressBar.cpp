#include "control/ProgressBar.h"

CEProgressBar::CEProgressBar(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseWindow(desktop, parent, painter)
{
}

CEProgressBar::~CEProgressBar() = default;
