// The special movement controls: the none control freezes its user (no own
// walking, jumping, stance changes, looking or footsteps; of the keys only
// the use key reaches the user's own key events); the ladder control binds
// its user to the ladder's axis with a slider joint, climbs by walking
// input, lets go at the ends and hands the user on to a ladder block stacked
// exactly above or below, so that a stack works as one ladder; the boat
// control turns its user's walking input into motor commands of the boat;
// the train control and the rail records only hold data.
#pragma once

#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "modul/NestedSource.h"
#include "movement/ModulInputs.h"
#include "movement/SpecialMovementControl.h"

namespace QelGame {

class NoneMovementControl : public SpecialMovementControl {
public:
    static constexpr int classNumber = 6346865;
    // The one key that passes.
    static constexpr uint64_t passedKeys = 0x400000;

    explicit NoneMovementControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"NoneMovementControl"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    bool allowsOwnMovement(Entity* /*vehicle*/) override { return false; }
    bool allowsJump(Entity* /*vehicle*/) override { return false; }
    bool spareQueryA(Entity* /*vehicle*/) override { return false; }
    bool allowsCrouch(Entity* /*vehicle*/) override { return false; }
    bool spareQueryB(Entity* /*vehicle*/) override { return false; }
    bool providesGround(Entity* /*vehicle*/) override { return false; }
    void filterUserKeys(Entity* /*vehicle*/, Entity* /*user*/, uint64_t& keys) override { keys &= passedKeys; }
    void filterUserMouse(Entity* /*vehicle*/, Entity* /*user*/, float& dx, float& dy) override { dx = dy = 0; }
};

class LadderMovementControl : public SpecialMovementControl {
public:
    static constexpr int classNumber = 6845643;

    explicit LadderMovementControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    ~LadderMovementControl() override;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"LadderMovementControl"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    bool allowsOwnMovement(Entity* /*vehicle*/) override { return false; }
    // The slider joint along the axis, then one move.
    void userEntered(Entity* ladder, Entity* user, int flag) override;
    // The joint goes (once), the pair is forgotten.
    void userLeft(Entity* ladder, Entity* user, int flag) override;
    // Lets go or hands over at the ends.
    void thinkUser(Entity* ladder, Entity* user, double seconds, int flag) override;
    // Climbs with the move's speed: up while walking toward the view and
    // looking up the axis.
    void moveUser(Entity* ladder, Entity* user, const CVector3& move, const CVector3& localMovement,
                  int flag) override;
    void jumpUser(Entity* ladder, Entity* user, const CVector3& point, int flag) override;
    // Every user of the ladder leaves, each once; the container's is not run.
    void destroyEntity(EntityInterface* ladder) override;

    // The axis ends in world coordinates.
    CVector3 getWorldStart(Entity* ladder);
    CVector3 getWorldEnd(Entity* ladder);
    // The users on ladders of this class now.
    int getUserCount() const { return static_cast<int>(m_users.size()); }

private:
    struct Axis {
        CVector3 start, end, direction, exit;
        float length = 0;
    };
    Axis axisOf(Entity* ladder);
    // The ladder block stacked exactly below (down) or above; null when none.
    Entity* stackedLadder(Entity* ladder, bool down);
    NetJoint* jointOf(Entity* ladder, Entity* user);

    ORB_MODUL_INPUT(CVector3, Start, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(CVector3, End, CVector3(0, 1, 0))

private:
    // (ladder, user) by entity code, so that an entity that went is never
    // reached through a pair.
    std::vector<std::pair<SCode, SCode>> m_users;
};

// A train: a vehicle whose user does not walk; the control keeps an int
// input and a list of references and moves nothing. It is made in code
// only (no creator, no description of its own).
class TrainMovementControl : public SpecialMovementControl {
public:
    explicit TrainMovementControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    CQelString getClassName() override { return CQelString(u"TrainMovementControl"); }
    bool allowsOwnMovement(Entity* /*vehicle*/) override { return false; }

