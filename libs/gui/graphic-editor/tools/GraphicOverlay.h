// The overlay base: a layer of a graphic view over the model. It paints before
// and after the model, may take a mouse press before the current tool does
// (and then gets the moves and the release), and may move points that tools
// are about to use (snapping). An overlay with an empty tool list is active
// for every tool, else only while one of the listed tools is current.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "graphic-editor/GraphicView.h"

class QelGraphicTool;

class QelGraphicOverlay : public QelGraphicElement {
public:
    QelGraphicOverlay();
    ~QelGraphicOverlay() override;

    CQelString getClassName() override;

    virtual bool isActive();
    // True: the overlay takes the press and the following moves and release.
    virtual bool mouseDown(QelToolEvent& /*event*/) { return false; }
    virtual void mouseMove(QelToolEvent& /*event*/) {}
    virtual void mouseUp(QelToolEvent& /*event*/) {}
    virtual void snapPoint(CVector2& /*point*/) {}

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    int getToolCount() const { return static_cast<int>(m_tools.size()); }
    QelGraphicTool* getTool(int index) const;
    void addTool(QelGraphicTool* tool);

protected:
    CQelString m_name;
    std::vector<qel_refptr<QelGraphicTool>> m_tools;
};
