/*
 * Sends effects on behalf of an entity. EffectSenderModul completes a record whose geometry the
 * caller has filled: it adds the effect id, the source entity, the four parameters and, for some
 * origin modes, the weapon origin, then passes it to the server's effect manager and sends its own
 * event. PointSenderModul builds such a record from a position and a direction and sends it
 * through the EffectSenderModul it points to. The effect id is looked up by name when first needed
 * and kept in the module, not in the entity.
 */
#include "effect/EffectSenderModul.h"

#include "core/Report.h"
#include "effect/EffectManager.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "property/EntityInstanceProperty.h"
#include "server/ServerCore.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/EntityModulRows.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL(EffectSenderModul, rowEffectSenderModul);
QEL_REGISTER_MODUL(PointSenderModul, rowPointSenderModul);
QEL_REGISTER_MODUL_CREATOR(EffectSenderModul, SCode(685447));
QEL_REGISTER_MODUL_CREATOR(PointSenderModul, SCode(475843));

// ---- EffectSenderModul

EffectSenderModul::EffectSenderModul(EntityClass* owner)
    : EntityModulContainer(owner), m_receiveEvent(new EventSource(owner, this))
{
}

void EffectSenderModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The name and the Origin values are bound to fields of the module, so they do not vary by
    // entity. The four parameters further down are inputs, evaluated for the sending entity at
    // each send.
    op->addProperty(u"EffectName", new CUniversalVarAccessTemplate<CQelString>(&m_effectName), u"");
    op->addEnumProperty(u"Origin_Mode", new CUniversalVarAccessTemplate<int>(&m_originMode), intToString(0),
                        {new EntityModulEnumValueDesc(womNone, u"womNone"),
                         new EntityModulEnumValueDesc(womParentFirstPersonModel, u"womParentFirstPersonModel"),
                         new EntityModulEnumValueDesc(womParentHangIn, u"womParentHangIn")});
    op->addProperty(u"Origin_Name", new CUniversalVarAccessTemplate<CQelString>(&m_originName), u"");
    op->addProperty(u"Origin_Position", new CUniversalVarAccessTemplate<CVector3>(&m_originPosition),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Origin_Direction", new CUniversalVarAccessTemplate<CVector3>(&m_originDirection),
                    vector3ToString(CVector3(0, 0, 1)));
    static const char16_t* const names[] = {u"Param1", u"Param2", u"Param3", u"Param4"};
    for (int i = 0; i < 4; ++i)
        op->addInput(names[i], new CUniversalIVarAccessTemplate<float>(&m_param[i], op->getEntity()),
                     floatToString(0));
    op->addEvent(u"ReceiveEvent", m_receiveEvent, {});
}

// Checks the name early, so that a misspelt one is reported at registration and not just ignored
// at each send. No entity is at hand here, so the server comes from the global instance; a missing
// server or manager is reported like an unknown name.
void EffectSenderModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    ServerCore* server = ServerCore::getInstance();
    EffectManager* effects = server ? server->getEffectManager() : nullptr;
    // No name is a sender left without an effect (a monster whose attack
    // names none): it sends nothing, as an unknown name does, but nobody
    // misspelt anything.
    if (m_effectName.isEmpty())
        return;
    // Asks existsEffect rather than getEffectId, which would give a misspelt name a new id and so
    // hide the mistake. The name "DEFAULT" counts as not found.
    if (!effects || !effects->existsEffect(m_effectName))
        assertFailedMessage(u"Server::getInstance()->getEffectManager()->existsEffect(m_EffectName)", __FILE__,
                            __LINE__, __DATE__,
                            u"The Effect '" + m_effectName + u"' was not found in EffectSenderModul.");
}

// An input that is not connected counts as 0.
float EffectSenderModul::paramValue(int index, Entity* entity) const
{
    return m_param[index] ? m_param[index]->getValue(entity) : 0.0f;
}

// Takes effect only when the input is a plain per-entity float variable. A missing input, or one
// of another kind, leaves the call without effect.
void EffectSenderModul::setParamValue(int index, Entity* entity, float value)
{
    if (auto* variable = dynamic_cast<EntityInstanceFloatProperty*>(m_param[index]))
        variable->setValue(entity, value);
}

EffectManager* EffectSenderModul::effectManagerOf(EntityInterface* entity) const
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getEffectManager() : nullptr;
}

// -1 means not resolved yet. A failed lookup is not remembered, so a name that gets its id later
// is found by a later send. A found id can be kept because the manager never removes or reuses
// ids, but a name changed after that is not looked up again.
int EffectSenderModul::resolveEffectId(EntityInterface* entity)
{
    if (m_effectId != -1)
        return m_effectId;
    EffectManager* effects = effectManagerOf(entity);
    if (effects && effects->existsEffect(m_effectName))
        m_effectId = effects->getEffectId(m_effectName);
    return m_effectId;
}

