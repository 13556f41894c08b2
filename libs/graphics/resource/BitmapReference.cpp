/*
 * Hands out counted handles to bitmaps that are loaded from files, made on request or kept in
 * layers, and lets them be found again by area. A handle can put off loading until its bitmap is
 * needed. Its container keeps the queued handles in an ordered set and, before createBitmap makes
 * a new one, walks that set to evict handles held by managers alone until the new size fits the
 * budget. A manager files handles by group in volume structures and owns a reference to each, so
 * the queue, the handle's list of managers and the manager's own tables have to change together.
 */
#include "resource/BitmapReference.h"

#include <cmath>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "io/FileSystem.h"
#include "resource/MultiLayerStore.h"
#include "resource/ResourceController.h"
#include "system/SystemServices.h"

int CBitmapArea::scaled(int value) const
{
    // Near 1 the value passes untouched; otherwise halves go away from zero, so 5 at scale 0.5
    // becomes 3.
    if (std::fabs(scale - 1.0f) < 0.001f)
        return value;
    return static_cast<int>(std::lround(static_cast<double>(scale) * value));
}

namespace {

CBitmapArea areaOf(CQelBitmap* bitmap)
{
    CBitmapArea a;
    const CIVector3 size(bitmap->getWidth(), bitmap->getHeight(), 1);
    a.source = CIntBox(CIVector3(0, 0, 0), size);
    a.target = CIntBox(CIVector3(0, 0, 0), size);
    return a;
}

CBox toBox(const CIntBox& b)
{
    return CBox(static_cast<float>(b.m_min.x), static_cast<float>(b.m_min.y), static_cast<float>(b.m_min.z),
                static_cast<float>(b.m_max.x), static_cast<float>(b.m_max.y), static_cast<float>(b.m_max.z));
}

bool sameBox(const CIntBox& a, const CIntBox& b)
{
    return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_min.z == b.m_min.z && a.m_max.x == b.m_max.x &&
           a.m_max.y == b.m_max.y && a.m_max.z == b.m_max.z;
}

bool insideBox(const CIntBox& inner, const CIntBox& outer)
{
    return inner.m_min.x >= outer.m_min.x && inner.m_min.y >= outer.m_min.y && inner.m_min.z >= outer.m_min.z &&
           inner.m_max.x <= outer.m_max.x && inner.m_max.y <= outer.m_max.y && inner.m_max.z <= outer.m_max.z;
}

int clampSize(int64_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int>(size < 0 ? 0 : size); }

} // namespace

// --- CBitmapReference

CBitmapReference::CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator, const CQelString& name,
                                   const CQelString& secondName, int loadMode, bool lazy)
    : CResourceReference(container, name), m_secondName(secondName), m_loadMode(loadMode), m_creator(creator)
{
    m_notifier = new CResourceNotifier(u"CBitmapReference: Main", this);
    m_entry.owner = this;
    if (!lazy)
        load();
}

CBitmapReference::CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator, CQelBitmap* bitmap)
    : CResourceReference(container, CQelString()), m_loadMode(1), m_creator(creator)
{
    m_notifier = new CResourceNotifier(u"CBitmapReference: Main", this);
    m_entry.owner = this;
    m_object = bitmap;
    if (bitmap && container)
        setSize(clampSize(bitmap->getDataSize()));
}

CBitmapReference::CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator,
                                   CMultiLayerBitmapStore* store)
    : CResourceReference(container, CQelString()), m_loadMode(1), m_store(store), m_creator(creator)
{
    m_notifier = new CResourceNotifier(u"CBitmapReference: Main", this);
    m_entry.owner = this;
    // The initialiser list has set m_store by now; without it selectLayer would just note the
    // index and acquire nothing.
    selectLayer(0);
    if (container)
        setSize(1024);
}

CBitmapReference::~CBitmapReference()
{
    // The order matters: the handle leaves the queue while m_entry and the container are still
    // there, and gives its layer back while m_store still holds the store.
    dropGenerator();
    setQueued(false);
    selectLayer(-1);
    m_creator = nullptr;
    m_store = nullptr;
}

