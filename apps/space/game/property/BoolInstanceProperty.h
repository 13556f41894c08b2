// A bool per entity, published as a value source, with one event output
// fired when an entity's value becomes true and one when it becomes false.
// Its four methods are reachable through their events (PropertyEvents.h).
#pragma once

#include "modul/Value.h"
#include "property/EntityProperty.h"
#include "property/PropertySlot.h"

namespace QelGame {

class EventSource;

class BoolInstanceProperty : public EntityProperty, public IValue<bool>, public PropertySlot<bool> {
public:
    static constexpr int classNumber = 276498;

    // Both outputs are made for the owner (which may be null) as children;
    // the default is true.
    explicit BoolInstanceProperty(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BoolInstanceProperty"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    // "PropertyName", then "Result", "Default" and the four methods.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The property's registration, then "<name>boolvalue" starting at the
    // default.
    void doRegister(CNodeDescription* stateDescription) override;
    // The entity's value; the default for a block laid out without it.
    bool getValue(Entity* entity) override;
    virtual void setTrue(EntityInterface* entity) { setValue(entity, true); }
    virtual void setFalse(EntityInterface* entity) { setValue(entity, false); }
    virtual void swap(EntityInterface* entity);
    // A change stores the value, then fires the output of the new value.
    virtual void setValue(EntityInterface* entity, bool value);

    void setDefaultValue(bool value)
    {
        m_default = value;
        setDefault(value);
    }
    bool getDefaultValue() const { return m_default; }
    EventSource* getTrueSource() const { return m_trueSource; }
    EventSource* getFalseSource() const { return m_falseSource; }
    CDefaultItem<bool>* getValueItem() const { return getItem(); }

private:
    EventSource* m_trueSource;
    EventSource* m_falseSource;
    // The described default; the slot takes it when the item is added.
    bool m_default = true;
};

} // namespace QelGame
