// The mouse-tool base: a tool gets the presses, moves and releases no overlay
// took, in model units. Becoming current it sets the view's edit kind to its
// own; its property rows are followed by those of its extra elements.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "graphic-editor/GraphicView.h"

class QelGraphicTool : public QelGraphicElement {
public:
    QelGraphicTool();
    ~QelGraphicTool() override;

    CQelString getClassName() override;
    // The rows of every extra element, in order.
    void createGUI(CGUICreator* creator, int argument, int part) override;

    // The view's setEditKind(editKind).
    virtual void activate();
    virtual void deactivate() {}
    virtual void mouseDown(QelToolEvent& /*event*/) {}
    virtual void mouseMove(QelToolEvent& /*event*/) {}
    virtual void mouseUp(QelToolEvent& /*event*/) {}

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    int getEditKind() const { return m_editKind; }
    void setEditKind(int kind) { m_editKind = kind; }
    int getExtraCount() const { return static_cast<int>(m_extras.size()); }
    QelGraphicElement* getExtra(int index) const;
    void addExtra(QelGraphicElement* element);

protected:
    CQelString m_name;
    int32_t m_editKind = 0;
    std::vector<qel_refptr<QelGraphicElement>> m_extras;
};