    IValue<int>* getIntInput() const { return m_intInput; }
    void setIntInput(IValue<int>* source) { m_intInput = source; }
    int getIntInputValue(Entity* entity) const { return m_intInput ? m_intInput->getValue(entity) : 0; }
    bool writeIntInput(Entity* entity, int value) { return writeInstanceValue(m_intInput, entity, value); }
    CReferenceList<ReferenceQelOB>& getReferences() { return m_references; }

private:
    IValue<int>* m_intInput = nullptr;
    CReferenceList<ReferenceQelOB> m_references;
};

// A piece of rail from its start to its end.
class RailSegment : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"RailSegment"); }
    const CVector3& getStart() const { return m_start; }
    void setStart(const CVector3& start) { m_start = start; }
    const CVector3& getEnd() const { return m_end; }
    void setEnd(const CVector3& end) { m_end = end; }

private:
    CVector3 m_start;
    CVector3 m_end;
};

// A named state of a rail network with its list of references.
class RailState : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"RailState"); }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CReferenceList<ReferenceQelOB>& getReferences() { return m_references; }

private:
    CQelString m_name;
    CReferenceList<ReferenceQelOB> m_references;
};

// A boat: the user's walking input steers it (turn, forward and backward
// speed) through motor commands to the boat's world object; a jump or
// drifting too far puts the user out.
class BoatMovementControl : public SpecialMovementControl {
public:
    static constexpr int classNumber = 64564;
    // Inputs shorter than this stop the motor without changing its speed.
    static constexpr float minInput = 0.5f;

    explicit BoatMovementControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BoatMovementControl"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's, then "<name>Boat_UsageCount" and "<name>Boat_MotorSpeed".
    void doRegister(CNodeDescription* stateDescription) override;

    bool allowsOwnMovement(Entity* /*vehicle*/) override { return false; }
    double getUseDistance() override { return 3.0; }
    void userEntered(Entity* boat, Entity* user, int flag) override;
    void userLeft(Entity* boat, Entity* user, int flag) override;
    void thinkUser(Entity* boat, Entity* user, double seconds, int flag) override;
    // Steers by the user's local movement; the world move is not used.
    void moveUser(Entity* boat, Entity* user, const CVector3& move, const CVector3& localMovement,
                  int flag) override;
    void jumpUser(Entity* boat, Entity* user, const CVector3& point, int flag) override;

    // In use since the last entry.
    virtual bool isActive(Entity* boat);
    // The world object's speed; 0 without one.
    virtual float getBoatSpeed(Entity* boat);
    float getMotorSpeed(Entity* boat);
    int getUsageCount(Entity* boat);

    using Boat_ActiveSource = NestedSource<BoatMovementControl, bool, &BoatMovementControl::isActive>;
    using Boat_MotorSpeedSource = NestedSource<BoatMovementControl, float, &BoatMovementControl::getMotorSpeed>;
    using Boat_BoatSpeedSource = NestedSource<BoatMovementControl, float, &BoatMovementControl::getBoatSpeed>;
    Boat_ActiveSource* getActiveSource() { return &m_activeSource; }
    Boat_MotorSpeedSource* getMotorSpeedSource() { return &m_motorSpeedSource; }
    Boat_BoatSpeedSource* getBoatSpeedSource() { return &m_boatSpeedSource; }

    ORB_MODUL_INPUT(float, UserMaxDistance, 4.0f)
    ORB_MODUL_INPUT(float, FrontSpeed, 8.0f)
    ORB_MODUL_INPUT(float, BackSpeed, 2.0f)
    ORB_MODUL_INPUT(float, TurnSpeed, 30.0f)
    ORB_MODUL_INPUT(float, PlayerSpeed, 4.0f)
    ORB_MODUL_INPUT(CVector3, MotorPosition, CVector3(0, 0, 0))

private:
    // The motor command to the boat's world object; nothing without one.
    void sendMotor(Entity* boat, const TSelfMoveInfo& info);

    CDefaultItem<int>* m_usageCount = nullptr; // owned by the state description
    CDefaultItem<float>* m_motorSpeed = nullptr;
    Boat_ActiveSource m_activeSource{this};
    Boat_MotorSpeedSource m_motorSpeedSource{this};
    Boat_BoatSpeedSource m_boatSpeedSource{this};
};

} // namespace QelGame
