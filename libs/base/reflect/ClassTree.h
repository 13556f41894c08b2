// The class tree of the property editor: nodes that show an object or a list
// of an object's properties, and the two listeners that bridge the undo
// model's notifications to them. A node is no listener itself; it owns a
// small listener that forwards every notification, arguments unchanged, to
// one operation of the node. The editor's views derive from these nodes and
// decide what a child node shows; the nodes keep the tree's structure in
// step with the list or object they show.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"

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

// A node of the class tree: a caption and the child nodes it owns.
class CClassTreeNode : public CQelOB {
public:
    CClassTreeNode(CClassTreeNode* parent, const CQelString& caption) : m_parentNode(parent), m_caption(caption) {}
    ~CClassTreeNode() override;
    CClassTreeNode(const CClassTreeNode&) = delete;
    CClassTreeNode& operator=(const CClassTreeNode&) = delete;

    CClassTreeNode* getParentNode() const { return m_parentNode; }
    const CQelString& getCaption() const { return m_caption; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    CClassTreeNode* getChild(int index) const;

    // Child edits; indexes outside the children change nothing.
    void insertChild(int index, CClassTreeNode* child);
    void appendChild(CClassTreeNode* child) { insertChild(getChildCount(), child); }
    void deleteChild(int index);
    void replaceChild(int index, CClassTreeNode* child);
    void swapChildren(int i, int j);
    void clearChildren();

private:
    CClassTreeNode* m_parentNode;
    CQelString m_caption;
    std::vector<CClassTreeNode*> m_children; // owned
};

// Shows one object. Its listener is registered with the object when the
// object is a viewer.
class CClassTreeNode_Object : public CClassTreeNode {
public:
    CClassTreeNode_Object(CClassTreeNode* parent, ReferenceQelOB* object, const CQelString& caption);
    ~CClassTreeNode_Object() override;

    virtual void onObjectDestroyed(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}
    virtual void onBeforeChange(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}
    // Rebuilds the children.
    virtual void onAfterChange(const void* address, ReferenceQelOB* cookie);

    ReferenceQelOB* getObject() const { return m_object.get(); }
    CClassSingleListener* getListener() const { return m_listener.get(); }

protected:
    // Adds the children that show the object; none here.
    virtual void buildChildren() {}

private:
    qel_refptr<ReferenceQelOB> m_object;
    qel_refptr<CClassSingleListener> m_listener;
    bool m_registered = false;
};

// Shows a list through its adapter: one child node per element. Registers
// its listener on the list (a plain list adapter ignores it, so only watched
// lists notify) and withdraws it before it is released.
class CClassTreeNode_List : public CClassTreeNode {
public:
    CClassTreeNode_List(CClassTreeNode* parent, CBaseListReferenceAdapter* list, ReferenceQelOB* container,
                        const CQelString& caption);
    ~CClassTreeNode_List() override;

    // A child node for the new element at index->first.
    virtual void onInserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onDeleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onCleared(const void* list, ReferenceQelOB* cookie);
    // Replaces the child node of the exchanged element.
    virtual void onExchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    // Swaps the child nodes of index->first and index->second.
    virtual void onMoved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie);
    virtual void onObjectDestroyed(const void* /*address*/, ReferenceQelOB* /*cookie*/) {}

    CBaseListReferenceAdapter* getList() const { return m_list.get(); }
    ReferenceQelOB* getContainer() const { return m_container.get(); }
    CClassListener* getListener() const { return m_listener.get(); }

protected:
    // The node that shows the element at the index: an object node.
    virtual CClassTreeNode* createElementNode(int index);

private:
    qel_refptr<CBaseListReferenceAdapter> m_list;
    qel_refptr<ReferenceQelOB> m_container;
    qel_refptr<CClassListener> m_listener;
};
