// What the AI controller keeps for each of its entities: the needs (Hunger,
// Activity, Fear), the goal list with the current goal, and the listener
// through which the entity's sense unit reports sensed entities. Every tick
// updates the needs, drops the goals that are no longer valid and makes the
// most urgent goal current, with the running goal's priority as a lead that
// a challenger must exceed by more than 0.001.
//
// Needs count game time (NetSystem::getDayTimeFactor); Activity, Fear and
// the time-outs of the attack and flee goals count real seconds.
#pragma once

#include <cstdint>

#include "ai/AIGoals.h"
#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "sense/DefaultSenseReceiverUnit.h"

class CStrings;

namespace QelGame {

class AIController;
class CAIControllerData;
class Entity;

// The data's listener with the sense unit. It points back at its data,
// which detaches it when it goes: a listener that a sense unit still holds
// then hears nothing.
class AIControllerSenseReceiverEvent : public SenseReceiverEvent {
public:
    explicit AIControllerSenseReceiverEvent(CAIControllerData* data) : m_data(data) {}
    CQelString getClassName() override { return CQelString(u"AIControllerSenseReceiverEvent"); }
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;

    CAIControllerData* getData() const { return m_data; }
    void detach() { m_data = nullptr; }

private:
    CAIControllerData* m_data; // not held
};

class CAIControllerData : public ReferenceADR {
public:
    static constexpr int classNumber = 6738812;
    // The most goals a data takes from an archive; more are dropped with a
    // log line. Each sensed entity makes two goals, beside the four
    // standing ones.
    static constexpr int maxArchivedGoals = 1024;

    // The listener and the standing goals Idle, StressIdle, Eat, Dead.
    CAIControllerData();
    // Detaches the listener and the goals it still holds.
    ~CAIControllerData() override;
    CAIControllerData(const CAIControllerData&) = delete;
    CAIControllerData& operator=(const CAIControllerData&) = delete;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIControllerData"); }
    // The base object's keys, then "Hunger", "Activity", "Fear", "AIGoal"
    // (the goal list) and "CurrentGoal". A current goal that is not one of
    // the goals read becomes null; null entries are left out.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Needs, validation, choice; dt in real seconds.
    void think(double dt);
    void updateNeeds(double dt);
    // An attack and a flee goal for the entity of the connection's trigger,
    // made once; sensing it again makes both visible.
    void onEntitySensed(QelGraph::TriggerConnection* connection);
    // Both goals of that entity stop being visible.
    void onEntityLost(QelGraph::TriggerConnection* connection);
    CAIGoal* getCurrentGoal();
    // Only a different goal is stored.
    void setCurrentGoal(CAIGoal* goal);
    // The debug text of the entity's AI: needs, current goal, the goal
    // list, and the self move of the entity's world object.
    void writeDebugHTML(CStrings& list);

    Entity* getEntity() const { return m_entity; }
    void setEntity(Entity* entity) { m_entity = entity; }
    AIController* getController() const { return m_controller; }
    void setController(AIController* controller) { m_controller = controller; }
    float getHunger() const { return m_hunger; }
    void setHunger(float value) { m_hunger = value; }
    float getActivity() const { return m_activity; }
    void setActivity(float value) { m_activity = value; }
    float getFear() const { return m_fear; }
    void setFear(float value) { m_fear = value; }

    // The goal list. Indexes outside the list throw CQelRangeException
    // (insert: 0 up to the count); a goal added here belongs to this data
    // from then on.
    int getGoalCount();
    CAIGoal* getGoal(int index);
    void addGoal(CAIGoal* goal);
    void insertGoal(int index, CAIGoal* goal);
    void clearGoals();
    void removeGoalAt(int index);
    // A goal that is not in the list changes nothing.
    void removeGoal(CAIGoal* goal);
    int indexOfGoal(CAIGoal* goal);

    AIControllerSenseReceiverEvent* getSenseListener() const { return m_listener.get(); }
    // The old listener is detached and released, the new one counted.
    void setSenseListener(AIControllerSenseReceiverEvent* listener);

private:
    // After a read the links are resolved only at the end of the load: the
    // first use afterwards takes the read goals over.
    void settleRead();
    // The goal's kind of the sensed entity, or null.
    template <class G>
    G* findSensedGoal(const SCode& code);
    template <class G>
    void senseGoal(const SCode& code, double timeOut);
    template <class G>
    void loseGoal(const SCode& code);
    // The goal leaves the list (the current goal pointer first).
    void dropGoalAt(int index);
    void releaseGoal(CAIGoal* goal);
    void checkIndex(int index, int limit);

    Entity* m_entity = nullptr;           // not held
    AIController* m_controller = nullptr; // not held
    float m_hunger = 0;
    float m_activity = 0;
    float m_fear = 0;
    CReferenceList<CAIGoal> m_goals;
    CAIGoal* m_currentGoal = nullptr; // not held; null or one of the goals
    qel_refptr<AIControllerSenseReceiverEvent> m_listener;
    // What "CurrentGoal" named, compared by address once the read is over.
    CQelOB* m_readCurrent = nullptr;
    bool m_readPending = false;
};

} // namespace QelGame
