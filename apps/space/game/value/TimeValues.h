// Time in the module graph: the server's game time and the world's time of
// day as values (times "Scal", which counts as 1 when not connected), and
// the clock, which fires its "Event" for each entity every Interval seconds
// of that entity's thinking, counted down per entity in its instance data
// ("<name>NextClick", saved with the entity).
#pragma once

#include "movement/ModulInputs.h"
#include "value/ValueModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class TimeModul : public ValueModul<TimeModul, float> {
    ORB_VALUE_MODUL(TimeModul, float, 34686441, u"Math/Time")
    ORB_MODUL_INPUT(float, Scal, 1.0f)
};

// Seconds since midnight of the world's day.
class DayTimeModul : public ValueModul<DayTimeModul, float> {
    ORB_VALUE_MODUL(DayTimeModul, float, 456644, u"Math/Time")
    ORB_MODUL_INPUT(float, Scal, 1.0f)
};

class ClockModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 6458924;
    // Below this Interval a clock fires at most once per think and starts
    // its countdown again from 0.
    static constexpr float minInterval = 0.001f;
    // The most firings of one think with FireMultipleTimes; the intervals
    // beyond are dropped, the countdown stays on the interval grid.
    static constexpr int maxFiringsPerThink = 1000;

    explicit ClockModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ClockModul"); }
    CQelString getCategory() override { return CQelString(u"Logic"); }
    // "Interval", "FireMultipleTimes", "Event".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's registration, then the countdown item (once).
    void doRegister(CNodeDescription* stateDescription) override;
    bool needThink() override { return true; }
    // One clock step of the seconds for the entity.
    void think(EntityInterface* entity, double seconds) override;

    float getInterval() const { return m_interval; }
    void setInterval(float seconds) { m_interval = seconds; }
    bool getFireMultipleTimes() const { return m_fireMultipleTimes; }
    void setFireMultipleTimes(bool multiple) { m_fireMultipleTimes = multiple; }
    // The entity's time to the next firing (0 where its block has no room).
    double getRemaining(Entity* entity);
    void setRemaining(Entity* entity, double seconds);
    EventSource* getEvent() const { return m_event; }
    void setEvent(EventSource* event) { m_event = event; }

private:
    void fire(EntityInterface* entity);
    // Adds whole intervals until the countdown is 0 or more.
    double backOnGrid(double remaining) const;
    void reportOnce(bool& reported, const char* what);

    float m_interval = 0.0f;
    bool m_fireMultipleTimes = false;
    CDefaultItem<double>* m_remaining = nullptr; // owned by the state description
    EventSource* m_event;                        // a child, held by the child list
    bool m_shortReported = false;
    bool m_capReported = false;
};

} // namespace QelGame
