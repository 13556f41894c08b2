// The mouse tools of a graphic view and the interfaces of their pluggable
// parts (graphic-editor/tools/ToolBehaviours.h implements the parts).
//
// QelRectTool drags a rectangle: the press point and the current point, shown
// by a feedback and handed to an action at the release. QelZoomTool is a
// rectangle tool with the zoom commands. QelPointTool collects a polyline,
// click by click or freehand. QelObjectTool acts on the element under the
// mouse, QelTwoObjectTool connects the elements under the press and the
// release. QelDecideTool hands a press to one of its sub-tools;
// QelDefaultMouseTool chooses by what lies under the mouse (empty space, an
// element, an element with the first modifier).
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "graphic-editor/tools/GraphicTool.h"

#include <sigc++/trackable.h>

// Feedback of a rectangle drag.
class QelSelectionRect : public QelGraphicElement {
public:
    CQelString getClassName() override;
    virtual void beginFeedback() = 0;
    virtual void showRect(const CRect& rect) = 0;
    virtual void endFeedback() = 0;
};

// The action at the release of a rectangle drag.
class QelCreateRect : public QelGraphicElement {
public:
    CQelString getClassName() override;
    virtual void apply(const CRect& rect) = 0;
};

// The action of the two-object tool: the two elements and the dragged line.
class QelCreateTwoPoint : public QelGraphicElement {
public:
    CQelString getClassName() override;
    virtual void apply(QelElement* first, QelElement* second, const CRect& line) = 0;
};

// The action for the element under the mouse.
class QelObjectHit : public QelGraphicElement {
public:
    CQelString getClassName() override;
    virtual void hit(QelElement* element) = 0;
};

// The collector of a polyline's points.
class QelPointInfo : public QelGraphicElement {
public:
    CQelString getClassName() override;
    virtual void clearPoints() = 0;
    virtual void addPoint(const CVector2& point) = 0;
    virtual void moveLastPoint(const CVector2& point) = 0;
    virtual void removeLastPoint() = 0;
    virtual void finishPoints() = 0;
};

class QelRectTool : public QelGraphicTool {
public:
    CQelString getClassName() override;
    // The action's rows, then the extras'.
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    int getButton() const { return m_button; }
    void setButton(int button) { m_button = button; }
    QelCreateRect* getCreator() const { return m_creator.get(); }
    void setCreator(QelCreateRect* creator) { m_creator = creator; }
    QelSelectionRect* getPainter() const { return m_painter.get(); }
    void setPainter(QelSelectionRect* painter) { m_painter = painter; }
    bool getSquare() const { return m_square; }
    void setSquare(bool on) { m_square = on; }
    void setSnap(bool on) { m_snap = on; }
    bool getSnap() const { return m_snap; }
    bool isDragging() const { return m_dragging; }
    CRect getRect() const { return m_rect; }

protected:
    CVector2 point(const QelToolEvent& event);
    void squareRule(const QelToolEvent& event);
    void status(const CQelString& text);

    int32_t m_button = 0;
    qel_refptr<QelCreateRect> m_creator;
    qel_refptr<QelSelectionRect> m_painter;
    bool m_dragging = false;
    CRect m_rect;
    bool m_snap = false;
    bool m_square = false;
};

class QelZoomTool : public QelRectTool, public sigc::trackable {
public:
    CQelString getClassName() override;
    // The rectangle tool's rows, then the zoom commands.
    void createGUI(CGUICreator* creator, int argument, int part) override;

    virtual void zoomTo200() { setZoom(2.0f); }
    virtual void zoomTo300() { setZoom(3.0f); }
    virtual void zoomTo400() { setZoom(4.0f); }
    virtual void zoomTo800() { setZoom(8.0f); }
    virtual void zoomTo1600() { setZoom(16.0f); }
    virtual void zoomTo100() { setZoom(1.0f); }
    virtual void zoomTo50() { setZoom(0.5f); }
    virtual void zoomTo25() { setZoom(0.25f); }
    virtual void zoomTo12_5() { setZoom(0.125f); }
    // Half the zoom, not below 0.03125.
    virtual void zoomOut();
    // Twice the zoom, not above 32.
    virtual void zoomIn();
    virtual void setZoom(float zoom);
    // Fits the bounds of the selected elements; nothing when none.
    virtual void zoomSelection();
    // Fits the model's bounds.
    virtual void zoomDocument();

private:
    bool hasContext() const;
};

