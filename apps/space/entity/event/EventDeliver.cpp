/*
 * Keeps delivery elements in a binary heap with the earliest at the front, and also files them by
 * the entity they refer to, so that one entity's elements are found quickly. The other add
 * functions set time and index and end in add, which files the element and sifts it into the heap.
 * deliverDue and flush take the front element out and call its deliver. Heap and files must change
 * together: whatever leaves through removeAt also goes through unfile. Elements read from a save
 * come in through loadElements, which checks them first.
 */
#include "event/EventDeliver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityPointerArchive.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "modul/EntityModulManager.h"
#include "modul/EntityModul.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

QEL_REGISTER_CLASS(DeliverElement, SCode(4543));
QEL_REGISTER_CLASS(EventDeliverElement, SCode(4535));
QEL_REGISTER_CLASS(ActionDeliverElement, SCode(12564));

namespace {
// Queue order: true when a comes before b.
bool comesBefore(const DeliverElement* a, const DeliverElement* b)
{
    // The index breaks ties: at time 5.0, index 3 goes before index 4. A time that is not a number
    // would compare false both ways and spoil the heap order, which is why add refuses it.
    return a->time < b->time || (a->time == b->time && a->index < b->index);
}
} // namespace

const char* DeliverElement::checkLoaded()
{
    return std::isfinite(time) ? nullptr : "delivery time is no finite number";
}

void DeliverElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    xwriteDouble(time, node, info, u"DeliverTime");
    xwriteInt(index, node, info, u"Index");
}

void DeliverElement::xread(CXNode* node, CWriteReadInterface* info)
{
    xreadDouble(time, node, info, u"DeliverTime", 0.0);
    int value = 0;
    xreadInt(value, node, info, u"Index", 0);
    index = value;
}

void EventDeliverElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityModulManager::writeModulReference(*node, u"destinationmodul", destinationModul);
    DeliverElement::xwrite(node, info);
    xwriteCode(source, node, info, u"Source");
    xwriteEntityPointer(destination, node, info, u"Destination");
    xwriteReferenceAdapter(new CReferenceAdapter<Event>(&event), node, info, u"Event");
}

void EventDeliverElement::xread(CXNode* node, CWriteReadInterface* info)
{
    ServerCore* server = ServerCore::getInstance();
    destinationModul =
        server ? server->getEntityModulManager()->readModulReference(*node, u"destinationmodul") : nullptr;
    DeliverElement::xread(node, info);
    xreadCode(source, node, info, u"Source", SCode());
    xreadEntityPointer(&destination, node, info, u"Destination");
    xreadReferenceAdapter(new CReferenceAdapter<Event>(&event), node, info, u"Event");
}

void EventDeliverElement::discard()
{
    if (event)
        event->Destroy();
}

void EventDeliverElement::deliver()
{
    if (!event)
        return;
    ServerCore* server = ServerCore::getInstance();
    Entity* sender = server ? server->getEntityCodeManager()->findEntity(source) : nullptr;
    if (destinationModul)
        event->sendToModul(sender, destination, destinationModul);
    else
        event->sendToEntity(sender, destination);
}

const char* EventDeliverElement::checkLoaded()
{
    if (const char* why = DeliverElement::checkLoaded())
        return why;
    if (!event)
        return "no event";
    if (!destination)
        return "no destination entity";
    if (destinationModul && !destinationModul->belongsToEntity(destination))
        return "destination module not of the destination entity's class";
    return nullptr;
}

void ActionDeliverElement::deliver()
{
    if (action)
        action->runStep(id);
}

void ActionDeliverElement::xwrite(CXNode* node, CWriteReadInterface* info)
{
    DeliverElement::xwrite(node, info);
    xwriteInt(id, node, info, u"ID");
    xwriteReferenceAdapter(new CReferenceAdapter<ActionStep>(&action), node, info, u"Action");
}

