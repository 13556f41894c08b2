/*
 * Only forwards construction to the base window; the frame starts sunken.
 */
#include "control/Bevel.h"

CEBevel::CEBevel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseWindow(desktop, parent, painter)
{
}

CEBevel::~CEBevel() = default;
