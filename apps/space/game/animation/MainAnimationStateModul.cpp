/*
 * Assembles the trace controller when the class registers and then, on each tick, feeds the
 * animation variables of an entity to its world object. Both halves share the collector:
 * registration numbers the value sources, and the tick writes each value under that same number.
 */
#include "animation/MainAnimationStateModul.h"

#include <cmath>

#include "animation/AnimationTrace.h"
#include "animation/MainAnimationCollectData.h"
#include "animation/TraceController.h"
#include "description/AnimationDescription.h"
#include "description/ModelDescription.h"
#include "entity/Entity.h"
#include "server/NetInterfaces.h"
#include "store/DescOperator.h"

namespace QelGame {

MainAnimationStateModul::MainAnimationStateModul(EntityClass* owner) : ParallelStateModul(owner) {}

MainAnimationStateModul::~MainAnimationStateModul() = default;

void MainAnimationStateModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ParallelStateModul::describeProperties(op, flags);
    op->setParent(u"ParallelStateModul");
    op->addAllowedChildType(SCode(AnimationTraceModul::classNumber));
}

void MainAnimationStateModul::think(EntityInterface* entity, double seconds)
{
    ParallelStateModul::think(entity, seconds);
    MainAnimationCollectData* collect = m_collectData.get();
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    // Before the first registration there is no collector, so only the base class's tick runs.
    if (!collect || !net)
        return;
    for (int i = 0; i < collect->getVariableCount(); ++i) {
        IValue<float>* source = collect->getVariable(i);
        float value = source ? source->getValue(entity) : 0.0f;
        // A source may yield infinity or not-a-number; zero is sent in its place.
        if (!std::isfinite(value))
            value = 0;
        // A stored value that is not a number differs from every value.
        if (!(net->animation_getData(i) == value))
            net->animation_setData(i, value);
    }
}

void MainAnimationStateModul::doRegister(CNodeDescription* stateDescription)
{
    ParallelStateModul::doRegister(stateDescription);
    qel_refptr<CTraceControllerDesc> controller(new CTraceControllerDesc());
    // A fresh collector restarts animation and variable numbering at 0, matching the new, empty
    // controller description.
    m_collectData = new MainAnimationCollectData(controller.get());
    controller->setName(getName());
    for (int i = 0; i < getModulCount(); ++i)
        if (auto* trace = dynamic_cast<AnimationTraceModul*>(getModul(i)))
            trace->buildTrace(controller.get(), m_collectData.get());
    // The count is final only after the trace loop, since describing blend spaces adds variables.
    // Hang-ins add none.
    controller->setVariableCount(m_collectData->getVariableCount());
    for (int i = 0; i < getModulCount(); ++i) {
        if (auto* hangIn = dynamic_cast<HangInModul*>(getModul(i))) {
            qel_refptr<CHangInDesc> desc(hangIn->createHangInDesc());
            controller->addHangIns(desc.get());
        }
    }
    NetSystem* system = getNetSystem();
    // Comes last so that the net system receives the complete description. Without a net system
    // the controller is null, yet the indices and the collector stay set.
    m_traceController = system ? system->createTraceController(controller.get()) : nullptr;
}

CTraceController* MainAnimationStateModul::getTraceController() const
{
    return m_traceController.get();
}

MainAnimationCollectData* MainAnimationStateModul::getCollectData() const
{
    return m_collectData.get();
}

} // namespace QelGame
