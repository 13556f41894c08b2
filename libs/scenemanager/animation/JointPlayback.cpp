// Animation playback of joint instances: the trace controller, the root
// trace, the world-time advance, playing and stopping layers, variables,
// local data and the per-frame update.
#include <cmath>
#include <limits>
#include <string>

#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "animation/AnimationValue.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"
#include "text/NumberFormat.h"

CJointInstance::CJointInstance(CGroup* parent, CWorld* world, CTraceController* controller)
    : CJointInstance(parent, world)
{
    setTraceController(controller);
}

// Binds the instance to a controller and sizes the per-instance state to it: variables go back to
// 0, layer infos to their defaults and local data to null. Values set under the previous
// controller are lost. A null controller leaves all three arrays empty.
void CJointInstance::setTraceController(CTraceController* controller)
{
    // Only an existing root is cleared; without this test getRootTrace would build one just to
    // empty it. This runs while m_traceController still names the old controller.
    if (m_rootTrace)
        getRootTrace()->clearChildren();
    notePoseInputChange();
    m_traceController = controller;
    m_rootTrace = new CAddAnimation(this, nullptr, 0, controller);
    m_variables.assign(controller ? static_cast<size_t>(controller->getVariableCount()) : 0, 0.0f);
    m_variableChangeCounter = 0;
    m_layerInfos.assign(controller ? static_cast<size_t>(controller->getLayerCount()) : 0, SLayerInfo());
    m_localData.assign(controller ? static_cast<size_t>(controller->getInstanceDataCount()) : 0,
                       qel_refptr<ReferenceQelOB>());
}

CTraceController* CJointInstance::getTraceController() const
{
    return static_cast<CTraceController*>(m_traceController.get());
}

CAddAnimation* CJointInstance::getRootTrace()
{
    // Built on first use, so callers use the result without a null test. stopLayer and
    // getCurveValue can therefore create the root too.
    if (!m_rootTrace) {
        notePoseInputChange();
        m_rootTrace = new CAddAnimation(this, nullptr, 0, getTraceController());
    }
    return static_cast<CAddAnimation*>(m_rootTrace.get());
}

// Advances by the world time passed since the last call. With the last time at 12.0 and the world
// at 12.5 the step is 0.5, and a second call at 12.5 steps 0, so playing and updating in one frame
// do not count time twice.
void CJointInstance::advanceAnimation()
{
    const double clock = getWorld() ? getWorld()->getWorldTime() : 0.0;
    const double step = clock - m_lastAnimationTime;
    // Stored before the advance, so that a nested call made while the traces run sees a step of 0
    // instead of the same step again.
    m_lastAnimationTime = clock;
    // The reference keeps the root alive if something run by the advance replaces m_rootTrace.
    qel_refptr<CAddAnimation> root(getRootTrace());
    root->advance(step);
}

// Moves the time mark without advancing the traces, so the time passed since then is skipped. With
// the mark at 10 and the world at 25, an advance at 25.1 steps 0.1 and not 15.1.
void CJointInstance::syncAnimationTime()
{
    notePoseInputChange();
    m_lastAnimationTime = getWorld() ? getWorld()->getWorldTime() : 0.0;
}

// Returns false when the instance went away during the advance. The caller must then return at
// once without touching a member.
bool CJointInstance::advanceAnimationChecked()
{
    SGoneFlag flag(this);
    advanceAnimation();
    return !flag.gone;
}

