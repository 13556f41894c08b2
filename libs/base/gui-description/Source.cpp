/*
 * Gives a source its default link behaviour: naming, testing and cutting the connection that feeds
 * its bound attribute. Naming and cutting both look up the feeding node through one helper, while
 * the link-edit hooks pass straight to the controller. An unbound source gets harmless answers
 * from the first group.
 */
#include "gui-description/Source.h"

#include "gui-description/DAGEditController.h"
#include "undo/PropertyValue.h"
#include "undo/UndoControl.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

namespace {

const char16_t* const kNoLink = u"none";

// The node and attribute that alone feed the source's bound attribute.
struct SFeed {
    DataContainer* container = nullptr;
    int index = -1;
};

// An empty result (null container, index -1) means no usable feed, so callers must test the
// container before using it.
SFeed singleFeed(CSource& source)
{
    SFeed feed;
    DataContainer* node = source.getDataContainer();
    const int index = source.getAttributeIndex();
    // The index is checked against the node's current property count before the node is asked.
    if (!node || index < 0 || index >= node->getPropertyCount())
        return feed;
    node->getSource(index, &feed.index, &feed.container);
    return feed;
}

} // namespace

void CSource::notifyChanged()
{
    signalChanged.emit(nullptr);
}

CQelString CSource::getLinkName()
{
    if (!isDataBound())
        return kNoLink;
    const SFeed feed = singleFeed(*this);
    // A feeding node without an owner has no class name to show and also ends in "none".
    if (feed.container && feed.container->getOwner())
        return feed.container->getOwner()->getClassName();
    return kNoLink;
}

bool CSource::isAttributeLocked()
{
    if (!isDataBound())
        return false;
    DataContainer* node = getDataContainer();
    const int index = getAttributeIndex();
    if (index < 0 || index >= node->getPropertyCount())
        return false;
    // Either flag alone is enough to lock the attribute.
    const BaseProperty* property = node->getProperty(index);
    return property->testFlag0x08() || property->testFlag0x20();
}

void CSource::unlink()
{
    if (!isDataBound())
        return;
    const SFeed feed = singleFeed(*this);
    if (!feed.container)
        return;
    // The guard must stay in scope until the disconnect returns, so that the change is made under
    // this source's undo document.
    CUndoDocumentGuard attach(m_undoDocument);
    feed.container->disconnectFrom(feed.index, getDataContainer(), getAttributeIndex(), true);
}

// The link-editing hooks go to the installed link-edit controller, which
// answers its defaults (nothing, 0, "nix") while none is installed.
void CSource::onLinkEdit(int a)
{
    CDAGEditController::forwardLinkEdit(this, a);
}

void CSource::onLinkEdit2(int a)
{
    CDAGEditController::forwardLinkEdit2(this, a);
}

int CSource::getLinkEditCount()
{
    return CDAGEditController::forwardLinkEditCount(this);
}

CQelString CSource::getLinkEditText(int a)
{
    return CDAGEditController::forwardLinkEditText(this, a);
}

CQelString CSource::getLinkEditText2(int a)
{
    return CDAGEditController::forwardLinkEditText2(this, a);
}

void CSource::onLinkEdit3(int a)
{
    CDAGEditController::forwardLinkEdit3(this, a);
}
