/*
 * Builds on the base window and puts in a default text.
 */
#include "control/Label.h"

CELabel::CELabel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseWindow(desktop, parent, painter)
{
    m_text = CQelString(u"Text");
}

CELabel::~CELabel() = default;
