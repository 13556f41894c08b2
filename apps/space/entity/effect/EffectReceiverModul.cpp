/*
 * Stores an effect record in the instance data of the entity it is sent to, then tells the rest of
 * that entity's class about it. Registration adds one named item per stored value to the state
 * description and keeps the item pointers in the module. A receive works through those pointers on
 * the entity's own node, so registration has to come first, and the module itself holds no values
 * of any one entity. The property descriptions offer the same values as sources that read the node
 * back. The ray and point receivers fire their event last, so that listeners find the new values.
 */
#include "effect/EffectReceiverModul.h"

#include "entity/EntityItem.h"
#include "store/DescOperator.h"
#include "store/EntityModulRows.h"
#include "store/GeneralStore.h"

namespace QelGame {

// The creators and registrars of the receivers; the senders follow in
// EffectSenderModul.cpp.
QEL_REGISTER_MODUL(EffectReceiverModul, rowEffectReceiverModul);
QEL_REGISTER_MODUL(EffectOnceRay, rowEffectOnceRay);
QEL_REGISTER_MODUL(EffectOncePoint, rowEffectOncePoint);
// The codes repeat what GetTypeCode returns in the header for the same class, so a code changed
// here has to change there as well.
QEL_REGISTER_MODUL_CREATOR(EffectReceiverModul, SCode(945375));
QEL_REGISTER_MODUL_CREATOR(EffectOnceRay, SCode(427542));
QEL_REGISTER_MODUL_CREATOR(EffectOncePoint, SCode(964740));

namespace {
// A null entity becomes a null node, and nodeHoldsItem decides whether the item is read at all.
// When it is not, the result is null, which a caller cannot tell from a stored null entity.
Entity* readEntity(Entity* entity, CEntityItem* item)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    return nodeHoldsItem(node, item) ? item->getEntity(node) : nullptr;
}

// Makes the same test as readEntity and skips the write without a sign when it fails.
void writeEntity(Entity* entity, CEntityItem* item, Entity* value)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (nodeHoldsItem(node, item))
        item->setEntity(node, value);
}

// The access object is new on each call, but the source it points to is a member of the module and
// is valid only as long as the module lives.
template <class T>
void addSource(CEntityModulDescOperator* op, const char16_t* name, IValue<T>* source)
{
    op->addSource(CQelString(name), new CUniversalIVarSourceAccessTemplate<T>(source));
}
} // namespace

// ---- EffectReceiverModul

EffectReceiverModul::EffectReceiverModul(EntityClass* owner) : EntityModulContainer(owner) {}

void EffectReceiverModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    addSource<float>(op, u"Param1", &param1Source);
    addSource<float>(op, u"Param2", &param2Source);
    addSource<float>(op, u"Param3", &param3Source);
    addSource<float>(op, u"Param4", &param4Source);
    // Offered as an int although its item holds a float: an id of 7 is stored as 7.0 and read back
    // as 7. Whole numbers stay exact in the float up to 16777216.
    addSource<int>(op, u"MaterialId", &materialIdSource);
    addSource<Entity*>(op, u"SourceEntity", &sourceEntitySource);
}

// T follows from the default value, so 0.0f makes a float item, for the material id too, and a
// CVector3 makes a vector item. The cast relies on addItem returning an item of the type it was
// given. The module's name is read here, so it has to be set before registration.
template <class T>
CDefaultItem<T>* EffectReceiverModul::addValueItem(CNodeDescription* description, const char16_t* value, const T& def)
{
    return static_cast<CDefaultItem<T>*>(description->addItem(new CDefaultItem<T>(getName() + value, 0, def)));
}

CEntityItem* EffectReceiverModul::addEntityItem(CNodeDescription* description, const char16_t* value)
{
    return static_cast<CEntityItem*>(description->addItem(new CEntityItem(getName() + value, 0, false)));
}

void EffectReceiverModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // A second compilation adds nothing.
    if (!stateDescription || m_param1)
        return;
    // This pointer doubles as the mark that all six items exist, which is why the test above looks
    // at it alone.
    m_param1 = addValueItem(stateDescription, u"Param1", 0.0f);
    m_param2 = addValueItem(stateDescription, u"Param2", 0.0f);
    m_param3 = addValueItem(stateDescription, u"Param3", 0.0f);
    m_param4 = addValueItem(stateDescription, u"Param4", 0.0f);
    m_materialId = addValueItem(stateDescription, u"MaterialId", 0.0f);
    m_sourceEntity = addEntityItem(stateDescription, u"SourceEntity");
}

Entity* EffectReceiverModul::getSourceEntity(Entity* entity)
{
    return readEntity(entity, m_sourceEntity);
}

void EffectReceiverModul::setSourceEntity(Entity* entity, Entity* source)
{
    writeEntity(entity, m_sourceEntity, source);
}

// Only stores and fires nothing. The ray and point versions hide this one rather than override it,
// so a call through an EffectReceiverModul pointer reaches just these six writes.
void EffectReceiverModul::receiveEffect(EntityInterface* entity, const SEffectEvent& record)
{
    setParam1(entity, record.param1);
    setParam2(entity, record.param2);
    setParam3(entity, record.param3);
    setParam4(entity, record.param4);
    setSourceEntity(entity, record.sourceEntity);
    setMaterialId(entity, record.materialId);
}

