// The modules that join the module graph to the entities themselves: values
// read from the asking entity (a point, direction, velocity, heading or
// self-move of its world object; its rotation about y), a per-entity
// reference to another entity with that entity's position, rotation,
// velocity and heading as outputs, an entity's place in its parent, and a
// child entity made and attached for every entity of the class.
//
// Nothing world-side is asked for an entity without a world object: its
// values are the zero vector.
#pragma once

#include "math/Vector.h"
#include "modul/NestedSource.h"
#include "movement/ModulInputs.h"
#include "value/ValueModul.h"

namespace QelGame {

class CEntityItem;

class EntityDataVector3Modul : public ValueModul<EntityDataVector3Modul, CVector3> {
    ORB_VALUE_MODUL(EntityDataVector3Modul, CVector3, 57594533, u"Math/Entity")
    ORB_MODUL_INPUT(CVector3, Vector, )

public:
    enum Kind { edPosition = 0, edDirection = 1, edVelocity = 2, edHeading = 3, edSelfMove = 4 };

    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }

private:
    int m_type = edPosition;
};

// The second rotation value of the entity: the angle about y in degrees for
// Euler angles, the quaternion's y otherwise.
class EntityYRotationModul : public ValueModul<EntityYRotationModul, float> {
    ORB_VALUE_MODUL(EntityYRotationModul, float, 3569304, u"Math/Float")
};

// Per entity one reference to another entity ("<name>Entity", saved with
// the entity by its code). Without a stored entity the outputs are (0, 0, 0),
// (0, 0, 0, 1), (0, 0, 1), (0, 0, 1) and false.
class EntityStoreModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 59456441;

    explicit EntityStoreModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"EntityStoreModul"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's registration, then the item (once).
    void doRegister(CNodeDescription* stateDescription) override;

    Entity* getStoredEntity(Entity* entity);
    void setStoredEntity(Entity* entity, Entity* stored);

    CVector3 getPosition(Entity* entity);
    // The stored entity's quaternion; Euler angles are turned into one.
    CVector4 getRotationQuaternion(Entity* entity);
    // The zero vector for a stored entity without a world object.
    CVector3 getVelocity(Entity* entity);
    CVector3 getHeading(Entity* entity);
    bool hasEntity(Entity* entity) { return getStoredEntity(entity) != nullptr; }

    using PositionSource = NestedSource<EntityStoreModul, CVector3, &EntityStoreModul::getPosition>;
    using RotationQuaternionSource =
        NestedSource<EntityStoreModul, CVector4, &EntityStoreModul::getRotationQuaternion>;
    using VelocitySource = NestedSource<EntityStoreModul, CVector3, &EntityStoreModul::getVelocity>;
    using HeadingSource = NestedSource<EntityStoreModul, CVector3, &EntityStoreModul::getHeading>;
    using HasEntitySource = NestedSource<EntityStoreModul, bool, &EntityStoreModul::hasEntity>;

    IValue<CVector3>* getPositionSource() { return &m_positionSource; }
    IValue<CVector4>* getRotationQuaternionSource() { return &m_rotationSource; }
    IValue<CVector3>* getVelocitySource() { return &m_velocitySource; }
    IValue<CVector3>* getHeadingSource() { return &m_headingSource; }
    IValue<bool>* getHasEntitySource() { return &m_hasEntitySource; }

private:
    PositionSource m_positionSource{this};
    RotationQuaternionSource m_rotationSource{this};
    VelocitySource m_velocitySource{this};
    HeadingSource m_headingSource{this};
    HasEntitySource m_hasEntitySource{this};
    CEntityItem* m_stored = nullptr; // owned by the state description
};

// The asking entity's parent and its place number there.
class PlaceInSubModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 5757836;

    explicit PlaceInSubModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PlaceInSubModul"); }
    CQelString getCategory() override { return CQelString(u"Entity"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    int getId(Entity* entity);
    Entity* getParent(Entity* entity);

    using IdSource = NestedSource<PlaceInSubModul, int, &PlaceInSubModul::getId>;
    using ParentSource = NestedSource<PlaceInSubModul, Entity*, &PlaceInSubModul::getParent>;
    IValue<int>* getIdSource() { return &m_idSource; }
    IValue<Entity*>* getParentSource() { return &m_parentSource; }

private:
    IdSource m_idSource{this};
    ParentSource m_parentSource{this};
};

// For each entity of the class a child of class ChildElement, made where
// the entity is when it enters the world, kept in "<name>Entity" and
// attached to the entity's world object at SubPosition and SubRotation
// (Euler degrees); taken out of the world when the entity leaves it. An
// entity read from a save keeps the child stored with it.
class PlaceInParentModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 6844556;

    explicit PlaceInParentModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PlaceInParentModul"); }
    CQelString getCategory() override { return CQelString(u"Entity"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's, then the child made (or the stored one) and attached.
    void createEntity(EntityInterface* entity) override;
    // The child detached and out of the world, then the children's.
    void destroyEntity(EntityInterface* entity) override;

    Entity* getChild(Entity* entity);
    void setChild(Entity* entity, Entity* child);

    const CQelString& getChildElement() const { return m_childElement; }
    void setChildElement(const CQelString& name) { m_childElement = name; }
    const CVector3& getSubPosition() const { return m_subPosition; }
    void setSubPosition(const CVector3& position) { m_subPosition = position; }
    const CVector3& getSubRotation() const { return m_subRotation; }
    void setSubRotation(const CVector3& degrees) { m_subRotation = degrees; }
    bool getApplyPosition() const { return m_applyPosition; }
    void setApplyPosition(bool apply) { m_applyPosition = apply; }
    bool getApplyRotation() const { return m_applyRotation; }
    void setApplyRotation(bool apply) { m_applyRotation = apply; }

private:
    // The stored child of a loaded entity, else a new one (null when none
    // is made).
    Entity* childFor(EntityInterface* entity);

    CQelString m_childElement;
    CVector3 m_subPosition;
    CVector3 m_subRotation;
    bool m_applyPosition = true;
    bool m_applyRotation = true;
    CEntityItem* m_child = nullptr; // owned by the state description
};

} // namespace QelGame
