// The working selection set of the graphic editor: the selected handles in
// ascending address order, each with the number of the select call that
// entered it last. The set holds a reference on every selected element, so an
// element the model drops stays alive (and selected) until it leaves the set,
// and no new element can take its address meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "graphic-editor/GraphicModel.h"

class QelDefaultSelectionInterface : public QelSelectionInterface {
public:
    QelDefaultSelectionInterface() = default;
    ~QelDefaultSelectionInterface() override;
    QelDefaultSelectionInterface(const QelDefaultSelectionInterface&) = delete;
    QelDefaultSelectionInterface& operator=(const QelDefaultSelectionInterface&) = delete;

    CQelString getClassName() override;

    int getCount() override { return static_cast<int>(m_handles.size()); }
    bool isSelected(QelElement* element) override;
    // -1 for an element that is not selected.
    int getOrder(QelElement* element) override;
    // Every call advances the order counter, whatever it changed.
    void select(QelElement* element, bool on) override;
    // The order counter keeps its value.
    void clear() override;
    QelElement* const* begin() override { return m_handles.data(); }
    QelElement* const* end() override { return m_handles.data() + m_handles.size(); }

    int getNextOrder() const { return m_nextOrder; }

private:
    // Position of the first handle not below element (by address).
    size_t lowerBound(QelElement* element) const;

    int32_t m_nextOrder = 0;
    std::vector<QelElement*> m_handles; // counted, ascending by address
    std::vector<int32_t> m_orders;      // parallel to m_handles
};