void ActionDeliverElement::xread(CXNode* node, CWriteReadInterface* info)
{
    DeliverElement::xread(node, info);
    int value = 0;
    xreadInt(value, node, info, u"ID", 0);
    id = value;
    xreadReferenceAdapter(new CReferenceAdapter<ActionStep>(&action), node, info, u"Action");
}

Entity* ActionDeliverElement::getReferredEntity()
{
    return action ? action->getEntity() : nullptr;
}

EventDeliver::~EventDeliver()
{
    clear();
}

double EventDeliver::gameTime() const
{
    return m_server ? m_server->getGameTime() : 0.0;
}

int EventDeliver::takeIndex()
{
    const int index = m_nextIndex;
    // The counter stops at INT_MAX, where one more step would overflow; from then on, elements
    // queued for the same time share an index and have no fixed order among themselves.
    if (m_nextIndex < INT_MAX)
        ++m_nextIndex;
    return index;
}

void EventDeliver::add(DeliverElement* element)
{
    // Holds an element that has no reference yet through the whole call, so that an early return
    // releases it instead of leaking it.
    qel_refptr<DeliverElement> held(element);
    if (!element)
        return;
    if (std::isnan(element->time)) {
        qelLogLine("Delivery element with a time that is no number dropped: " + toUtf8(element->getClassName()));
        element->discard();
        return;
    }
    // A position of 0 or more means the element is in the heap, -1 that it is not. A second entry
    // would give it two places but only one recorded position.
    if (element->m_heapPosition >= 0) {
        qelLogLine("Delivery element queued twice: " + toUtf8(element->getClassName()));
        return;
    }
    // The entity is noted once, at queueing: unfile has to find the same file later even if
    // getReferredEntity gives another answer by then.
    element->m_filedUnder = element->getReferredEntity();
    if (element->m_filedUnder) {
        auto& list = m_filed[element->m_filedUnder];
        element->m_filedPosition = static_cast<int32_t>(list.size());
        list.push_back(element);
    } else {
        ++m_unfiled;
    }
    // The position is set before sifting because siftUp writes only the positions of elements it
    // swaps; one that stays at the end would otherwise keep -1.
    element->m_heapPosition = static_cast<int32_t>(m_heap.size());
    element->incRef();
    m_heap.push_back(element);
    siftUp(m_heap.size() - 1);
}

bool EventDeliver::before(size_t a, size_t b) const
{
    return comesBefore(m_heap[a], m_heap[b]);
}

void EventDeliver::swapAt(size_t a, size_t b)
{
    std::swap(m_heap[a], m_heap[b]);
    m_heap[a]->m_heapPosition = static_cast<int32_t>(a);
    m_heap[b]->m_heapPosition = static_cast<int32_t>(b);
}

void EventDeliver::siftUp(size_t at)
{
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        if (!before(at, parent))
            return;
        swapAt(at, parent);
        at = parent;
    }
}

void EventDeliver::siftDown(size_t at)
{
    const size_t n = m_heap.size();
    for (;;) {
        size_t first = at;
        const size_t left = 2 * at + 1, right = left + 1;
        if (left < n && before(left, first))
            first = left;
        if (right < n && before(right, first))
            first = right;
        if (first == at)
            return;
        swapAt(at, first);
        at = first;
    }
}

qel_refptr<DeliverElement> EventDeliver::removeAt(size_t at)
{
    // The queue's reference goes over to the caller's.
    qel_refptr<DeliverElement> element(m_heap[at]);
    m_heap[at]->decRef();
    const size_t last = m_heap.size() - 1;
    if (at != last)
        swapAt(at, last);
    m_heap.pop_back();
    if (at < m_heap.size()) {
        // The element moved in from the end may belong lower or higher, as it can come from
        // another branch. With times 1, 10, 2, 11, 12, 3, removing place 3 puts the 3 there, under
        // the 10 at place 1, so it has to rise. If siftDown moves it, siftUp finds nothing to do.
        siftDown(at);
        siftUp(at);
    }
    element->m_heapPosition = -1;
    return element;
}

