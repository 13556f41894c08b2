/*
 * Keeps viewers, their data containers and their parent and child links in step while they are
 * edited, undone, read from an archive and destroyed. An edit through the watched calls makes an
 * undo record and tells listeners, while archive reading goes through adapters that write the
 * fields directly, possibly later, when a reference is resolved. Each parent link has two sides,
 * the child's uncounted parent field and the parent's m_parentOf set, and relinkParent brings the
 * second in line after the first was written. The graph node at the end derives its geometry from
 * position and connector count, and turns connector edits into ChangeGraph connections between
 * containers.
 */
#include "viewer/Viewer.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/Log.h"
#include "gui-description/DeleteNotify.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "viewer/ArchiveKeys.h"

// ---------------------------------------------------------------------------
// BaseViewer

BaseViewer::BaseViewer() = default;

// Takes this viewer out of each uncounted field that names it, in children and in containers. The
// fields are cleared directly, so neither an undo record nor a parent notification arises from it.
BaseViewer::~BaseViewer()
{
    // Rows that edit this viewer or its container leave before either goes.
    CDeleteNotifySingleton::notifyIfWatched(this);
    // The set is emptied before the walk. Clearing m_linkedParent as well keeps a child's own
    // destructor from erasing itself later from a set that is gone.
    std::set<BaseViewerChild*> children;
    children.swap(m_parentOf);
    for (BaseViewerChild* child : children) {
        child->m_parent = nullptr;
        child->m_linkedParent = nullptr;
    }
    // The raw pointer stays usable up to the release below, since m_container still holds its
    // reference. Others may hold the container too and outlive this viewer, hence the owner is
    // cleared first.
    if (DataContainer* container = m_container.get()) {
        container->setBeingDestroyed(true);
        if (container->getOwner() == this)
            container->setOwner(nullptr);
        m_container = nullptr;
    }
    // Containers other than the main one can name this viewer as owner. The loop has no step of
    // its own: it ends because setOwner(nullptr) must take the container out of m_namedBy, so a
    // change to setOwner has to keep that.
    while (!m_namedBy.empty())
        (*m_namedBy.begin())->setOwner(nullptr);
}

DataContainer* BaseViewer::createDataContainer() { return new DataContainer(getClassDescription(), this, nullptr, -1); }

// The constructor makes no container, so this has to run on a finished object: during base
// construction the virtual getClassDescription would still answer with the base's null.
void BaseViewer::initDataContainer() { setDataContainer(createDataContainer()); }

// Setting the present container again does nothing; without that test it would be marked as being
// destroyed while still in use. The owner field of the new container is left as it is.
void BaseViewer::setDataContainer(DataContainer* container)
{
    if (container == m_container.get())
        return;
    // This extra reference keeps the old container alive past the assignment, for the mark and the
    // owner change that follow.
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

// This and the other connection calls use m_container untested, so the viewer must have a
// container already, from initDataContainer or from reading.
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

// The target's container is asked for through the virtual getDataContainer; target itself must not
// be null.
void BaseViewer::disconnectFromViewer(int index, BaseViewer* target, int targetIndex, bool record)
{
    ChangeGraph::instance().disconnect(m_container.get(), index, target->getDataContainer(), targetIndex, record);
}

BaseViewer* BaseViewer::getSourceViewer(int index) { return m_container->getSourceViewer(index); }

// The main container read from an archive, at once or when the reader
// resolves the reference. Nothing usable becomes a new empty container.
class BaseViewer::ContainerAdapter : public CBaseReferenceAdapter {
public:
    explicit ContainerAdapter(BaseViewer* viewer) : m_viewer(viewer) {}
    ReferenceQelOB* get() override { return m_viewer->m_container.get(); }
    // Null and objects of another class end in the same branch, so a viewer whose reference has
    // been resolved has a container to work with.
    void set(ReferenceQelOB* object) override
    {
        DataContainer* container = qel_adapter_detail::as<DataContainer>(object);
        if (!container) {
            qelLogLine(std::string_view("Warnung: NULL Container entdeckt"));
            container = m_viewer->createDataContainer();
        }
        m_viewer->setDataContainer(container);
    }

private:
    BaseViewer* m_viewer; // not counted: it may still be unheld while it is read
};

void BaseViewer::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    xwriteReferenceFrom(m_container.get(), node->getNodeOrCreate(viewer_archive::kMainContainer), info);
}

