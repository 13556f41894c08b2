/*
 * Takes a key mask or mouse motion for one entity, settles what counts, offers it to the vehicle
 * the entity rides and then fires the class's events. setKeys, releaseKeys and mouseMove are thin
 * entries to handKeys and handMouse, which do the work and call themselves on the vehicle's own
 * key module. Between calls the entity's last mask stays in the current key item: the next
 * handKeys compares with it to find what went down or up, and think reads it to fire the held
 * outputs.
 */
#include "key/KeyToEventModul.h"

#include "entity/EntityClass.h"
#include "entity/GameEntity.h"
#include "movement/MovementModul.h"
#include "movement/SpecialMovementControl.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace {

// The vehicle an entity rides, with the vehicle's key module and control;
// all null while it rides none.
struct Ride {
    EntityInterface* vehicle = nullptr;
    KeyToEventModul* keys = nullptr;
    SpecialMovementControl* control = nullptr;
};

// A vehicle that is no EntityInterface counts as none. With a vehicle set, keys and control are
// looked up separately, so callers test each by itself.
Ride rideOf(EntityInterface* entity)
{
    Ride ride;
    MovementModul* movement = MovementModul::movementOf(entity);
    Entity* vehicle = movement ? movement->getSpecialMovementEntity(entity) : nullptr;
    ride.vehicle = dynamic_cast<EntityInterface*>(vehicle);
    if (!ride.vehicle)
        return ride;
    ride.keys = KeyToEventModul::keyModulOf(vehicle);
    ride.control = movement->getSpecialMovementControl(entity);
    return ride;
}

} // namespace

KeyToEventModul* KeyToEventModul::keyModulOf(Entity* entity)
{
    GameEntity* game = gameClassOf(entity);
    return game ? game->getKeyModul() : nullptr;
}

KeyReaction::KeyReaction(KeyToEventModul* keyModul, uint64_t key)
    : m_press(new EventSource(keyModul->getEntityClass(), keyModul)),
      m_held(new EventSource(keyModul->getEntityClass(), keyModul)),
      m_release(new EventSource(keyModul->getEntityClass(), keyModul)), m_key(key)
{
}

KeyToEventModul::KeyToEventModul(EntityClass* owner)
    : EntityModulContainer(owner), m_mouse(new MouseSource(owner, this))
{
    // A prototype of the module store has no owner and so no server.
    ServerCore* server = getServer();
    m_testInterface = server ? server->getAutomatedTestInterface() : nullptr;
    if (m_testInterface)
        m_testInterface->setKeyModul(this);
}

KeyToEventModul::~KeyToEventModul()
{
    // A module made later may have taken this one's place; the comparison keeps the end of an
    // older module from taking the newer one away.
    if (m_testInterface && m_testInterface->getKeyModul() == this)
        m_testInterface->setKeyModul(nullptr);
}

void KeyToEventModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_currentKey, getName() + u"currentKey", 0ull);
}

bool KeyToEventModul::needThink()
{
    for (const auto& reaction : m_reactions)
        if (reaction->getHeldSource()->getEventCount() > 0)
            return true;
    return false;
}

KeyReaction* KeyToEventModul::addKeyReaction(uint64_t key)
{
    // emplace leaves an existing entry alone, so a second reaction of the same mask is not found
    // by getKeyReaction, yet still fires, since the event loops run over m_reactions. The mapped
    // pointer survives growth of the vector because the reaction itself lives on the heap.
    m_reactions.push_back(std::make_unique<KeyReaction>(this, key));
    m_reactionMap.emplace(key, m_reactions.back().get());
    return m_reactions.back().get();
}

KeyReaction* KeyToEventModul::getKeyReaction(uint64_t key)
{
    auto it = m_reactionMap.find(key);
    return it == m_reactionMap.end() ? nullptr : it->second;
}

bool KeyToEventModul::isKeyBlocked(Entity* entity)
{
    return m_keyBlock ? m_keyBlock->getValue(entity) : false;
}

uint64_t KeyToEventModul::getCurrentKeys(Entity* entity)
{
    return property_detail::readItem(entity, m_currentKey, 0ull);
}

