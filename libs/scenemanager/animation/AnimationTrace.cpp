/*
 * Plays animations on a joint instance as a tree of reference-counted traces. advance moves times
 * and phases forward through the tree, and evaluate lets a node leave one pose on the instance's
 * pose stack, which its parent then scales and merges. A trace that ends calls replaceWith, which
 * has the parent's replaceChild refill the slot, so the tree can change shape in the middle of an
 * advance and references are held across such calls. Parent pointers are plain and must be kept in
 * step with the slots.
 */
#include "animation/AnimationTrace.h"

#include <cmath>
#include <cstring>

#include "animation/AnimationManager.h"
#include "animation/AnimationValue.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "scenegraph/Joint.h"

namespace {

// Whether a time or phase is no longer the one it was, bit for bit.
bool moved(double before, double after) { return std::memcmp(&before, &after, sizeof before) != 0; }

} // namespace

// ---------------------------------------------------------------------------
CAnimationTrace::CAnimationTrace(CJointInstance* owner, CAnimationTrace* parent, int slot)
    : m_owner(owner ? owner->getTraceOwner() : nullptr), m_parent(parent), m_slot(slot)
{
}

// Does nothing once the owner has gone, so a trace that someone still holds can be changed after
// its instance was destroyed.
void CAnimationTrace::notePoseInputChange()
{
    if (CJointInstance* instance = owner())
        instance->notePoseInputChange();
}

void CAnimationTrace::replaceWith(CAnimationTrace* replacement)
{
    // The parent's slot may hold the last other reference; without this one the two assignments at
    // the end would write to a deleted object.
    qel_refptr<CAnimationTrace> keepAlive(this);
    notePoseInputChange();
    if (m_parent)
        m_parent->replaceChild(this, m_slot, replacement);
    // Cleared after the parent was told, because replaceChild needs the slot number. A second
    // replaceWith then finds no parent and leaves the tree alone.
    m_parent = nullptr;
    m_slot = 0;
}

// ---------------------------------------------------------------------------
CSimpleAnimation::CSimpleAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CAnimationManager* entry,
                                   CAnimationCommandSystem* commands, float speed)
    : CAnimationTrace(owner, parent, slot), m_entry(entry), m_speed(speed), m_commands(commands)
{
}

CSimpleAnimation::~CSimpleAnimation() = default;

void CSimpleAnimation::setTime(double time)
{
    notePoseInputChange();
    m_time = time;
}

bool CSimpleAnimation::advance(double seconds)
{
    const double length = m_entry ? m_entry->getLength() : 0.0;
    const bool repeats = m_entry && m_entry->repeats();
    // An animation that does not repeat is removed on the call after the one that reached its end,
    // so the pose at exactly its length can still be evaluated. Without an entry the length is 0,
    // and a trace at time 0 leaves at once.
    if (m_time >= length && !repeats) {
        replaceWith(nullptr);
        return false;
    }
    const double old = m_time;
    m_time = old + seconds * m_speed;
    if (moved(old, m_time))
        notePoseInputChange();
    // Commands are fired on the time before wrapping. With a length of 2.0, a time of 1.9 and a
    // step of 0.3, this call covers 1.9 to the end; the wrap below then sets the time to 0.2 and
    // fires the commands from 0.0 up to 0.2.
    fireCommands(old, m_time);
    if (m_time >= length) {
        if (repeats) {
            double rest = m_time - length;
            // One wrap is made per step. A rest still as long as the animation, such as 4.0 for a
            // length of 2.0, restarts at 0 instead of replaying the rounds passed over.
            if (rest >= length)
                rest = 0.0;
            if (moved(m_time, rest))
                notePoseInputChange();
            m_time = rest;
            fireCommands(0.0, rest);
        } else {
            if (moved(m_time, length))
                notePoseInputChange();
            m_time = length;
        }
    }
    return true;
}

