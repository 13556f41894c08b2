// Published per-entity values that the game's built-in classes assemble by
// code: a bool and an enum whose start value comes from the map group the
// entity was placed from, and which declare their property name in the
// class's editor text. Neither is creatable by name; both report the module
// base's class name. The bool's four methods are reachable through their
// events (GameBoolPropertyEvents.h).
#pragma once

#include <map>

#include "modul/Value.h"
#include "property/EntityProperty.h"
#include "property/PropertySlot.h"

namespace QelGame {

// Item "<name>_property" (bool), starting at the default (false unless set).
class GameBoolProperty : public EntityProperty, public IValue<bool>, public PropertySlot<bool> {
public:
    // The owner's value of an entity as 0 or 1.
    class IntSource : public IValue<int> {
    public:
        explicit IntSource(GameBoolProperty* owner) : m_owner(owner) {}
        int getValue(Entity* context) override { return m_owner->getIntValue(context); }

    private:
        GameBoolProperty* m_owner;
    };

    explicit GameBoolProperty(EntityClass* owner) : EntityProperty(owner), m_intSource(this) {}

    CQelString getClassName() override { return CQelString(u"EntityModul"); }
    // The property's registration, then the item.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; an entity placed from a map group takes the
    // group's int of the property name (not 0: true), asked with the default
    // as 0 or 1.
    void create(EntityInterface* entity) override;
    // "bool <PropertyName>=true;" or "=false;" and a line break.
    void registerProperty() override;
    bool getValue(Entity* context) override { return readSlot(context); }
    int getIntValue(Entity* context) { return readSlot(context) ? 1 : 0; }
    IValue<int>* getIntSource() { return &m_intSource; }

    void setTrue(EntityInterface* entity) { setValue(entity, true); }
    void setFalse(EntityInterface* entity) { setValue(entity, false); }
    void swap(EntityInterface* entity);
    void setValue(EntityInterface* entity, bool value);

private:
    IntSource m_intSource;
};

// Item "<name>_property" (int), starting at the default number. The table
// maps texts (ordered by character codes, each once) to numbers.
class EnumProperty : public EntityProperty, public IValue<int>, public PropertySlot<int> {
public:
    explicit EnumProperty(EntityClass* owner) : EntityProperty(owner) {}

    CQelString getClassName() override { return CQelString(u"EntityModul"); }
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create; an entity placed from a map group takes the
    // number of the group's text under the module's name (not the property
    // name) when the table holds that text, else the default number.
    void create(EntityInterface* entity) override;
    // "enum <PropertyName>=" and, quoted, the texts of every entry numbered
    // the default, in table order, joined with nothing; ";" and a line break.
    void registerProperty() override;
    int getValue(Entity* context) override { return readSlot(context); }
    void setEntityValue(Entity* entity, int value) { writeSlot(entity, value); }

    // A text already in the table keeps its number.
    void addEnum(const CQelString& text, int number) { m_enums.emplace(text, number); }
    const std::map<CQelString, int>& getEnums() const { return m_enums; }

private:
    std::map<CQelString, int> m_enums;
};

} // namespace QelGame
