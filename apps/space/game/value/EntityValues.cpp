/*
 * Feeds the module graph with values read from an entity, and keeps one entity reference per
 * entity for the modules that need it. Those modules add a CEntityItem to the state description in
 * doRegister; the module then holds just the item pointer, while the reference itself is looked up
 * through each entity's node, so one module serves many entities. Getters answer a missing entity
 * with a fixed fallback. The child module builds on the same item: createEntity finds or makes the
 * child and attaches it, and destroyEntity detaches it before taking it out of the world.
 */
#include "value/EntityValues.h"

#include <string>
#include <vector>

#include "core/Log.h"
#include "entity/EntityItem.h"
#include "io/ValueText.h"
#include "math/Matrix.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "store/Descriptions.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// Null stands for two cases, no entity and an entity without a world object, so callers need to
// test just the result.
NetEntity* netOf(Entity* entity)
{
    return entity ? entity->getEntity() : nullptr;
}

// The item is shared by the entities of a class, and the node selects whose reference is read.
// holds() has to be asked first, because both pointers are dereferenced right after it.
Entity* entityIn(Entity* entity, CEntityItem* item)
{
    return property_detail::holds(entity, item) ? item->getEntity(entity->getNode()) : nullptr;
}

// When holds() says no, the write is dropped and the caller is not told.
void setEntityIn(Entity* entity, CEntityItem* item, Entity* value)
{
    if (property_detail::holds(entity, item))
        item->setEntity(entity->getNode(), value);
}

// The item "<name>Entity", added once.
void addEntityItem(CNodeDescription* description, CEntityItem*& item, const CQelString& name)
{
    // The test on item lets a repeated registration keep the first item. A module named "Door"
    // gets the item "DoorEntity".
    if (!item && description)
        item = static_cast<CEntityItem*>(description->addItem(new CEntityItem(name + u"Entity", 0, false)));
}

} // namespace

// ---- values of the asking entity
void EntityDataVector3Modul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
    const std::vector<EntityModulEnumValueDesc*> kinds = {
        new EntityModulEnumValueDesc(edPosition, u"edPosition"), new EntityModulEnumValueDesc(edDirection, u"edDirection"),
        new EntityModulEnumValueDesc(edVelocity, u"edVelocity"), new EntityModulEnumValueDesc(edHeading, u"edHeading"),
        new EntityModulEnumValueDesc(edSelfMove, u"edSelfMove")};
    // The property writes m_type as a plain int, so a number outside 0 to 4 can reach compute(),
    // where the default case turns it into the zero vector.
    op->addEnumProperty(u"Type", new CUniversalVarAccessTemplate<int>(&m_type), intToString(edPosition), kinds);
    describeInput(op, u"Vector", &m_Vector, vector3ToString(CVector3()));
}

CVector3 EntityDataVector3Modul::compute(Entity* context, int depth)
{
    // Read before anything else and for each kind, so the connected input is evaluated even for
    // edHeading and edSelfMove, which do not use it.
    const CVector3 vector = getVectorValue(context, depth);
    NetEntity* net = netOf(context);
    if (!net)
        return CVector3();
    switch (m_type) {
    case edPosition:
        return net->toWorld(vector);
    case edDirection:
        return net->toWorldFromView(vector);
    case edVelocity:
        return net->getPointVelocity(vector);
    // The heading comes from the entity, not from its world object, yet an entity without a world
    // object has already left with the zero vector. Context cannot be null here, since net would
    // then be null too.
    case edHeading:
        return context->getDirection();
    case edSelfMove:
        return net->getSelfMove();
    default:
        return CVector3();
    }
}

void EntityYRotationModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    describeResult(op, flags);
}

float EntityYRotationModul::compute(Entity* context, int /*depth*/)
{
    // The rotation's flag is not looked at, unlike in getRotationQuaternion, so whoever uses the
    // value must know which form the entity's rotation has.
    return context ? context->ei_getRotation().angles.y : 0.0f;
}

// ---- the stored entity
void EntityStoreModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // The sources are members of this module, so the access objects point into it and are valid no
    // longer than the module is.
    op->addSource(u"Position", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_positionSource));
    op->addSource(u"RotationQuaternion", new CUniversalIVarSourceAccessTemplate<CVector4>(&m_rotationSource));
    op->addSource(u"Velocity", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_velocitySource));
    op->addSource(u"Heading", new CUniversalIVarSourceAccessTemplate<CVector3>(&m_headingSource));
    op->addSource(u"HasEntity", new CUniversalIVarSourceAccessTemplate<bool>(&m_hasEntitySource));
}

void EntityStoreModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    addEntityItem(stateDescription, m_stored, getName());
}

// Null can also mean that a reference is stored but its entity cannot be found at the moment, a
// case childFor below tells apart by the stored code.
Entity* EntityStoreModul::getStoredEntity(Entity* entity)
{
    return entityIn(entity, m_stored);
}

void EntityStoreModul::setStoredEntity(Entity* entity, Entity* stored)
{
    setEntityIn(entity, m_stored, stored);
}

CVector3 EntityStoreModul::getPosition(Entity* entity)
{
    Entity* stored = getStoredEntity(entity);
    // An empty store and an entity at the origin give the same value; HasEntity tells them apart.
    return stored ? stored->ei_getPosition() : CVector3(0, 0, 0);
}