CBitmapContainer* CBitmapReference::getBitmapContainer() const
{
    return static_cast<CBitmapContainer*>(m_container);
}

void CBitmapReference::dispose()
{
    // A container decides the end of its handles and is told whether this one is queued; without a
    // container the handle deletes itself. No member may be used after either.
    dropGenerator();
    if (m_queued && m_container)
        m_container->release(this, true);
    else if (m_container)
        m_container->release(this, false);
    else
        delete this;
}

void CBitmapReference::setGenerator(CGeneralGenerationClass* generator)
{
    CResourceReference::setGenerator(generator);
}

void CBitmapReference::makePlaceholder(CQelBitmap* bitmap, int format)
{
    bitmap->setSize(64, 64, format);
    bitmap->loadChecker();
}

void CBitmapReference::load()
{
    // Makes repeated calls cheap, so getBitmap can call load each time. If an earlier call
    // produced no bitmap, m_object is still null and the next call tries again.
    if (m_object || m_store)
        return;
    CCanvasCreator* creator = m_creator.get();
    qel_refptr<CQelBitmap> bitmap = creator ? creator->createBitmap() : nullptr;
    if (!bitmap) {
        countSize();
        return;
    }
    // A missing file does not leave the handle empty: it gets a 64 by 64 checker instead, as does
    // mode 0, which reads no file.
    if (m_loadMode == 0 || !layerFileExists(m_name)) {
        makePlaceholder(bitmap.get(), 1);
    } else {
        switch (m_loadMode) {
        case 1: bitmap->loadFromFileDeferred(m_name, true, true, 0); break;
        case 2:
            // The alpha file is checked where the loader reads it from.
            bitmap->setSize(64, 64, 3);
            // Without the alpha file the colour file is not read either, and the checker stands
            // in. Otherwise colour goes first, and the alpha is then loaded into the same bitmap.
            if (layerFileExists(m_secondName)) {
                bitmap->loadFromFile(m_name, true, true, 3);
                bitmap->loadAlphaFromFile(m_secondName, false, false);
            } else {
                bitmap->loadChecker();
            }
            break;
        case 3: bitmap->loadFromFileDeferred(m_name, true, false, 1); break;
        case 4: bitmap->loadFromFileDeferred(m_name, true, false, 2); break;
        case 5: bitmap->loadAlphaFromFileDeferred(m_name, true, true); break;
        default: bitmap = nullptr; break;
        }
    }
    if (bitmap) {
        setArea(areaOf(bitmap.get()));
        m_object = bitmap.get();
    }
    countSize();
}

void CBitmapReference::countSize()
{
    CQelBitmap* bitmap = static_cast<CQelBitmap*>(m_object.get());
    if (bitmap && m_container)
        setSize(clampSize(bitmap->getDataSize()));
}

CQelBitmap* CBitmapReference::getBitmap()
{
    load();
    return static_cast<CQelBitmap*>(m_object.get());
}

int CBitmapReference::getWidth()
{
    if (m_store)
        return m_store->getWidth();
    CQelBitmap* b = getBitmap();
    return b ? b->getWidth() : 0;
}

int CBitmapReference::getHeight()
{
    if (m_store)
        return m_store->getHeight();
    CQelBitmap* b = getBitmap();
    return b ? b->getHeight() : 0;
}

// The area also tells a manager where the handle is filed, so its group should not change between
// add and remove, or remove would look in the wrong group.
void CBitmapReference::setArea(const CBitmapArea& area)
{
    m_area = area;
    if (area.exclusive)
        m_firstFlag = 1;
    if (area.matchAny)
        getBitmap();
}

void CBitmapReference::setQueued(bool queued)
{
    if (queued == (m_queued != 0))
        return;
    CBitmapContainer* c = getBitmapContainer();
    m_queued = queued ? 1 : 0;
    if (!c)
        return;
    if (queued)
        c->enqueue(this);
    else
        c->dequeue(this);
}