AutomatedTestInterface* KeyToEventModul::runningTest(EntityInterface* entity)
{
    // A module without an owner has no server, so the entity's is asked; the entity must not be
    // null, which both callers check first.
    ServerCore* server = getServer() ? getServer() : entity->getServer();
    AutomatedTestInterface* tests = server ? server->getAutomatedTestInterface() : nullptr;
    return tests && tests->isActive() ? tests : nullptr;
}

uint64_t KeyToEventModul::setKeys(EntityInterface* entity, uint64_t keys)
{
    return handKeys(entity, keys, true, 0);
}

uint64_t KeyToEventModul::releaseKeys(EntityInterface* entity)
{
    return handKeys(entity, 0, false, 0);
}

void KeyToEventModul::mouseMove(EntityInterface* entity, float x, float y)
{
    handMouse(entity, x, y, true, 0);
}

uint64_t KeyToEventModul::handKeys(EntityInterface* entity, uint64_t keys, bool testReplaces, int depth)
{
    if (!entity)
        return keys;
    // The test's keys once, where they come in: a vehicle gets them from
    // its rider.
    if (testReplaces)
        if (AutomatedTestInterface* tests = runningTest(entity))
            keys = tests->getKeys();
    // Cleared before the ride is looked up, so the vehicle gets no keys from a dead rider either.
    if (entity->isDead())
        keys = 0;
    if (isKeyBlocked(entity))
        keys &= keyBlockMask;
    const Ride ride = rideOf(entity);
    // The vehicle gets its copy before the control filters the rider's mask. Depth runs from 0 to
    // 16, so one call reaches at most 17 entities, and the last vehicle of the chain fires first.
    if (ride.keys && depth < maxPassDepth)
        ride.keys->handKeys(ride.vehicle, keys, false, depth + 1);
    if (ride.control)
        ride.control->filterUserKeys(ride.vehicle, entity, keys);

    // The new mask is stored only after the loop, so an event that asks for the current keys still
    // sees the previous ones.
    const uint64_t old = getCurrentKeys(entity);
    // By index: an event may add a reaction.
    for (size_t i = 0; i < m_reactions.size(); ++i) {
        KeyReaction* reaction = m_reactions[i].get();
        // One shared bit is enough: a reaction on 0x30000 (FORWARD and BACKWARD) fires nothing
        // when the mask goes from 0x10000 to 0x20000, as it was down and still is.
        const bool wasDown = (old & reaction->getKey()) != 0;
        const bool isDown = (keys & reaction->getKey()) != 0;
        if (isDown && !wasDown)
            reaction->getPressSource()->sendEvents(entity);
        else if (wasDown && !isDown)
            reaction->getReleaseSource()->sendEvents(entity);
    }
    property_detail::writeItem(entity, m_currentKey, static_cast<unsigned long long>(keys));
    return keys;
}

void KeyToEventModul::handMouse(EntityInterface* entity, float x, float y, bool testReplaces, int depth)
{
    if (!entity)
        return;
    // Taken once, where it comes in: taking resets it.
    if (testReplaces)
        if (AutomatedTestInterface* tests = runningTest(entity)) {
            const CVector2 motion = tests->takeMouseMotion();
            x = motion.x;
            y = motion.y;
        }
    if (entity->isDead())
        x = y = 0;
    const Ride ride = rideOf(entity);
    if (ride.keys && depth < maxPassDepth)
        ride.keys->handMouse(ride.vehicle, x, y, false, depth + 1);
    if (ride.control)
        ride.control->filterUserMouse(ride.vehicle, entity, x, y);
    m_mouse->fire(entity, x, y);
}

void KeyToEventModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    // Read once for the whole pass: keys changed by a held event count from the next think on.
    const uint64_t keys = getCurrentKeys(entity);
    if (!keys)
        return;
    for (size_t i = 0; i < m_reactions.size(); ++i)
        if (keys & m_reactions[i]->getKey())
            m_reactions[i]->getHeldSource()->sendEvents(entity);
}

} // namespace QelGame
