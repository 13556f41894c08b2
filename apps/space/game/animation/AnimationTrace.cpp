/*
 * Turns traces and hang-in points into description records. A trace adds its record to the
 * controller, remembers the position it got and then has its states fetch their animation indices
 * from the collector shared by the whole assembly. A hang-in point only copies its fields into a
 * new record and leaves adding it to the caller.
 */
#include "animation/AnimationTrace.h"

#include "animation/AnimationModuls.h"
#include "animation/AnimationStates.h"
#include "animation/MainAnimationCollectData.h"
#include "description/AnimationDescription.h"
#include "description/ModelDescription.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

void AnimationTraceModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    StateMachineModul::describeProperties(op, flags);
    op->setParent(u"StateMachineModul");
    // Both types derive from AnimationPlayingState, which buildTrace looks for; a further playing
    // state has to be allowed here as well.
    op->addAllowedChildType(SCode(AnimationState::classNumber));
    op->addAllowedChildType(SCode(MotionBlendingState::classNumber));
    op->addPointerProperty(u"Mask", new CUniversalPointerSourceAccessTemplate<AnimationMaskModul>(&m_mask),
                           u"AnimationMaskModul");
    op->addProperty(u"Weight", new CUniversalVarAccessTemplate<float>(&m_weight), floatToString(1.0f));
    op->addProperty(u"Blending", new CUniversalVarAccessTemplate<int>(&m_blending), intToString(0));
}

void AnimationTraceModul::buildTrace(CTraceControllerDesc* controller, MainAnimationCollectData* collect)
{
    // Leaving here keeps the trace index of an earlier assembly, or -1 if there was none.
    if (!controller || !collect)
        return;
    qel_refptr<CTraceDesc> desc(new CTraceDesc());
    controller->addTraces(desc.get());
    desc->setName(getName());
    // Read after the append, so the count includes this trace: the first one sees 1 and takes 0,
    // the second sees 2 and takes 1.
    m_traceIndex = controller->getTracesCount() - 1;
    // Traces with the same mask module receive the same record; without a mask this is null.
    desc->setMask(collect->getMaskDesc(m_mask));
    desc->setWeight(m_weight);
    desc->setBlending(m_blending);
    for (int i = 0; i < getModulCount(); ++i)
        if (auto* state = dynamic_cast<AnimationPlayingState*>(getModul(i)))
            state->resolveAnimation(collect);
}

void HangInModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"Joint", new CUniversalVarAccessTemplate<CQelString>(&m_joint), CQelString());
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector3>(&m_position),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Rotation", new CUniversalVarAccessTemplate<CVector3>(&m_rotation),
                    vector3ToString(CVector3(0, 0, 0)));
    op->addProperty(u"Scal", new CUniversalVarAccessTemplate<CVector3>(&m_scal), vector3ToString(CVector3(1, 1, 1)));
    op->addProperty(u"DefaultVisibility", new CUniversalVarAccessTemplate<bool>(&m_defaultVisibility),
                    boolToString(true));
    op->addProperty(u"ControlCurve", new CUniversalVarAccessTemplate<CQelString>(&m_controlCurve), CQelString());
    op->addProperty(u"ControlValue", new CUniversalVarAccessTemplate<float>(&m_controlValue), floatToString(0.5f));
    op->addProperty(u"ConditionLesser", new CUniversalVarAccessTemplate<bool>(&m_conditionLesser),
                    boolToString(false));
}

CHangInDesc* HangInModul::createHangInDesc()
{
    // The caller takes over the raw pointer; doRegister puts it into a qel_refptr at once.
    auto* desc = new CHangInDesc();
    desc->setName(getName());
    desc->setJoint(m_joint);
    desc->setPosition(m_position);
    desc->setRotation(m_rotation);
    desc->setScal(m_scal);
    // The curve, its value and the lesser flag are only passed on; nothing is compared here.
    desc->setConditionLesser(m_conditionLesser);
    desc->setControlValue(m_controlValue);
    desc->setControlCurve(m_controlCurve);
    desc->setDefaultVisibility(m_defaultVisibility);
    return desc;
}

} // namespace QelGame
