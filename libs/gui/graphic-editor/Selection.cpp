/*
 * Keeps the selected elements and their order numbers in two parallel vectors sorted by address,
 * so lookups are binary searches and every insertion or removal must hit both vectors at the same
 * index. Each stored element carries one reference, taken on entry and given back on leaving.
 */
#include "graphic-editor/Selection.h"

#include <algorithm>
#include <cstdint>

namespace {

// Addresses are compared as integers, since the order of pointers to unrelated objects is
// unspecified under the built-in comparison.
uintptr_t key(QelElement* element)
{
    return reinterpret_cast<uintptr_t>(element);
}

} // namespace

QelDefaultSelectionInterface::~QelDefaultSelectionInterface()
{
    std::vector<QelElement*> handles;
    // The set is emptied before any release, so code run by an element's disposal finds no stale
    // entries.
    handles.swap(m_handles);
    m_orders.clear();
    for (QelElement* element : handles)
        element->decRef();
}

CQelString QelDefaultSelectionInterface::getClassName()
{
    return CQelString(u"QelDefaultSelectionInterface");
}

size_t QelDefaultSelectionInterface::lowerBound(QelElement* element) const
{
    return static_cast<size_t>(
        std::lower_bound(m_handles.begin(), m_handles.end(), element,
                         [](QelElement* a, QelElement* b) { return key(a) < key(b); }) -
        m_handles.begin());
}

bool QelDefaultSelectionInterface::isSelected(QelElement* element)
{
    const size_t i = lowerBound(element);
    return i < m_handles.size() && m_handles[i] == element;
}

int QelDefaultSelectionInterface::getOrder(QelElement* element)
{
    const size_t i = lowerBound(element);
    return i < m_handles.size() && m_handles[i] == element ? m_orders[i] : -1;
}

void QelDefaultSelectionInterface::select(QelElement* element, bool on)
{
    const int32_t order = m_nextOrder;
    // The sum is taken unsigned because signed overflow is undefined; 2147483647 is followed by
    // -2147483648.
    m_nextOrder = static_cast<int32_t>(static_cast<uint32_t>(m_nextOrder) + 1u);
    const size_t i = lowerBound(element);
    const bool present = i < m_handles.size() && m_handles[i] == element;
    if (present && on) {
        m_orders[i] = order; // removed and entered again
        return;
    }
    if (present) {
        m_handles.erase(m_handles.begin() + static_cast<std::ptrdiff_t>(i));
        m_orders.erase(m_orders.begin() + static_cast<std::ptrdiff_t>(i));
        element->decRef(); // last: the release may dispose the element
        return;
    }
    // Selecting null, or deselecting an absent element, changes only the counter.
    if (on && element) {
        element->incRef();
        m_handles.insert(m_handles.begin() + static_cast<std::ptrdiff_t>(i), element);
        m_orders.insert(m_orders.begin() + static_cast<std::ptrdiff_t>(i), order);
    }
}

void QelDefaultSelectionInterface::clear()
{
    std::vector<QelElement*> handles;
    handles.swap(m_handles);
    m_orders.clear();
    for (QelElement* element : handles)
        element->decRef();
}
