// A reference from an entity to another entity found by name: the name comes
// per entity from the map group the entity was placed from (the group
// property of the property name), the entity found is kept in the entity's
// block, so later reads for that entity give it without asking again. Its
// nested sources give the found entity's position and rotation, or the
// builder's fallbacks, or zero.
#pragma once

#include "modul/NestedSource.h"
#include "property/EntityProperty.h"
#include "server/NetInterfaces.h"

namespace QelGame {

class CEntityItem;

class EntitySource : public EntityProperty, public IValue<Entity*> {
public:
    // The found entity's position; the position fallback's value, or
    // (0, 0, 0), when none is found.
    CVector3 getTargetPosition(Entity* context);
    // The found entity's rotation (of an entity of the interface kind); the
    // rotation fallback's value, or all zero, otherwise.
    NetRotation getTargetRotation(Entity* context);
    using EntityPosition = NestedSource<EntitySource, CVector3, &EntitySource::getTargetPosition>;
    using EntityRotation = NestedSource<EntitySource, NetRotation, &EntitySource::getTargetRotation>;

    explicit EntitySource(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"EntitySource"); }
    // EntityProperty's registration, then the items name + "_entity" (the
    // entity found, not owning) and name + "_entityname" (empty text).
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; then, for an entity placed from a map group,
    // the group's property of the property name becomes the name to find.
    void create(EntityInterface* entity) override;
    // "reference " + property name + ";\n".
    void registerProperty() override;
    // The kept entity is let go when the entity leaves the world (it holds
    // a reference: two entities naming each other would keep each other
    // for ever); it is found again by its name when asked for.
    void destroyEntity(EntityInterface* entity) override;
    // The entity kept for the context entity; otherwise the one the server
    // has under the context's name text (kept from then on); null for an
    // empty or unknown name.
    Entity* getValue(Entity* context) override;

    IValue<Entity*>* getEntityValue() { return this; }
    IValue<CVector3>* getPositionSource() { return &m_position; }
    IValue<NetRotation>* getRotationSource() { return &m_rotation; }
    void setPositionFallback(IValue<CVector3>* fallback) { m_positionFallback = fallback; }
    void setRotationFallback(IValue<NetRotation>* fallback) { m_rotationFallback = fallback; }
    CEntityItem* getEntityItem() const { return m_entityItem; }
    CDefaultItem<CQelString>* getNameItem() const { return m_nameItem.getItem(); }
    // The name text of the context entity (empty without one).
    CQelString getEntityName(Entity* context);
    void setEntityName(Entity* context, const CQelString& name);

private:
    CEntityItem* m_entityItem = nullptr;          // owned by the description
    PropertySlot<CQelString> m_nameItem;          // default empty text
    EntityPosition m_position;
    EntityRotation m_rotation;
    IValue<CVector3>* m_positionFallback = nullptr;
    IValue<NetRotation>* m_rotationFallback = nullptr;
};

} // namespace QelGame