void CBitmapReference::setQueueEntry(int sequence, int tenths, float priority)
{
    // The entry is the key the queue is ordered by. It has to come out under its old values and go
    // in again under the new ones, or the set could no longer find it.
    const bool queued = m_queued != 0;
    if (queued)
        setQueued(false);
    m_entry.sequence = sequence;
    m_entry.tenths = tenths;
    m_entry.priority = priority;
    if (queued)
        setQueued(true);
}

void CBitmapReference::setPriority(float priority)
{
    m_priority = priority;
    setQueueEntry(m_entry.sequence, m_entry.tenths, priority);
}

void CBitmapReference::assignSequenceNumber()
{
    setQueueEntry(static_cast<int32_t>(getBinResourceController()->nextSequenceNumber()), m_entry.tenths,
                  m_entry.priority);
}

void CBitmapReference::removeFromAllManagers()
{
    // The managers may hold the last references, and losing them would delete the handle during
    // the loop; hold prevents that. The loop takes the first manager afresh each time because
    // remove shrinks the list.
    qel_refptr<CBitmapReference> hold(this);
    while (!m_managers.empty())
        (*m_managers.begin())->remove(this);
}

void CBitmapReference::selectLayer(int index)
{
    if (!m_store) {
        m_layerIndex = index;
        return;
    }
    // Staying on the same layer must not release and acquire it again. In other cases the old
    // layer is given back first, so the handle has at most one at a time.
    if (index == m_layerIndex)
        return;
    if (m_layerIndex != -1)
        m_store->releaseLayer(m_layerIndex);
    m_layerIndex = index;
    m_object = nullptr;
    if (index != -1 && m_store->acquireLayer(index))
        m_object = m_store->getLayerBitmap(index);
    else if (index != -1)
        m_layerIndex = -1; // not a layer of the store
}

void CBitmapReference::setLayer(int index)
{
    // With four layers 9 becomes 3 and -2 becomes 0. The lower bound is tested last so that a
    // count of 0 gives 0, not -1.
    const int count = getLayerCount();
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    selectLayer(index);
}

int CBitmapReference::getLayerCount() { return m_store ? m_store->getLayerCount() : 1; }

CQelBitmap* CBitmapReference::getCurrentBitmap()
{
    if (m_store)
        return m_layerIndex >= 0 ? m_store->getLayerBitmap(m_layerIndex) : nullptr;
    return getBitmap();
}

CQelString CBitmapReference::getLayerFileName(int index)
{
    return m_store ? m_store->getLayerFileName(index) : CQelString();
}

// --- CBitmapContainer

CBitmapContainer::CBitmapContainer(int loadMode, CCanvasCreator* creator) : m_loadMode(loadMode), m_creator(creator)
{
}

CBitmapContainer::~CBitmapContainer()
{
    // Queued handles made by createBitmap are in no list: they too must not
    // keep a pointer to this container.
    for (const SBitmapQueueEntry& e : m_queue)
        if (e.owner) {
            // Set directly because setQueued(false) would erase from m_queue while this loop walks
            // it.
            e.owner->m_queued = 0;
            if (e.owner->getContainer() == this)
                e.owner->setContainer(nullptr);
        }
    m_queue.clear();
    m_creator = nullptr;
}

CResourceReference* CBitmapContainer::create(const CQelString& name, ReferenceQelOB* creationData)
{
    auto* info = dynamic_cast<CBitmapCreationInfo*>(creationData);
    return new CBitmapReference(this, m_creator.get(), name, info ? info->secondName : CQelString(), m_loadMode,
                                info ? info->lazy != 0 : false);
}

CQelString CBitmapContainer::makeKey(const CQelString& name, ReferenceQelOB* creationData)
{
    if (m_loadMode != 2)
        return name.lowerCaseCopy();
    auto* info = dynamic_cast<CBitmapCreationInfo*>(creationData);
    return name.lowerCaseCopy() + u"?????" + (info ? info->secondName.lowerCaseCopy() : CQelString());
}

