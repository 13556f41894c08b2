// A ranged int per entity (MinValue up to MaxValue - 1, IntRange.h) that
// events set, step and wrap. A new entity starts at Default, even outside
// the range; setValue clamps, the entity accessors write unchecked. Its five
// methods are reachable through their events (IntPropertyEvents.h).
#pragma once

#include <cstdint>

#include "modul/Value.h"
#include "property/EntityProperty.h"
#include "property/PropertySlot.h"

namespace QelGame {

class IntInstanceProperty : public EntityProperty, public IValue<int>, public PropertySlot<int> {
public:
    static constexpr int classNumber = 875477;

    explicit IntInstanceProperty(EntityClass* owner) : EntityProperty(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"IntInstanceProperty"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    // "PropertyName", "Result", "Default", "MinValue", "MaxValue" and the
    // five methods.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The property's registration, then "<name>intvalue" at Default.
    void doRegister(CNodeDescription* stateDescription) override;
    int getValue(Entity* entity) override { return readSlot(entity); }
    virtual void setMin(EntityInterface* entity);
    virtual void setMax(EntityInterface* entity);
    virtual void increment(EntityInterface* entity);
    virtual void decrement(EntityInterface* entity);
    virtual void setValue(EntityInterface* entity, int value);

    int getMinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int getMaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(int value)
    {
        m_defaultValue = value;
        setDefault(value);
    }
    int getEntityValue(Entity* entity) { return readSlot(entity); }
    void setEntityValue(Entity* entity, int value) { writeSlot(entity, value); }

private:
    int m_defaultValue = 0; // described; the slot takes it at registration
    int m_minValue = 0;
    int m_maxValue = 2;
};

// What the two foreign readers share: the foreign entity source (set by the
// building code, not owned, not described) and the id of the property in
// the foreign class's public map.
class ForeignPropertyAccess {
public:
    int getPropertyID() const { return m_propertyID; }
    void setPropertyID(int id) { m_propertyID = id; }
    IValue<Entity*>* getForeignEntity() const { return m_foreign; }
    void setForeignEntity(IValue<Entity*>* source) { m_foreign = source; }

protected:
    ~ForeignPropertyAccess() = default;
    // The foreign entity for the asking entity; null without one.
    EntityInterface* foreignOf(Entity* entity);
    // Hands the request to the foreign entity's class under the id.
    void ask(EntityInterface* foreign, BaseDeliverParam& request);

    int32_t m_propertyID = 0;

private:
    IValue<Entity*>* m_foreign = nullptr; // not owned
};

// Reads (and writes) a public property of another entity. Without a
// foreign entity reads answer MinValue and writes do nothing; a foreign
// module that leaves the request alone answers MinValue too.
class ReadForeignPropertyInt : public EntityModulContainer, public IValue<int>, public ForeignPropertyAccess {
public:
    static constexpr int classNumber = 467433;

    explicit ReadForeignPropertyInt(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ReadForeignPropertyInt"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    // "Result", "PropertyID", "MinValue", "MaxValue" and the five methods.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    int getValue(Entity* entity) override;
    // Clamped into the range, then sent as a write request.
    virtual void setValue(EntityInterface* entity, int value);
    virtual void setMin(EntityInterface* entity) { setValue(entity, m_minValue); }
    virtual void setMax(EntityInterface* entity) { setValue(entity, m_maxValue); }
    virtual void increment(EntityInterface* entity);
    virtual void decrement(EntityInterface* entity);

    int getMinValue() const { return m_minValue; }
    void setMinValue(int value) { m_minValue = value; }
    int getMaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }

private:
    int m_minValue = 0;
    int m_maxValue = 2;
};

// The bool form: reads only; false without a foreign entity.
class ReadForeignPropertyBool : public EntityModulContainer, public IValue<bool>, public ForeignPropertyAccess {
public:
    static constexpr int classNumber = 46654;

    explicit ReadForeignPropertyBool(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ReadForeignPropertyBool"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    // "Result", "PropertyID".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool getValue(Entity* entity) override;
};

// The entity that holds the asked entity in its inventory; null for one in
// the world. Assembled by code; adds no item and declares nothing.
class InventoryEntitySource : public EntityProperty, public IValue<Entity*> {
public:
    explicit InventoryEntitySource(EntityClass* owner) : EntityProperty(owner) {}
    Entity* getValue(Entity* entity) override;
};

} // namespace QelGame
