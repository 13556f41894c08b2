#include "reflect/ClassTree.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "io/ClassRegistry.h"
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
    m_node->onListDestroyed(address, cookie);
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

// ---------------------------------------------------------------- base node

namespace {

void notifyOne(CClassTreeModel* model, void (CClassTreeModel::*send)(const CTreeItemList&, const CTreeIndexList&,
                                                                     ReferenceQelOB*),
               const std::vector<ReferenceQelOB*>& items, const std::vector<int>& indices, ReferenceQelOB* parent)
{
    if (!model)
        return;
    CTreeItemList itemList;
    CTreeIndexList indexList;
    for (ReferenceQelOB* item : items)
        itemList.pushBack(item);
    for (int index : indices)
        indexList.pushBack(index);
    (model->*send)(itemList, indexList, parent);
}

} // namespace

CClassTreeNodeBase::CClassTreeNodeBase(CClassTreeNodeBase* parent)
    : m_parent(parent), m_model(parent ? parent->m_model : nullptr)
{
}

CClassTreeNodeBase::~CClassTreeNodeBase()
{
    dropAllChildren();
    std::vector<CClassTreeNodeBase*> dropped;
    dropped.swap(m_dropped);
    for (CClassTreeNodeBase* node : dropped)
        node->detach();
}

void CClassTreeNodeBase::detach()
{
    m_parent = nullptr;
    if (auto* element = dynamic_cast<CClassTreeNode_Object*>(this))
        element->setOwnerList(nullptr);
    setModelOfSubtree(nullptr);
}

void CClassTreeNodeBase::setModelOfSubtree(CClassTreeModel* model)
{
    setModel(model);
    for (CClassTreeNodeBase* child : m_children)
        if (child)
            child->setModelOfSubtree(model);
    for (CClassTreeNodeBase* child : m_dropped)
        child->setModelOfSubtree(model);
}

void CClassTreeNodeBase::dispose()
{
    if (CClassTreeNodeBase* parent = m_parent) {
        auto it = std::find(parent->m_children.begin(), parent->m_children.end(), this);
        if (it != parent->m_children.end())
            *it = nullptr;
        std::erase(parent->m_dropped, this);
        parent->m_built = false;
    }
    delete this;
}

void CClassTreeNodeBase::release(CClassTreeNodeBase* child)
{
    if (!child)
        return;
    if (child->getRefCount() <= 0)
        delete child;
    else
        m_dropped.push_back(child);
}

void CClassTreeNodeBase::dropAllChildren()
{
    std::vector<CClassTreeNodeBase*> children;
    children.swap(m_children);
    for (CClassTreeNodeBase* child : children)
        release(child);
}

void CClassTreeNodeBase::insertChild(int index, CClassTreeNodeBase* child)
{
    m_children.insert(m_children.begin() + index, child);
}

