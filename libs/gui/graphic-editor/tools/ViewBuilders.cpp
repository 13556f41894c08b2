// The view's builders of the standard overlays and tool sets.
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/tools/GraphicOverlay.h"
#include "graphic-editor/tools/GraphicTool.h"
#include "graphic-editor/tools/MouseTools.h"
#include "graphic-editor/tools/Overlays.h"
#include "graphic-editor/tools/SelectionRectOverlay.h"
#include "graphic-editor/tools/ToolBehaviours.h"

namespace {

// A rectangle tool with its parts, all given the view.
QelRectTool* rectTool(QelGraphicView* view, QelRectTool* tool, const CQelString& name, QelSelectionRect* painter,
                      QelCreateRect* creator, bool snap)
{
    tool->setView(view);
    tool->setName(name);
    if (painter) {
        painter->setView(view);
        tool->setPainter(painter);
    }
    if (creator) {
        creator->setView(view);
        tool->setCreator(creator);
    }
    tool->setSnap(snap);
    return tool;
}

QelHelpLineCreate* helpLineCreate(int mode)
{
    auto* c = new QelHelpLineCreate();
    c->setMode(mode);
    return c;
}

QelDefaultPaintCreate* paintCreate(int kind, bool keepDegenerate)
{
    auto* c = new QelDefaultPaintCreate();
    c->setKind(kind);
    c->setKeepDegenerate(keepDegenerate);
    return c;
}

QelDefaultPaintRect* paintRect(int style)
{
    auto* p = new QelDefaultPaintRect();
    p->setStyle(style);
    return p;
}

QelDefaultZoomControl* zoomControl(bool zoomIn)
{
    auto* z = new QelDefaultZoomControl();
    z->setZoomIn(zoomIn);
    return z;
}

} // namespace

QelGraphicOverlay* QelGraphicView::addGridOverlay(bool behind)
{
    auto* grid = new QelGridOverlay();
    grid->setBehind(behind);
    addOverlay(grid);
    return grid;
}

QelGraphicOverlay* QelGraphicView::addHelpLinesOverlay()
{
    auto* lines = new QelHelpLinesOverlay();
    addOverlay(lines);
    return lines;
}

QelGraphicOverlay* QelGraphicView::addLinealOverlay(bool horizontalAtTop, bool verticalAtLeft, int thickness)
{
    auto* rulers = new QelLinealOverlay();
    rulers->setHorizontalAtTop(horizontalAtTop);
    rulers->setVerticalAtLeft(verticalAtLeft);
    rulers->setThickness(thickness);
    addOverlay(rulers);
    return rulers;
}

QelGraphicOverlay* QelGraphicView::addSelectionRectOverlay()
{
    auto* handles = new QelSelectionRectOverlay();
    addOverlay(handles);
    return handles;
}

QelGraphicTool* QelGraphicView::addHorizontalHelpLineTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, helpLineCreate(0), nullptr, false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addVerticalHelpLineTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, helpLineCreate(1), nullptr, false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addSlantedHelpLineTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, helpLineCreate(2), nullptr, false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addDeleteHelpLineTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, helpLineCreate(3), nullptr, false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addCreateTool(const CQelString& name, int kind)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, paintCreate(kind, true), nullptr, true);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addCreateRectTool(const CQelString& name, int kind)
{
    QelRectTool* tool = rectTool(this, new QelRectTool(), name, paintCreate(kind, false), nullptr, true);
    tool->setSquare(true);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addZoomTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelZoomTool(), name, paintRect(2), zoomControl(true), false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addZoomOutTool(const CQelString& name)
{
    QelRectTool* tool = rectTool(this, new QelZoomTool(), name, nullptr, zoomControl(false), false);
    addTool(tool);
    return tool;
}

QelGraphicTool* QelGraphicView::addDefaultTools(const CQelString& name, int editKind)
{
    auto* tool = new QelDefaultMouseTool();
    tool->setView(this);
    tool->setName(name);
    tool->setEditKind(editKind);

    // 0: rubber-band selection over empty space.
    QelRectTool* select =
        rectTool(this, new QelRectTool(), name, paintRect(2), new QelDefaultCreateSelection(), false);
    // 1: moving the selection.
    auto* move = new QelDefaultPaintMove();
    move->setStyle(4);
    QelRectTool* mover = rectTool(this, new QelRectTool(), name, move, nullptr, false);
    // 2: toggling an element's selection.
    auto* toggler = new QelObjectTool();
    toggler->setView(this);
    toggler->setName(name);
    auto* hit = new QelDefaultSelectHit();
    hit->setView(this);
    hit->setToggle(true);
    toggler->setHit(hit);

    tool->appendSubTool(select);
    tool->appendSubTool(mover);
    tool->appendSubTool(toggler);
    tool->setEmptyTool(0);
    tool->setElementTool(1);
    tool->setModifierTool(2);
    addTool(tool);
    return tool;
}

QelSelectionRectOverlay* QelGraphicView::findSelectionRectOverlay()
{
    for (int i = getOverlayCount() - 1; i >= 0; --i) {
        if (auto* handles = dynamic_cast<QelSelectionRectOverlay*>(getOverlay(i)))
            return handles;
    }
    return nullptr;
}