void EventDeliver::unfile(DeliverElement* element)
{
    Entity* filed = element->m_filedUnder;
    if (!filed) {
        // The count must match the number of queued elements without a file, because gather skips
        // its walk over the heap when it is 0.
        --m_unfiled;
        return;
    }
    auto it = m_filed.find(filed);
    if (it != m_filed.end()) {
        // The last one takes the freed place.
        auto& list = it->second;
        const size_t at = static_cast<size_t>(element->m_filedPosition);
        // Taking A out of A, B, C leaves C, B, so a file keeps no order and collectForEntity has
        // to sort. If the element is itself the last, it is copied onto itself and popped.
        list[at] = list.back();
        list[at]->m_filedPosition = static_cast<int32_t>(at);
        list.pop_back();
        if (list.empty())
            m_filed.erase(it);
    }
    element->m_filedUnder = nullptr;
    element->m_filedPosition = -1;
}

void EventDeliver::addElementIn(DeliverElement* element, double delay)
{
    qel_refptr<DeliverElement> held(element);
    element->index = takeIndex();
    element->time = gameTime() + delay;
    add(element);
}

void EventDeliver::addEvent(double time, int index, Entity* sender, Entity* destination, EntityModul* module,
                            Event* event)
{
    qel_refptr<EventDeliverElement> element(new EventDeliverElement());
    element->time = time;
    element->index = index;
    if (sender)
        element->source = sender->getEntityCode();
    // Unlike the sender, the destination is kept as a plain pointer, so removeForEntity has to be
    // called for it before that entity is destroyed.
    element->destination = destination;
    element->destinationModul = module;
    element->event = event;
    add(element.get());
}

void EventDeliver::addEventIn(Event* event, Entity* sender, Entity* destination, EntityModul* module, double delay)
{
    addEvent(gameTime() + delay, takeIndex(), sender, destination, module, event);
}

void EventDeliver::addActionAt(double time, int index, ActionStep* action, int id)
{
    qel_refptr<ActionDeliverElement> element(new ActionDeliverElement());
    element->time = time;
    element->index = index;
    element->action = action;
    element->id = id;
    add(element.get());
}

void EventDeliver::addActionIn(ActionStep* action, double delay, int id)
{
    addActionAt(gameTime() + delay, takeIndex(), action, id);
}

double EventDeliver::getNextDueTime() const
{
    return m_heap.empty() ? gameTime() + 1000.0 : m_heap.front()->time;
}

void EventDeliver::popTop()
{
    if (!m_heap.empty())
        unfile(removeAt(0).get());
}

void EventDeliver::deliverWhile(bool all)
{
    const double now = gameTime();
    // With 10 elements at the start, the pass stops at 65546 deliveries, so events that keep
    // queueing one another with delay 0 cannot hold it forever.
    const long limit = static_cast<long>(m_heap.size()) + maxExtraPerPass;
    long delivered = 0;
    while (!m_heap.empty() && (all || !(m_heap.front()->time > now))) {
        if (delivered >= limit) {
            qelLogLine("Event queue pass stopped after " + std::to_string(delivered) +
                       " deliveries; the rest waits for the next pass");
            return;
        }
        // The element leaves the heap and its file before deliver runs, so deliver may itself
        // queue, remove or clear elements; the local reference keeps this one alive meanwhile.
        qel_refptr<DeliverElement> element = removeAt(0);
        unfile(element.get());
        element->deliver();
        ++delivered;
    }
}

void EventDeliver::deliverDue()
{
    deliverWhile(false);
}

void EventDeliver::flush()
{
    deliverWhile(true);
}

void EventDeliver::clear()
{
    while (!m_heap.empty()) {
        qel_refptr<DeliverElement> element = removeAt(0);
        unfile(element.get());
        element->discard();
    }
}