class QelPointTool : public QelGraphicTool {
public:
    CQelString getClassName() override;
    // The collector's rows, then "MinDistance", then the extras'.
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void deactivate() override;
    void mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    QelPointInfo* getPoints() const { return m_points.get(); }
    void setPoints(QelPointInfo* points) { m_points = points; }
    bool getSnap() const { return m_snap; }
    void setSnap(bool on) { m_snap = on; }
    float getMinDistance() const { return m_minDistance; }
    void setMinDistance(float distance) { m_minDistance = distance; }
    void setFreehand(bool on) { m_freehand = on; }
    bool isActive() const { return m_active; }

private:
    CVector2 point(const QelToolEvent& event);

    qel_refptr<QelPointInfo> m_points;
    bool m_freehand = false;
    bool m_active = false;
    bool m_snap = true;
    float m_minDistance = 0.00001f;
    CVector2 m_lastPoint;
};

class QelObjectTool : public QelGraphicTool {
public:
    CQelString getClassName() override;
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    int getButton() const { return m_button; }
    void setButton(int button) { m_button = button; }
    QelObjectHit* getHit() const { return m_hit.get(); }
    void setHit(QelObjectHit* hit) { m_hit = hit; }
    void setTrack(bool on) { m_track = on; }

private:
    void hitAt(const QelToolEvent& event);

    int32_t m_button = 0;
    qel_refptr<QelObjectHit> m_hit;
    bool m_track = false;
    bool m_active = false;
};

class QelTwoObjectTool : public QelGraphicTool {
public:
    CQelString getClassName() override;
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    int getButton() const { return m_button; }
    void setButton(int button) { m_button = button; }
    QelCreateTwoPoint* getCreator() const { return m_creator.get(); }
    void setCreator(QelCreateTwoPoint* creator) { m_creator = creator; }
    QelSelectionRect* getPainter() const { return m_painter.get(); }
    void setPainter(QelSelectionRect* painter) { m_painter = painter; }

private:
    int32_t m_button = 0;
    qel_refptr<QelCreateTwoPoint> m_creator;
    qel_refptr<QelSelectionRect> m_painter;
    bool m_active = false;
    CRect m_line;
    qel_refptr<QelElement> m_first;
    qel_refptr<QelElement> m_second;
};

class QelDecideTool : public QelGraphicTool {
public:
    CQelString getClassName() override;
    // The rows of every sub-tool, then the extras'.
    void createGUI(CGUICreator* creator, int argument, int part) override;

    void mouseDown(QelToolEvent& event) override;
    void mouseMove(QelToolEvent& event) override;
    void mouseUp(QelToolEvent& event) override;

    // The sub-tool index for a press, -1 for none.
    virtual int chooseTool(QelToolEvent& /*event*/) { return 0; }

    QelGraphicTool* getActiveTool() const { return m_activeTool.get(); }
    void setActiveTool(QelGraphicTool* tool) { m_activeTool = tool; }
    QelGraphicTool* getHoverTool() const { return m_hoverTool.get(); }
    void setHoverTool(QelGraphicTool* tool) { m_hoverTool = tool; }
    int getSubToolCount() const { return static_cast<int>(m_subTools.size()); }
    QelGraphicTool* getSubTool(int index) const;
    int indexOfSubTool(QelGraphicTool* tool) const;
    void appendSubTool(QelGraphicTool* tool);
    void insertSubTool(int index, QelGraphicTool* tool);
    void removeSubTool(int index);

protected:
    std::vector<qel_refptr<QelGraphicTool>> m_subTools;
    qel_refptr<QelGraphicTool> m_activeTool;
    qel_refptr<QelGraphicTool> m_hoverTool;
};

class QelDefaultMouseTool : public QelDecideTool {
public:
    CQelString getClassName() override;
    // Empty space: emptyTool (handles back to scale mode); an element with
    // the first modifier: modifierTool; an element: it becomes the selection
    // when it was not selected, then elementTool.
    int chooseTool(QelToolEvent& event) override;

    int getEmptyTool() const { return m_emptyTool; }
    void setEmptyTool(int index) { m_emptyTool = index; }
    int getModifierTool() const { return m_modifierTool; }
    void setModifierTool(int index) { m_modifierTool = index; }
    int getElementTool() const { return m_elementTool; }
    void setElementTool(int index) { m_elementTool = index; }

private:
    int32_t m_emptyTool = 0;
    int32_t m_modifierTool = 0;
    int32_t m_elementTool = 0;
};

namespace qel_tools {
// The elements under the event's model position, topmost first.
QelElementList hitTestAt(QelGraphicView* view, const CVector2& position);
} // namespace qel_tools