void CClassTreeNodeBase::dropChildAt(int index)
{
    CClassTreeNodeBase* child = m_children[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    release(child);
}

void CClassTreeNodeBase::replaceChild(int index, CClassTreeNodeBase* child)
{
    CClassTreeNodeBase* old = std::exchange(m_children[static_cast<size_t>(index)], child);
    release(old);
}

void CClassTreeNodeBase::swapChildren(int i, int j)
{
    std::swap(m_children[static_cast<size_t>(i)], m_children[static_cast<size_t>(j)]);
}

void CClassTreeNodeBase::rebuildChildren()
{
    m_built = true;
    dropAllChildren();
    buildChildren();
}

void CClassTreeNodeBase::ensureBuilt()
{
    if (!m_built)
        rebuildChildren();
}

int CClassTreeNodeBase::getChildCount()
{
    ensureBuilt();
    return static_cast<int>(m_children.size());
}

CClassTreeNodeBase* CClassTreeNodeBase::getChild(int index)
{
    ensureBuilt();
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

int CClassTreeNodeBase::indexOfChild(CClassTreeNodeBase* node)
{
    auto it = std::find(m_children.begin(), m_children.end(), node);
    return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

// ---------------------------------------------------------------- object node

CClassTreeNode_Object::CClassTreeNode_Object(CClassTreeNodeBase* parent, ReferenceQelOB* object,
                                             const CQelString& name)
    : CClassTreeNodeBase(parent), m_object(object), m_listener(new CClassSingleListener(this)), m_name(name)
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

CQelString CClassTreeNode_Object::getText()
{
    if (!m_name.isEmpty())
        return m_name;
    if (auto* viewer = dynamic_cast<BaseViewer*>(m_object.get()))
        return viewer->getTypeName();
    return CQelString(u"Kein BaseViewer, also kein Name");
}

bool CClassTreeNode_Object::canDrop(CClassTreeNodeBase* target)
{
    if (target == this || !m_ownerList || !target)
        return false;
    if (target == m_ownerList)
        return true;
    auto* sibling = dynamic_cast<CClassTreeNode_Object*>(target);
    return sibling && sibling->m_ownerList == m_ownerList;
}

void CClassTreeNode_Object::drop(CClassTreeNodeBase* target)
{
    if (!m_ownerList)
        return;
    CBaseListReferenceAdapter* list = m_ownerList->getList();
    qel_refptr<CBaseListReferenceAdapter> keepList(list);
    int position = 0;
    if (auto* node = dynamic_cast<CClassTreeNode_Object*>(target))
        position = list->indexOf(node->getObject());
    qel_refptr<ReferenceQelOB> object(m_object.get()); // this node may go with the removal
    list->remove(object.get());
    list->insert(position, object.get());
}

int CClassTreeNode_Object::deleteItem()
{
    if (!canDelete())
        return 0;
    qel_refptr<CBaseListReferenceAdapter> list(m_ownerList->getList());
    qel_refptr<ReferenceQelOB> object(m_object.get()); // this node may go with the removal
    if (object)
        object->deleteMe(nullptr);
    list->remove(object.get());
    return 1;
}

void CClassTreeNode_Object::createGUI(CGUICreator* creator, int a, int b)
{
    if (m_object)
        m_object->createGUI(creator, a, b);
}

void CClassTreeNode_Object::addListChild(const CQelString& name, CBaseListReferenceAdapter* list,
                                         const std::vector<SCode>& classCodes)
{
    auto* node = new CClassTreeNode_List(this, list, m_object.get(), name);
    node->setClassCodes(classCodes);
    appendChild(node);
}

void CClassTreeNode_Object::addObjectChild(const CQelString& name, ReferenceQelOB* object)
{
    appendChild(new CClassTreeNode_Object(this, object, name));
}

void CClassTreeNode_Object::onAfterChange(const void*, ReferenceQelOB*)
{
    CClassTreeNodeBase* parent = getParent();
    if (!parent)
        return;
    notifyOne(getModel(), &CClassTreeModel::notifyNodesChanged, {this}, {parent->indexOfChild(this)}, parent);
}

void CClassTreeNode_Object::buildChildren()
{
    if (!m_object)
        return;
    qel_refptr<CClassTreeGUICreator> creator(new CClassTreeGUICreator(this));
    m_object->createGUI(creator.get(), 0, 1);
}

// ---------------------------------------------------------------- list node

CClassTreeNode_List::CClassTreeNode_List(CClassTreeNodeBase* parent, CBaseListReferenceAdapter* list,
                                         ReferenceQelOB* owner, const CQelString& name)
    : CClassTreeNodeBase(parent), m_list(list), m_owner(owner), m_listener(new CClassListener(this)), m_name(name)
{
    m_list->addListener(m_listener.get(), nullptr);
}

CClassTreeNode_List::~CClassTreeNode_List()
{
    m_list->removeListener(m_listener.get(), nullptr);
    // The children go before the listener they could still reach.
    dropAllChildren();
}

CQelString CClassTreeNode_List::getCreatableName(int index)
{
    if (index < 0 || index >= getCreatableCount())
        throw std::out_of_range("creatable class index");
    return CRTTIManager::getInstance()->getClassNameForCode(m_classCodes[static_cast<size_t>(index)]);
}

int CClassTreeNode_List::createChild(int index)
{
    if (index < 0 || index >= getCreatableCount())
        throw std::out_of_range("creatable class index");
    CQelOB* made = CRTTIManager::getInstance()->createObject(m_classCodes[static_cast<size_t>(index)], m_owner.get());
    auto* object = dynamic_cast<ReferenceQelOB*>(made);
    if (!object) {
        delete made; // not counted: nobody else can own it
        return 0;
    }
    qel_refptr<ReferenceQelOB> hold(object);
    m_list->add(object);
    return 1;
}

CClassTreeNode_Object* CClassTreeNode_List::createElementNode(int index)
{
    auto* node = new CClassTreeNode_Object(this, m_list->get(index), CQelString());
    node->setOwnerList(this);
    return node;
}

void CClassTreeNode_List::buildChildren()
{
    int count = m_list->getCount();
    for (int i = 0; i < count; ++i)
        appendChild(createElementNode(i));
}

// Unbuilt nodes ignore the notice: they build from the list when asked.
bool CClassTreeNode_List::validIndex(const CUndoListIndex* index, bool insertion)
{
    if (!isBuilt() || !index)
        return false;
    int limit = getBuiltChildCount() + (insertion ? 1 : 0);
    return index->first >= 0 && index->first < limit;
}

void CClassTreeNode_List::onInserted(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!validIndex(index, true) || index->first >= m_list->getCount())
        return;
    int i = index->first;
    CClassTreeNode_Object* node = createElementNode(i);
    insertChild(i, node);
    notifyOne(getModel(), &CClassTreeModel::notifyNodesInserted, {node}, {i}, this);
}

void CClassTreeNode_List::onDeleted(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!validIndex(index, false))
        return;
    int i = index->first;
    notifyOne(getModel(), &CClassTreeModel::notifyNodesRemoved, {children()[static_cast<size_t>(i)]}, {i}, this);
    dropChildAt(i);
}

void CClassTreeNode_List::onCleared(const void*, ReferenceQelOB*)
{
    if (!isBuilt())
        return;
    std::vector<ReferenceQelOB*> items(children().begin(), children().end());
    std::vector<int> indices(items.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    notifyOne(getModel(), &CClassTreeModel::notifyNodesRemoved, items, indices, this);
    dropAllChildren();
}

void CClassTreeNode_List::onExchanged(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!validIndex(index, false) || index->first >= m_list->getCount())
        return;
    int i = index->first;
    replaceChild(i, createElementNode(i));
    notifyOne(getModel(), &CClassTreeModel::notifyNodesChanged, {m_list->get(i)}, {i}, this);
}

void CClassTreeNode_List::onMoved(const void*, const CUndoListIndex* index, ReferenceQelOB*)
{
    if (!validIndex(index, false))
        return;
    int i = index->first, j = index->second;
    int count = getBuiltChildCount();
    if (j < 0 || j >= count || i >= m_list->getCount() || j >= m_list->getCount())
        return;
    swapChildren(i, j);
    notifyOne(getModel(), &CClassTreeModel::notifyNodesChanged, {m_list->get(i), m_list->get(j)}, {i, j}, this);
}

// ---------------------------------------------------------------- creator

CReferenceListDesc* CClassTreeGUICreator::addReferenceList(const CQelString& name, CBaseListReferenceAdapter* adapter,
                                                           const std::vector<SCode>& allowedClasses, CQelOB*)
{
    qel_refptr<CBaseListReferenceAdapter> hold(adapter); // a floating adapter goes at the end
    if (adapter)
        m_target->addListChild(name, adapter, allowedClasses);
    return nullptr;
}

CReferenceDesc* CClassTreeGUICreator::addReference(const CQelString& name, CBaseReferenceAdapter* adapter, CQelOB*)
{
    qel_refptr<CBaseReferenceAdapter> hold(adapter);
    m_target->addObjectChild(name, adapter ? adapter->get() : nullptr);
    return nullptr;
}

// ---------------------------------------------------------------- model

namespace {
CClassTreeNodeBase* asNode(ReferenceQelOB* item) { return dynamic_cast<CClassTreeNodeBase*>(item); }
} // namespace

CClassTreeModel::CClassTreeModel(ReferenceQelOB* object)
    : m_object(object), m_root(new CClassTreeNode_Object(nullptr, object, CQelString()))
{
    m_root->setModel(this);
}

CClassTreeModel::~CClassTreeModel()
{
    // A root that a view still holds must not reach this model any more.
    m_root->setModelOfSubtree(nullptr);
    m_root.release();
    m_object.release();
}

ReferenceQelOB* CClassTreeModel::getChild(ReferenceQelOB* item, int index)
{
    auto* node = asNode(item);
    return node ? node->getChild(index) : nullptr;
}

int CClassTreeModel::getChildCount(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->getChildCount() : 0;
}

ReferenceQelOB* CClassTreeModel::getParent(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->getParent() : nullptr;
}

bool CClassTreeModel::isLeaf(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->isLeaf() : true;
}

CQelString CClassTreeModel::getText(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->getText() : CQelString();
}

int CClassTreeModel::getItemData(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->getItemData() : 0;
}

void CClassTreeModel::setItemData(ReferenceQelOB* item, int data)
{
    if (auto* node = asNode(item))
        node->setItemData(data);
}

bool CClassTreeModel::canDrag(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node && node->canDrag();
}

bool CClassTreeModel::canDrop(ReferenceQelOB* item, ReferenceQelOB* target)
{
    auto* node = asNode(item);
    return node && node->canDrop(asNode(target));
}

void CClassTreeModel::drop(ReferenceQelOB* item, ReferenceQelOB* target)
{
    if (auto* node = asNode(item))
        node->drop(asNode(target));
}

bool CClassTreeModel::canDelete(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node && node->canDelete();
}

int CClassTreeModel::deleteItem(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->deleteItem() : 0;
}

int CClassTreeModel::getCreatableCount(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node ? node->getCreatableCount() : 0;
}

CQelString CClassTreeModel::getCreatableName(ReferenceQelOB* item, int index)
{
    auto* node = asNode(item);
    return node ? node->getCreatableName(index) : CQelString();
}

int CClassTreeModel::createChild(ReferenceQelOB* item, int index)
{
    auto* node = asNode(item);
    return node ? node->createChild(index) : 0;
}

bool CClassTreeModel::hasProperties(ReferenceQelOB* item)
{
    auto* node = asNode(item);
    return node && node->hasProperties();
}
