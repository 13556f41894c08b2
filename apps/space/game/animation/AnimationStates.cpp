/*
 * Links playing states and blend spaces to the description the world side works from. While a
 * trace is built, each playing state stores the index of its animation; entering the state, or
 * loading it as the current one, sends that index with the trace's. Requests therefore depend on
 * an assembly having run before. A blend space writes its own record through the collector, which
 * calls back into createDescription for a child blend space it has not met yet.
 */
#include "animation/AnimationStates.h"

#include "animation/AnimationTrace.h"
#include "animation/MainAnimationCollectData.h"
#include "description/AnimationDescription.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"

namespace QelGame {

// ------------------------------------------------------------ playing states

void AnimationPlayingState::resolveAnimation(MainAnimationCollectData* collect)
{
    // Runs again on each assembly and overwrites the old index, which belonged to the previous
    // animation list. States that play the same module get the same index.
    m_animationIndex = collect ? collect->getAnimationIndex(getPlayedAnimation()) : -1;
}

AnimationTraceModul* AnimationPlayingState::getTrace()
{
    return dynamic_cast<AnimationTraceModul*>(getEntityParent());
}

void AnimationPlayingState::requestPlay(Entity* entity)
{
    AnimationTraceModul* trace = getTrace();
    const int traceIndex = trace ? trace->getTraceIndex() : -1;
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    // Only the trace index and the world object are checked: a state without a module still sends
    // its request, with -1 as the animation.
    if (traceIndex != -1 && net)
        net->animation_play(traceIndex, m_animationIndex);
}

void AnimationPlayingState::sendEnterEvent(Entity* entity)
{
    BaseStateMachine::sendEnterEvent(entity);
    requestPlay(entity);
}

void AnimationPlayingState::afterLoad(EntityInterface* entity)
{
    BaseStateMachine::afterLoad(entity);
    // Without this check every loaded state would send a request for the same trace index, and not
    // just the one that is current.
    if (isCurrentState(entity))
        requestPlay(entity);
}

void AnimationState::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseStateMachine::describeProperties(op, flags);
    op->setParent(u"BaseStateMachine");
    op->addPointerProperty(u"Animation", new CUniversalPointerSourceAccessTemplate<AnimationModul>(&m_animation),
                           u"AnimationModul");
    // The accessor works on the member itself, while the default is passed separately as text; it
    // has to match the member's initial value in the header.
    op->addProperty(u"Speed", new CUniversalVarAccessTemplate<float>(&m_speed), floatToString(1.0f));
    op->addProperty(u"Start", new CUniversalVarAccessTemplate<float>(&m_start), floatToString(0));
}

BaseAnimationModul* AnimationState::getPlayedAnimation()
{
    return m_animation;
}

void MotionBlendingState::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseStateMachine::describeProperties(op, flags);
    op->setParent(u"BaseStateMachine");
    op->addPointerProperty(u"MotionBlending",
                           new CUniversalPointerSourceAccessTemplate<MotionBlendingModul>(&m_motionBlending),
                           u"MotionBlendingModul");
    describeInput(op, u"Speed", &m_Speed, floatToString(1.0f));
}

BaseAnimationModul* MotionBlendingState::getPlayedAnimation()
{
    return m_motionBlending;
}

// ------------------------------------------------------------ blend spaces

namespace {

std::vector<EntityModulEnumValueDesc*> blendModeValues()
{
    // The numbers are what m_mode holds and what goes into the description unchanged, so
    // renumbering the enum changes the meaning of stored modes.
    return {new EntityModulEnumValueDesc(btr1D, u"btr1D"), new EntityModulEnumValueDesc(btrDirect, u"btrDirect"),
            new EntityModulEnumValueDesc(btrDirectNormalize, u"btrDirectNormalize"),
            new EntityModulEnumValueDesc(btr2DDelaunayTriangulation, u"btr2DDelaunayTriangulation"),
            new EntityModulEnumValueDesc(btr2DThreshold, u"btr2DThreshold"),
            new EntityModulEnumValueDesc(btr2DnthBest, u"btr2DnthBest")};
}

} // namespace

void MotionBlendingModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAnimationModul::describeProperties(op, flags);
    op->setParent(u"BaseAnimationModul");
    op->addAllowedChildType(SCode(MotionBlendingChildModul::classNumber));
    op->addProperty(u"MaxBlend", new CUniversalVarAccessTemplate<int>(&m_maxBlend), intToString(6));
    op->addProperty(u"BlendThreshold", new CUniversalVarAccessTemplate<float>(&m_blendThreshold),
                    floatToString(0.1f));
    op->addEnumProperty(u"Mode", new CUniversalVarAccessTemplate<int>(&m_mode), intToString(btr1D), blendModeValues());
    describeInput(op, u"VariableX", &m_VariableX, floatToString(0));
    describeInput(op, u"VariableY", &m_VariableY, floatToString(0));
}

void MotionBlendingModul::createDescription(MainAnimationCollectData* collect)
{
    if (!collect)
        return;
    qel_refptr<CMotionBlendingDesc> desc(new CMotionBlendingDesc());
    // Registering before the children are visited ends recursion: a child that leads back here
    // finds an index and gets no description, where it would otherwise start this method again. It
    // also fixes the numbering: in an empty list this blend space takes 0 and a new child blend
    // space 1.
    collect->addAnimation(this, desc.get());
    desc->setName(getName());
    desc->setBlendThreshold(m_blendThreshold);
    desc->setMaxBlend(m_maxBlend);
    desc->setMode(m_mode);
    // X, Y and then the children claim variable indices in this order. With an empty list, a
    // source on X, none on Y and the X source again on a child give 0, -1 and 0.
    desc->setVariableX(collect->addVariable(m_VariableX));
    desc->setVariableY(collect->addVariable(m_VariableY));
    for (int i = 0; i < getModulCount(); ++i) {
        auto* child = dynamic_cast<MotionBlendingChildModul*>(getModul(i));
        if (!child)
            continue;
        qel_refptr<CMotionBlendingChildDesc> childDesc(new CMotionBlendingChildDesc());
        childDesc->setMirror(child->getMirror());
        childDesc->setPosition(child->getPosition());
        childDesc->setSpeed(child->getSpeed());
        childDesc->setVariable(collect->addVariable(child->getVariable()));
        // May describe the child's animation right here, nested inside this call. Children that
        // link the same animation share one record, and a child without one is still appended,
        // with a null animation.
        childDesc->setAnimation(collect->getAnimationDesc(child->getAnimation()));
        desc->addChildren(childDesc.get());
    }
}

void MotionBlendingChildModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addPointerProperty(u"Animation", new CUniversalPointerSourceAccessTemplate<BaseAnimationModul>(&m_animation),
                           u"BaseAnimationModul");
    // Position, speed and mirror reach the description as copies, so a later change shows there
    // only after a new assembly.
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector2>(&m_position), vector2ToString(CVector2(0, 0)));
    op->addProperty(u"Speed", new CUniversalVarAccessTemplate<float>(&m_speed), floatToString(1.0f));
    op->addProperty(u"Mirror", new CUniversalVarAccessTemplate<bool>(&m_mirror), boolToString(false));
    describeInput(op, u"Variable", &m_Variable, floatToString(0));
}

} // namespace QelGame
