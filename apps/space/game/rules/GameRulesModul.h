// The base of the modules that hold an entity's game rules (the game entity
// class files them into its game rules slot): whether an entity is dead
// (never, under the base), and a dispatch table of game events. Content
// registers game events, each a numbered type and subtype with an interval
// start and an event output; the rules fire a game event by type, subtype
// and value, and the newest event of the type whose subtype matches and
// whose start is not above the value (else the newest such default event)
// sends its events with the value as "P1". An interval end of 0 disables an
// event; the end bounds nothing else.
//
// Types run from 0 to maxEventType: the table is an array by type, so a
// larger type is refused with a log line instead of growing it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class GameRulesEvent : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"GameRulesEvent"); }

    float getInterval_Start() const { return m_intervalStart; }
    void setInterval_Start(float value) { m_intervalStart = value; }
    float getInterval_End() const { return m_intervalEnd; }
    void setInterval_End(float value) { m_intervalEnd = value; }
    int32_t getType() const { return m_type; }
    void setType(int32_t value) { m_type = value; }
    int32_t getSubType() const { return m_subType; }
    void setSubType(int32_t value) { m_subType = value; }
    bool getDefault() const { return m_default; }
    void setDefault(bool value) { m_default = value; }
    EventSource1P<float>* getSource() const { return m_source.get(); }
    void setSource(EventSource1P<float>* source) { m_source = source; }

    // Matches every value from the interval start on, unless disabled.
    bool admits(float value) const { return m_intervalStart <= value && m_intervalEnd != 0; }

private:
    float m_intervalStart = -100000.0f;
    float m_intervalEnd = 100000.0f;
    int32_t m_type = 0;
    int32_t m_subType = 0;
    bool m_default = false;
    qel_refptr<EventSource1P<float>> m_source;
};

// The game events of one type, in creation order.
class GameRulesEventManager : public ReferenceADR {
public:
    void addEvent(GameRulesEvent* event) { m_events.emplace_back(event); }
    int getEventCount() const { return static_cast<int>(m_events.size()); }
    GameRulesEvent* getEvent(int index) const { return m_events[static_cast<size_t>(index)].get(); }
    // The selection of one firing; null when no event is selected.
    GameRulesEvent* select(int32_t subType, float value) const;

private:
    std::vector<qel_refptr<GameRulesEvent>> m_events;
};

class GameRulesModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 3457995;
    static constexpr int32_t maxEventType = 4095;

    explicit GameRulesModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"GameRulesModul"); }
    CQelString getCategory() override { return CQelString(u"Logic/Rules"); }
    // No properties of its own; parent "EntityModulContainer".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // Nobody dies under the base rules.
    virtual bool isDead(EntityInterface* /*entity*/) { return false; }

    // A new event with its own output (a child of this module, parameter
    // "P1"), appended to its type; null (logged) for a type below 0 or
    // above maxEventType.
    GameRulesEvent* createGameEvent(int32_t type, int32_t subType, float intervalStart, float intervalEnd,
                                    bool isDefault);
    // The selected event's output sends its events for the entity with the
    // value; nothing when none is selected.
    void fireGameEvent(EntityInterface* entity, int32_t type, int32_t subType, float value);
    // The selection alone; null for a type without events.
    GameRulesEvent* findGameEvent(int32_t type, int32_t subType, float value);

    // The types that have a manager: 0 up to the largest type given events.
    int getManagerCount() const { return static_cast<int>(m_managers.size()); }
    // Null for a type without manager.
    GameRulesEventManager* getManager(int32_t type) const;

private:
    std::vector<qel_refptr<GameRulesEventManager>> m_managers;
};

} // namespace QelGame
