#include "viewer/Viewer.h"

#include "undo/UndoControl.h"

// ---------------------------------------------------------------------------
// BaseViewer

BaseViewer::BaseViewer() = default;

BaseViewer::~BaseViewer()
{
    std::set<BaseViewerChild*> children;
    children.swap(m_parentOf);
    for (BaseViewerChild* child : children) {
        child->m_parent = nullptr;
        child->m_linkedParent = nullptr;
    }
    if (DataContainer* container = m_container.get()) {
        container->setBeingDestroyed(true);
        if (container->getOwner() == this)
            container->setOwner(nullptr);
        m_container = nullptr;
    }
}

DataContainer* BaseViewer::createDataContainer() { return new DataContainer(getClassDescription(), this, nullptr, -1); }

void BaseViewer::initDataContainer() { setDataContainer(createDataContainer()); }

void BaseViewer::setDataContainer(DataContainer* container)
{
    if (container == m_container.get())
        return;
    qel_refptr<DataContainer> old = m_container;
    m_container = container;
    if (old) {
        old->setBeingDestroyed(true);
        if (old->getOwner() == this)
            old->setOwner(nullptr);
    }
}

void BaseViewer::deleteMe(CQelOB* info)
{
    CQelOB::deleteMe(info);
    if (m_container)
        m_container->deleteMe(info);
}

bool BaseViewer::connectTo(int index, DataContainer* target, int targetIndex, bool record)
{
    return m_container->connectTo(index, target, targetIndex, record);
}

bool BaseViewer::connectToViewer(int index, BaseViewer* target, int targetIndex, bool record)
{
    return m_container->connectTo(index, target->getDataContainer(), targetIndex, record);
}

void BaseViewer::disconnectFrom(int index, DataContainer* target, int targetIndex, bool record)
{
    ChangeGraph::instance().disconnect(m_container.get(), index, target, targetIndex, record);
}

void BaseViewer::disconnectFromViewer(int index, BaseViewer* target, int targetIndex, bool record)
{
    ChangeGraph::instance().disconnect(m_container.get(), index, target->getDataContainer(), targetIndex, record);
}

BaseViewer* BaseViewer::getSourceViewer(int index) { return m_container->getSourceViewer(index); }

// ---------------------------------------------------------------------------
// BaseViewerChild

// The record of a parent change. It holds the parent it may put back and the
// parent it put back last (the field itself is not counted), and keeps the
// parents' lists of children in step after each exchange.
class BaseViewerChild::ParentUndo : public CWatchedUndo<ReferenceQelOB*> {
public:
    ParentUndo(ReferenceQelOB* old, BaseViewerChild* child)
        : CWatchedUndo<ReferenceQelOB*>(old, &child->m_parent), m_child(child), m_keepStored(old)
    {
    }
    void undo() override { swapBack(); }
    void redo() override { swapBack(); }

private:
    void swapBack()
    {
        if (!exchange())
            return;
        m_keepRestored = m_child->m_parent;
        m_keepStored = getStoredValue();
        m_child->relinkParent();
    }

    BaseViewerChild* m_child;
    qel_refptr<ReferenceQelOB> m_keepStored;
    qel_refptr<ReferenceQelOB> m_keepRestored;
};

BaseViewerChild::BaseViewerChild() = default;

BaseViewerChild::~BaseViewerChild()
{
    watchedObjectDestroyed(&m_parent);
    if (m_linkedParent)
        m_linkedParent->m_parentOf.erase(this);
    m_linkedParent = nullptr;
}

void BaseViewerChild::setParent(CQelOB* parent)
{
    auto* object = dynamic_cast<ReferenceQelOB*>(parent);
    if (!object || object == m_parent)
        return;
    setParentWatched(object);
}

void BaseViewerChild::setParentWatched(ReferenceQelOB* parent)
{
    if (parent == m_parent)
        return;
    CUndoControl* control = CUndoControl::getCurrent();
    if (!control->isRecordingSuppressed(&m_parent))
        control->addCommand(new ParentUndo(m_parent, this));
    if (control->getWatchCounter(&m_parent) != 0) {
        control->notifyBeforeChange(&m_parent);
        m_parent = parent;
        relinkParent();
        control->notifyAfterChange(&m_parent);
    } else {
        m_parent = parent;
        relinkParent();
    }
}

void BaseViewerChild::assignParentDirect(ReferenceQelOB* parent)
{
    m_parent = parent;
    relinkParent();
}

void BaseViewerChild::relinkParent()
{
    BaseViewer* viewer = dynamic_cast<BaseViewer*>(m_parent);
    if (viewer == m_linkedParent)
        return;
    if (m_linkedParent)
        m_linkedParent->m_parentOf.erase(this);
    m_linkedParent = viewer;
    if (viewer)
        viewer->m_parentOf.insert(this);
}

void BaseViewerChild::invalidate(int what)
{
    if (auto* parent = dynamic_cast<BaseViewerChild*>(m_parent))
        parent->invalidate(what);
}