void EffectSenderModul::sendEffect(EntityInterface* entity, SEffectEvent& record)
{
    record.effectId = resolveEffectId(entity);
    EffectManager* effects = effectManagerOf(entity);
    // Also the guard against a null entity, for which effectManagerOf returns null; the lines
    // below use the entity without a test. On this way out the receive event is not sent either.
    if (record.effectId < 0 || !effects)
        return;
    record.targetId = 0;
    // An item carried in an inventory acts for its holder, so the holder becomes the source of the
    // effect. An entity without a holder is its own source.
    Entity* holder = entity->getInventoryParent();
    record.sourceEntity = holder ? holder : entity;
    record.param1 = paramValue(0, entity);
    record.param2 = paramValue(1, entity);
    record.param3 = paramValue(2, entity);
    record.param4 = paramValue(3, entity);
    // Only a ray record has a weapon origin, and only a holder that is a player can supply one
    // from its model. In other cases the origin filled in by the caller stays. Start and
    // StartVector are not touched, so the visible origin can differ from the ray that was traced.
    if (m_originMode == womParentFirstPersonModel || m_originMode == womParentHangIn) {
        auto* ray = dynamic_cast<SOnceRay*>(&record);
        NetPlayer* player = holder && holder->getEntity() ? holder->ei_getPlayer() : nullptr;
        if (ray && player) {
            if (m_originMode == womParentFirstPersonModel)
                player->getSkeletPosition(m_originName, m_originPosition, m_originDirection, ray->weaponOrigin,
                                          ray->weaponOriginVector);
            else
                player->getHangInPosition(m_originName, m_originPosition, m_originDirection, ray->weaponOrigin,
                                          ray->weaponOriginVector);
        }
    }
    effects->dispatchEffect(record);
    // Follows the dispatch and does not depend on its outcome: dispatchEffect returns nothing, so
    // the event is sent even when the manager has dropped the record.
    if (m_receiveEvent)
        m_receiveEvent->sendEvents(entity);
}

// ---- PointSenderModul

void PointSenderModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addInput(u"Position", new CUniversalIVarAccessTemplate<CVector3>(&m_position, op->getEntity()),
                 vector3ToString(CVector3(0, 0, 0)));
    op->addInput(u"Direction", new CUniversalIVarAccessTemplate<CVector3>(&m_direction, op->getEntity()),
                 vector3ToString(CVector3(1, 0, 0)));
    op->addPointerProperty(u"SenderModul", new CUniversalPointerSourceAccessTemplate<EffectSenderModul>(&m_sender),
                           u"EffectSenderModul");
}

// The fallbacks here and in getDirection equal the defaults given to the inputs above, so an input
// that is not connected acts like one left at its default.
CVector3 PointSenderModul::getPosition(Entity* entity) const
{
    return m_position ? m_position->getValue(entity) : CVector3(0, 0, 0);
}

CVector3 PointSenderModul::getDirection(Entity* entity) const
{
    return m_direction ? m_direction->getValue(entity) : CVector3(1, 0, 0);
}

// As with setParamValue, only a per-entity variable can be written; setDirection follows the same
// rule.
void PointSenderModul::setPosition(Entity* entity, const CVector3& position)
{
    if (auto* variable = dynamic_cast<EntityInstanceVector3Property*>(m_position))
        variable->setValue(entity, position);
}

void PointSenderModul::setDirection(Entity* entity, const CVector3& direction)
{
    if (auto* variable = dynamic_cast<EntityInstanceVector3Property*>(m_direction))
        variable->setValue(entity, direction);
}

void PointSenderModul::activate(EntityInterface* entity)
{
    if (!m_sender || !entity)
        return;
    CVector3 position = getPosition(entity);
    CVector3 direction = getDirection(entity);
    // The inputs are local to the entity when it has a NetEntity, and are used as they stand when
    // it has none. Point and direction need separate conversions, since a direction must not pick
    // up the entity's place.
    if (NetEntity* net = entity->getEntity()) {
        position = net->toWorld(position);
        direction = net->toWorldNormal(direction);
    }
    // A ray record, because both ray and point handlers accept it. It lives on the stack for this
    // one send, and the receiver copies what it needs.
    SOnceRay record;
    // Start and target coincide, so the ray has no length: with a position of (2,0,5), a ray
    // receiver's ToDir and FromDir are both (0,0,0). A reaction that needs the direction has to
    // take it from TargetVector or StartVector.
    record.target = record.start = record.weaponOrigin = position;
    record.targetVector = record.startVector = record.weaponOriginVector = direction;
    record.evRadius = 0;
    record.evDistance = 0;
    // The entity counts as the one hit, so with no holder it is both source and target of the
    // effect.
    record.targetEntity = entity;
    record.targetId = 0;
    record.materialId = QEL_MAT_AIR;
    // Fills in the id, the source and the parameters, and may replace the weapon origin set above,
    // depending on the sender's origin mode.
    m_sender->sendEffect(entity, record);
}

} // namespace QelGame