void EventDeliver::gather(Entity* entity, std::vector<DeliverElement*>& out) const
{
    if (!entity)
        return;
    // The file shows the entity as it was at queueing, so each element is asked again. The
    // pointers appended carry no reference of their own.
    auto it = m_filed.find(entity);
    if (it != m_filed.end())
        for (DeliverElement* element : it->second)
            if (element->refersTo(entity))
                out.push_back(element);
    // Elements filed under no entity may still answer for one themselves.
    if (m_unfiled > 0)
        for (DeliverElement* element : m_heap)
            if (!element->m_filedUnder && element->refersTo(entity))
                out.push_back(element);
}

void EventDeliver::removeForEntity(Entity* entity)
{
    std::vector<DeliverElement*> found;
    gather(entity, found);
    if (found.empty())
        return;
    // The entity's file goes as a whole.
    auto it = m_filed.find(entity);
    // When all filed elements go, they are first turned into unfiled ones; the later unfile calls
    // then just count m_unfiled down again instead of shrinking the list one by one.
    if (it != m_filed.end() && it->second.size() == found.size()) {
        for (DeliverElement* element : it->second) {
            element->m_filedUnder = nullptr;
            element->m_filedPosition = -1;
            ++m_unfiled;
        }
        m_filed.erase(it);
    }
    // Single removals are used while fewer than one element in 64 goes: of 6400 queued, 99 are
    // taken out one by one, while 100 lead to the rebuild below.
    if (found.size() * 64 < m_heap.size()) {
        for (DeliverElement* element : found) {
            // The position is read afresh each time, because earlier removals may have moved the
            // element.
            qel_refptr<DeliverElement> held = removeAt(static_cast<size_t>(element->m_heapPosition));
            unfile(held.get());
        }
        return;
    }
    // Many of them: one pass over the storage and the heap built again.
    std::vector<qel_refptr<DeliverElement>> removed;
    removed.reserve(found.size());
    // -2 marks the elements to drop, so the pass below needs no search in found for each heap
    // entry.
    for (DeliverElement* element : found)
        element->m_heapPosition = -2;
    size_t keep = 0;
    for (DeliverElement* element : m_heap) {
        if (element->m_heapPosition == -2) {
            removed.emplace_back(element);
            element->decRef();
        } else {
            m_heap[keep++] = element;
        }
    }
    m_heap.resize(keep);
    // std::make_heap puts the largest element at the front, so the comparison is reversed to get
    // the earliest there. Its parent and child places are those of siftUp and siftDown, which can
    // carry on with the result.
    std::make_heap(m_heap.begin(), m_heap.end(),
                   [](const DeliverElement* a, const DeliverElement* b) { return comesBefore(b, a); });
    for (size_t i = 0; i < m_heap.size(); ++i)
        m_heap[i]->m_heapPosition = static_cast<int32_t>(i);
    for (auto& element : removed) {
        element->m_heapPosition = -1;
        unfile(element.get());
    }
}

void EventDeliver::collectForEntity(Entity* entity, std::vector<qel_refptr<DeliverElement>>& out) const
{
    std::vector<DeliverElement*> found;
    gather(entity, found);
    std::sort(found.begin(), found.end(), comesBefore);
    for (DeliverElement* element : found)
        out.emplace_back(element);
}

void EventDeliver::loadElements(const std::vector<qel_refptr<DeliverElement>>& elements, double shift)
{
    for (const auto& element : elements) {
        if (!element)
            continue;
        if (const char* why = element->checkLoaded()) {
            qelLogLine("Loaded " + toUtf8(element->getClassName()) + " dropped: " + why);
            continue;
        }
        // An index from a file may be the largest int: the next one stays put.
        const int following = element->index < INT_MAX ? element->index + 1 : INT_MAX;
        // With the next index at 5, loaded indexes 7 and 3 move it to 8, so elements queued later
        // sort behind the loaded ones of the same time.
        m_nextIndex = std::max(m_nextIndex, following);
        // The saved time is moved onto the present clock: 120 with a shift of -100 comes due at
        // 20.
        element->time += shift;
        add(element.get());
    }
}

} // namespace QelGame
