// A stand-alone tree of named items. The model owns the root; every item
// holds its children by count in insertion order and knows its parent and
// model without counting them.
#pragma once

#include "core/RefPtr.h"
#include "gui-description/TreeModel.h"

class CDefaultTreeModel;

class CDefaultTreeItem : public ReferenceQelOB {
public:
    CDefaultTreeItem(CDefaultTreeModel* model, CDefaultTreeItem* parent);
    ~CDefaultTreeItem() override;
    CDefaultTreeItem(const CDefaultTreeItem&) = delete;
    CDefaultTreeItem& operator=(const CDefaultTreeItem&) = delete;

    CQelString getClassName() override { return u"CDefaultTreeItem"; }

    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    int getChildCount() const { return m_children.getCount(); }
    // Null outside 0 .. getChildCount() - 1.
    CDefaultTreeItem* getChild(int index) const;
    int indexOfChild(const ReferenceQelOB* child) const;
    // Null for the root and for an item that left its tree.
    CDefaultTreeItem* getParent() const { return m_parent; }
    // Null once the item left its model (removed, or the model is gone).
    CDefaultTreeModel* getModel() const { return m_model; }

private:
    friend class CDefaultTreeModel;

    // Makes the item and everything below it foreign to its model.
    void detachSubtree();

    CQelString m_name;
    CReferenceGrowList<CDefaultTreeItem> m_children;
    CDefaultTreeModel* m_model;  // not counted
    CDefaultTreeItem* m_parent;  // not counted
};

// The model never notifies: adding and removing listeners does nothing.
// Items of another model, and null, count as foreign: reads give null, 0,
// -1, true or empty text, and edits do nothing.
class CDefaultTreeModel : public CTreeModel {
public:
    CDefaultTreeModel();
    ~CDefaultTreeModel() override;
    CDefaultTreeModel(const CDefaultTreeModel&) = delete;
    CDefaultTreeModel& operator=(const CDefaultTreeModel&) = delete;

    CQelString getClassName() override { return u"CDefaultTreeModel"; }

    void addListener(CTreeModelListener* /*listener*/) override {}
    void removeListener(CTreeModelListener* /*listener*/) override {}
    // Null when the index is outside the item's children.
    ReferenceQelOB* getChild(ReferenceQelOB* item, int index) override;
    int getChildCount(ReferenceQelOB* item) override;
    int getIndexOfChild(ReferenceQelOB* item, ReferenceQelOB* child) override;
    ReferenceQelOB* getParent(ReferenceQelOB* item) override;
    ReferenceQelOB* getRoot() override;
    bool isLeaf(ReferenceQelOB* item) override;
    CQelString getText(ReferenceQelOB* item) override;

    // Appends a new item named name under parent and returns it (borrowed:
    // the parent holds it). Null when parent is foreign.
    CDefaultTreeItem* addItem(ReferenceQelOB* parent, const CQelString& name);
    // Takes the item out of its parent, keeping the order of the others, and
    // releases the parent's reference: the item and its subtree go unless
    // someone else holds it, in which case it stays as a foreign item. The
    // root is not removed.
    void removeItem(ReferenceQelOB* item);
    void setText(ReferenceQelOB* item, const CQelString& name);

    CDefaultTreeItem* getRootItem() const { return m_root.get(); }
    // The item when it belongs to this model, else null.
    CDefaultTreeItem* asItem(ReferenceQelOB* item) const;

private:
    // Counted, so that a view that briefly holds the root cannot dispose it
    // under the model.
    qel_refptr<CDefaultTreeItem> m_root;
};
