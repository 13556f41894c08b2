#include "graphic-editor/GraphicEditorDesc.h"

#include "graphic-editor/GraphicModel.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/ViewControl.h"

CGraphicEditorDesc::CGraphicEditorDesc(CGroupDesc* parent) : CBaseDesc(parent) {}

CGraphicEditorDesc::~CGraphicEditorDesc() = default;

CQelString CGraphicEditorDesc::getClassName()
{
    return CQelString(u"CGraphicEditorDesc");
}

void CGraphicEditorDesc::setViewControl(QelViewControl* control)
{
    m_viewControl = control;
}

void CGraphicEditorDesc::setModel(QelGraphicModel* model)
{
    m_model = model;
}

void CGraphicEditorDesc::setPaintInterface(QelPaintInterface* paint)
{
    m_paintInterface = paint;
}
