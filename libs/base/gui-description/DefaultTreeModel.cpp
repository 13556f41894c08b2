#include "gui-description/DefaultTreeModel.h"

CDefaultTreeItem::CDefaultTreeItem(CDefaultTreeModel* model, CDefaultTreeItem* parent)
    : m_name(u"Unnamed"), m_model(model), m_parent(parent)
{
}

CDefaultTreeItem::~CDefaultTreeItem()
{
    // Children that someone else keeps must not point at this item.
    for (CDefaultTreeItem* child : m_children)
        child->m_parent = nullptr;
    m_children.clear();
}

CDefaultTreeItem* CDefaultTreeItem::getChild(int index) const
{
    if (index < 0 || index >= m_children.getCount())
        return nullptr;
    return m_children[index];
}

int CDefaultTreeItem::indexOfChild(const ReferenceQelOB* child) const
{
    for (int i = 0; i < m_children.getCount(); ++i) {
        if (m_children[i] == child)
            return i;
    }
    return -1;
}

void CDefaultTreeItem::detachSubtree()
{
    m_model = nullptr;
    for (CDefaultTreeItem* child : m_children)
        child->detachSubtree();
}

CDefaultTreeModel::CDefaultTreeModel() : m_root(new CDefaultTreeItem(this, nullptr)) {}

CDefaultTreeModel::~CDefaultTreeModel()
{
    m_root->detachSubtree();
    m_root.release();
}

CDefaultTreeItem* CDefaultTreeModel::asItem(ReferenceQelOB* item) const
{
    auto* treeItem = dynamic_cast<CDefaultTreeItem*>(item);
    return treeItem && treeItem->m_model == this ? treeItem : nullptr;
}

ReferenceQelOB* CDefaultTreeModel::getChild(ReferenceQelOB* item, int index)
{
    CDefaultTreeItem* it = asItem(item);
    return it ? it->getChild(index) : nullptr;
}

int CDefaultTreeModel::getChildCount(ReferenceQelOB* item)
{
    CDefaultTreeItem* it = asItem(item);
    return it ? it->getChildCount() : 0;
}

int CDefaultTreeModel::getIndexOfChild(ReferenceQelOB* item, ReferenceQelOB* child)
{
    CDefaultTreeItem* it = asItem(item);
    return it ? it->indexOfChild(child) : -1;
}

ReferenceQelOB* CDefaultTreeModel::getParent(ReferenceQelOB* item)
{
    CDefaultTreeItem* it = asItem(item);
    return it ? it->getParent() : nullptr;
}

ReferenceQelOB* CDefaultTreeModel::getRoot()
{
    return m_root.get();
}

bool CDefaultTreeModel::isLeaf(ReferenceQelOB* item)
{
    return getChildCount(item) == 0;
}

CQelString CDefaultTreeModel::getText(ReferenceQelOB* item)
{
    CDefaultTreeItem* it = asItem(item);
    return it ? it->getName() : CQelString();
}

CDefaultTreeItem* CDefaultTreeModel::addItem(ReferenceQelOB* parent, const CQelString& name)
{
    CDefaultTreeItem* p = asItem(parent);
    if (!p)
        return nullptr;
    auto* item = new CDefaultTreeItem(this, p);
    item->setName(name);
    p->m_children.pushBack(item);
    return item;
}

void CDefaultTreeModel::removeItem(ReferenceQelOB* item)
{
    CDefaultTreeItem* it = asItem(item);
    if (!it || !it->m_parent)
        return;
    CDefaultTreeItem* parent = it->m_parent;
    const int index = parent->indexOfChild(it);
    if (index < 0)
        return;
    it->detachSubtree();
    it->m_parent = nullptr;
    parent->m_children.removeAt(index);
}

void CDefaultTreeModel::setText(ReferenceQelOB* item, const CQelString& name)
{
    if (CDefaultTreeItem* it = asItem(item))
        it->setName(name);
}