void CSimpleAnimation::fireCommands(double from, double to)
{
    if (!m_commands)
        return;
    const double length = m_entry ? m_entry->getLength() : 0.0;
    // The step includes from and excludes to, so a command on the border of two steps fires once.
    // A step that reaches the end has no upper bound, so commands placed at or after the length
    // fire as well.
    const bool reachesEnd = to >= length;
    // Hold the list: a callback may stop this trace.
    qel_refptr<CAnimationCommandSystem> commands = m_commands;
    for (int i = 0; i < commands->getCount(); ++i) {
        CAnimationCommand* command = commands->getAt(i);
        if (!command || !(command->time >= from) || (!reachesEnd && !(command->time < to)))
            continue;
        // The owner is asked for again before each command, since the handler of the previous one
        // may have destroyed the instance.
        if (CJointInstance* instance = owner())
            instance->sendAnimationCommand(command->name, command->widget, command->subId);
    }
}

void CSimpleAnimation::evaluate()
{
    if (CJointInstance* instance = owner())
        instance->pushSampledPose(m_entry ? m_entry->getIndex() : -1, m_time);
}

// ---------------------------------------------------------------------------
CAddAnimation::CAddAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CTraceController* controller)
    : CAnimationTrace(owner, parent, slot), m_controller(controller)
{
    // Without a controller there is a single slot, whose trace evaluate passes through unchanged.
    m_slotCount = controller ? controller->getLayerCount() : 1;
    m_children = new qel_refptr<CAnimationTrace>[static_cast<size_t>(m_slotCount)];
}

CAddAnimation::~CAddAnimation()
{
    // The children have to leave while the array still exists: their replaceWith calls back into
    // replaceChild, which writes to it.
    clearChildren();
    delete[] m_children;
    m_controller.release();
}

CAnimationTrace* CAddAnimation::getChild(int slot) const
{
    if (slot < 0 || slot >= m_slotCount)
        return nullptr;
    return m_children[slot].get();
}

void CAddAnimation::setChild(int slot, CAnimationTrace* trace)
{
    // Held first, so that a trace nobody holds yet goes when it is refused.
    qel_refptr<CAnimationTrace> keep(trace);
    if (slot < 0 || slot >= m_slotCount)
        return;
    notePoseInputChange();
    // The old trace must leave before the new one is stored. Its replaceWith comes back through
    // replaceChild and empties the slot, which would otherwise throw out the new trace.
    if (CAnimationTrace* old = m_children[slot].get())
        old->replaceWith(nullptr);
    m_children[slot] = trace;
    if (trace) {
        trace->setParent(this);
        trace->setSlot(slot);
    }
}

void CAddAnimation::clearChildren()
{
    notePoseInputChange();
    for (int i = 0; i < m_slotCount; ++i) {
        if (CAnimationTrace* child = m_children[i].get())
            child->replaceWith(nullptr);
        m_children[i].release();
    }
}

void CAddAnimation::replaceChild(CAnimationTrace* /*child*/, int slot, CAnimationTrace* replacement)
{
    if (slot < 0 || slot >= m_slotCount)
        return;
    notePoseInputChange();
    // This may drop the tree's reference to the departing trace; the one taken in its replaceWith
    // lets it finish clearing its own parent and slot.
    m_children[slot] = replacement;
    if (replacement) {
        replacement->setParent(this);
        replacement->setSlot(slot);
    }
}

bool CAddAnimation::advance(double seconds)
{
    // The slot count is read again after every child: a child may leave.
    for (int i = 0; i < m_slotCount; ++i) {
        // The reference keeps the child alive while it advances, during which it may take itself
        // out of the slot. A replacement that arrives in this slot is first advanced on the next
        // call.
        qel_refptr<CAnimationTrace> child = m_children[i];
        if (child)
            child->advance(seconds);
    }
    return true;
}

void CAddAnimation::evaluate()
{
    CJointInstance* instance = owner();
    if (!instance)
        return;
    if (!m_controller) {
        if (CAnimationTrace* child = getChild(0))
            child->evaluate();
        else
            instance->pushBasePose();
        return;
    }
    // The base pose lies at the bottom. A child pushes one pose above it and popCombine folds that
    // into the pose beneath, so one pose remains after the loop and higher slots act on the result
    // of lower ones. Mask and weight must be applied before the pop, while the child's pose is
    // still on top.
    instance->pushBasePose();
    for (int i = 0; i < m_slotCount; ++i) {
        CAnimationTrace* child = m_children[i].get();
        if (!child)
            continue;
        CTrace* layer = m_controller->getLayer(i);
        child->evaluate();
        if (layer && layer->getMask())
            instance->topPose()->applyMask(*layer->getMask(), true);
        instance->topPose()->scaleWeights(layer ? layer->getWeight() : 1.0f);
        instance->popCombine(layer ? layer->getMode() : 0);
    }
}