void CJointInstance::playAnimation(int layer, int animationId, float blendTime)
{
    // The advance comes first, so that the new trace does not receive time that passed before it
    // was started.
    if (!advanceAnimationChecked())
        return;
    CAddAnimation* root = getRootTrace();
    if (layer < 0 || layer >= root->getSlotCount())
        return;
    CTraceController* controller = getTraceController();
    // The id is a position in the controller's animation list. An id that yields no animation
    // leaves fresh empty, and the layer is then cleared at the end.
    CBaseAnimation* animation = controller ? controller->getAnimation(animationId) : nullptr;
    qel_refptr<CAnimationTrace> fresh;
    if (auto* global = dynamic_cast<CGlobalAnimation*>(animation))
        fresh = new CInstancedAnimation(this, nullptr, 0, global);
    else if (auto* tree = dynamic_cast<CBlendTree*>(animation))
        fresh = new CInstancedBlendTree(this, nullptr, 0, tree);
    // Holds the old trace while the root lets go of it below.
    qel_refptr<CAnimationTrace> old(root->getChild(layer));
    // A blend time of 0.01 or less is a hard cut. The time stored by setLayerBlendTime is not read
    // here; the caller passes the one to use.
    if (blendTime > 0.01f && old && fresh) {
        // Take the old trace out without ending it, then fade from it.
        root->replaceChild(old.get(), layer, nullptr);
        // Parent and slot are reset before the trace becomes the fading end of the blend, so it no
        // longer refers to its place under the root.
        old->setParent(nullptr);
        old->setSlot(0);
        root->setChild(layer, new CBlendAnimation(this, nullptr, 0, old.get(), fresh.get(), blendTime));
        return;
    }
    // No cross-fade without both ends: the new trace (or nothing) replaces.
    root->setChild(layer, fresh.get());
}

void CJointInstance::stopLayer(int layer)
{
    if (CAnimationTrace* trace = getRootTrace()->getChild(layer))
        trace->replaceWith(nullptr);
}

void CJointInstance::stopAllLayers() { getRootTrace()->clearChildren(); }

int CJointInstance::getLayerCount() const
{
    const CTraceController* controller = getTraceController();
    return controller ? controller->getLayerCount() : 0;
}

float CJointInstance::getLayerBlendTime(int layer) const
{
    if (layer < 0 || layer >= static_cast<int>(m_layerInfos.size()))
        return 0.0f;
    return m_layerInfos[static_cast<size_t>(layer)].blendTime;
}

void CJointInstance::setLayerBlendTime(int layer, float seconds)
{
    if (layer >= 0 && layer < static_cast<int>(m_layerInfos.size()))
        m_layerInfos[static_cast<size_t>(layer)].blendTime = seconds;
}

float CJointInstance::getVariable(int index) const
{
    if (index < 0 || index >= getVariableCount())
        return 0.0f;
    return m_variables[static_cast<size_t>(index)];
}

void CJointInstance::setVariable(int index, float value)
{
    if (index < 0 || index >= getVariableCount())
        return;
    float& stored = m_variables[static_cast<size_t>(index)];
    // Compares with the stored value, so small steps add up: from 0, setting 0.0005 is ignored but
    // 0.0012 is then taken. The negated form also rejects NaN, which a plain less-than test would
    // let through.
    if (!(std::fabs(stored - value) >= 0.001f))
        return;
    stored = value;
    ++m_variableChangeCounter;
    notePoseInputChange();
}

ReferenceQelOB* CJointInstance::getLocalData(int index) const
{
    if (index < 0 || index >= getLocalDataCount())
        return nullptr;
    return m_localData[static_cast<size_t>(index)].get();
}

void CJointInstance::setLocalData(int index, ReferenceQelOB* data)
{
    if (index >= 0 && index < getLocalDataCount()) {
        m_localData[static_cast<size_t>(index)] = data;
        notePoseInputChange();
    }
}

float CJointInstance::getCurveValue(const CQelString& curveName) { return getRootTrace()->getCurveValue(curveName).value; }

// While commands are held they queue in firing order; otherwise the message goes out immediately.
void CJointInstance::sendAnimationCommand(const CQelString& name, int widget, int subId)
{
    if (m_holdCommands) {
        m_heldCommands.push_back({name, widget, subId});
        return;
    }
    sendMessage(name, widget, subId);
}

bool CJointInstance::sendHeldCommands()
{
    // True means the instance still exists, not that something was sent.
    if (m_holdCommands || m_heldCommands.empty())
        return true;
    // Taken first: a handler may fire or hold further commands.
    std::vector<SHeldCommand> held;
    held.swap(m_heldCommands);
    SGoneFlag flag(this);
    for (const SHeldCommand& command : held) {
        sendMessage(command.name, command.widget, command.subId);
        // Checked after each message, because a handler may remove the instance. The list being
        // walked is a local, so it outlives the members.
        if (flag.gone)
            return false;
    }
    return true;
}