// ---- EffectOnceRay

EffectOnceRay::EffectOnceRay(EntityClass* owner)
    : EffectReceiverModul(owner), m_eventSource(new EventSource1P<Entity*>(owner, this))
{
}

void EffectOnceRay::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EffectReceiverModul::describeProperties(op, flags);
    // The base call has already named its own parent, so this one has to follow it.
    op->setParent(u"EffectReceiverModul");
    addSource<CVector3>(op, u"Target", &targetSource);
    addSource<CVector3>(op, u"TargetVector", &targetVectorSource);
    addSource<CVector3>(op, u"Start", &startSource);
    addSource<CVector3>(op, u"StartVector", &startVectorSource);
    addSource<CVector3>(op, u"WeaponOrigin", &weaponOriginSource);
    addSource<CVector3>(op, u"WeaponOriginVector", &weaponOriginVectorSource);
    addSource<float>(op, u"EVRadius", &evRadiusSource);
    addSource<float>(op, u"EVDistance", &evDistanceSource);
    addSource<Entity*>(op, u"TargetEntity", &targetEntitySource);
    // ToDir and FromDir have no items of their own; they are worked out from Start and Target at
    // each read. With Start (1,0,0) and Target (4,0,0), ToDir is (3,0,0) and FromDir (-3,0,0).
    addSource<CVector3>(op, u"ToDir", &toDirSource);
    addSource<CVector3>(op, u"FromDir", &fromDirSource);
}

void EffectOnceRay::doRegister(CNodeDescription* stateDescription)
{
    EffectReceiverModul::doRegister(stateDescription);
    // The test needs a pointer of this class: the base call above has already filled the base's
    // items, so a test on those would skip these nine on the first run.
    if (!stateDescription || m_start)
        return;
    const CVector3 zero(0, 0, 0);
    m_start = addValueItem(stateDescription, u"Start", zero);
    m_startVector = addValueItem(stateDescription, u"StartVector", zero);
    m_weaponOrigin = addValueItem(stateDescription, u"WeaponOrigin", zero);
    m_weaponOriginVector = addValueItem(stateDescription, u"WeaponOriginVector", zero);
    m_target = addValueItem(stateDescription, u"Target", zero);
    m_targetVector = addValueItem(stateDescription, u"TargetVector", zero);
    m_evRadius = addValueItem(stateDescription, u"EVRadius", 0.0f);
    m_evDistance = addValueItem(stateDescription, u"EVDistance", 0.0f);
    m_targetEntity = addEntityItem(stateDescription, u"TargetEntity");
}

Entity* EffectOnceRay::getTargetEntity(Entity* entity)
{
    return readEntity(entity, m_targetEntity);
}

void EffectOnceRay::setTargetEntity(Entity* entity, Entity* target)
{
    writeEntity(entity, m_targetEntity, target);
}

void EffectOnceRay::receiveEffect(EntityInterface* entity, const SOnceRay& record)
{
    EffectReceiverModul::receiveEffect(entity, record);
    setStart(entity, record.start);
    setStartVector(entity, record.startVector);
    setWeaponOrigin(entity, record.weaponOrigin);
    setWeaponOriginVector(entity, record.weaponOriginVector);
    setTarget(entity, record.target);
    setTargetVector(entity, record.targetVector);
    setEVRadius(entity, record.evRadius);
    setEVDistance(entity, record.evDistance);
    setTargetEntity(entity, record.targetEntity);
    // Has to stay after the last write: fired earlier, listeners would read values left by the
    // previous effect.
    m_eventSource->fireFrom(entity, record.targetEntity, record.sourceEntity);
}

// ---- EffectOncePoint

EffectOncePoint::EffectOncePoint(EntityClass* owner)
    : EffectReceiverModul(owner), m_eventSource(new EventSource(owner, this))
{
}

void EffectOncePoint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EffectReceiverModul::describeProperties(op, flags);
    op->setParent(u"EffectReceiverModul");
    addSource<CVector3>(op, u"Target", &targetSource);
    addSource<CVector3>(op, u"TargetVector", &targetVectorSource);
    addSource<float>(op, u"EVRadius", &evRadiusSource);
}

void EffectOncePoint::doRegister(CNodeDescription* stateDescription)
{
    EffectReceiverModul::doRegister(stateDescription);
    if (!stateDescription || m_target)
        return;
    const CVector3 zero(0, 0, 0);
    m_target = addValueItem(stateDescription, u"Target", zero);
    m_targetVector = addValueItem(stateDescription, u"TargetVector", zero);
    m_evRadius = addValueItem(stateDescription, u"EVRadius", 0.0f);
}

// A ray record fits here too, because SOnceRay derives from SOncePoint. Its start, weapon origin,
// distance and target entity are then not stored.
void EffectOncePoint::receiveEffect(EntityInterface* entity, const SOncePoint& record)
{
    EffectReceiverModul::receiveEffect(entity, record);
    setTarget(entity, record.target);
    setTargetVector(entity, record.targetVector);
    setEVRadius(entity, record.evRadius);
    m_eventSource->sendEventsTo(entity, entity);
}

} // namespace QelGame