CVector4 EntityStoreModul::getRotationQuaternion(Entity* entity)
{
    Entity* stored = getStoredEntity(entity);
    if (!stored)
        return CVector4(0, 0, 0, 1);
    const NetRotation r = stored->ei_getRotation();
    // With flag set the rotation already is a quaternion: angles holds x, y, z and number holds w,
    // so angles (0, 1, 0) with number 0 gives (0, 1, 0, 0). Otherwise angles are Euler angles and
    // number is ignored.
    if (r.flag)
        return CVector4(r.angles.x, r.angles.y, r.angles.z, r.number);
    return NetRotationInfo::toQuaternion(r.angles);
}

CVector3 EntityStoreModul::getVelocity(Entity* entity)
{
    Entity* stored = getStoredEntity(entity);
    // An empty store reads as a vector of length 1, not as standing still, so ask HasEntity before
    // taking the length as a speed.
    if (!stored)
        return CVector3(0, 0, 1);
    NetEntity* net = netOf(stored);
    return net ? net->getVelocity() : CVector3(0, 0, 0);
}

CVector3 EntityStoreModul::getHeading(Entity* entity)
{
    Entity* stored = getStoredEntity(entity);
    return stored ? stored->getDirection() : CVector3(0, 0, 1);
}

// ---- place in the parent
void PlaceInSubModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addSource(u"Id", new CUniversalIVarSourceAccessTemplate<int>(&m_idSource));
    op->addSource(u"Parent", new CUniversalIVarSourceAccessTemplate<Entity*>(&m_parentSource));
}

// Id and parent are read live from the entity; this module stores nothing per entity and therefore
// registers no item.
int PlaceInSubModul::getId(Entity* entity)
{
    return entity ? entity->getSubId() : 0;
}

Entity* PlaceInSubModul::getParent(Entity* entity)
{
    return entity ? entity->getSubParent() : nullptr;
}

// ---- the child in the parent
void PlaceInParentModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    // These settings belong to the module, not to an entity: a change affects children made or
    // attached later, not those already attached. An empty ChildElement means that no new child is
    // made.
    op->addProperty(u"ChildElement", new CUniversalVarAccessTemplate<CQelString>(&m_childElement), CQelString());
    op->addProperty(u"SubPosition", new CUniversalVarAccessTemplate<CVector3>(&m_subPosition),
                    vector3ToString(CVector3()));
    op->addProperty(u"SubRotation", new CUniversalVarAccessTemplate<CVector3>(&m_subRotation),
                    vector3ToString(CVector3()));
    // The default texts here and the member initialisers both say true; change them together.
    op->addProperty(u"ApplyPosition", new CUniversalVarAccessTemplate<bool>(&m_applyPosition), boolToString(true));
    op->addProperty(u"ApplyRotation", new CUniversalVarAccessTemplate<bool>(&m_applyRotation), boolToString(true));
}

void PlaceInParentModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    addEntityItem(stateDescription, m_child, getName());
}

Entity* PlaceInParentModul::getChild(Entity* entity)
{
    return entityIn(entity, m_child);
}

void PlaceInParentModul::setChild(Entity* entity, Entity* child)
{
    setEntityIn(entity, m_child, child);
}

Entity* PlaceInParentModul::childFor(EntityInterface* entity)
{
    // A save holds the child with its parent: making another one would add
    // a child with every save and load.
    const bool stored =
        property_detail::holds(entity, m_child) && !m_child->getCode(entity->getNode()).isNull();
    // Both conditions matter: a loaded entity whose save has no child code still gets a new child,
    // and so does an entity that was not loaded, whatever its item holds.
    if (entity->isLoaded() && stored) {
        Entity* stored = getChild(entity);
        if (!stored)
            qelLogLine("PlaceInParentModul " + toUtf8(getName()) +
                       ": the stored child is not there (yet); no second one is made");
        return stored;
    }
    ServerCore* server = entity->getServer();
    if (m_childElement.isEmpty() || !server)
        return nullptr;
    // The child starts at the parent's own position without rotation; SubPosition and SubRotation
    // come in with the attachment in createEntity.
    Entity* child = server->createEntity(m_childElement, entity->ei_getPosition(), NetRotation());
    // A failed creation stores nothing, so a later load finds no code and tries again.
    if (child)
        setChild(entity, child);
    return child;
}

void PlaceInParentModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (!entity)
        return;
    Entity* child = childFor(entity);
    NetEntity* parentNet = netOf(entity);
    NetEntity* childNet = netOf(child);
    // A child without a world object stays stored but is not attached.
    if (!parentNet || !childNet)
        return;
    NetChildType type;
    type.applyPosition = m_applyPosition;
    type.applyRotation = m_applyRotation;
    type.subPosition = m_subPosition;
    // A false flag marks the angles as Euler angles, the same convention getRotationQuaternion
    // reads; number has no meaning then.
    type.subRotation.flag = false;
    type.subRotation.angles = m_subRotation;
    type.subRotation.number = 0;
    parentNet->addChild(childNet, type);
}

void PlaceInParentModul::destroyEntity(EntityInterface* entity)
{
    if (Entity* child = getChild(entity)) {
        // Held while it leaves: the world list may hold the last other
        // reference.
        qel_refptr<Entity> hold(child);
        // Detached while the child is still in the world. Without both world objects there is
        // nothing to detach, but the child is taken out all the same.
        NetEntity* parentNet = netOf(entity);
        NetEntity* childNet = netOf(child);
        if (parentNet && childNet)
            parentNet->removeChild(childNet);
        Server::setEntityStateNone(child);
    }
    EntityModulContainer::destroyEntity(entity);
}

} // namespace QelGame