CBitmapReference* CBitmapContainer::getWithSecondName(const CQelString& name, const CQelString& secondName, bool lazy)
{
    CBitmapCreationInfo info;
    info.incRef(); // on the stack: never disposed
    info.secondName = secondName;
    info.lazy = lazy ? 1 : 0;
    return static_cast<CBitmapReference*>(get(name, &info));
}

CBitmapReference* CBitmapContainer::getByName(const CQelString& name, bool lazy)
{
    return getWithSecondName(name, CQelString(), lazy);
}

void CBitmapContainer::enqueue(CBitmapReference* handle)
{
    handle->m_entry.owner = handle;
    m_queue.insert(handle->m_entry);
}

void CBitmapContainer::dequeue(CBitmapReference* handle) { m_queue.erase(handle->m_entry); }

std::vector<CBitmapReference*> CBitmapContainer::queuedHandles() const
{
    std::vector<CBitmapReference*> out;
    for (const SBitmapQueueEntry& e : m_queue)
        out.push_back(e.owner);
    return out;
}

void CBitmapContainer::makeRoom(int64_t size)
{
    // The walk keeps the entry after the candidate before the candidate can
    // go, and finds its place again afterwards: a deleted handle takes only
    // its own entry with it.
    auto it = m_queue.begin();
    // Goes from the front of the order until the new size fits: with 900 in use, 200 asked and a
    // budget of 1000, handles go until 800 or less remains. The sum is 64-bit so that it cannot
    // overflow an int. If the queue ends first, the walk stops with the budget still exceeded.
    while (it != m_queue.end() && int64_t(getTotalSize()) + size > m_budget) {
        CBitmapReference* h = it->owner;
        auto next = std::next(it);
        const bool hasNext = next != m_queue.end();
        const SBitmapQueueEntry nextEntry = hasNext ? *next : SBitmapQueueEntry();
        // Only handles that bitmap managers alone hold go; a handle nobody
        // has taken yet (count 0) belongs to a caller.
        const int managers = h->getManagerCount();
        // Equal counts mean that no one outside the managers holds the handle. One with a
        // generator stays.
        if (managers > 0 && managers == h->getRefCount() && !h->getGenerator()) {
            qel_refptr<CBitmapReference> hold(h);
            h->removeFromAllManagers();
            hold = nullptr; // deletes it, taking its size off the total
        }
        if (!hasNext)
            break;
        // Gives the remembered entry, or the one after it if that entry has gone too.
        it = m_queue.lower_bound(nextEntry);
    }
}

CBitmapReference* CBitmapContainer::createBitmap(int width, int height, int layers, int format, bool flag)
{
    const int64_t size = getBitmapSize(width, height, 1, format, flag);
    // Room is made before the handle exists, so it cannot be a candidate itself. If too little
    // could be freed, the bitmap is made all the same.
    makeRoom(size);
    CBitmapReference* handle = nullptr;
    if (layers <= 1) {
        qel_refptr<CQelBitmap> bitmap = m_creator ? m_creator->createBitmap() : nullptr;
        if (bitmap)
            bitmap->setSize(width, height, 1, format, flag);
        handle = new CBitmapReference(this, m_creator.get(), bitmap.get());
    } else {
        qel_refptr<CMultiLayerBitmapStore> store = new CMultiLayerBitmapStore(m_creator.get());
        store->createLayers(width, height, layers);
        handle = new CBitmapReference(this, m_creator.get(), store.get());
    }
    handle->assignSequenceNumber();
    handle->setQueued(true);
    return handle;
}

// --- managers

namespace {

// Collects what a query finds; the caller changes the structure afterwards.
class CollectHandles : public CVolumeVisitor {
public:
    // The cast relies on add passing a CBitmapReference pointer, and no other type, as the void*.
    void visit(void* element) override { found.push_back(static_cast<CBitmapReference*>(element)); }
    std::vector<CBitmapReference*> found;
};

} // namespace