SCurveValue CAddAnimation::getCurveValue(const CQelString& curveName)
{
    SCurveValue result;
    if (!m_controller)
        return result;
    for (int i = 0; i < m_slotCount; ++i) {
        CAnimationTrace* child = m_children[i].get();
        if (!child)
            continue;
        CTrace* layer = m_controller->getLayer(i);
        const int mode = layer ? layer->getMode() : 0;
        const float f = layer ? layer->getWeight() : 1.0f;
        const SCurveValue v = child->getCurveValue(curveName);
        // Mode 0 moves the result towards the layer: a result of 4, a layer value of 8 and a
        // weight of 0.25 give 5. Mode 1 adds the weighted layer on top, so the same numbers give 4
        // + 0.25 * 8 = 6. Other modes leave the result as it was.
        if (mode == 0) {
            result.value = v.value * f + (1.0f - f) * result.value;
            result.weight = result.weight * (1.0f - f) + v.weight * f;
        } else if (mode == 1) {
            result.value = (1.0f - f) * result.value + f * (v.value + result.value);
            result.weight = result.weight * (1.0f - f) + f * (v.weight + result.weight);
        }
    }
    return result;
}

namespace {
struct SFindSimple {
    CAnimationManager* entry;
    CSimpleAnimation* found = nullptr;
};
// Returning true ends the walk, so the first match in visiting order wins. Inside a blend that
// order looks at the end being faded to before the one being faded from.
bool findSimple(CAnimationTrace* trace, void* data)
{
    auto* search = static_cast<SFindSimple*>(data);
    auto* simple = dynamic_cast<CSimpleAnimation*>(trace);
    if (simple && (!search->entry || simple->getEntry() == search->entry)) {
        search->found = simple;
        return true;
    }
    return false;
}
} // namespace

CSimpleAnimation* CAddAnimation::findSimpleAnimation(int slot, CAnimationManager* entry)
{
    SFindSimple search{entry};
    CAnimationTrace* start = slot == -1 ? this : getChild(slot);
    if (start)
        start->visit(&findSimple, &search);
    return search.found;
}

// ---------------------------------------------------------------------------
CBlendAnimation::CBlendAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CAnimationTrace* from,
                                 CAnimationTrace* to, double duration)
    : CAnimationTrace(owner, parent, slot), m_duration(duration), m_from(from), m_to(to)
{
    // The target takes slot 0 and the source slot 1, the numbers replaceChild goes by. setParent
    // does not tell an earlier parent, so from here on replaceWith on either end reaches this
    // blend.
    if (m_to) {
        m_to->setParent(this);
        m_to->setSlot(0);
    }
    if (m_from) {
        m_from->setParent(this);
        m_from->setSlot(1);
    }
}

CBlendAnimation::~CBlendAnimation()
{
    // The ends leave (to first, then from) without calling back into this
    // blend, which is past the point where it could take a reference.
    qel_refptr<CAnimationTrace> to = m_to;
    qel_refptr<CAnimationTrace> from = m_from;
    m_to.release();
    m_from.release();
    // An end may have moved on already: advance can hand the target to this blend's parent while
    // m_to still refers to it. Such an end has a different parent by now and must stay where it
    // is.
    for (CAnimationTrace* end : {to.get(), from.get()})
        if (end && end->getParent() == this) {
            end->setParent(nullptr);
            end->replaceWith(nullptr);
        }
}