void BaseViewer::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    // The old container goes before the reference is read. If the reader resolves it later,
    // getDataContainer returns null in between.
    if (m_container)
        setDataContainer(nullptr);
    xreadReferenceAdapter(new ContainerAdapter(this), node, info, viewer_archive::kMainContainer);
}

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
    // Serves undo and redo alike, because each exchange leaves the displaced parent as the stored
    // value. After a change from A to B, undo puts A in the field and stores B, and redo does the
    // reverse. When exchange reports false, the link is left alone.
    void swapBack()
    {
        if (!exchange())
            return;
        m_keepRestored = m_child->m_parent;
        m_keepStored = getStoredValue();
        // The exchange writes the field only. Without this call the displaced parent would still
        // list the child, and the restored one could not clear the field when it is destroyed.
        m_child->relinkParent();
    }

    BaseViewerChild* m_child;
    qel_refptr<ReferenceQelOB> m_keepStored;
    qel_refptr<ReferenceQelOB> m_keepRestored;
};

BaseViewerChild::BaseViewerChild() = default;

// The watch on the field ends while its address is still valid. The child then leaves its parent's
// set, since ~BaseViewer of the parent would otherwise write into a destroyed child.
BaseViewerChild::~BaseViewerChild()
{
    watchedObjectDestroyed(&m_parent);
    if (m_linkedParent)
        m_linkedParent->m_parentOf.erase(this);
    m_linkedParent = nullptr;
}

// Null is ignored here, so a parent is removed with setParentWatched(nullptr) instead.
void BaseViewerChild::setParent(CQelOB* parent)
{
    auto* object = dynamic_cast<ReferenceQelOB*>(parent);
    if (!object || object == m_parent)
        return;
    setParentWatched(object);
}

// Needs a current undo control, which is used untested. Suppressed recording skips just the
// record: the change and the notifications still happen.
void BaseViewerChild::setParentWatched(ReferenceQelOB* parent)
{
    if (parent == m_parent)
        return;
    CUndoControl* control = CUndoControl::getCurrent();
    // The record has to be made before the field is written, as it takes the old parent from
    // m_parent.
    if (!control->isRecordingSuppressed(&m_parent))
        control->addCommand(new ParentUndo(m_parent, this));
    if (control->getWatchCounter(&m_parent) != 0) {
        control->notifyBeforeChange(&m_parent);
        m_parent = parent;
        // Relinked before the second notification, so that listeners find the field and the
        // parent's set in agreement.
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

// m_linkedParent remembers where the child is registered, because m_parent already holds the new
// value by now. A parent that is no viewer gives null here: the old registration is removed and no
// new one made.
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

// The parent read from an archive. A parent whose own parent chain leads back
// to this child would make the chain endless: it is refused.
class BaseViewerChild::ParentAdapter : public CBaseReferenceAdapter {
public:
    explicit ParentAdapter(BaseViewerChild* child) : m_child(child) {}
    ReferenceQelOB* get() override { return m_child->m_parent; }
    void set(ReferenceQelOB* object) override
    {
        BaseViewer* parent = qel_adapter_detail::as<BaseViewer>(object);
        std::unordered_set<CQelOB*> seen;
        // Walks up from the proposed parent. If P is proposed for C, and P's parent is G whose
        // parent is C, the walk visits P, G, C and refuses P, so C ends without parent. A child
        // named as its own parent is caught on the first step. The seen set ends the walk if the
        // chain already loops without passing through C.
        for (CQelOB* p = parent; p && seen.insert(p).second; p = p->getParent()) {
            if (p == m_child) {
                qelLogLine(std::string_view("Viewer archive: a parent that would close a loop was ignored"));
                parent = nullptr;
                break;
            }
        }
        m_child->assignParentDirect(parent);
    }

private:
    BaseViewerChild* m_child;
};

void BaseViewerChild::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewer::xwrite(node, info);
    xwriteReferenceFrom(m_parent, node->getNodeOrCreate(viewer_archive::kViewerParent), info);
}

void BaseViewerChild::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewer::xread(node, info);
    xreadReferenceAdapter(new ParentAdapter(this), node, info, viewer_archive::kViewerParent);
}

