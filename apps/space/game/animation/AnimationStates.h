// The states of an animation trace and the blend spaces they may play. An
// AnimationState plays one AnimationModul, a MotionBlendingState one
// MotionBlendingModul: a set of child animations, each at a point of a one-
// or two-dimensional space, blended on the world side by the values of one
// or two animation variables. All of them are descriptions: at run time a
// state only tells the world side, on entering and after a load, which
// animation (by index) its trace plays.
#pragma once

#include "ai/StateMachine.h"
#include "animation/AnimationModuls.h"
#include "math/Vector.h"
#include "movement/ModulInputs.h"

namespace QelGame {

class AnimationTraceModul;
class MainAnimationCollectData;
class MotionBlendingModul;

// What the two playing states share: the animation index of what they play
// and the play requests.
class AnimationPlayingState : public BaseStateMachine {
public:
    explicit AnimationPlayingState(EntityClass* owner) : BaseStateMachine(owner) {}

    // Takes the index of the played module, describing it on first use.
    virtual void resolveAnimation(MainAnimationCollectData* collect);
    // The enter event, then the play request of the trace.
    void sendEnterEvent(Entity* entity) override;
    // The children's, then the play request again when this is the current
    // state of its trace.
    void afterLoad(EntityInterface* entity) override;

    // -1 until resolved, and for a state without a module.
    int getAnimationIndex() const { return m_animationIndex; }
    // The trace this state belongs to; null when its parent is none.
    AnimationTraceModul* getTrace();

protected:
    virtual BaseAnimationModul* getPlayedAnimation() = 0;

private:
    // animation_play(trace, animation) on the entity's world object; a state
    // outside a built trace asks nothing.
    void requestPlay(Entity* entity);

    int m_animationIndex = -1;
};

class AnimationState : public AnimationPlayingState {
public:
    static constexpr int classNumber = 654455;

    explicit AnimationState(EntityClass* owner) : AnimationPlayingState(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationState"); }
    CQelString getCategory() override { return CQelString(u"child"); }
    // After the state machine base's: "Animation", "Speed", "Start".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    AnimationModul* getAnimation() const { return m_animation; }
    void setAnimation(AnimationModul* animation) { m_animation = animation; }
    // Stored and shown; the play request does not carry them.
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    float getStart() const { return m_start; }
    void setStart(float start) { m_start = start; }

protected:
    BaseAnimationModul* getPlayedAnimation() override;

private:
    AnimationModul* m_animation = nullptr; // a module of the class
    float m_speed = 1.0f;
    float m_start = 0;
};

class MotionBlendingState : public AnimationPlayingState {
public:
    static constexpr int classNumber = 56434;

    explicit MotionBlendingState(EntityClass* owner) : AnimationPlayingState(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MotionBlendingState"); }
    CQelString getCategory() override { return CQelString(u"child"); }
    // After the state machine base's: "MotionBlending", "Speed".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    MotionBlendingModul* getMotionBlending() const { return m_motionBlending; }
    void setMotionBlending(MotionBlendingModul* blending) { m_motionBlending = blending; }

    // Stored and shown; the play request does not carry it.
    ORB_MODUL_INPUT(float, Speed, 1.0f)

protected:
    BaseAnimationModul* getPlayedAnimation() override;

private:
    MotionBlendingModul* m_motionBlending = nullptr; // a module of the class
};

// Blending modes of a blend space.
enum MotionBlendingMode : int {
    btr1D = 0,
    btrDirect = 1,
    btrDirectNormalize = 2,
    btr2DDelaunayTriangulation = 3,
    btr2DThreshold = 4,
    btr2DnthBest = 5
};

class MotionBlendingModul : public BaseAnimationModul {
public:
    static constexpr int classNumber = 76443;

    explicit MotionBlendingModul(EntityClass* owner) : BaseAnimationModul(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MotionBlendingModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Data"); }
    // Parent "BaseAnimationModul": "MaxBlend", "BlendThreshold", "Mode",
    // "VariableX", "VariableY"; children are blend children.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Registered first, then the settings, the two variables and one child
    // description per blend child in child order (others are skipped); a
    // child's animation is described before its description is done.
    void createDescription(MainAnimationCollectData* collect) override;

    int getMaxBlend() const { return m_maxBlend; }
    void setMaxBlend(int maxBlend) { m_maxBlend = maxBlend; }
    float getBlendThreshold() const { return m_blendThreshold; }
    void setBlendThreshold(float threshold) { m_blendThreshold = threshold; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

    ORB_MODUL_INPUT(float, VariableX, 0.0f)
    ORB_MODUL_INPUT(float, VariableY, 0.0f)

private:
    int m_maxBlend = 6;
    float m_blendThreshold = 0.1f;
    int m_mode = btr1D;
};

// One animation of a blend space at its point.
class MotionBlendingChildModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 684837;

    explicit MotionBlendingChildModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MotionBlendingChildModul"); }
    CQelString getCategory() override { return CQelString(u"child"); }
    // Parent "EntityModulContainer": "Animation", "Position", "Speed",
    // "Mirror", "Variable".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // A plain animation or another blend space.
    BaseAnimationModul* getAnimation() const { return m_animation; }
    void setAnimation(BaseAnimationModul* animation) { m_animation = animation; }
    CVector2 getPosition() const { return m_position; }
    void setPosition(const CVector2& position) { m_position = position; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    bool getMirror() const { return m_mirror; }
    void setMirror(bool mirror) { m_mirror = mirror; }

    ORB_MODUL_INPUT(float, Variable, 0.0f)

private:
    BaseAnimationModul* m_animation = nullptr; // a module of the class
    CVector2 m_position{0, 0};
    float m_speed = 1.0f;
    bool m_mirror = false;
};

} // namespace QelGame
