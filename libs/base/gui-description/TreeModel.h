// Tree models behind the tree-view rows of a property panel. A model hands a
// view a tree of items (opaque counted objects that only the model
// interprets), the text of each item and a few edit operations; listeners
// hear about removed, inserted and changed items.
#pragma once

#include <set>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "text/QelString.h"

// The items and their positions of one notification. Both lists belong to
// the sender and are valid only during the call.
using CTreeItemList = CPlainGrowList<ReferenceQelOB*>;
using CTreeIndexList = CPlainGrowList<int>;

// Receives the change notifications of a tree model. Models never own their
// listeners: a listener removes itself before it goes away.
class CTreeModelListener {
public:
    virtual void nodesRemoved(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent) = 0;
    virtual void nodesInserted(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent) = 0;
    virtual void nodesChanged(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent) = 0;
    virtual void treeChanged() = 0;

protected:
    ~CTreeModelListener() = default;
};

// The model interface. The item operations are the model's business; the
// edit operations answer "not possible" unless a model supports them.
class CTreeModel : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CTreeModel"; }

    virtual void addListener(CTreeModelListener* listener) = 0;
    virtual void removeListener(CTreeModelListener* listener) = 0;
    // Child at a 0-based index below getChildCount.
    virtual ReferenceQelOB* getChild(ReferenceQelOB* item, int index) = 0;
    virtual int getChildCount(ReferenceQelOB* item) = 0;
    // Position of child under item, -1 when it is not one of its children.
    // Asks getChildCount and getChild.
    virtual int getIndexOfChild(ReferenceQelOB* item, ReferenceQelOB* child);
    // Null for the root.
    virtual ReferenceQelOB* getParent(ReferenceQelOB* item) = 0;
    virtual ReferenceQelOB* getRoot() = 0;
    virtual bool isLeaf(ReferenceQelOB* item) = 0;
    virtual CQelString getText(ReferenceQelOB* item) = 0;
    virtual int getItemData(ReferenceQelOB* /*item*/) { return 0; }
    virtual void setItemData(ReferenceQelOB* /*item*/, int /*data*/) {}
    virtual bool canDrag(ReferenceQelOB* /*item*/) { return false; }
    virtual bool canDrop(ReferenceQelOB* /*item*/, ReferenceQelOB* /*target*/) { return false; }
    virtual void drop(ReferenceQelOB* /*item*/, ReferenceQelOB* /*target*/) {}
    virtual bool canDelete(ReferenceQelOB* /*item*/) { return false; }
    // 1 when the item was deleted.
    virtual int deleteItem(ReferenceQelOB* /*item*/) { return 0; }
    // The classes whose instances can be created under an item.
    virtual int getCreatableCount(ReferenceQelOB* /*item*/) { return 0; }
    virtual CQelString getCreatableName(ReferenceQelOB* /*item*/, int /*index*/) { return CQelString(); }
    // 1 when a child was created.
    virtual int createChild(ReferenceQelOB* /*item*/, int /*index*/) { return 0; }
    // Whether the item can describe its own property panel.
    virtual bool hasProperties(ReferenceQelOB* /*item*/) { return false; }
};

// A model with a listener registry: each listener at most once, called in
// ascending address order. The registry does not own its listeners and
// forgets them silently when the model goes.
class CBaseTreeModel : public CTreeModel {
public:
    CQelString getClassName() override { return u"CBaseTreeModel"; }

    void addListener(CTreeModelListener* listener) override;
    void removeListener(CTreeModelListener* listener) override;

    int getListenerCount() const { return static_cast<int>(m_listeners.size()); }
    bool hasListener(CTreeModelListener* listener) const { return m_listeners.count(listener) != 0; }

protected:
    // Every listener registered when the call starts and still registered
    // when its turn comes receives the notification; a listener may add or
    // remove listeners (itself included) meanwhile.
    void notifyNodesRemoved(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent);
    void notifyNodesInserted(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent);
    void notifyNodesChanged(const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent);
    void notifyTreeChanged();

private:
    template <class Call>
    void forEachListener(Call call);

    std::set<CTreeModelListener*> m_listeners;
};