// Climbs by recursion and stops at a parent that is null or no BaseViewerChild, unless an override
// ends it sooner. It relies on a parent chain without loops.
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

// Two watched changes in a fixed order: the list first, then the parent field, so a list listener
// can still see the child's former parent. The former parent's children list is not touched here,
// and there is no test for a child already listed.
void BaseViewerContainer::addChild(BaseViewerChild* child)
{
    if (!child)
        return;
    m_children.pushBackWatched(child);
    if (child->getParentObject() != this)
        child->setParentWatched(this);
}

// Only the list changes: the child's parent field goes on naming this container. A viewer that is
// not in the list is ignored.
void BaseViewerContainer::removeChild(BaseViewerChild* child)
{
    const int index = m_children.indexOf(child);
    if (index >= 0)
        m_children.deleteItemWatched(index);
}

// An index equal to the count is accepted and appends: with three children, 0 to 3 are valid and 4
// does nothing.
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

// As with removal, the parent fields of the children stay as they are.
void BaseViewerContainer::clearChildren() { m_children.clearWatched(); }

namespace {

// Whether target is the container itself or lies below it in the children
// lists.
bool reachesThroughChildren(BaseViewerChild* from, BaseViewerContainer* target)
{
    std::vector<BaseViewerChild*> pending{from};
    std::unordered_set<BaseViewerChild*> seen;
    while (!pending.empty()) {
        BaseViewerChild* v = pending.back();
        pending.pop_back();
        if (v == target)
            return true;
        auto* c = dynamic_cast<BaseViewerContainer*>(v);
        // Viewers without a children list end their branch, and a container met before is not
        // expanded again, so shared children and existing loops cannot keep the search running.
        if (!c || !seen.insert(v).second)
            continue;
        for (int i = 0; i < c->getChildCount(); ++i)
            if (BaseViewerChild* child = c->getChild(i))
                pending.push_back(child);
    }
    return false;
}

// The children list read from an archive: plain list operations (nothing is
// recorded), and a child that holds the container, directly or further down,
// is left out, since the counted lists would otherwise hold each other for ever.
class ChildListAdapter : public CListReferenceAdapter<BaseViewerChild> {
public:
    ChildListAdapter(BaseViewerContainer* owner, CReferenceList<BaseViewerChild>* list)
        : CListReferenceAdapter<BaseViewerChild>(list), m_owner(owner)
    {
    }
    void set(int index, ReferenceQelOB* object) override { CListReferenceAdapter::set(index, accepted(object)); }
    void add(ReferenceQelOB* object) override { CListReferenceAdapter::add(accepted(object)); }
    void insert(int index, ReferenceQelOB* object) override
    {
        CListReferenceAdapter::insert(index, accepted(object));
    }

private:
    // A refused child is replaced by null, and the list operation of the base adapter still runs
    // with it. Objects that are no viewer child pass through unchanged, for the base adapter to
    // handle.
    ReferenceQelOB* accepted(ReferenceQelOB* object)
    {
        auto* child = dynamic_cast<BaseViewerChild*>(object);
        if (child && reachesThroughChildren(child, m_owner)) {
            qelLogLine(std::string_view("Viewer archive: a child that would close a loop was ignored"));
            return nullptr;
        }
        return object;
    }

    BaseViewerContainer* m_owner;
};

} // namespace

