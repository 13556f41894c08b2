/*
 * Keeps an entity's inputs as the bits of one int item and fires the output when the counted low
 * bits are all set. The set and swap paths read the item, change one bit, write it back and then
 * call checkAll, which reads the stored value again, so the store has to come first. The module
 * itself holds no input state, so one module serves many entities.
 */
#include "logic/AndModul.h"

#include <cstdint>

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "logic/LogicEvents.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_AndModul_setTrue);
QEL_REGISTER_EVENT(Event_AndModul_setFalse);
QEL_REGISTER_EVENT(Event_AndModul_swap);
QEL_REGISTER_EVENT(Event_AndModul_set);

namespace {
uint32_t maskOf(int index)
{
    // Index 33 gives bit 1, and -1 gives bit 31, so the shift stays below the width of the type.
    return 1u << AndModul::bitOf(index);
}
} // namespace

AndModul::AndModul(EntityClass* owner) : EntityModulContainer(owner), m_output(new EventSource(owner, this)) {}

void AndModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_state, getName() + u"currentstate", 0);
}

int AndModul::state(Entity* entity)
{
    return property_detail::readItem(entity, m_state, 0);
}

void AndModul::store(Entity* entity, int value)
{
    property_detail::writeItem(entity, m_state, value);
}

bool AndModul::isInputSet(Entity* entity, int index)
{
    return (static_cast<uint32_t>(state(entity)) & maskOf(index)) != 0;
}

bool AndModul::setInput(EntityInterface* entity, int index, bool value)
{
    const uint32_t bits = static_cast<uint32_t>(state(entity));
    const uint32_t mask = maskOf(index);
    // Only a repeated true stops here. A repeated false goes on to the check and can fire: with
    // count 2 and inputs 0 and 1 true, clearing input 5 fires again.
    if (value && (bits & mask))
        return false;
    store(entity, static_cast<int>(value ? bits | mask : bits & ~mask));
    checkAll(entity);
    return true;
}

void AndModul::set(EntityInterface* entity, int index, bool value)
{
    setInput(entity, index, value);
}

void AndModul::swap(EntityInterface* entity, int index)
{
    store(entity, static_cast<int>(static_cast<uint32_t>(state(entity)) ^ maskOf(index)));
    checkAll(entity);
}

bool AndModul::checkAll(EntityInterface* entity)
{
    const int n = getInputCountValue(entity);
    bool fire = false;
    if (m_inputCount && n <= 0) {
        fire = true;
    } else {
        // Count 3 gives 8 - 1 = 7, the bits 0 to 2. A shift by 32 would be undefined, hence the
        // separate full mask.
        const uint32_t needed = n >= 32 ? 0xffffffffu : (1u << n) - 1u;
        fire = (static_cast<uint32_t>(state(entity)) & needed) == needed;
    }
    if (fire)
        m_output->sendEventsTo(entity, entity);
    return fire;
}

} // namespace QelGame
