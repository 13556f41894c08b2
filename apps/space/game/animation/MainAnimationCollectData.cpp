#include "animation/MainAnimationCollectData.h"

#include "animation/AnimationModuls.h"
#include "animation/AnimationStates.h"

namespace QelGame {

MainAnimationCollectData::MainAnimationCollectData(CTraceControllerDesc* controller) : m_collector(controller) {}

MainAnimationCollectData::~MainAnimationCollectData() = default;

int MainAnimationCollectData::addVariable(IValue<float>* source)
{
    return m_collector.getVariableIndex(source);
}

IValue<float>* MainAnimationCollectData::getVariable(int index) const
{
    // Every key was given as an IValue<float>*, so it converts back.
    return static_cast<IValue<float>*>(const_cast<void*>(m_collector.getVariableKey(index)));
}

int MainAnimationCollectData::getAnimationIndex(BaseAnimationModul* modul)
{
    const int found = findAnimationIndex(modul);
    if (found != -1 || !modul)
        return found;
    if (!dynamic_cast<AnimationModul*>(modul) && !dynamic_cast<MotionBlendingModul*>(modul))
        return -1;
    m_building.insert(modul);
    modul->createDescription(this);
    m_building.erase(modul);
    return findAnimationIndex(modul);
}

CBaseAnimationDesc* MainAnimationCollectData::getAnimationDesc(BaseAnimationModul* modul)
{
    const int index = getAnimationIndex(modul);
    CTraceControllerDesc* controller = getControllerDesc();
    // A blend space reached again through its own children would hold its
    // own description: the child gets none, as one without an animation.
    if (index == -1 || !controller || m_building.count(modul))
        return nullptr;
    return controller->getAnimations(index);
}

int MainAnimationCollectData::findAnimationIndex(BaseAnimationModul* modul)
{
    auto found = m_animationIndices.find(modul);
    return found == m_animationIndices.end() ? -1 : found->second;
}

int MainAnimationCollectData::addAnimation(BaseAnimationModul* modul, CBaseAnimationDesc* description)
{
    // The index is the position the description takes in the list, so the
    // list and the recorded indices agree however often this is called.
    CTraceControllerDesc* controller = getControllerDesc();
    const int index = controller ? controller->getAnimationsCount() : static_cast<int>(m_animationIndices.size());
    m_animationIndices.emplace(modul, index);
    if (controller)
        controller->addAnimations(description);
    return index;
}

CAnimationMaskDesc* MainAnimationCollectData::getMaskDesc(AnimationMaskModul* mask)
{
    if (!mask)
        return nullptr;
    qel_refptr<CAnimationMaskDesc>& cached = m_masks[mask];
    if (!cached)
        cached = mask->createMaskDesc();
    return cached.get();
}

CAnimationRenameMapDesc* MainAnimationCollectData::getRenameMapDesc(AnimationRenameMapModul* map)
{
    if (!map)
        return nullptr;
    qel_refptr<CAnimationRenameMapDesc>& cached = m_renameMaps[map];
    if (!cached)
        cached = map->createRenameMapDesc();
    return cached.get();
}

} // namespace QelGame
