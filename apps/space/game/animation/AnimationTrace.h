// The two kinds of children of a main animation state:
// an animation trace, one layer of an entity's skeletal animation (a state
// machine whose states are animation and blend-space states; the world side
// plays the current state's animation on the layer, masked and weighted as
// the trace says), and a hang-in point, where the visual model carries
// items or other meshes. Both turn into description records when the main
// animation state assembles its description; the trace then keeps the
// index of its own, which its states send with every play request.
#pragma once

#include "ai/StateMachine.h"
#include "math/Vector.h"

class CHangInDesc;
class CTraceControllerDesc;

namespace QelGame {

class AnimationMaskModul;
class MainAnimationCollectData;

class AnimationTraceModul : public StateMachineModul {
public:
    static constexpr int classNumber = 688562;

    explicit AnimationTraceModul(EntityClass* owner) : StateMachineModul(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationTraceModul"); }
    CQelString getCategory() override { return CQelString(u"child"); }
    // After the state machine's: "Mask", "Weight", "Blending"; children are
    // animation and blend-space states.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Appends the trace's description to the controller's, takes its
    // position as the trace index and lets every animation or blend-space
    // state child resolve its animation (other children are skipped).
    virtual void buildTrace(CTraceControllerDesc* controller, MainAnimationCollectData* collect);
    // Condition transitions of the states set this trace's blending time.
    int getBlendTraceIndex() override { return m_traceIndex; }

    // -1 until the first assembly.
    int getTraceIndex() const { return m_traceIndex; }
    AnimationMaskModul* getMask() const { return m_mask; }
    void setMask(AnimationMaskModul* mask) { m_mask = mask; }
    float getWeight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }
    int getBlending() const { return m_blending; }
    void setBlending(int blending) { m_blending = blending; }

private:
    AnimationMaskModul* m_mask = nullptr; // a module of the class
    float m_weight = 1.0f;
    int m_blending = 0;
    int m_traceIndex = -1;
};

// An attachment point of the visual model; its name is the module's.
class HangInModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 2957404;

    explicit HangInModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"HangInModul"); }
    CQelString getCategory() override { return CQelString(u"Animation"); }
    // Parent "EntityModulContainer": "Joint", "Position", "Rotation",
    // "Scal", "DefaultVisibility", "ControlCurve", "ControlValue",
    // "ConditionLesser".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // A new description of the point; the joint it hangs on is Joint.
    CHangInDesc* createHangInDesc();

    CQelString getJoint() const { return m_joint; }
    void setJoint(const CQelString& joint) { m_joint = joint; }
    CVector3 getPosition() const { return m_position; }
    void setPosition(const CVector3& position) { m_position = position; }
    CVector3 getRotation() const { return m_rotation; }
    void setRotation(const CVector3& rotation) { m_rotation = rotation; }
    CVector3 getScal() const { return m_scal; }
    void setScal(const CVector3& scal) { m_scal = scal; }
    bool getDefaultVisibility() const { return m_defaultVisibility; }
    void setDefaultVisibility(bool visible) { m_defaultVisibility = visible; }
    CQelString getControlCurve() const { return m_controlCurve; }
    void setControlCurve(const CQelString& curve) { m_controlCurve = curve; }
    float getControlValue() const { return m_controlValue; }
    void setControlValue(float value) { m_controlValue = value; }
    bool getConditionLesser() const { return m_conditionLesser; }
    void setConditionLesser(bool lesser) { m_conditionLesser = lesser; }

private:
    CQelString m_joint;
    CVector3 m_position{0, 0, 0};
    CVector3 m_rotation{0, 0, 0};
    CVector3 m_scal{1, 1, 1};
    bool m_defaultVisibility = true;
    CQelString m_controlCurve;
    float m_controlValue = 0.5f;
    bool m_conditionLesser = false;
};

} // namespace QelGame