float CBlendAnimation::fraction() const
{
    // The negated comparison also catches a NaN duration, which then counts as fully faded.
    // Otherwise 0.5 s of a 2 s fade gives 0.25.
    if (!(m_duration > 0.0))
        return 1.0f;
    const double t = m_elapsed / m_duration;
    return static_cast<float>(t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
}

void CBlendAnimation::evaluate()
{
    CJointInstance* instance = owner();
    if (!instance)
        return;
    const float t = fraction();
    // Hold both ends: nothing here should remove them, but a pose must be
    // pushed for each side whatever happens.
    if (m_from)
        m_from->evaluate();
    else
        instance->pushClearedPose();
    // Scaling works on the top of the stack, so it has to happen before the second side is pushed.
    // At a fraction of 0.25 the source counts 0.75 and the target 0.25, and popAdd sums the two
    // into one pose.
    instance->scaleTopPose(1.0f - t);
    if (m_to)
        m_to->evaluate();
    else
        instance->pushClearedPose();
    instance->scaleTopPose(t);
    instance->popAdd();
}

SCurveValue CBlendAnimation::getCurveValue(const CQelString& curveName)
{
    const float t = fraction();
    const SCurveValue a = m_from ? m_from->getCurveValue(curveName) : SCurveValue{};
    const SCurveValue b = m_to ? m_to->getCurveValue(curveName) : SCurveValue{};
    return {(1.0f - t) * a.value + t * b.value, (1.0f - t) * a.weight + t * b.weight};
}

bool CBlendAnimation::advance(double seconds)
{
    // An end that finishes can make the parent drop this blend in the middle of the call, while
    // m_to and m_from are still to be compared.
    qel_refptr<CAnimationTrace> self(this);
    const double before = m_elapsed;
    m_elapsed += seconds;
    if (moved(before, m_elapsed))
        notePoseInputChange();
    if (m_elapsed >= m_duration) {
        qel_refptr<CAnimationTrace> to = m_to;
        // Emptied first so that the destructor finds no target to detach; the local reference
        // carries the trace until the parent has stored it. The source stays in m_from and leaves
        // when the blend is destroyed.
        m_to.release();
        replaceWith(to.get());
        return false;
    }
    // An end that removes itself calls replaceChild, which empties both members and moves the
    // other end up. The local references keep both alive through that, and comparing them with the
    // members afterwards shows whether the blend was already dissolved.
    qel_refptr<CAnimationTrace> to = m_to;
    qel_refptr<CAnimationTrace> from = m_from;
    bool result = true;
    if (to) {
        result = to->advance(seconds);
        if (result) {
            if (from) {
                result = from->advance(seconds);
                if (!result && m_to == to)
                    replaceWith(to.get());
            }
        } else if (from && m_from == from) {
            replaceWith(from.get());
        }
    }
    return result;
}

void CBlendAnimation::replaceChild(CAnimationTrace* /*child*/, int slot, CAnimationTrace* replacement)
{
    qel_refptr<CAnimationTrace> self(this);
    notePoseInputChange();
    if (slot == 0) {
        if (replacement) {
            m_to = replacement;
        } else {
            // When one end goes, the other takes over the blend's own slot in the parent, at full
            // strength and without waiting for the fade. Both members are emptied beforehand so
            // that the destructor does not detach the survivor.
            m_to.release();
            qel_refptr<CAnimationTrace> from = m_from;
            m_from.release();
            replaceWith(from.get());
            return;
        }
    } else if (slot == 1) {
        if (replacement) {
            m_from = replacement;
        } else {
            m_from.release();
            qel_refptr<CAnimationTrace> to = m_to;
            m_to.release();
            replaceWith(to.get());
            return;
        }
    } else {
        return;
    }
    // Reached with slot 0 or 1 and a replacement that is not null; the other cases have returned
    // above.
    replacement->setParent(this);
    replacement->setSlot(slot);
}

bool CBlendAnimation::visit(VisitFn callback, void* data)
{
    // The callback's answer for the blend itself is not used; a true from within either end stops
    // the walk.
    callback(this, data);
    if (m_to && m_to->visit(callback, data))
        return true;
    return m_from ? m_from->visit(callback, data) : false;
}

// ---------------------------------------------------------------------------
CInstancedAnimation::CInstancedAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot,
                                         CBaseAnimation* animation)
    : CAnimationTrace(owner, parent, slot), m_animation(animation)
{
}

CInstancedAnimation::~CInstancedAnimation() = default;

void CInstancedAnimation::setPhase(double phase)
{
    notePoseInputChange();
    m_phase = phase;
}

int CInstancedAnimation::loopMode() const
{
    // Global animations carry a loop mode; another kind of animation, or none, is treated as
    // playing once.
    auto* global = dynamic_cast<CGlobalAnimation*>(m_animation.get());
    return global ? global->getLoopMode() : amOnce;
}

