// Values an entity class publishes under a numbered id, for other entities
// to read (and, for the writable kinds, to write) through the class's public
// property map: EntityClass::getPublicProperty finds the module registered
// under the id and hands it the request. The first module registered under
// an id answers; a later one with the same id is not reachable.
//
// The read-only kinds answer their value source (another module of the
// class, not owned; false or 0 without one) and ignore writes: a write
// request gets the current value back. The writable kinds keep the value per
// entity in an item of their own and take any value written.
//
// All four are assembled by code, are not creatable by name and report the
// module base's class name.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "property/PropertySlot.h"

namespace QelGame {

class PublicPropertyBase : public EntityModulContainer {
public:
    explicit PublicPropertyBase(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }
    // The container's registration, then the id in the class's map.
    void doRegister(CNodeDescription* stateDescription) override;

    int getPropertyID() const { return m_propertyID; }
    void setPropertyID(int id) { m_propertyID = id; }

private:
    int m_propertyID = 0;
};

template <class T>
class PublicValueProperty : public PublicPropertyBase {
public:
    explicit PublicValueProperty(EntityClass* owner) : PublicPropertyBase(owner) {}
    void getPublicProperty(EntityInterface* entity, int id, BaseDeliverParam* request) override;

    IValue<T>* getSource() const { return m_source; }
    void setSource(IValue<T>* source) { m_source = source; }

private:
    IValue<T>* m_source = nullptr; // not owned
};

// Item name + suffix ("IntValue", "BoolValue") with the default.
template <class T>
class PublicWriteAbleProperty : public PublicPropertyBase, public PropertySlot<T> {
public:
    PublicWriteAbleProperty(EntityClass* owner, const char16_t* suffix) : PublicPropertyBase(owner), m_suffix(suffix) {}
    void getPublicProperty(EntityInterface* entity, int id, BaseDeliverParam* request) override;
    // The container's registration and the id, then the item.
    void doRegister(CNodeDescription* stateDescription) override;

    T getEntityValue(Entity* entity) { return this->readSlot(entity); }
    void setEntityValue(Entity* entity, const T& value) { this->writeSlot(entity, value); }

private:
    const char16_t* m_suffix;
};

class PublicBoolProperty : public PublicValueProperty<bool> {
public:
    explicit PublicBoolProperty(EntityClass* owner) : PublicValueProperty<bool>(owner) {}
};

class PublicIntProperty : public PublicValueProperty<int> {
public:
    explicit PublicIntProperty(EntityClass* owner) : PublicValueProperty<int>(owner) {}
};

class PublicWriteAbleIntProperty : public PublicWriteAbleProperty<int> {
public:
    explicit PublicWriteAbleIntProperty(EntityClass* owner) : PublicWriteAbleProperty<int>(owner, u"IntValue") {}
};

class PublicWriteAbleBoolProperty : public PublicWriteAbleProperty<bool> {
public:
    explicit PublicWriteAbleBoolProperty(EntityClass* owner) : PublicWriteAbleProperty<bool>(owner, u"BoolValue") {}
};

extern template class PublicValueProperty<bool>;
extern template class PublicValueProperty<int>;
extern template class PublicWriteAbleProperty<int>;
extern template class PublicWriteAbleProperty<bool>;

} // namespace QelGame
