// The typed instance properties: per-entity values a mod adds to its own
// entity class (an int, float, double, bool, text or vector with a default,
// or an entity held owning or not), each kept in an item of the entity
// named after the module. The mod makes the module for its class, names it
// and registers it (EntityClass.registerModul) before the class is
// compiled; then it reads and writes each entity's value. Making, naming,
// registering and writing are permission_entities; reading needs none.
%{
#include "property/EntityInstanceProperty.h"
%}

namespace QelGame {

ORB_COUNTED(EntityInstanceProperty)
ORB_COUNTED(EntityInstanceIntProperty)
ORB_COUNTED(EntityInstanceFloatProperty)
ORB_COUNTED(EntityInstanceDoubleProperty)
ORB_COUNTED(EntityInstanceBoolProperty)
ORB_COUNTED(EntityInstanceStringProperty)
ORB_COUNTED(EntityInstanceVector3Property)
ORB_COUNTED(EntityInstanceVector4Property)
ORB_COUNTED(EntityInstanceEntityOwnProperty)
ORB_COUNTED(EntityInstanceEntityNoOwnProperty)

ORB_ENTITIES(EntityInstanceProperty::setPropertyName)
%nodefaultctor EntityInstanceProperty;
class EntityInstanceProperty : public EntityModulContainer {
public:
    CQelString getPropertyName() const;
    void setPropertyName(const CQelString& name);
};
ORB_GAME_CAST(EntityInstanceProperty, EntityModul)

// The value of an entity of another class is refused: its item would be
// another module's (another type) at the same place of that entity's block.
// A null entity reads the default and takes no write.
%define ORB_INSTANCE_ACCESS(Class)
ORB_CHECKED(Class::getValue, arg2 && arg2->getEntityClass() != arg1->getEntityClass(),
            SWIG_JavaIllegalArgumentException, "the entity is not of the property's class")
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENTITIES, Class::setValue,
                  arg2 && arg2->getEntityClass() != arg1->getEntityClass(), SWIG_JavaIllegalArgumentException,
                  "the entity is not of the property's class")
%enddef

// A value kind: Class(owner), getValue(entity) (the default until written)
// and setValue(entity, value).
%define ORB_INSTANCE_VALUE(Class, Type)
ORB_ENTITIES(Class::Class)
ORB_INSTANCE_ACCESS(Class)
class Class : public EntityInstanceProperty {
public:
    Class(EntityClass* owner);
    Type getValue(Entity* context);
    void setValue(Entity* context, const Type& value);
};
ORB_GAME_CAST(Class, EntityModul)
%enddef
ORB_INSTANCE_VALUE(EntityInstanceIntProperty, int)
ORB_INSTANCE_VALUE(EntityInstanceFloatProperty, float)
ORB_INSTANCE_VALUE(EntityInstanceDoubleProperty, double)
ORB_INSTANCE_VALUE(EntityInstanceBoolProperty, bool)
ORB_INSTANCE_VALUE(EntityInstanceStringProperty, CQelString)
ORB_INSTANCE_VALUE(EntityInstanceVector3Property, CVector3)
ORB_INSTANCE_VALUE(EntityInstanceVector4Property, CVector4)

// An entity kind: the entity held for each entity (null until set), saved
// with its holder when owning, by its code otherwise.
%define ORB_INSTANCE_ENTITY(Class)
ORB_ENTITIES(Class::Class)
ORB_INSTANCE_ACCESS(Class)
class Class : public EntityInstanceProperty {
public:
    Class(EntityClass* owner);
    Entity* getValue(Entity* context);
    void setValue(Entity* context, Entity* value);
};
ORB_GAME_CAST(Class, EntityModul)
%enddef
ORB_INSTANCE_ENTITY(EntityInstanceEntityOwnProperty)
ORB_INSTANCE_ENTITY(EntityInstanceEntityNoOwnProperty)

} // namespace QelGame
