// The goals of an AI-controlled creature: staying idle, idling under stress,
// eating, lying dead, attacking or fleeing from a sensed entity, talking,
// pursuing a quest. A goal lives in the goal list of its entity's
// CAIControllerData, which asks it every tick whether it is still valid and
// how urgent it is; the goal itself does not act, but hands out the
// behaviour tree of the goal module that the entity's AIController holds
// for goals of its kind.
//
// A goal keeps a plain pointer to its controller data. The data owns its
// goals and clears that pointer in the goals it still holds when it goes, so
// a goal that somebody else keeps alive answers like a goal without data:
// not dead, no module, needs 0.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "io/ClassRegistry.h"
#include "math/Vector.h"

class CStrings;
class CXNode;
class CWriteReadInterface;

namespace QelGame {

class AIController;
class CAIControllerData;
class Entity;
class GoalAI;
class GoalAIModul;
class GoalAI_Container;

// Whether the entity is dead by the game rules of its class; an entity
// without game rules is not.
bool isAIEntityDead(Entity* entity);

class CAIGoal : public ReferenceQelOB {
public:
    static constexpr int classNumber = 85457434;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIGoal"); }
    // The base object's keys, then "Position", "EntityCode",
    // "CurrentTimeOut", "OriginalTimeOut", "Controller", "GoalState".
    // "Controller" is written for the readers of the format; reading leaves
    // the pointer alone, since the data that reads its goal list sets it.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // Sets both time-outs.
    virtual void init(double timeOut);
    // Whether the goal stays in its list (dt in real seconds).
    virtual bool isValid(float dt, bool isCurrent);
    // The lead the goal keeps over challengers while it is current.
    virtual float getPriority();
    // Below 0: no candidate.
    virtual float getUrgency();
    // While the current goal eats, hunger falls instead of rising.
    virtual bool isEating();
    // Appends "<class name>(<urgency>) Position = <position> TimeOut =
    // <current time-out>" to the list.
    virtual void writeDebugHTML(CStrings& list);
    // The tree node of the goal module of the goal's kind, null without one.
    virtual GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                                 GoalAI_Container* container);

    const CVector3& getPosition() const { return m_position; }
    void setPosition(const CVector3& position) { m_position = position; }
    const SCode& getEntityCode() const { return m_entityCode; }
    void setEntityCode(const SCode& code) { m_entityCode = code; }
    double getCurrentTimeOut() const { return m_currentTimeOut; }
    void setCurrentTimeOut(double seconds) { m_currentTimeOut = seconds; }
    double getOriginalTimeOut() const { return m_originalTimeOut; }
    void setOriginalTimeOut(double seconds) { m_originalTimeOut = seconds; }
    CAIControllerData* getController() const { return m_controller; }
    void setController(CAIControllerData* controller) { m_controller = controller; }
    int getGoalState() const { return m_goalState; }
    void setGoalState(int state) { m_goalState = state; }

    // While such a goal is in the list, each tick sets Fear (flee goals),
    // respectively Activity (attack goals), to 3. Fixed by the class.
    bool raisesFear() const { return m_raises == raisesFearNeed; }
    bool raisesActivity() const { return m_raises == raisesActivityNeed; }

protected:
    enum RaisedNeed : uint8_t { raisesNothing, raisesFearNeed, raisesActivityNeed };
    void setRaisedNeed(RaisedNeed need) { m_raises = need; }

    // The AIController of the goal's data; null without one.
    AIController* getAIController() const;
    // The module's tree node; null without a module.
    static GoalAI* createFrom(GoalAIModul* modul, Entity* entity, GoalAI* parent, Entity* owner,
                              GoalAI_Container* container);

private:
    CVector3 m_position{0, 0, 0};
    SCode m_entityCode;
    double m_currentTimeOut = -1;
    double m_originalTimeOut = -1;
    CAIControllerData* m_controller = nullptr; // not held
    int32_t m_goalState = 1;
    RaisedNeed m_raises = raisesNothing;
};

class CAIIdleGoal : public CAIGoal {
public:
    static constexpr int classNumber = 46546459;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIIdleGoal"); }
    float getUrgency() override { return 0.5f; }
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// min(Hunger, 1) with an Eat module, else -1.
class CAIEatGoal : public CAIGoal {
public:
    static constexpr int classNumber = 4564564;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIEatGoal"); }
    float getUrgency() override;
    bool isEating() override { return true; }
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// 10000 while the data's entity is dead, else -1.
class CAIDeadGoal : public CAIGoal {
public:
    static constexpr int classNumber = 3964564;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIDeadGoal"); }
    float getUrgency() override;
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// min(Fear, 2) with a StressIdle module, else -1; a lead of 0.5.
class CAIStressIdleGoal : public CAIGoal {
public:
    static constexpr int classNumber = 1476453;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIStressIdleGoal"); }
    float getPriority() override { return 0.5f; }
    float getUrgency() override;
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// A goal about a sensed entity (its EntityCode). It stays while its entity
// lives: with its full time-out while the entity is sensed (Visible), then
// for the time-out in real seconds; it goes at once when its entity has
// left the world, and whenever its time-out is below 0.
class CAIAttackFleeGoal : public CAIGoal {
public:
    static constexpr int classNumber = 4242458;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIAttackFleeGoal"); }
    // The base's keys, then "Visible".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    bool isValid(float dt, bool isCurrent) override;

    bool getVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

private:
    bool m_visible = true;
};

// 5 with an Attack module, else -1; a lead of 2.
class CAIAttackGoal : public CAIAttackFleeGoal {
public:
    static constexpr int classNumber = 84636534;
    CAIAttackGoal() { setRaisedNeed(raisesActivityNeed); }
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIAttackGoal"); }
    float getPriority() override { return 2.0f; }
    float getUrgency() override;
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// 0 with a Flee module, else -1; a lead of 1.
class CAIFleeGoal : public CAIAttackFleeGoal {
public:
    static constexpr int classNumber = 654533;
    CAIFleeGoal() { setRaisedNeed(raisesFearNeed); }
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIFleeGoal"); }
    float getPriority() override { return 1.0f; }
    float getUrgency() override;
    GoalAI* createGoalAI(Entity* entity, int unused, GoalAI* parent, Entity* owner,
                         GoalAI_Container* container) override;
};

// Made only by archives: never a candidate.
class CAITalkGoal : public CAIGoal {
public:
    static constexpr int classNumber = 5847312;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAITalkGoal"); }
    float getPriority() override { return 100.0f; }
    float getUrgency() override { return -1.0f; }
};

// Made only by archives: never a candidate.
class CAIQuestGoal : public CAIGoal {
public:
    static constexpr int classNumber = 4367712;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CAIQuestGoal"); }
    float getPriority() override { return 1.0f; }
    float getUrgency() override { return -1.0f; }
};

} // namespace QelGame
