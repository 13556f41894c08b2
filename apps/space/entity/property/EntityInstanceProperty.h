// Per-entity values that mods add to their own entity classes: each kind
// keeps one item named after the module with "Value" in the entity's block
// (a typed value with a default, or a reference to an entity, owning or
// not). They declare nothing and describe no members of their own.
#pragma once

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "property/PropertySlot.h"
#include "text/QelString.h"

namespace QelGame {

class CEntityItem;

class EntityInstanceProperty : public EntityModulContainer {
public:
    explicit EntityInstanceProperty(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityInstanceProperty"); }

    CQelString getPropertyName() const { return m_propertyName; }
    void setPropertyName(const CQelString& name) { m_propertyName = name; }

private:
    CQelString m_propertyName;
};

// The value kinds: T = int, float, double, bool, CQelString, CVector3,
// CVector4.
template <class T>
class EntityInstanceValueProperty : public EntityInstanceProperty, public IValue<T>, public PropertySlot<T> {
public:
    explicit EntityInstanceValueProperty(EntityClass* owner) : EntityInstanceProperty(owner) {}

    // The children's items, then name + "Value" with the default.
    void doRegister(CNodeDescription* stateDescription) override;
    T getValue(Entity* context) override { return this->readSlot(context); }
    virtual IValue<T>* getValueInterface() { return this; }
    void setValue(Entity* context, const T& value) { this->writeSlot(context, value); }
};

// Writes the value for the entity into the source when the source is an
// instance property of the value's type; false (nothing written) otherwise.
template <class T>
bool writeInstanceValue(IValue<T>* source, Entity* entity, const T& value)
{
    auto* property = dynamic_cast<EntityInstanceValueProperty<T>*>(source);
    if (!property)
        return false;
    property->setValue(entity, value);
    return true;
}

// The entity kinds: an item holding an entity, archived with its holder
// when owning, by entity code only otherwise.
class EntityInstanceEntityProperty : public EntityInstanceProperty {
public:
    EntityInstanceEntityProperty(EntityClass* owner, bool owning) : EntityInstanceProperty(owner), m_owning(owning) {}

    void doRegister(CNodeDescription* stateDescription) override;
    Entity* getValue(Entity* context);
    void setValue(Entity* context, Entity* value);
    CEntityItem* getItem() const { return m_item; }

private:
    bool m_owning;
    CEntityItem* m_item = nullptr;
};

#define QEL_ENTITY_INSTANCE_VALUE_KIND(Class, T)                                                                 \
    class Class : public EntityInstanceValueProperty<T> {                                                        \
    public:                                                                                                      \
        explicit Class(EntityClass* owner) : EntityInstanceValueProperty<T>(owner) {}                            \
        CQelString getClassName() override { return CQelString(u## #Class); }                                   \
    }

QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceIntProperty, int);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceFloatProperty, float);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceDoubleProperty, double);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceBoolProperty, bool);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceStringProperty, CQelString);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceVector3Property, CVector3);
QEL_ENTITY_INSTANCE_VALUE_KIND(EntityInstanceVector4Property, CVector4);

#undef QEL_ENTITY_INSTANCE_VALUE_KIND

class EntityInstanceEntityOwnProperty : public EntityInstanceEntityProperty {
public:
    explicit EntityInstanceEntityOwnProperty(EntityClass* owner) : EntityInstanceEntityProperty(owner, true) {}
    CQelString getClassName() override { return CQelString(u"EntityInstanceEntityOwnProperty"); }
};

class EntityInstanceEntityNoOwnProperty : public EntityInstanceEntityProperty {
public:
    explicit EntityInstanceEntityNoOwnProperty(EntityClass* owner) : EntityInstanceEntityProperty(owner, false) {}
    CQelString getClassName() override { return CQelString(u"EntityInstanceEntityNoOwnProperty"); }
};

extern template class EntityInstanceValueProperty<int>;
extern template class EntityInstanceValueProperty<float>;
extern template class EntityInstanceValueProperty<double>;
extern template class EntityInstanceValueProperty<bool>;
extern template class EntityInstanceValueProperty<CQelString>;
extern template class EntityInstanceValueProperty<CVector3>;
extern template class EntityInstanceValueProperty<CVector4>;

} // namespace QelGame
