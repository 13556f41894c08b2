/*
 * Supplies the child search and the listener registry shared by tree models. Each notification
 * goes through one walk over a copy of the registry, which lets listeners register, unregister or
 * release the model from inside a call.
 */
#include "gui-description/TreeModel.h"

#include <vector>

#include "core/RefPtr.h"

int CTreeModel::getIndexOfChild(ReferenceQelOB* item, ReferenceQelOB* child)
{
    // The count is read once, so the children must not change during the search; items are
    // compared by address and the first match wins.
    const int n = getChildCount(item);
    for (int i = 0; i < n; ++i) {
        if (getChild(item, i) == child)
            return i;
    }
    return -1;
}

void CBaseTreeModel::addListener(CTreeModelListener* listener)
{
    if (listener)
        m_listeners.insert(listener);
}

void CBaseTreeModel::removeListener(CTreeModelListener* listener)
{
    // Erasing a listener that is not registered, or null, does nothing.
    m_listeners.erase(listener);
}

template <class Call>
void CBaseTreeModel::forEachListener(Call call)
{
    // A listener may release the model: a counted model stays alive until
    // the walk is over.
    qel_refptr<CBaseTreeModel> keepAlive(getRefCount() > 0 ? this : nullptr);
    const std::vector<CTreeModelListener*> snapshot(m_listeners.begin(), m_listeners.end());
    for (CTreeModelListener* listener : snapshot) {
        // If A removes B during its call, B is still in the copy but fails this test and is
        // skipped, so a listener destroyed after removing itself is not called. One added
        // meanwhile waits for the next notification.
        if (m_listeners.count(listener))
            call(listener);
    }
}

void CBaseTreeModel::notifyNodesRemoved(const CTreeItemList& items, const CTreeIndexList& indices,
                                        ReferenceQelOB* parent)
{
    forEachListener([&](CTreeModelListener* l) { l->nodesRemoved(items, indices, parent); });
}

void CBaseTreeModel::notifyNodesInserted(const CTreeItemList& items, const CTreeIndexList& indices,
                                         ReferenceQelOB* parent)
{
    forEachListener([&](CTreeModelListener* l) { l->nodesInserted(items, indices, parent); });
}

void CBaseTreeModel::notifyNodesChanged(const CTreeItemList& items, const CTreeIndexList& indices,
                                        ReferenceQelOB* parent)
{
    forEachListener([&](CTreeModelListener* l) { l->nodesChanged(items, indices, parent); });
}

void CBaseTreeModel::notifyTreeChanged()
{
    forEachListener([](CTreeModelListener* l) { l->treeChanged(); });
}
