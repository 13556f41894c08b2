/*
 * Keeps the entities inside a sensor in a list sorted by address and reports their entering and
 * leaving to the sensor's module. A report may end the sensor, so calls out to reports and
 * enumerators run between enter and leave; end only marks the object while such a call is running,
 * and the outermost leave deletes it. The think references that reports add to the sensor entity
 * are counted, so that end can give them back.
 */
#include "sense/SensorNetModul.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "modul/SensorReceiverModul.h"
#include "movement/SensorMovementModul.h"

namespace QelGame {

Entity* SensorNetModul::instanceOf(NetEntity* object)
{
    // Null for user data that is not an EntityInstance; wantEntity then refuses the object, and
    // enterObject and exitObject ignore it.
    return object ? dynamic_cast<EntityInstance*>(object->getUserData()) : nullptr;
}

bool SensorNetModul::wantEntity(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    return entity && m_modul && m_modul->wantEntity(m_sensor, entity);
}

bool SensorNetModul::leave()
{
    // After false the object may be deleted, so the caller has to return without touching a
    // member.
    --m_depth;
    if (!m_ended)
        return true;
    if (m_depth == 0)
        delete this;
    return false;
}

void SensorNetModul::countHeldThinks()
{
    // Adds the change in the think count since the report began. From 2 to 3 raises the held count
    // from 0 to 1; a later report from 3 to 2 brings it back to 0. The clamp covers reports that
    // release more than earlier ones took.
    if (m_sensor)
        m_heldThinks = std::max(0, m_heldThinks + m_sensor->getThinkCount() - m_countFrom);
}

template <class F>
void SensorNetModul::countingThinks(F report)
{
    // A report handed on while another runs is part of the outer one's count.
    const bool outermost = !m_counting;
    if (outermost && m_sensor) {
        m_counting = true;
        m_countFrom = m_sensor->getThinkCount();
    }
    enter();
    report();
    if (!leave())
        return;
    if (outermost && m_counting) {
        countHeldThinks();
        m_counting = false;
    }
}

void SensorNetModul::enterObject(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    if (!entity || m_ended)
        return;
    auto it = findFrom(entity);
    // Entered before the report, so the receiver already finds the entity inside. A repeated enter
    // adds no second entry but is reported again.
    if (it == m_inside.end() || it->entity.get() != entity) {
        Inside inside;
        inside.entity = entity;
        m_inside.insert(it, std::move(inside));
    }
    // The entity stays while the receiver hears of it, whatever it does.
    qel_refptr<Entity> hold(entity);
    if (m_modul)
        countingThinks([&] { m_modul->enterObject(m_sensor, entity); });
}

void SensorNetModul::exitObject(NetEntity* object)
{
    Entity* entity = instanceOf(object);
    if (!entity || m_ended)
        return;
    qel_refptr<Entity> hold(entity);
    if (m_modul) {
        // A local copy, taken while the depth still keeps the object alive; once countingThinks
        // returns, m_ended itself may be gone.
        bool ended = false;
        countingThinks([&] {
            m_modul->exitObject(m_sensor, entity);
            ended = m_ended;
        });
        if (ended)
            return;
    }
    // Searched only now, because the report may have changed the list and any earlier position in
    // it.
    auto it = findFrom(entity);
    if (it != m_inside.end() && it->entity.get() == entity)
        m_inside.erase(it);
}

SensorReceiverModul* SensorNetModul::receiverOf(Inside& inside)
{
    EntityClass* cls = inside.entity->getEntityClass();
    GameClassDescription* description = cls ? cls->getClassDescription() : nullptr;
    const unsigned stamp = m_modul->getReceiverStamp();
    // The receiver is looked up again only when the entity's class description or the module's
    // stamp has changed. m_modul must not be null here.
    if (description != inside.description || stamp != inside.receiverStamp) {
        inside.description = description;
        inside.receiverStamp = stamp;
        inside.receiver = m_modul->getReceiver(description);
    }
    return inside.receiver;
}

bool SensorNetModul::enumObjects(SensorReceiverModul* receiver, EntityEnumerator* enumerator)
{
    if (!m_modul || !receiver || !enumerator)
        return true;
    for (size_t i = 0; i < m_inside.size();) {
        if (receiverOf(m_inside[i]) != receiver) {
            ++i;
            continue;
        }
        qel_refptr<Entity> hold(m_inside[i].entity);
        Entity* key = hold.get();
        const size_t count = m_inside.size();
        enter();
        const bool goOn = enumerator->onEntity(key);
        if (!leave() || !goOn)
            return false;
        // Unchanged set: the next entry; else the first after the entity.
        if (count != m_inside.size() || m_inside[i].entity.get() != key) {
            // With A, B, C and the walk at B (index 1), a callback that removes A moves B to 0,
            // and the step below goes on to C. If B itself was removed, the search lands on C,
            // which is visited without a step. Entries added before the place are not met.
            i = static_cast<size_t>(findFrom(key) - m_inside.begin());
            if (i == m_inside.size() || m_inside[i].entity.get() != key)
                continue;
        }
        ++i;
    }
    return true;
}

std::vector<SensorNetModul::Inside>::iterator SensorNetModul::findFrom(Entity* entity)
{
    // std::less gives a total order even for unrelated pointers, which the built-in comparison
    // does not promise.
    return std::lower_bound(m_inside.begin(), m_inside.end(), entity,
                            [](const Inside& in, Entity* e) { return std::less<Entity*>()(in.entity.get(), e); });
}

bool SensorNetModul::isInside(Entity* entity) const
{
    auto it = const_cast<SensorNetModul*>(this)->findFrom(entity);
    return it != m_inside.end() && it->entity.get() == entity;
}

void SensorNetModul::end(SensorNetModul* sensor)
{
    if (!sensor || sensor->m_ended)
        return;
    // What a report that ends the sensor took up to here counts.
    if (sensor->m_counting)
        sensor->countHeldThinks();
    sensor->m_counting = false;
    // Gives back one think reference for each one counted, before the sensor is marked as ended.
    for (; sensor->m_heldThinks > 0; --sensor->m_heldThinks)
        if (sensor->m_sensor)
            sensor->m_sensor->decThink("SensorMovementModul::destroyEntity");
    sensor->m_ended = true;
    // With no call running the object goes at once, so the caller must not use the pointer after
    // end.
    if (sensor->m_depth == 0)
        delete sensor;
}

} // namespace QelGame
