// The play tree of a joint instance: CAnimationTrace nodes that advance by
// seconds and evaluate onto the instance's pose stack. CSimpleAnimation plays
// a named entry of the skeleton's own keyframes, CAddAnimation is the layered
// container (the root of every instance), CBlendAnimation cross-fades two
// traces, CInstancedAnimation and CInstancedBlendTree play shared resources
// (a global animation, a blend tree) on one instance.
#pragma once

#include "animation/BaseAnimation.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"

class CAnimationCommandSystem;
class CAnimationManager;
class CBlendTree;
class CGlobalAnimation;
class CJointInstance;
class CSimpleAnimation;
class CTraceController;

// Loop modes of played global animations.
enum EAnimationLoopMode { amOnce = 0, amLoop = 1, amPingPong = 2, amPingPongOnce = 3, amClampForever = 4 };

// The joint instance the traces made for it play on, shared by all of them:
// the instance clears it when it goes, so that a trace still held anywhere
// (in the play tree, or taken out of it by a command handler while it is
// being advanced) no longer reaches it.
class CTraceOwner : public ReferenceQelOB {
public:
    explicit CTraceOwner(CJointInstance* instance) : instance(instance) {}
    CJointInstance* instance;
};

class CAnimationTrace : public ReferenceQelOB {
public:
    using VisitFn = bool (*)(CAnimationTrace* trace, void* data);

    CAnimationTrace(CJointInstance* owner, CAnimationTrace* parent, int slot);

    virtual CJointInstance* getJointInstance() { return owner(); }
    // False when the trace has finished.
    virtual bool advance(double seconds) { return true; }
    // Pushes exactly one pose onto the owner's pose stack.
    virtual void evaluate() {}
    virtual SCurveValue getCurveValue(const CQelString& curveName) = 0;
    // The parent puts the replacement (null: nothing) into this trace's slot;
    // then parent and slot are cleared. The trace stays alive until the call
    // returns, even when the parent held the last reference.
    virtual void replaceWith(CAnimationTrace* replacement);
    virtual void replaceChild(CAnimationTrace* child, int slot, CAnimationTrace* replacement) {}
    virtual bool visit(VisitFn callback, void* data) { return callback(this, data); }

    CAnimationTrace* getParent() const { return m_parent; }
    void setParent(CAnimationTrace* parent) { m_parent = parent; }
    int getSlot() const { return m_slot; }
    void setSlot(int slot) { m_slot = slot; }

protected:
    // Tells the owner that what its pose is built from changed.
    void notePoseInputChange();
    // Null once the owner went.
    CJointInstance* owner() const { return m_owner ? m_owner->instance : nullptr; }

    qel_refptr<CTraceOwner> m_owner;
    CAnimationTrace* m_parent;
    int m_slot;
};

class CSimpleAnimation : public CAnimationTrace {
public:
    CSimpleAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CAnimationManager* entry,
                     CAnimationCommandSystem* commands, float speed);
    ~CSimpleAnimation() override;

    bool advance(double seconds) override;
    void evaluate() override;
    SCurveValue getCurveValue(const CQelString&) override { return {}; }
    // Fires the commands of the step from..to in list order (see advance).
    void fireCommands(double from, double to);

    CAnimationManager* getEntry() const { return m_entry; }
    CAnimationCommandSystem* getCommands() const { return m_commands.get(); }
    double getTime() const { return m_time; }
    void setTime(double time);
    float getSpeed() const { return m_speed; }

private:
    CAnimationManager* m_entry;
    float m_speed;
    double m_time = 0.0;
    qel_refptr<CAnimationCommandSystem> m_commands;
};

class CAddAnimation : public CAnimationTrace {
public:
    CAddAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CTraceController* controller);
    ~CAddAnimation() override;

    bool advance(double seconds) override;
    void evaluate() override;
    SCurveValue getCurveValue(const CQelString& curveName) override;
    void replaceChild(CAnimationTrace* child, int slot, CAnimationTrace* replacement) override;

    int getSlotCount() const { return m_slotCount; }
    // Null for an empty slot or an index outside the slots.
    CAnimationTrace* getChild(int slot) const;
    // A trace already in the slot leaves first; an index outside the slots
    // changes nothing.
    void setChild(int slot, CAnimationTrace* trace);
    void clearChildren();
    CTraceController* getController() const { return m_controller.get(); }
    // The simple animation (of that entry; any entry for null) in the slot's
    // trace; slot -1 visits the container alone.
    CSimpleAnimation* findSimpleAnimation(int slot, CAnimationManager* entry);
    CSimpleAnimation* findFirstSimpleAnimation() { return findSimpleAnimation(0, nullptr); }

private:
    qel_refptr<CAnimationTrace>* m_children = nullptr;
    int m_slotCount = 0;
    qel_refptr<CTraceController> m_controller;
};

class CBlendAnimation : public CAnimationTrace {
public:
    CBlendAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CAnimationTrace* from,
                    CAnimationTrace* to, double duration);
    ~CBlendAnimation() override;

    bool advance(double seconds) override;
    void evaluate() override;
    SCurveValue getCurveValue(const CQelString& curveName) override;
    void replaceChild(CAnimationTrace* child, int slot, CAnimationTrace* replacement) override;
    bool visit(VisitFn callback, void* data) override;

    CAnimationTrace* getFrom() const { return m_from.get(); }
    CAnimationTrace* getTo() const { return m_to.get(); }
    double getElapsed() const { return m_elapsed; }
    double getDuration() const { return m_duration; }

private:
    // elapsed / duration within 0..1 (1 for a duration at or below 0).
    float fraction() const;

    double m_duration;
    double m_elapsed = 0.0;
    qel_refptr<CAnimationTrace> m_from;
    qel_refptr<CAnimationTrace> m_to;
};

class CInstancedAnimation : public CAnimationTrace {
public:
    // A played animation whose duration is at or below this stands still.
    static constexpr double kMinDuration = 0.0001;

    CInstancedAnimation(CJointInstance* owner, CAnimationTrace* parent, int slot, CBaseAnimation* animation);
    ~CInstancedAnimation() override;

    bool advance(double seconds) override;
    void evaluate() override;
    SCurveValue getCurveValue(const CQelString& curveName) override;

    CBaseAnimation* getAnimation() const { return m_animation.get(); }
    double getPhase() const { return m_phase; }
    void setPhase(double phase);
    // The phase the animation is evaluated at (the second half of a
    // ping-pong runs backwards).
    double evaluationPhase() const;

private:
    int loopMode() const;

    qel_refptr<CBaseAnimation> m_animation;
    double m_phase = 0.0;
};

class CInstancedBlendTree : public CAnimationTrace {
public:
    CInstancedBlendTree(CJointInstance* owner, CAnimationTrace* parent, int slot, CBlendTree* tree);
    ~CInstancedBlendTree() override;

    bool advance(double seconds) override;
    void evaluate() override;
    SCurveValue getCurveValue(const CQelString& curveName) override;

    CBlendTree* getTree() const;
    double getPhase() const { return m_phase; }
    void setPhase(double phase);

private:
    qel_refptr<CBaseAnimation> m_tree;
    double m_phase = 0.0;
};
