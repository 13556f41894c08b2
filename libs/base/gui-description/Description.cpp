#include "gui-description/Description.h"

#include <algorithm>
#include <utility>

#include "gui-description/DescriptionRows.h"

// ---------------------------------------------------------------- CBaseDesc

CBaseDesc::CBaseDesc(CGroupDesc* parent) : m_parent(parent), m_detached(parent == nullptr) {}

CBaseDesc::~CBaseDesc()
{
    setSource(nullptr);
    setOwnerObject(nullptr);
}

void CBaseDesc::refreshVisibility()
{
    if (!m_visibilityRule)
        return;
    const bool visible = m_visibilityRule->isVisible(this);
    if (visible == m_visible)
        return;
    m_visible = visible;
    emitChanged();
}

void CBaseDesc::setName(const CQelString& name)
{
    if (!m_name.isEmpty() && m_name == name)
        return;
    m_name = name;
    emitChanged();
}

void CBaseDesc::setHint(const CQelString& hint)
{
    m_hint = hint;
    emitChanged();
}

void CBaseDesc::removeFromParent()
{
    markDetached();
    if (!m_parent)
        return;
    const int index = m_parent->indexOfChild(this);
    if (index >= 0)
        m_parent->removeAt(index); // may be this row's last reference
}

void CBaseDesc::setVisible(bool visible)
{
    m_visible = visible;
    emitChanged();
}

bool CBaseDesc::isVisible()
{
    if (m_visibilityRule)
        return m_visibilityRule->isVisible(this);
    return m_visible;
}

void CBaseDesc::setDisplayFlag1(bool on)
{
    m_displayFlag1 = on;
    emitChanged();
}

void CBaseDesc::setDisplayFlag2(bool on)
{
    m_displayFlag2 = on;
    emitChanged();
}

bool CBaseDesc::isDataBound() { return m_source && m_source->isDataBound(); }

void CBaseDesc::setVisibilityRule(CVisibleDescription* rule)
{
    m_visibilityRule = rule;
    if (rule)
        m_visible = rule->isVisible(this);
}

void CBaseDesc::setSource(CSource* source)
{
    if (source == m_source.get())
        return;
    if (m_source) {
        m_sourceConnection.disconnect();
        setOwnerObject(nullptr);
    }
    m_source = source;
    if (source) {
        setOwnerObject(source->getOwner());
        m_sourceConnection = source->signalChanged.connect(sigc::mem_fun(*this, &CBaseDesc::onValueChanged));
    }
}

void CBaseDesc::setOwnerObject(CQelOB* owner)
{
    if (owner == m_ownerObject)
        return;
    CDeleteNotifySingleton* registry = CDeleteNotifySingleton::getInstance();
    if (m_ownerObject)
        registry->unregisterListener(m_ownerObject, this);
    m_ownerObject = owner;
    if (owner)
        registry->registerListener(owner, this);
}

CGroupDesc* CBaseDesc::getSubGroup()
{
    if (!m_subGroup) {
        auto* group = new CGroupDesc(nullptr);
        m_subGroup = group;
        group->setLayoutKind(CGroupDesc::LayoutPlain);
        group->setVisible(false);
    }
    return m_subGroup.get();
}

void CBaseDesc::setSubGroup(CGroupDesc* group)
{
    m_subGroup = group;
    if (group)
        group->markDetached();
}

void CBaseDesc::setAttachedObject(ReferenceQelOB* object) { m_attachedObject = object; }

void CBaseDesc::notifyAttachedObject() { signalObject.emit(this, m_attachedObject.get()); }

ReferenceQelOB* CBaseDesc::addOwnedObject(ReferenceQelOB* object)
{
    m_ownedObjects.emplace_back(object);
    return object;
}

ReferenceQelOB* CBaseDesc::getOwnedObject(int index) const
{
    if (index < 0 || index >= getOwnedObjectCount())
        return nullptr;
    return m_ownedObjects[static_cast<size_t>(index)].get();
}

void CBaseDesc::notifyBuilders()
{
    // Copies: a view may leave or join while it hears of the change.
    const std::set<CGUIBuilder*> builders = m_builders;
    for (CGUIBuilder* builder : builders)
        builder->descriptionChanged();
    const std::set<CGroupDesc*> groups = m_containingGroups;
    for (CGroupDesc* group : groups)
        group->notifyBuilders();
}

void CBaseDesc::onValueChanged(CQelOB* /*unused*/)
{
    if (!m_visibilityTrigger || !m_parent)
        return;
    qel_refptr<CBaseDesc> self(this); // a rule may drop rows
    qel_refptr<CGroupDesc> parent(m_parent);
    for (int i = 0; i < parent->getChildCount(); ++i)
        parent->getChild(i)->refreshVisibility();
    notifyBuilders();
}

// ---------------------------------------------------------------- CGroupDesc

CGroupDesc::CGroupDesc(CGroupDesc* parent) : CBaseDesc(parent) {}

CGroupDesc::~CGroupDesc()
{
    for (const qel_refptr<CBaseDesc>& child : m_children) {
        child->removeContainingGroup(this);
        child->markDetached();
        // A child that someone else keeps must not reach back into this group.
        if (child->getParentGroup() == this)
            child->setParentGroup(nullptr);
    }
}

