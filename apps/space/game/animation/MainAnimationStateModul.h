// The root of an entity class's animation setup. Its children are animation
// traces (state machines of animation states) and hang-in points; the
// animation data modules hang off the states. At every registration of the
// class it walks that tree once, assembles one trace controller description
// (every trace, every animation once, every hang-in, the number of animation
// variables) and hands it to the net system, keeping the handle it answers;
// the class's skeletal model gives that handle to each entity's visual model.
// Afterwards only play requests (from the states) and the changed values of
// the animation variables (pushed here every tick) reach the world side.
#pragma once

#include "ai/StateMachine.h"
#include "core/RefPtr.h"

class CTraceController;

namespace QelGame {

class MainAnimationCollectData;

class MainAnimationStateModul : public ParallelStateModul {
public:
    static constexpr int classNumber = 354846;

    explicit MainAnimationStateModul(EntityClass* owner);
    ~MainAnimationStateModul() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MainAnimationStateModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/State Machine"); }
    // The state machine base's properties, parent "ParallelStateModul";
    // children are animation traces.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The change actions; in the world the children that think; then, in
    // any state, every animation variable whose value differs from the
    // world side's is sent.
    void think(EntityInterface* entity, double seconds) override;
    // The children's registration, then a new description assembled and
    // registered; the new handle and bookkeeping replace the old ones.
    void doRegister(CNodeDescription* stateDescription) override;
    // Enters at the entity's entry into the world after its modules.
    bool isParallel() override { return false; }

    // The class's trace controller as the net system made it at the last
    // registration: what the skeletal model hands to NetEntity::setSkeletModel.
    // Null before the first registration and when the net system made none.
    CTraceController* getTraceController() const;
    // The bookkeeping of the last assembly; null before the first.
    MainAnimationCollectData* getCollectData() const;

private:
    qel_refptr<CTraceController> m_traceController;
    qel_refptr<MainAnimationCollectData> m_collectData;
};

} // namespace QelGame
