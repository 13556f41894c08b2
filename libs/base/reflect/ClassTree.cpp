#include "reflect/ClassTree.h"

#include <utility>

#include "viewer/Viewer.h"

// ---------------------------------------------------------------- listeners

void CClassSingleListener::objectDestroyed(const void* address, ReferenceQelOB* cookie)
{
    m_node->onObjectDestroyed(address, cookie);
}

void CClassSingleListener::beforeChange(const void* address, ReferenceQelOB* cookie)
{
    m_node->onBeforeChange(address, cookie);
}

void CClassSingleListener::afterChange(const void* address, ReferenceQelOB* cookie)
{
    m_node->onAfterChange(address, cookie);
}

void CClassListener::objectDestroyed(const void* address, ReferenceQelOB* cookie)
{
    m_node->onObjectDestroyed(address, cookie);
}

void CClassListener::inserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie)
{
    m_node->onInserted(list, index, cookie);
}

void CClassListener::exchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie)
{
    m_node->onExchanged(list, index, cookie);
}

void CClassListener::moved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie)
{
    m_node->onMoved(list, index, cookie);
}

void CClassListener::deleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie)
{
    m_node->onDeleted(list, index, cookie);
}

void CClassListener::cleared(const void* list, ReferenceQelOB* cookie) { m_node->onCleared(list, cookie); }

// ---------------------------------------------------------------- tree nodes

CClassTreeNode::~CClassTreeNode() { clearChildren(); }

CClassTreeNode* CClassTreeNode::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void CClassTreeNode::insertChild(int index, CClassTreeNode* child)
{
    if (!child)
        return;
    if (index < 0 || index > getChildCount()) {
        delete child;
        return;
    }
    m_children.insert(m_children.begin() + index, child);
}

void CClassTreeNode::deleteChild(int index)
{
    if (index < 0 || index >= getChildCount())
        return;
    CClassTreeNode* child = m_children[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    delete child;
}

void CClassTreeNode::replaceChild(int index, CClassTreeNode* child)
{
    if (index < 0 || index >= getChildCount()) {
        delete child;
        return;
    }
    CClassTreeNode* old = m_children[static_cast<size_t>(index)];
    m_children[static_cast<size_t>(index)] = child;
    delete old;
}

void CClassTreeNode::swapChildren(int i, int j)
{
    if (i < 0 || j < 0 || i >= getChildCount() || j >= getChildCount())
        return;
    std::swap(m_children[static_cast<size_t>(i)], m_children[static_cast<size_t>(j)]);
}

void CClassTreeNode::clearChildren()
{
    std::vector<CClassTreeNode*> children;
    children.swap(m_children);
    for (CClassTreeNode* child : children)
        delete child;
}

CClassTreeNode_Object::CClassTreeNode_Object(CClassTreeNode* parent, ReferenceQelOB* object,
                                             const CQelString& caption)
    : CClassTreeNode(parent, caption), m_object(object), m_listener(new CClassSingleListener(this))
{
    if (auto* viewer = dynamic_cast<BaseViewer*>(object)) {
        viewer->addListener(m_listener.get(), nullptr);
        m_registered = true;
    }
}

CClassTreeNode_Object::~CClassTreeNode_Object()
{
    // No notification may reach this node once it is gone.
    if (m_registered)
        static_cast<BaseViewer*>(m_object.get())->removeListener(m_listener.get(), nullptr);
}

void CClassTreeNode_Object::onAfterChange(const void*, ReferenceQelOB*)
{
    clearChildren();
    buildChildren();
}

CClassTreeNode_List::CClassTreeNode_List(CClassTreeNode* parent, CBaseListReferenceAdapter* list,
                                         ReferenceQelOB* container, const CQelString& caption)
    : CClassTreeNode(parent, caption), m_list(list), m_container(container), m_listener(new CClassListener(this))
{
    if (m_list)
        m_list->addListener(m_listener.get(), nullptr);
}

CClassTreeNode_List::~CClassTreeNode_List()
{
    if (m_list)
        m_list->removeListener(m_listener.get(), nullptr);
    m_listener.release();
}

CClassTreeNode* CClassTreeNode_List::createElementNode(int index)
{
    ReferenceQelOB* element = m_list ? m_list->get(index) : nullptr;
    return new CClassTreeNode_Object(this, element, CQelString());
}

void CClassTreeNode_List::onInserted(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!index || !m_list || index->first < 0 || index->first >= m_list->getCount())
        return;
    insertChild(index->first, createElementNode(index->first));
}

void CClassTreeNode_List::onDeleted(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (index)
        deleteChild(index->first);
}

void CClassTreeNode_List::onCleared(const void*, ReferenceQelOB*) { clearChildren(); }

void CClassTreeNode_List::onExchanged(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!index || !m_list || index->first < 0 || index->first >= m_list->getCount())
        return;
    replaceChild(index->first, createElementNode(index->first));
}

void CClassTreeNode_List::onMoved(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (index)
        swapChildren(index->first, index->second);
}
