// The class tree: an object graph shown as a tree model. The root is one
// object, its children are the objects and lists of objects it references,
// the children of a list are its elements, and so on down. A node learns its
// children lazily, at the first question about them, by asking its object to
// describe its structure through a CClassTreeGUICreator. Small listeners on
// the objects and lists forward the undo model's notifications to the nodes,
// which keep the tree current and tell the model's listeners.
//
// Nodes are counted objects whose children are plain pointers owned by the
// tree: a parent deletes the children nobody holds when it rebuilds or goes;
// a view that keeps a node holds a reference, and the node's last release
// takes it out of its parent, which rebuilds at the next question.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/GUICreator.h"
#include "gui-description/TreeModel.h"
#include "text/QelString.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"

class CClassTreeModel;
class CClassTreeNode_Object;
class CClassTreeNode_List;

// Forwards the notifications about one object to its node.
class CClassSingleListener : public CUndoChangeListener {
public:
    explicit CClassSingleListener(CClassTreeNode_Object* node) : m_node(node) {}
    void objectDestroyed(const void* address, ReferenceQelOB* cookie) override;
    void beforeChange(const void* address, ReferenceQelOB* cookie) override;
    void afterChange(const void* address, ReferenceQelOB* cookie) override;
    CClassTreeNode_Object* getNode() const { return m_node; }

private:
    CClassTreeNode_Object* m_node; // the owner; not held
};

// Forwards the notifications about one list to its node.
class CClassListener : public CUndoVectorListener {
public:
    explicit CClassListener(CClassTreeNode_List* node) : m_node(node) {}
    void objectDestroyed(const void* address, ReferenceQelOB* cookie) override;
    void inserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void exchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void moved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void deleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) override;
    void cleared(const void* list, ReferenceQelOB* cookie) override;
    CClassTreeNode_List* getNode() const { return m_node; }

private:
    CClassTreeNode_List* m_node; // the owner; not held
};

class CClassTreeNodeBase : public ReferenceQelOB {
public:
    explicit CClassTreeNodeBase(CClassTreeNodeBase* parent);
    // Deletes the children nobody holds; held ones (and held nodes dropped
    // earlier) lose their parent and model, so they never write into this
    // node or a model that is gone.
    ~CClassTreeNodeBase() override;
    CClassTreeNodeBase(const CClassTreeNodeBase&) = delete;
    CClassTreeNodeBase& operator=(const CClassTreeNodeBase&) = delete;

    // Clears the parent's entry for this node (when there is a parent), marks
    // the parent not built, then deletes the node.
    void dispose() override;

    // Marks the node built, drops the children (deleting those nobody holds)
    // and builds them again.
    virtual void rebuildChildren();
    virtual void setModel(CClassTreeModel* model) { m_model = model; }
    virtual CClassTreeNodeBase* getParent() { return m_parent; }
    virtual CQelString getText() { return CQelString(); }
    virtual bool isLeaf() { return getChildCount() == 0; }
    virtual bool hasProperties() { return false; }
    virtual int getChildCount();
    // Null outside the children.
    virtual CClassTreeNodeBase* getChild(int index);
    virtual int getItemData() { return 0; }
    virtual void setItemData(int /*data*/) {}
    virtual bool canDrag() { return false; }
    virtual bool canDrop(CClassTreeNodeBase* /*target*/) { return false; }
    virtual void drop(CClassTreeNodeBase* /*target*/) {}
    virtual bool canDelete() { return false; }
    virtual int deleteItem() { return 0; }
    virtual int getCreatableCount() { return 0; }
    virtual CQelString getCreatableName(int /*index*/) { return CQelString(); }
    virtual int createChild(int /*index*/) { return 0; }
    // Position among the children without building; -1 when absent.
    virtual int indexOfChild(CClassTreeNodeBase* node);

    CClassTreeModel* getModel() const { return m_model; }
    bool isBuilt() const { return m_built; }
    // The children as they stand, without building.
    int getBuiltChildCount() const { return static_cast<int>(m_children.size()); }

protected:
    // Appends the children that show what the node stands for; none here.
    virtual void buildChildren() {}