// Held commands go out before time moves on, and the pose is evaluated only if the instance
// survived both steps. False tells the caller that it is gone.
bool CJointInstance::updateAnimation()
{
    if (!sendHeldCommands() || !advanceAnimationChecked())
        return false;
    evaluateAndApply();
    return true;
}

void CJointInstance::evaluateAndApply()
{
    // Nothing applied leaves the joints as they were.
    m_lastPoseWhole = false;
    // The pose is applied only if evaluation left exactly one more on the stack. From depth 2,
    // ending at 3 applies the top one; ending at 2 or 4 applies nothing. The loop then returns the
    // stack to 2.
    const int depth = getPoseDepth();
    getRootTrace()->evaluate();
    if (getPoseDepth() == depth + 1)
        applyTopPose();
    while (getPoseDepth() > depth)
        popPose();
}

CSimpleAnimation* CJointInstance::findFirstSimpleAnimation() { return getRootTrace()->findFirstSimpleAnimation(); }

namespace {

// The number at the start of text[from, to), read without the locale; false
// when it does not fit (a time that is not finite, an integer beyond 32 bits).
bool readTime(const CQelString& text, int from, int to, double& time)
{
    time = toDouble(CQelString(text, from, to - from));
    return std::isfinite(time);
}

bool readInteger(const CQelString& text, int from, int to, int& value)
{
    const CQelString part(text, from, to - from);
    value = toInt(part);
    // A result at an int limit may stand for a number out of range, so it is read again as a
    // double: 2147483647 passes, 2147483648 does not.
    if (value != std::numeric_limits<int>::max() && value != std::numeric_limits<int>::min())
        return true;
    const double wide = toDouble(part);
    return wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max();
}

int findUnit(const CQelString& text, char16_t unit, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (*text.at(i) == unit)
            return i;
    return -1;
}

} // namespace

// Reads a name followed by commands of the form $time:widgetXsubId. For walk$0.5:3X7 the name is
// walk, the time 0.5, the widget 3 and the sub id 7.
void CJointInstance::playSimpleAnimation(int layer, const CQelString& specification, float speed)
{
    if (!advanceAnimationChecked())
        return;
    const int length = specification.length();
    int end = findUnit(specification, u'$', 0, length);
    const CQelString name(specification, 0, end < 0 ? length : end);
    qel_refptr<CAnimationCommandSystem> commands;
    while (end >= 0) {
        const int start = end + 1;
        // end moves to the next separator before any check, so continue skips just the malformed
        // command and the loop still finishes.
        end = findUnit(specification, u'$', start, length);
        const int stop = end < 0 ? length : end;
        const int colon = findUnit(specification, u':', start, stop);
        const int x = colon < 0 ? -1 : findUnit(specification, u'X', colon + 1, stop);
        if (x < 0)
            continue;
        double time = 0.0;
        int widget = 0, subId = 0;
        if (!readTime(specification, start, colon, time) || !readInteger(specification, colon + 1, x, widget)
            || !readInteger(specification, x + 1, stop, subId))
            continue;
        // Created for the first valid command; without one the animation gets a null command
        // system.
        if (!commands)
            commands = new CAnimationCommandSystem();
        commands->addCommand(time, CQelString(), widget, subId);
    }
    CAnimationManager* entry = nullptr;
    if (CJoint* skeleton = getSkeleton())
        for (CGroup* holder : {static_cast<CGroup*>(skeleton), skeleton->getSkeletonRootSlot(), skeleton->getParentGroup()})
            if (holder && !entry)
                entry = holder->findAnimationEntry(name);
    getRootTrace()->setChild(layer, entry ? new CSimpleAnimation(this, nullptr, 0, entry, commands.get(), speed)
                                          : nullptr);
}
