/*
 * Carries events from sender to receiver, recycles their memory and looks up their classes.
 * Immediate deliveries run under one shared depth counter, which EventNesting also raises, so
 * mixed chains stop at the same limit; delayed ones go to the queue of the sender's server. Event
 * memory comes from per-thread free lists sorted by size, with the allocator behind them. The
 * registry maps ids and names to records that make new events.
 */
#include "event/Event.h"

#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "io/ClassRegistry.h"
#include "event/EventDeliver.h"
#include "modul/EntityModul.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

Entity* eventSourceContext(EntityInterface* entity) { return entity; }

namespace {

// The kept event blocks of a thread, by size class (16 bytes each). The
// sanitizer builds leave every block to the allocator, so that a use after
// release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr std::size_t kBlockGrain = 16;
constexpr std::size_t kBlockClasses = 16;
// Caps what a thread can hold: 256 blocks in each of the classes from 16 to 256 bytes come to
// 557056 bytes.
constexpr int kKeptPerClass = 256;

struct KeptBlock {
    // The link lies in the first bytes of the released block itself, so the lists need no memory
    // of their own.
    KeptBlock* next;
};

struct KeptBlocks {
    KeptBlock* heads[kBlockClasses] = {};
    int counts[kBlockClasses] = {};
    ~KeptBlocks();
};

// Set when the thread's list is gone (events released by static objects at
// exit go back to the allocator).
thread_local bool t_keptGone = false;
thread_local KeptBlocks t_kept;

KeptBlocks::~KeptBlocks()
{
    // Set before the lists are emptied, so that an event deleted from here on does not enter a
    // list that is going away.
    t_keptGone = true;
    for (KeptBlock*& head : heads)
        while (head) {
            KeptBlock* next = head->next;
            ::operator delete(head);
            head = next;
        }
}

// Event classes leave their class name to the class registry.
CQelString eventClassName(Event* event)
{
    CQelString name = event->getClassName();
    return name.isEmpty() ? CRTTIManager::getInstance()->getClassNameForCode(event->GetTypeCode()) : name;
}

// Runs one immediate delivery unless the nesting is too deep.
template <class F>
void guarded(Event* event, F&& f)
{
    // Depths 0 to 63 may enter, so 64 deliveries can be under way and the next one is refused.
    if (Event::s_nestingDepth >= Event::maxDepth) {
        qelLogLine("Event nesting too deep, not delivered: " + toUtf8(eventClassName(event)));
        return;
    }
    ++Event::s_nestingDepth;
    f();
    --Event::s_nestingDepth;
}
} // namespace

void* Event::operator new(std::size_t size)
{
    if (!kKeepBlocks || size == 0 || size > kBlockGrain * kBlockClasses)
        return ::operator new(size);
    // Rounds up to a class: 33 to 48 bytes give class 2, and 256 bytes give class 15, the last.
    const std::size_t c = (size - 1) / kBlockGrain;
    if (!t_keptGone) {
        KeptBlocks& kept = t_kept;
        if (KeptBlock* block = kept.heads[c]) {
            kept.heads[c] = block->next;
            --kept.counts[c];
            return block;
        }
    }
    // The full class size is allocated, not the size asked for, because the block may later serve
    // a larger event of the same class.
    return ::operator new((c + 1) * kBlockGrain);
}

void Event::operator delete(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    // The size limits and the class formula must match operator new. The size is that of the
    // object's real class, thanks to the virtual destructor, and the block joins the list of the
    // thread that deletes it, whichever thread made it.
    if (kKeepBlocks && size > 0 && size <= kBlockGrain * kBlockClasses && !t_keptGone) {
        const std::size_t c = (size - 1) / kBlockGrain;
        KeptBlocks& kept = t_kept;
        if (kept.counts[c] < kKeptPerClass) {
            auto* b = static_cast<KeptBlock*>(block);
            b->next = kept.heads[c];
            kept.heads[c] = b;
            ++kept.counts[c];
            return;
        }
    }
    ::operator delete(block);
}

EventNesting::EventNesting(const char* what) : m_entered(tryEnter())
{
    if (!m_entered)
        refused(what);
}

bool EventNesting::tryEnter()
{
    if (Event::s_nestingDepth >= Event::maxDepth)
        return false;
    ++Event::s_nestingDepth;
    return true;
}

void EventNesting::refused(const char* what)
{
    qelLogLine(std::string("Event nesting too deep, not delivered: ") + what);
}

EventNesting::~EventNesting()
{
    // A refused step never raised the counter, so lowering it here would let later chains nest too
    // deep.
    if (m_entered)
        --Event::s_nestingDepth;
}

void Event::sendToEntity(Entity* sender, Entity* target)
{
    if (!target)
        return;
    guarded(this, [&] { target->receiveEvent(sender, this); });
}

void Event::sendToModul(Entity* sender, Entity* target, EntityModul* module)
{
    if (!module)
        return;
    guarded(this, [&] { module->receiveEvent(static_cast<EntityInterface*>(target), sender, this); });
}

void Event::refuseDirectCall()
{
    qelLogLine("Event nesting too deep, not delivered: " + toUtf8(eventClassName(this)));
}

void Event::sendToEntityDelayed(Entity* sender, Entity* target, double delay)
{
    sendToModulDelayed(sender, target, nullptr, delay);
}

void Event::sendToModulDelayed(Entity* sender, Entity* target, EntityModul* module, double delay)
{
    if (!sender || !sender->getServer())
        return;
    sender->getServer()->getEventDeliver()->addEventIn(this, sender, target, module, delay);
}

EventRegistry* EventRegistry::getInstance()
{
    // Never destroyed, like the registrars it lists.
    static EventRegistry* const registry = new EventRegistry();
    return registry;
}

void EventRegistry::registerEvent(EventRegItem* item, const std::string& name, int id)
{
    ++m_registrations;
    // emplace leaves a taken key as it is, and the two maps are filled independently: after A and
    // B both register id 5, id 5 makes A's event while the name B still makes B's.
    const auto [byId, idEntered] = m_byId.emplace(id, Entry{item, name});
    const auto [byName, nameEntered] = m_byName.emplace(name, std::make_pair(item, id));
    if (!idEntered)
        reportDuplicateRegistration("event id", std::to_string(id), byId->second.name, name);
    if (!nameEntered)
        reportDuplicateRegistration("event name", "\"" + name + "\"", std::to_string(byName->second.second),
                                    std::to_string(id));
}

std::vector<std::string> EventRegistry::getNames() const
{
    std::vector<std::string> names;
    names.reserve(m_byName.size());
    for (const auto& [name, item] : m_byName)
        names.push_back(name);
    return names;
}

Event* EventRegistry::createEventById(int id) const
{
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second.item->createEvent();
}

Event* EventRegistry::createEventByName(const std::string& name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second.first->createEvent();
}

} // namespace QelGame