    void appendChild(CClassTreeNodeBase* child) { m_children.push_back(child); }
    void insertChild(int index, CClassTreeNodeBase* child);
    // Takes the child out of the array and frees it when nobody holds it.
    void dropChildAt(int index);
    // Puts a new child in place of the old one, which is dropped.
    void replaceChild(int index, CClassTreeNodeBase* child);
    void swapChildren(int i, int j);
    // Empties the array, freeing the children nobody holds.
    void dropAllChildren();
    // Children as they stand (entries of disposed children are null).
    std::vector<CClassTreeNodeBase*>& children() { return m_children; }

private:
    void ensureBuilt();
    // A held node leaves the array: it is remembered so that this node's
    // destructor can detach it.
    void release(CClassTreeNodeBase* child);
    void detach(); // parent and model of this subtree become null
    void setModelOfSubtree(CClassTreeModel* model);

    CClassTreeNodeBase* m_parent;
    bool m_built = false;
    std::vector<CClassTreeNodeBase*> m_children; // not counted
    std::vector<CClassTreeNodeBase*> m_dropped;  // held nodes no longer in m_children
    CClassTreeModel* m_model;                    // not counted

    friend class CClassTreeModel;
};

// A node that shows a fixed caption; views group their own nodes under it.
class CClassTreeNode : public CClassTreeNodeBase {
public:
    CClassTreeNode(CClassTreeNodeBase* parent, const CQelString& caption) : CClassTreeNodeBase(parent), m_caption(caption)
    {
    }
    CQelString getText() override { return m_caption; }
    const CQelString& getCaption() const { return m_caption; }
    using CClassTreeNodeBase::appendChild;

private:
    CQelString m_caption;
};

// Shows one object. Its listener is registered with the object when the
// object is a viewer.
class CClassTreeNode_Object : public CClassTreeNodeBase {
public:
    CClassTreeNode_Object(CClassTreeNodeBase* parent, ReferenceQelOB* object, const CQelString& name);
    ~CClassTreeNode_Object() override;

    // The name under which the parent described the object; else the
    // viewer's name; else "Kein BaseViewer, also kein Name".
    CQelString getText() override;
    bool hasProperties() override { return true; }
    bool canDrag() override { return true; }
    // Within the owner list only: onto a sibling or onto the list node.
    bool canDrop(CClassTreeNodeBase* target) override;
    // Moves the object to the target's position in the list (the front
    // when dropped onto the list node).
    void drop(CClassTreeNodeBase* target) override;
    bool canDelete() override { return m_ownerList != nullptr; }
    // Sends the object its deletion notice and removes it from the list.
    int deleteItem() override;
    // The object's own property panel.
    void createGUI(CGUICreator* creator, int a, int b) override;

    virtual void addListChild(const CQelString& name, CBaseListReferenceAdapter* list,
                              const std::vector<SCode>& classCodes);
    virtual void addObjectChild(const CQelString& name, ReferenceQelOB* object);
    virtual ReferenceQelOB* getObject() const { return m_object.get(); }
    virtual void onBeforeChange(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}
    // Tells the model's listeners that this node changed; rebuilds nothing.
    virtual void onAfterChange(const void* address, ReferenceQelOB* cookie);
    virtual void onObjectDestroyed(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}

    CClassSingleListener* getListener() const { return m_listener.get(); }
    const CQelString& getName() const { return m_name; }
    CClassTreeNode_List* getOwnerList() const { return m_ownerList; }
    void setOwnerList(CClassTreeNode_List* list) { m_ownerList = list; }

protected:
    // The structure pass: one child per reference and list the object announces.
    void buildChildren() override;

private:
    qel_refptr<ReferenceQelOB> m_object;
    qel_refptr<CClassSingleListener> m_listener;
    CQelString m_name;
    CClassTreeNode_List* m_ownerList = nullptr; // not counted
    bool m_registered = false;
};

