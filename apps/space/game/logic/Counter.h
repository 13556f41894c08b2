// A counter per entity (item "<name>counter") that fires its zero output
// when an inc or a dec reaches 0 from -1 or 1; counting away from zero and
// a reset to 0 fire nothing. New entities start at the reset value (10
// without a source); restored ones keep their stored count. Counting past
// the int limits wraps round instead of overflowing. Built by content code
// (the map's counter class); not registered for creation by name.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class Counter : public EntityModulContainer {
public:
    static constexpr int defaultResetValue = 10;

    // The zero output is made for the owner as a child.
    explicit Counter(EntityClass* owner);

    // The children's items, then "<name>counter" (0).
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's; then reset unless the entity was restored.
    void aftercreate(EntityInterface* entity) override;

    virtual void inc(EntityInterface* entity);
    virtual void dec(EntityInterface* entity);
    virtual void reset(EntityInterface* entity);

    int getValue(Entity* entity);
    void setValue(Entity* entity, int value);
    EventSource* getZeroOutput() const { return m_zero; }

    // Set by the builder; not held.
    IValue<int>* resetSource = nullptr;

private:
    // Adds step with wrap-round; fires when the count becomes 0.
    void count(EntityInterface* entity, int step);

    EventSource* m_zero;                  // a child: the container holds it
    CDefaultItem<int>* m_value = nullptr; // owned by the state description
};

} // namespace QelGame
