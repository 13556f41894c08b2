// A physics joint for every entity of a joint class: it joins the bodies of
// two entities (or of one and the world) as a hinge, slider, ball joint,
// universal joint, upright constraint or double hinge, switches it on and
// off, drives its motors and breaks it under load.
//
// The joint is made when an entity is set up (init) and again after a load
// (afterLoad), from what the entity keeps: "<name>Enabled" and the
// placements of the two joined bodies ("<name>InstEntity1Position",
// "<name>InstEntity1Rotation" and "...Rotation2", the same for entity 2).
// A rotation is kept in two vectors: (a, b, c) and (d, 1 for a quaternion
// else 0, 0). The joint itself ("<name>CurrentJoint") is never saved.
//
// While either break limit is set the joint measures its forces; each think
// of the entity compares the force and the torque on both bodies with the
// limits (strictly: a force equal to the limit holds) and breaks the joint:
// it is switched off and the break output fires. A broken joint stays in
// place and can be switched on again.
//
// Configured by content code only (no described properties, not creatable
// by name).
#pragma once

#include <cstdint>

#include "math/Matrix.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;
template <class T>
class CReferenceItemNull;

namespace QelGame {

class EventSource;

// The kinds of joint, numbered as the physics layer numbers them.
enum TJointType : int32_t {
    jtHinge = 0,
    jtSlider = 1,
    jtBall = 2,
    jtUniversal = 3,
    jtUpright = 4,
    jtNone = 5,
    jtHinge2 = 6,
};

class JointModul : public EntityModulContainer, public NetJointInfo {
public:
    static constexpr int axisCount = 3;

    explicit JointModul(EntityClass* owner);
    ~JointModul() override;

    // The children's, then the break test.
    void think(EntityInterface* entity, double seconds) override;
    // The children's items, then the eight items of the entity.
    void doRegister(CNodeDescription* stateDescription) override;
    // A new entity: the placements and Enabled from the inputs, then the
    // joint. An entity that has a joint keeps it; a loaded one keeps what
    // it stored.
    void init(EntityInterface* entity) override;
    // A loaded entity: a new joint from the stored values (one it had
    // goes).
    void afterLoad(EntityInterface* entity) override;
    // The joint goes.
    void destroy(EntityInterface* entity) override;
    bool needThink() override { return true; }

    // The motor force, respectively velocity, of an axis from its input,
    // onto the current joint.
    virtual void updateForce0(EntityInterface* entity) { updateForce(entity, 0); }
    virtual void updateVelocity0(EntityInterface* entity) { updateVelocity(entity, 0); }
    virtual void updateForce1(EntityInterface* entity) { updateForce(entity, 1); }
    virtual void updateVelocity1(EntityInterface* entity) { updateVelocity(entity, 1); }
    virtual void updateForce2(EntityInterface* entity) { updateForce(entity, 2); }
    virtual void updateVelocity2(EntityInterface* entity) { updateVelocity(entity, 2); }
    virtual void setEnabled(EntityInterface* entity);
    virtual void setDisabled(EntityInterface* entity);
    virtual void swapState(EntityInterface* entity);
    // An enabled joint is switched off and the break output fires for the
    // entity; a disabled one stays as it is.
    virtual void doBreak(EntityInterface* entity);
    // A new joint configured for the entity (see the source for the steps);
    // null when the net system makes none. Failures are reported to the
    // entity and creation goes on.
    virtual NetJoint* createJoint(EntityInterface* entity);

    // The joint's think requests go to the entity it carries.
    void addThink(NetJoint* joint) override;
    void decThink(NetJoint* joint) override;

    int getJointType() const { return m_jointType; }
    void setJointType(int type) { m_jointType = type; }
    // Fired for (entity, entity) when the joint breaks.
    EventSource* getBreakEvent() const { return m_breakEvent; }
    // The entity's joint; null when it has none.
    NetJoint* getCurrentJoint(Entity* entity);

    // What the entity keeps.
    bool getEnabledValue(Entity* entity);
    void setEnabledValue(Entity* entity, bool enabled);
    CVector3 getInstEntity1Position(Entity* entity);
    void setInstEntity1Position(Entity* entity, const CVector3& position);
    CVector3 getInstEntity2Position(Entity* entity);
    void setInstEntity2Position(Entity* entity, const CVector3& position);
    NetRotationInfo getInstEntity1Rotation(Entity* entity);
    void setInstEntity1Rotation(Entity* entity, const NetRotationInfo& rotation);
    NetRotationInfo getInstEntity2Rotation(Entity* entity);
    void setInstEntity2Rotation(Entity* entity, const NetRotationInfo& rotation);

