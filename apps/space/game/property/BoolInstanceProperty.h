// A bool per entity, published as a value source, with one event output
// fired when an entity's value becomes true and one when it becomes false.
// Its four methods are reachable through their events (PropertyEvents.h).
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class BoolInstanceProperty : public EntityModulContainer, public IValue<bool> {
public:
    static constexpr int classNumber = 276498;

    // Both outputs are made for the owner (which may be null) as children.
    explicit BoolInstanceProperty(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BoolInstanceProperty"); }
    CQelString getCategory() override { return CQelString(u"Data/Property"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then "<name>boolvalue" starting at the default.
    void doRegister(CNodeDescription* stateDescription) override;
    // The entity's value; the default for a block laid out without it.
    bool getValue(Entity* entity) override;
    virtual void setTrue(EntityInterface* entity) { setValue(entity, true); }
    virtual void setFalse(EntityInterface* entity) { setValue(entity, false); }
    virtual void swap(EntityInterface* entity);
    // A change stores the value, then fires the output of the new value.
    virtual void setValue(EntityInterface* entity, bool value);

    void setDefaultValue(bool value) { m_default = value; }
    bool getDefaultValue() const { return m_default; }
    EventSource* getTrueSource() const { return m_trueSource; }
    EventSource* getFalseSource() const { return m_falseSource; }
    CDefaultItem<bool>* getValueItem() const { return m_item; }

private:
    bool m_default = true;
    EventSource* m_trueSource;
    EventSource* m_falseSource;
    CDefaultItem<bool>* m_item = nullptr; // owned by the state description
};

} // namespace QelGame