// ---------------------------------------------------------------------------
// BaseViewerContainer

BaseViewerContainer::BaseViewerContainer() = default;

// The children list reports its destruction to its listeners and releases
// the children; survivors lose this parent in ~BaseViewer.
BaseViewerContainer::~BaseViewerContainer() = default;

void BaseViewerContainer::addChild(BaseViewerChild* child)
{
    if (!child)
        return;
    m_children.pushBackWatched(child);
    if (child->getParentObject() != this)
        child->setParentWatched(this);
}

void BaseViewerContainer::removeChild(BaseViewerChild* child)
{
    const int index = m_children.indexOf(child);
    if (index >= 0)
        m_children.deleteItemWatched(index);
}

void BaseViewerContainer::insertChild(int index, BaseViewerChild* child)
{
    if (!child || index < 0 || index > m_children.getCount())
        return;
    m_children.insertAtWatched(index, child);
    if (child->getParentObject() != this)
        child->setParentWatched(this);
}

void BaseViewerContainer::removeChildAt(int index)
{
    if (index >= 0 && index < m_children.getCount())
        m_children.deleteItemWatched(index);
}

void BaseViewerContainer::clearChildren() { m_children.clearWatched(); }

void BaseViewerContainer::deleteMe(CQelOB* info)
{
    BaseViewer::deleteMe(info);
    for (int i = 0; i < m_children.getCount(); ++i) {
        if (BaseViewerChild* child = m_children.get(i))
            child->deleteMe(info);
    }
}

// ---------------------------------------------------------------------------
// BasePositionChild

CVector2 BasePositionChild::getSize()
{
    const int height = 25 * getConnectorCount();
    return CVector2(200.0f, height > 49 ? static_cast<float>(height) : 50.0f);
}

CRect BasePositionChild::getConnectorRect(int i)
{
    const CVector2 p = getGraphicalPosition();
    const float x = p.x + getSize().x;
    const float y = p.y + 5.0f + 20.0f * static_cast<float>(i);
    return CRect(x - 16.0f, y + 2.0f, x - 2.0f, y + 18.0f);
}

CVector2 BasePositionChild::getConnectorPoint(int i)
{
    const CVector2 p = getGraphicalPosition();
    return CVector2(p.x + getSize().x, p.y + 5.0f + 20.0f * static_cast<float>(i) + 7.0f);
}

CRect BasePositionChild::getRect()
{
    const CVector2 p = getGraphicalPosition();
    const CVector2 size = getSize();
    const float right = getConnectorCount() != 0 ? p.x + size.x - 100.0f : p.x + size.x;
    return CRect(p.x, p.y, right, p.y + size.y);
}

CVector2 BasePositionChild::getInputPoint()
{
    const CVector2 p = getGraphicalPosition();
    return CVector2(p.x, p.y + getSize().y / 2.0f);
}

CQelString BasePositionChild::getConnectorName(int i)
{
    return getDataContainer()->getClassDescription()->getPropertyDescription(getPropertyIndexOfConnector(i))->m_name;
}

bool BasePositionChild::connectFrom(int i, BasePositionChild* other)
{
    const int t = other->getOutputType();
    if (other->getOutputPropertyIndex() == -1)
        return false;
    const int p = getPropertyIndexOfConnector(i);
    if (t != getConnectorType(i))
        return false;
    DataContainer* mine = getDataContainer();
    mine->getClassDescription()->getPropertyDescription(p);
    if (mine->hasSingleSource(p)) {
        int sourceIndex = -1;
        DataContainer* source = nullptr;
        mine->getSource(p, &sourceIndex, &source);
        if (source && source->getOwner() == other)
            return true;
        ChangeGraph::instance().disconnect(source, sourceIndex, mine, p, true);
    }
    const int o = other->getOutputPropertyIndex();
    DataContainer* theirs = other->getDataContainer();
    theirs->getClassDescription()->getPropertyDescription(o);
    theirs->getProperty(o)->setFlag0x100(false);
    return ChangeGraph::instance().connect(theirs, o, mine, p, true);
}

void BasePositionChild::disconnectConnector(int i)
{
    const int p = getPropertyIndexOfConnector(i);
    DataContainer* mine = getDataContainer();
    mine->getClassDescription()->getPropertyDescription(p);
    if (!mine->hasSingleSource(p))
        return;
    int sourceIndex = -1;
    DataContainer* source = nullptr;
    mine->getSource(p, &sourceIndex, &source);
    if (source)
        ChangeGraph::instance().disconnect(source, sourceIndex, mine, p, true);
}

BaseViewer* BasePositionChild::getConnectedViewer(int i)
{
    const int p = getPropertyIndexOfConnector(i);
    DataContainer* mine = getDataContainer();
    mine->getClassDescription()->getPropertyDescription(p);
    if (!mine->hasSingleSource(p))
        return nullptr;
    int sourceIndex = -1;
    DataContainer* source = nullptr;
    mine->getSource(p, &sourceIndex, &source);
    return source ? source->getOwner() : nullptr;
}