    // Inputs (not held). Unset: no entity, the zero vector, all-zero
    // rotations, no break limit, enabled, and per axis the stops -400 and
    // 400, velocity and force 0 and an empty parameter.
    void setEntity1(IValue<Entity*>* source) { m_entity1 = source; }
    void setEntity2(IValue<Entity*>* source) { m_entity2 = source; }
    void setEntity1Position(IValue<CVector3>* source) { m_entity1Position = source; }
    void setEntity2Position(IValue<CVector3>* source) { m_entity2Position = source; }
    void setEntity1Rotation(IValue<NetRotationInfo>* source) { m_entity1Rotation = source; }
    void setEntity2Rotation(IValue<NetRotationInfo>* source) { m_entity2Rotation = source; }
    void setForceToBreak(IValue<float>* source) { m_forceToBreak = source; }
    void setTorqueToBreak(IValue<float>* source) { m_torqueToBreak = source; }
    void setInitialEnabled(IValue<bool>* source) { m_initialEnabled = source; }
    void setAxisPoint1(IValue<CVector3>* source) { m_axisPoint1 = source; }
    void setAxisPoint2(IValue<CVector3>* source) { m_axisPoint2 = source; }
    // Axis 0, 1 or 2; another axis changes nothing.
    void setLowStop(int axis, IValue<float>* source);
    void setHighStop(int axis, IValue<float>* source);
    void setVelocity(int axis, IValue<float>* source);
    void setForce(int axis, IValue<float>* source);
    void setParameter(int axis, IValue<CQelString>* source);

    // The measurements of the entity's joint; 0 without one.
    float sliderRateOf(Entity* entity);
    float sliderPositionOf(Entity* entity);
    float angle1RateOf(Entity* entity);
    float angle2RateOf(Entity* entity);
    float angle3RateOf(Entity* entity);
    using SliderRate = NestedSource<JointModul, float, &JointModul::sliderRateOf>;
    using SliderPosition = NestedSource<JointModul, float, &JointModul::sliderPositionOf>;
    using Angle1Rate = NestedSource<JointModul, float, &JointModul::angle1RateOf>;
    using Angle2Rate = NestedSource<JointModul, float, &JointModul::angle2RateOf>;
    using Angle3Rate = NestedSource<JointModul, float, &JointModul::angle3RateOf>;
    SliderRate sliderRate{this};
    SliderPosition sliderPosition{this};
    Angle1Rate angle1Rate{this};
    Angle2Rate angle2Rate{this};
    Angle3Rate angle3Rate{this};

private:
    struct Axis {
        IValue<float>* lowStop = nullptr;
        IValue<float>* highStop = nullptr;
        IValue<float>* velocity = nullptr;
        IValue<float>* force = nullptr;
        IValue<CQelString>* parameter = nullptr;
    };

    void updateForce(EntityInterface* entity, int axis);
    void updateVelocity(EntityInterface* entity, int axis);
    // Enabled := the value, and onto the current joint.
    void applyEnabled(EntityInterface* entity, bool enabled);
    // A new joint into "CurrentJoint"; one that was there goes.
    void replaceJoint(EntityInterface* entity);
    // The first and the second joined world object onto the joint.
    void joinEntities(EntityInterface* entity, NetJoint* joint);
    // The kind's anchor and axes.
    void placeAxes(EntityInterface* entity, NetJoint* joint);
    void configureAxis(EntityInterface* entity, NetJoint* joint, int axis);
    // The axis, unless it has no length: then the entity is told.
    bool usableAxis(EntityInterface* entity, const CVector3& axis, const char16_t* report);
    float valueOr(IValue<float>* source, Entity* entity, float fallback);
    // The measurement of the entity's joint; 0 without one.
    float measured(Entity* entity, float (NetJoint::*measure)());
    Axis* axisAt(int axis);

    int32_t m_jointType = jtHinge;
    EventSource* m_breakEvent; // a child of this module
    IValue<Entity*>* m_entity1 = nullptr;
    IValue<Entity*>* m_entity2 = nullptr;
    IValue<CVector3>* m_entity1Position = nullptr;
    IValue<CVector3>* m_entity2Position = nullptr;
    IValue<NetRotationInfo>* m_entity1Rotation = nullptr;
    IValue<NetRotationInfo>* m_entity2Rotation = nullptr;
    IValue<float>* m_forceToBreak = nullptr;
    IValue<float>* m_torqueToBreak = nullptr;
    IValue<bool>* m_initialEnabled = nullptr;
    IValue<CVector3>* m_axisPoint1 = nullptr;
    IValue<CVector3>* m_axisPoint2 = nullptr;
    Axis m_axes[axisCount];

    // Owned by the state description.
    CReferenceItemNull<NetJoint>* m_currentJoint = nullptr;
    CDefaultItem<bool>* m_enabled = nullptr;
    CDefaultItem<CVector3>* m_entity1PositionItem = nullptr;
    CDefaultItem<CVector3>* m_entity1RotationItem = nullptr;
    CDefaultItem<CVector3>* m_entity1Rotation2Item = nullptr;
    CDefaultItem<CVector3>* m_entity2PositionItem = nullptr;
    CDefaultItem<CVector3>* m_entity2RotationItem = nullptr;
    CDefaultItem<CVector3>* m_entity2Rotation2Item = nullptr;
};

} // namespace QelGame