bool CInstancedAnimation::advance(double seconds)
{
    if (!m_animation)
        return true;
    // replaceWith may drop the last outside reference, and the phase is still compared after the
    // switch.
    qel_refptr<CAnimationTrace> self(this);
    const double before = m_phase;
    const double d = m_animation->getDuration(owner());
    // The phase counts durations, not seconds: 1 s of a 4 s animation adds 0.25. A tiny, infinite
    // or NaN duration leaves it unchanged.
    if (d > kMinDuration && std::isfinite(d)) {
        const double step = seconds / d;
        if (std::isfinite(step))
            m_phase += step;
    }
    switch (loopMode()) {
    case amOnce:
        if (m_phase > 1.0)
            replaceWith(nullptr);
        break;
    case amLoop:
        // Exactly 1.0 is kept, so the end itself can be shown, while 1.3 wraps to 0.3.
        if (m_phase > 1.0)
            m_phase -= std::trunc(m_phase);
        break;
    case amPingPong:
        // One period is 2.0, there and back: 2.5 becomes 2 * (1.25 - 1) = 0.5.
        if (m_phase > 2.0)
            m_phase = 2.0 * (m_phase / 2.0 - std::trunc(m_phase / 2.0));
        break;
    case amPingPongOnce:
        if (m_phase > 2.0)
            replaceWith(nullptr);
        break;
    case amClampForever:
        if (m_phase > 1.0)
            m_phase = 1.0;
        break;
    default:
        break;
    }
    if (moved(before, m_phase))
        notePoseInputChange();
    return true;
}

double CInstancedAnimation::evaluationPhase() const
{
    double p = m_phase;
    const int mode = loopMode();
    // On the way back a phase of 1.25 is evaluated at 0.75, and 2.0 is the start again.
    if ((mode == amPingPong || mode == amPingPongOnce) && p > 1.0)
        p = 2.0 - p;
    return p;
}

void CInstancedAnimation::evaluate()
{
    if (m_animation)
        m_animation->evaluate(owner(), evaluationPhase());
    else if (CJointInstance* instance = owner())
        instance->pushBasePose();
}

SCurveValue CInstancedAnimation::getCurveValue(const CQelString& curveName)
{
    return m_animation ? m_animation->getCurveValue(owner(), curveName, evaluationPhase()) : SCurveValue{};
}

// ---------------------------------------------------------------------------
CInstancedBlendTree::CInstancedBlendTree(CJointInstance* owner, CAnimationTrace* parent, int slot, CBlendTree* tree)
    : CAnimationTrace(owner, parent, slot), m_tree(tree)
{
}

CInstancedBlendTree::~CInstancedBlendTree() = default;

// The constructor alone sets m_tree, and from a CBlendTree, which makes this downcast valid.
CBlendTree* CInstancedBlendTree::getTree() const { return static_cast<CBlendTree*>(m_tree.get()); }

void CInstancedBlendTree::setPhase(double phase)
{
    notePoseInputChange();
    m_phase = phase;
}

bool CInstancedBlendTree::advance(double seconds)
{
    if (!m_tree)
        return true;
    const double before = m_phase;
    const double d = m_tree->getDuration(owner());
    // A factor of 0 for very short durations holds the tree still and avoids dividing by zero.
    // There is no loop mode here; the phase wraps at 1 each time.
    m_phase += seconds * (d > CInstancedAnimation::kMinDuration ? 1.0 / d : 0.0);
    if (m_phase > 1.0)
        m_phase -= std::trunc(m_phase);
    // A phase below 0 restarts at 0 and does not wrap, so -0.2 does not become 0.8. An infinite
    // phase turns into NaN in the wrap above and is caught here too.
    if (m_phase < 0.0 || m_phase > 100000.0 || !std::isfinite(m_phase))
        m_phase = 0.0;
    if (moved(before, m_phase))
        notePoseInputChange();
    return true;
}

void CInstancedBlendTree::evaluate()
{
    if (m_tree)
        m_tree->evaluate(owner(), m_phase);
    else if (CJointInstance* instance = owner())
        instance->pushBasePose();
}

SCurveValue CInstancedBlendTree::getCurveValue(const CQelString& curveName)
{
    return m_tree ? m_tree->getCurveValue(owner(), curveName, m_phase) : SCurveValue{};
}
