// Entity properties: modules that keep one typed value per entity in the
// entity's instance data and offer it to the module graph as an IValue<T>.
// Each adds its item to the class's state description in doRegister (after
// its children's items) and reads or writes the value at the item's offset
// in the block of the entity it is asked about; a block that has no room for
// the item (laid out before the class was compiled) reads the default and
// takes no writes.
//
// EntityProperty is the base of modules that publish a value under a public
// name (PropertyName); GameProperty<T> takes its per-entity start value from
// the map group the entity was placed from, PropertyInstance<T> is a plain
// per-entity variable and InstanceProperty<T> a per-entity text with a
// default. Game property modules declare their public name once in the
// class's editor declaration text.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "property/PropertySlot.h"
#include "text/QelString.h"

namespace QelGame {

// Appends the line to the owner's editor declaration text unless the owner
// has no editor or the name is declared already. A name that is no
// identifier is not declared; a log line led by who says so. Text defaults
// go in through quotedDeclarationText.
void declareInEditor(EntityClass* owner, const CQelString& name, const CQelString& line, const CQelString& who);
// The net system of the entity's server when the entity was placed from a
// map group (then group is that group); null otherwise.
NetSystem* mapGroupSource(EntityInterface* entity, CQelOB*& group);

class EntityProperty : public EntityModulContainer {
public:
    explicit EntityProperty(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"EntityProperty"); }
    // The container's description, then "PropertyName" (default empty).
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then registerProperty.
    void doRegister(CNodeDescription* stateDescription) override;
    void create(EntityInterface* entity) override;
    // Declares the property in the owning class's editor text; nothing here.
    virtual void registerProperty() {}

    CQelString getPropertyName() const { return m_propertyName; }
    void setPropertyName(const CQelString& name) { m_propertyName = name; }

protected:
    // declareInEditor under the property name.
    void declare(const CQelString& line);
    static NetSystem* groupSource(EntityInterface* entity, CQelOB*& group) { return mapGroupSource(entity, group); }

private:
    CQelString m_propertyName;
};

// T = int, float, bool, double, CQelString. Item: name + "_property".
template <class T>
class GameProperty : public EntityProperty, public IValue<T>, public PropertySlot<T> {
public:
    explicit GameProperty(EntityClass* owner) : EntityProperty(owner) {}

    CQelString getClassName() override { return CQelString(u"GameProperty"); }
    // EntityProperty's registration, then the item with the default.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; then, for an entity placed from a map group,
    // the group's property of the property name (through the server's net
    // system) replaces the default in the entity's item.
    void create(EntityInterface* entity) override;
    void registerProperty() override;
    // The value in the entity's item.
    T getValue(Entity* context) override { return this->readSlot(context); }
};

// T = int, float, CQelString. Item: name + "_propertyinstance"; declares
// nothing.
template <class T>
class PropertyInstance : public EntityProperty, public IValue<T>, public PropertySlot<T> {
public:
    explicit PropertyInstance(EntityClass* owner) : EntityProperty(owner) {}

    CQelString getClassName() override { return CQelString(u"PropertyInstance"); }
    void doRegister(CNodeDescription* stateDescription) override;
    T getValue(Entity* context) override { return this->readSlot(context); }
    virtual void setValue(Entity* context, const T& value) { this->writeSlot(context, value); }
};

// T = CQelString. Item: name + "property" (no underscore). The module never
// writes the item: other code that keeps the module may.
template <class T>
class InstanceProperty : public EntityModul, public IValue<T>, public PropertySlot<T> {
public:
    explicit InstanceProperty(EntityClass* owner) : EntityModul(owner) {}

    CQelString getClassName() override { return CQelString(u"InstanceProperty"); }
    void doRegister(CNodeDescription* stateDescription) override;
    T getValue(Entity* context) override { return this->readSlot(context); }
};

extern template class GameProperty<int>;
extern template class GameProperty<float>;
extern template class GameProperty<bool>;
extern template class GameProperty<double>;
extern template class GameProperty<CQelString>;
extern template class PropertyInstance<int>;
extern template class PropertyInstance<float>;
extern template class PropertyInstance<CQelString>;
extern template class InstanceProperty<CQelString>;

} // namespace QelGame
