// The view's builders of the standard overlays and tool sets. Placeholders
// until the overlays and tools land: every builder makes nothing.
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/tools/GraphicOverlay.h"
#include "graphic-editor/tools/GraphicTool.h"

QelGraphicOverlay* QelGraphicView::addGridOverlay(bool /*behind*/)
{
    return nullptr;
}

QelGraphicOverlay* QelGraphicView::addHelpLinesOverlay()
{
    return nullptr;
}

QelGraphicOverlay* QelGraphicView::addLinealOverlay(bool /*horizontalAtTop*/, bool /*verticalAtLeft*/,
                                                     int /*thickness*/)
{
    return nullptr;
}

QelGraphicOverlay* QelGraphicView::addSelectionRectOverlay()
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addHorizontalHelpLineTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addVerticalHelpLineTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addSlantedHelpLineTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addDeleteHelpLineTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addCreateTool(const CQelString& /*name*/, int /*kind*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addCreateRectTool(const CQelString& /*name*/, int /*kind*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addZoomTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addZoomOutTool(const CQelString& /*name*/)
{
    return nullptr;
}

QelGraphicTool* QelGraphicView::addDefaultTools(const CQelString& /*name*/, int /*editKind*/)
{
    return nullptr;
}

QelSelectionRectOverlay* QelGraphicView::findSelectionRectOverlay()
{
    return nullptr;
}
