#include "event/EventDeliver.h"

#include <algorithm>
#include <climits>
#include <cmath>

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
// Heap order: true when a comes later than b.
bool later(const qel_refptr<DeliverElement>& a, const qel_refptr<DeliverElement>& b)
{
    return a->time > b->time || (a->time == b->time && a->index > b->index);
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
    xwriteReferenceAdapter(new CReferenceAdapter<ActionInstance>(&action), node, info, u"Action");
}

void ActionDeliverElement::xread(CXNode* node, CWriteReadInterface* info)
{
    DeliverElement::xread(node, info);
    int value = 0;
    xreadInt(value, node, info, u"ID", 0);
    id = value;
    xreadReferenceAdapter(new CReferenceAdapter<ActionInstance>(&action), node, info, u"Action");
}

bool ActionDeliverElement::refersTo(Entity* entity)
{
    return action && entity && action->getEntity() == entity;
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
    if (m_nextIndex < INT_MAX)
        ++m_nextIndex;
    return index;
}

void EventDeliver::add(DeliverElement* element)
{
    qel_refptr<DeliverElement> held(element);
    if (!element)
        return;
    if (std::isnan(element->time)) {
        qelLogLine("Delivery element with a time that is no number dropped: " + toUtf8(element->getClassName()));
        element->discard();
        return;
    }
    m_heap.push_back(held);
    std::push_heap(m_heap.begin(), m_heap.end(), later);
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
    element->destination = destination;
    element->destinationModul = module;
    element->event = event;
    add(element.get());
}

void EventDeliver::addEventIn(Event* event, Entity* sender, Entity* destination, EntityModul* module, double delay)
{
    addEvent(gameTime() + delay, takeIndex(), sender, destination, module, event);
}

void EventDeliver::addActionAt(double time, int index, ActionInstance* action, int id)
{
    qel_refptr<ActionDeliverElement> element(new ActionDeliverElement());
    element->time = time;
    element->index = index;
    element->action = action;
    element->id = id;
    add(element.get());
}

void EventDeliver::addActionIn(ActionInstance* action, double delay, int id)
{
    addActionAt(gameTime() + delay, takeIndex(), action, id);
}

double EventDeliver::getNextDueTime() const
{
    return m_heap.empty() ? gameTime() + 1000.0 : m_heap.front()->time;
}

void EventDeliver::popTop()
{
    if (m_heap.empty())
        return;
    std::pop_heap(m_heap.begin(), m_heap.end(), later);
    m_heap.pop_back();
}

void EventDeliver::deliverWhile(bool all)
{
    const double now = gameTime();
    const long limit = static_cast<long>(m_heap.size()) + maxExtraPerPass;
    long delivered = 0;
    while (!m_heap.empty() && (all || !(m_heap.front()->time > now))) {
        if (delivered >= limit) {
            qelLogLine("Event queue pass stopped after " + std::to_string(delivered) +
                       " deliveries; the rest waits for the next pass");
            return;
        }
        qel_refptr<DeliverElement> element = m_heap.front();
        popTop();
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
        qel_refptr<DeliverElement> element = m_heap.front();
        popTop();
        element->discard();
    }
}

void EventDeliver::removeForEntity(Entity* entity)
{
    const size_t before = m_heap.size();
    m_heap.erase(std::remove_if(m_heap.begin(), m_heap.end(),
                                [&](const qel_refptr<DeliverElement>& e) { return e->refersTo(entity); }),
                 m_heap.end());
    if (m_heap.size() != before)
        std::make_heap(m_heap.begin(), m_heap.end(), later);
}

void EventDeliver::collectForEntity(Entity* entity, std::vector<qel_refptr<DeliverElement>>& out) const
{
    for (const auto& element : m_heap)
        if (element->refersTo(entity))
            out.push_back(element);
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
        m_nextIndex = std::max(m_nextIndex, following);
        element->time += shift;
        add(element.get());
    }
}

} // namespace QelGame
