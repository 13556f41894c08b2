#include "animation/MainAnimationStateModul.h"

#include "animation/TraceController.h"

namespace QelGame {

class MainAnimationCollectData : public ReferenceQelOB {};

MainAnimationStateModul::MainAnimationStateModul(EntityClass* owner) : ParallelStateModul(owner) {}

MainAnimationStateModul::~MainAnimationStateModul() = default;

void MainAnimationStateModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ParallelStateModul::describeProperties(op, flags);
}

void MainAnimationStateModul::think(EntityInterface* entity, double seconds)
{
    ParallelStateModul::think(entity, seconds);
}

void MainAnimationStateModul::doRegister(CNodeDescription* stateDescription)
{
    ParallelStateModul::doRegister(stateDescription);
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
