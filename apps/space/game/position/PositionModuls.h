// Modules that produce positions for other modules. PositionGenerator emits a
// burst of positions on its generate event: the named groups of the entity's
// model, or a random number of random points inside the entity's box.
// PositionVectorModul and PositionFromGroupModul answer a point computed once
// per entity when it is created; TransformModul transforms its input with one
// of the world object's coordinate transforms.
#pragma once

#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "movement/ModulInputs.h"
#include "server/NetInterfaces.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class PositionGenerator : public EntityModulContainer {
public:
    using Output = EventSource3P<CVector3, CVector3, CQelString>;
    // More positions than this are never emitted by one random burst.
    static constexpr int maxRandomCount = 1000;

    // Makes the output ("P1" position, "P2" the three angles, "P3" text).
    explicit PositionGenerator(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"PositionGenerator"); }
    Output* getOutput() const { return m_output; }

    // Fires the output to the entity itself.
    virtual void emitPosition(EntityInterface* entity, const CVector3& position, const NetRotation& rotation,
                              const CQelString& text);
    // Group mode when the use-groups input says so, else random mode.
    virtual void generate(EntityInterface* entity);
    // How many positions a random burst emits for the counts and the draw:
    // a + r * (b - a) rounded up, none below 1, at most maxRandomCount.
    static int randomCount(int minimum, int maximum, float draw);
    // The box shrunk by the margin on each axis, or to its middle where it
    // is not wider than twice the margin.
    static CBox shrunkBox(const CBox& box, float margin);

    ORB_MODUL_INPUT(CQelString, GroupNameInput, CQelString(u"BREAKPOSITION"))
    ORB_MODUL_INPUT(int, MinimumCountInput, 3)
    ORB_MODUL_INPUT(int, MaximumCountInput, 6)
    ORB_MODUL_INPUT(CQelString, TextInput, CQelString())
    ORB_MODUL_INPUT(bool, UseGroupsInput, false)
    // Not finite: the fallback.
    ORB_MODUL_INPUT(float, MarginInput, 0.25f)

private:
    void generateFromGroups(EntityInterface* entity);
    void generateRandom(EntityInterface* entity);
    Output* m_output = nullptr; // child
};

// Mode 0..11: a face of the box moved in by the offset, or across the box.
class PositionVectorModul : public EntityModul, public IValue<CVector3> {
public:
    explicit PositionVectorModul(EntityClass* owner) : EntityModul(owner) {}
    CQelString getClassName() override { return CQelString(u"PositionVectorModul"); }

    void setOffsetSource(IValue<float>* source) { m_offset = source; }
    IValue<float>* getOffsetSource() const { return m_offset; }
    float getOffset(Entity* entity);
    void setModeSource(IValue<int>* source) { m_modeSource = source; }
    // The stored point.
    CVector3 getValue(Entity* entity) override;
    // The point for the entity now; without a world object the entity's
    // position stands for the box's centre and the box is empty.
    virtual CVector3 computePosition(Entity* entity);
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    CVector3 getStoredVector(Entity* entity);
    void setStoredVector(Entity* entity, const CVector3& value);

    // "<name>Vector", (1, 0, 0).
    void doRegister(CNodeDescription* stateDescription) override;
    // Computes and stores the point.
    void aftercreate(EntityInterface* entity) override;

private:
    IValue<float>* m_offset = nullptr; // not held
    IValue<int>* m_modeSource = nullptr;
    int m_mode = 0;
    CDefaultItem<CVector3>* m_vector = nullptr; // owned by the state description
};

// The entity's position when it was created.
class PositionFromGroupModul : public EntityModul, public IValue<CVector3> {
public:
    explicit PositionFromGroupModul(EntityClass* owner) : EntityModul(owner) {}
    CQelString getClassName() override { return CQelString(u"PositionFromGroupModul"); }
    CVector3 getValue(Entity* entity) override { return getStoredPosition(entity); }
    CVector3 getStoredPosition(Entity* entity);
    // "<name>Position", (0, 0, 0).
    void doRegister(CNodeDescription* stateDescription) override;
    void aftercreate(EntityInterface* entity) override;

private:
    CDefaultItem<CVector3>* m_position = nullptr; // owned by the state description
};

class TransformModul : public EntityModul {
public:
    enum Mode {
        toWorld = 0,
        fromView = 1,
        viewFollowing = 2,
        toGroup = 3,
        toWorldNormal = 4,
        fromViewNormal = 5,
        toGroupNormal = 6
    };

    explicit TransformModul(EntityClass* owner) : EntityModul(owner) {}
    CQelString getClassName() override { return CQelString(u"TransformModul"); }
    IValue<CVector3>* getInput() const { return m_input; }
    void setInput(IValue<CVector3>* input) { m_input = input; }
    CVector3 evaluateInput(Entity* entity);
    unsigned getMode() const { return m_mode; }
    void setMode(unsigned mode) { m_mode = mode; }
    // The input transformed by the mode through the entity's (or its
    // holders') world object; the input itself without one or for modes 7
    // and above.
    virtual CVector3 getTransformed(Entity* entity);
    using OutputPositionSource = NestedSource<TransformModul, CVector3, &TransformModul::getTransformed>;
    OutputPositionSource* getOutput() { return &m_output; }

    // The input's offset from the body placed at the eye, raised or lowered
    // by up to its length as far as the view looks up or down.
    static CVector3 viewFollowingPoint(NetEntity* net, const CVector3& v);

private:
    IValue<CVector3>* m_input = nullptr; // not held
    unsigned m_mode = 1;
    OutputPositionSource m_output{this};
};

} // namespace QelGame