void CGroupDesc::refreshVisibility()
{
    CBaseDesc::refreshVisibility();
    for (int i = 0; i < getChildCount(); ++i)
        m_children[static_cast<size_t>(i)]->refreshVisibility();
}

void CGroupDesc::beginBuildersUpdate()
{
    const std::set<CGUIBuilder*> builders = getBuilders();
    for (CGUIBuilder* builder : builders)
        builder->beginUpdate();
}

void CGroupDesc::endBuildersUpdate()
{
    const std::set<CGUIBuilder*> builders = getBuilders();
    for (CGUIBuilder* builder : builders)
        builder->endUpdate();
}

CBaseDesc* CGroupDesc::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

int CGroupDesc::indexOfChild(const CBaseDesc* child) const
{
    for (int i = 0; i < getChildCount(); ++i)
        if (m_children[static_cast<size_t>(i)].get() == child)
            return i;
    return -1;
}

void CGroupDesc::insertChild(int index, CBaseDesc* child)
{
    if (!child)
        return;
    index = std::clamp(index, 0, getChildCount());
    m_children.emplace(m_children.begin() + index, child);
    child->addContainingGroup(this);
    signalChildInserted.emit(index, child);
}

void CGroupDesc::removeAt(int index)
{
    if (index < 0 || index >= getChildCount())
        return;
    qel_refptr<CBaseDesc> child = m_children[static_cast<size_t>(index)];
    child->removeContainingGroup(this);
    signalChildRemoved.emit(index);
    // The emission may have changed the children.
    const int now = indexOfChild(child.get());
    if (now >= 0)
        m_children.erase(m_children.begin() + now);
    child.release(); // the group is consistent when the child goes
}

void CGroupDesc::removeChild(CBaseDesc* child)
{
    const int index = indexOfChild(child);
    if (index >= 0)
        removeAt(index);
}

void CGroupDesc::clear()
{
    signalCleared.emit();
    std::vector<qel_refptr<CBaseDesc>> children;
    children.swap(m_children);
    for (const qel_refptr<CBaseDesc>& child : children) {
        child->removeContainingGroup(this);
        child->markDetached();
    }
    // The children are released here, with the group already empty.
}

CBaseDesc* CGroupDesc::findChildByName(const CQelString& name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const qel_refptr<CBaseDesc>& child : m_children)
        if (child->getName() == name)
            return child.get();
    return nullptr;
}

void CGroupDesc::setColumns(int columns)
{
    m_columns = columns;
    emitChanged();
}

void CGroupDesc::setSecondNumber(int option)
{
    m_secondNumber = option;
    emitChanged();
}

void CGroupDesc::setLayoutKind(int kind)
{
    m_layoutKind = kind;
    emitChanged();
}

namespace {
// Makes the row on the group with its name and source and appends it.
template <class Row, class Source>
qel_refptr<Row> makeRow(CGroupDesc* group, const CQelString& name, Source* source)
{
    qel_refptr<Row> row(new Row(group));
    row->setName(name);
    row->setSource(source);
    return row;
}
} // namespace

CBoolDesc* CGroupDesc::addBool(const CQelString& name, CBoolSource* source)
{
    qel_refptr<CBoolDesc> row = makeRow<CBoolDesc>(this, name, source);
    appendChild(row);
    return row.get();
}

CCommandDesc* CGroupDesc::addCommand(const CQelString& name, CCommandSource* source)
{
    qel_refptr<CCommandDesc> row = makeRow<CCommandDesc>(this, name, source);
    appendChild(row);
    return row.get();
}

CIntDesc* CGroupDesc::addInt(const CQelString& name, int minimum, int maximum, CIntSource* source)
{
    qel_refptr<CIntDesc> row = makeRow<CIntDesc>(this, name, source);
    row->setMax(maximum);
    row->setMin(minimum);
    appendChild(row);
    return row.get();
}

CFloatDesc* CGroupDesc::addFloat(const CQelString& name, float minimum, int maximum, CFloatSource* source)
{
    qel_refptr<CFloatDesc> row = makeRow<CFloatDesc>(this, name, source);
    row->setMax(static_cast<double>(maximum));
    row->setMin(static_cast<double>(minimum));
    appendChild(row);
    return row.get();
}

CEnumDesc* CGroupDesc::addEnum(const CQelString& name, CEnumeration* enumeration, CIntSource* source)
{
    qel_refptr<CEnumeration> holdEnumeration(enumeration);
    qel_refptr<CEnumDesc> row = makeRow<CEnumDesc>(this, name, source);
    row->setEnumeration(enumeration);
    appendChild(row);
    return row.get();
}

CStringDesc* CGroupDesc::addString(const CQelString& name, CStringSource* source)
{
    qel_refptr<CStringDesc> row = makeRow<CStringDesc>(this, name, source);
    appendChild(row);
    return row.get();
}

// ---------------------------------------------------------------- CGUIBuilder

CGUIBuilder::~CGUIBuilder()
{
    if (m_description)
        m_description->removeBuilder(this);
}

void CGUIBuilder::setDescription(CBaseDesc* description)
{
    if (m_description)
        m_description->removeBuilder(this);
    m_description = description;
    if (description)
        description->addBuilder(this);
}