CDefaultBitmapManager::~CDefaultBitmapManager()
{
    // Unlinks the handles from this manager before it goes, so that those still held elsewhere
    // keep no pointer to it.
    removeAll();
    m_handles.clear();
    m_groups.clear();
}

void CDefaultBitmapManager::add(CBitmapReference* h)
{
    if (!h)
        return;
    // A handle fresh from createBitmap may have no holder yet; this keeps it while it is queued
    // and filed, until m_handles has its own reference.
    qel_refptr<CBitmapReference> hold(h);
    if (!h->isQueued())
        h->setQueued(true);
    qel_refptr<DefaultVolumeStructure>& group = m_groups[h->getArea().group];
    if (!group)
        group = new DefaultVolumeStructure();
    group->insert(static_cast<void*>(h), toBox(h->getArea().target));
    m_handles.emplace(h, qel_refptr<CBitmapReference>(h));
    h->addManager(this);
}

void CDefaultBitmapManager::remove(CBitmapReference* h)
{
    auto held = m_handles.find(h);
    if (!h || held == m_handles.end())
        return; // never added here
    // Erasing from m_handles may drop the last reference, yet the handle's area and manager list
    // are still needed below.
    qel_refptr<CBitmapReference> hold(h);
    m_handles.erase(held);
    auto g = m_groups.find(h->getArea().group);
    if (g != m_groups.end())
        g->second->remove(h);
    h->removeManager(this);
}

void CDefaultBitmapManager::removeInRange(const SBitmapRangeQuery& q)
{
    const CBox box(static_cast<float>(q.x0), static_cast<float>(q.y0), 0.0f, static_cast<float>(q.x1),
                   static_cast<float>(q.y1), 1.0f);
    for (auto& [key, group] : m_groups) {
        if (key < q.low || q.high < key)
            continue;
        CollectHandles list;
        group->queryBox(box, &list);
        for (CBitmapReference* h : list.found) {
            group->remove(h);
            h->removeManager(this);
            if (h->getGenerator())
                h->dropGenerator();
            m_handles.erase(h); // may delete h: last use
        }
    }
}

void CDefaultBitmapManager::removeAll()
{
    SBitmapRangeQuery q;
    q.x0 = q.y0 = -1000000000;
    q.x1 = q.y1 = 1000000000;
    q.low = CBitmapGroupKey{-1000000000.0, -1000000000, 0};
    q.high = CBitmapGroupKey{1000000000.0, 1000000000, 0};
    removeInRange(q);
}

CBitmapReference* CDefaultBitmapManager::find(const CBitmapArea& a)
{
    // Each pass looks for one match. An invalidated one is removed and the search starts over, so
    // another handle that fits can still be found; the loop ends because each repeat leaves one
    // handle fewer.
    for (;;) {
        auto g = m_groups.find(a.group);
        if (g == m_groups.end())
            return nullptr;
        CollectHandles list;
        g->second->queryBox(toBox(a.target), &list);
        CBitmapReference* match = nullptr;
        for (size_t i = 0; i < list.found.size() && !match; ++i) {
            CBitmapReference* h = list.found[i];
            const CBitmapArea& ha = h->getArea();
            if (std::fabs(ha.scale - a.scale) >= 0.001f)
                continue;
            // A stored target of 0 to 256 serves a request for 10 to 50 if the sources are
            // identical; when both sides set matchAny, neither the containment nor the source is
            // compared.
            const bool covers = (ha.matchAny && a.matchAny) ||
                                (insideBox(a.target, ha.target) && sameBox(ha.source, a.source));
            if (covers && !(a.exclusive && h->getSecondFlag()))
                match = h;
        }
        if (!match)
            return nullptr;
        if (!match->getNotifier() || !match->getNotifier()->isInvalidated())
            return match;
        remove(match);
    }
}
