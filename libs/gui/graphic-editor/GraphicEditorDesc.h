// The property-panel row of a graphic editor: the model, view control and
// paint interface of one editor with its initial transform settings. The
// editor's name (the tool-bar view it is shown with, e.g. "animation") is the
// row's name (CBaseDesc::setName / getName). The host that shows such a row
// is graphic-editor/GraphicEditorHost.h.
#pragma once

#include "core/RefPtr.h"
#include "gui-description/Description.h"
#include "math/Vector.h"

class QelGraphicModel;
class QelPaintInterface;
class QelViewControl;

class CGraphicEditorDesc : public CBaseDesc {
public:
    explicit CGraphicEditorDesc(CGroupDesc* parent = nullptr);
    ~CGraphicEditorDesc() override;

    CQelString getClassName() override;

    CVector2 getZoom() const { return m_zoom; }
    void setZoom(const CVector2& zoom) { m_zoom = zoom; }
    void setZoom(float x, float y) { m_zoom = CVector2(x, y); }
    CVector2 getOffset() const { return m_offset; }
    void setOffset(const CVector2& offset) { m_offset = offset; }
    void setOffset(float x, float y) { m_offset = CVector2(x, y); }
    bool getKeepAspect() const { return m_keepAspect; }
    void setKeepAspect(bool on) { m_keepAspect = on; }
    float getMinZoom() const { return m_minZoom; }
    void setMinZoom(float zoom) { m_minZoom = zoom; }
    float getMaxZoom() const { return m_maxZoom; }
    void setMaxZoom(float zoom) { m_maxZoom = zoom; }
    bool getFlag() const { return m_flag; }
    void setFlag(bool on) { m_flag = on; }
    // The reference setters keep the new object and release the old one.
    QelViewControl* getViewControl() const { return m_viewControl.get(); }
    void setViewControl(QelViewControl* control);
    QelGraphicModel* getModel() const { return m_model.get(); }
    void setModel(QelGraphicModel* model);
    QelPaintInterface* getPaintInterface() const { return m_paintInterface.get(); }
    void setPaintInterface(QelPaintInterface* paint);

private:
    CVector2 m_zoom{1.0f, 1.0f};
    CVector2 m_offset{0.0f, 0.0f};
    bool m_keepAspect = true;
    float m_minZoom = 0.0625f;
    float m_maxZoom = 16.0f;
    bool m_flag = false;
    qel_refptr<QelViewControl> m_viewControl;
    qel_refptr<QelGraphicModel> m_model;
    qel_refptr<QelPaintInterface> m_paintInterface;
};