// Shows a list through its adapter: one object node per element. Its
// listener is registered on the list from construction on (a plain list
// adapter ignores it, so only watched lists notify). Notifications that reach
// the node before its children are built are ignored: it builds them from
// the list at the next question.
class CClassTreeNode_List : public CClassTreeNodeBase {
public:
    // The list must not be null.
    CClassTreeNode_List(CClassTreeNodeBase* parent, CBaseListReferenceAdapter* list, ReferenceQelOB* owner,
                        const CQelString& name);
    ~CClassTreeNode_List() override;

    CQelString getText() override { return m_name; }
    int getCreatableCount() override { return static_cast<int>(m_classCodes.size()); }
    // Both throw std::out_of_range for an index outside the class codes.
    CQelString getCreatableName(int index) override;
    // Creates an object of the class with the list's owner and appends it;
    // 1 when one was appended, 0 when the class gave no counted object.
    int createChild(int index) override;

    virtual void onInserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onDeleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onCleared(const void* list, ReferenceQelOB* cookie);
    virtual void onListDestroyed(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}
    virtual void onExchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onMoved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);

    CBaseListReferenceAdapter* getList() const { return m_list.get(); }
    ReferenceQelOB* getOwner() const { return m_owner.get(); }
    CClassListener* getListener() const { return m_listener.get(); }
    const std::vector<SCode>& getClassCodes() const { return m_classCodes; }
    void setClassCodes(const std::vector<SCode>& codes) { m_classCodes = codes; }

protected:
    void buildChildren() override;
    // The object node of the element at the index.
    CClassTreeNode_Object* createElementNode(int index);

private:
    bool validIndex(const CUndoListIndex* index, bool insertion);

    qel_refptr<CBaseListReferenceAdapter> m_list;
    qel_refptr<ReferenceQelOB> m_owner;
    qel_refptr<CClassListener> m_listener;
    CQelString m_name;
    std::vector<SCode> m_classCodes;
};

// The structure pass of an object node: reference rows become object
// children, reference-list rows list children; every other row is ignored.
class CClassTreeGUICreator : public CGUICreator {
public:
    explicit CClassTreeGUICreator(CClassTreeNode_Object* target) : m_target(target) {}
    CReferenceListDesc* addReferenceList(const CQelString& name, CBaseListReferenceAdapter* adapter,
                                         const std::vector<SCode>& allowedClasses, CQelOB* owner) override;
    CReferenceDesc* addReference(const CQelString& name, CBaseReferenceAdapter* adapter, CQelOB* owner) override;

private:
    CClassTreeNode_Object* m_target; // not held
};

// The tree model over one object.
class CClassTreeModel : public CBaseTreeModel {
public:
    explicit CClassTreeModel(ReferenceQelOB* object);
    ~CClassTreeModel() override;
    CQelString getClassName() override { return u"CClassTreeModel"; }

    ReferenceQelOB* getRoot() override { return m_root.get(); }
    ReferenceQelOB* getChild(ReferenceQelOB* item, int index) override;
    int getChildCount(ReferenceQelOB* item) override;
    ReferenceQelOB* getParent(ReferenceQelOB* item) override;
    bool isLeaf(ReferenceQelOB* item) override;
    CQelString getText(ReferenceQelOB* item) override;
    int getItemData(ReferenceQelOB* item) override;
    void setItemData(ReferenceQelOB* item, int data) override;
    bool canDrag(ReferenceQelOB* item) override;
    bool canDrop(ReferenceQelOB* item, ReferenceQelOB* target) override;
    void drop(ReferenceQelOB* item, ReferenceQelOB* target) override;
    bool canDelete(ReferenceQelOB* item) override;
    int deleteItem(ReferenceQelOB* item) override;
    int getCreatableCount(ReferenceQelOB* item) override;
    CQelString getCreatableName(ReferenceQelOB* item, int index) override;
    int createChild(ReferenceQelOB* item, int index) override;
    bool hasProperties(ReferenceQelOB* item) override;

    ReferenceQelOB* getObject() const { return m_object.get(); }

    // The nodes tell the model's listeners through these.
    using CBaseTreeModel::notifyNodesChanged;
    using CBaseTreeModel::notifyNodesInserted;
    using CBaseTreeModel::notifyNodesRemoved;

private:
    qel_refptr<ReferenceQelOB> m_object;
    qel_refptr<CClassTreeNode_Object> m_root;
};