void BaseViewerContainer::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerChild::xwrite(node, info);
    xwriteReferenceList(new CListReferenceAdapter<BaseViewerChild>(&m_children), node, info,
                        viewer_archive::kChildren);
}

// Fills the list only. The children's parent fields are not set from here; each child reads its
// own parent in BaseViewerChild::xread.
void BaseViewerContainer::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerChild::xread(node, info);
    xreadReferenceList(new ChildListAdapter(this, &m_children), node, info, viewer_archive::kChildren);
}

// The container's own part comes first, then the call goes down through the children. The count is
// read anew on each pass, so the index stays in range if the list shrinks meanwhile.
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

void BasePositionChild::xwrite(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xwrite(node, info);
    xwriteVector2(m_position.get(), node, info, viewer_archive::kGraphicalPosition);
}

void BasePositionChild::xread(CXNode* node, CWriteReadInterface* info)
{
    BaseViewerContainer::xread(node, info);
    CVector2 position;
    xreadVector2(position, node, info, viewer_archive::kGraphicalPosition, CVector2(0.0f, 0.0f));
    m_position.assignDirect(position);
}

// 25 units of height per connector, but at least 50: one connector gives 25 and so 50, two give
// 50, three give 75. Overrides of getSize also move connectors, body and input point, which are
// computed from it.
CVector2 BasePositionChild::getSize()
{
    const int height = 25 * getConnectorCount();
    return CVector2(200.0f, height > 49 ? static_cast<float>(height) : 50.0f);
}

// A box 14 wide and 16 high just inside the right edge, one row every 20 units. At position (100,
// 40) with width 200, connector 1 has x = 300 and y = 65, which gives (284, 67, 298, 83).
CRect BasePositionChild::getConnectorRect(int i)
{
    const CVector2 p = getGraphicalPosition();
    const float x = p.x + getSize().x;
    const float y = p.y + 5.0f + 20.0f * static_cast<float>(i);
    return CRect(x - 16.0f, y + 2.0f, x - 2.0f, y + 18.0f);
}

// Lies on the right edge itself, 7 below the top of the row: (300, 72) for connector 1 of a node
// at (100, 40). The row formula is the same as in getConnectorRect, and the two must change
// together.
CVector2 BasePositionChild::getConnectorPoint(int i)
{
    const CVector2 p = getGraphicalPosition();
    return CVector2(p.x + getSize().x, p.y + 5.0f + 20.0f * static_cast<float>(i) + 7.0f);
}

// With connectors the rectangle stops 100 short of the full width, leaving out the strip where
// they lie. A node at (100, 40) with three connectors gives (100, 40, 200, 115); without
// connectors it reaches x = 300.
CRect BasePositionChild::getRect()
{
    const CVector2 p = getGraphicalPosition();
    const CVector2 size = getSize();
    const float right = getConnectorCount() != 0 ? p.x + size.x - 100.0f : p.x + size.x;
    return CRect(p.x, p.y, right, p.y + size.y);
}

// Middle of the left edge, measured on the full height from getSize.
CVector2 BasePositionChild::getInputPoint()
{
    const CVector2 p = getGraphicalPosition();
    return CVector2(p.x, p.y + getSize().y / 2.0f);
}

// The name is that of the property behind the connector, so i must map to a property the
// container's description knows; the base mapping gives -1.
CQelString BasePositionChild::getConnectorName(int i)
{
    return getDataContainer()->getClassDescription()->getPropertyDescription(getPropertyIndexOfConnector(i))->m_name;
}

// Data flows from other's output property into this node's property p. Output and type are tested
// before anything is changed. The default types are both 0 and would match, so it is the output
// index of -1 that turns away a node without output.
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
    // A connector that already has a source gives it up first, recorded like the new connection.
    // If that source belongs to other, whichever of its properties it is, the call succeeds and
    // changes nothing.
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

// Does nothing for a connector without a single source; otherwise the removal is recorded.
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

// Finds the viewer through the owner of the source container, so the result is also null when that
// container has no owner.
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
