// The bookkeeping of one assembly of an entity class's animation
// description: it numbers the animations (in order of first use) and the
// animation variables (by their value source), and builds the description
// of each mask and rename map once, shared by every animation and trace
// that links it. The variable sources are plain pointers to modules of the
// class; a change of the class in the editor registers it again, which
// replaces this object before the next tick reads them.
#pragma once

#include <map>
#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/AnimationDescription.h"
#include "modul/Value.h"

namespace QelGame {

class AnimationMaskModul;
class AnimationRenameMapModul;
class BaseAnimationModul;

class MainAnimationCollectData : public ReferenceQelOB {
public:
    explicit MainAnimationCollectData(CTraceControllerDesc* controller);
    ~MainAnimationCollectData() override;
    CQelString getClassName() override { return CQelString(u"MainAnimationCollectData"); }

    // The variable index of the source: -1 for none; a source already
    // listed keeps its index; a new one is appended.
    virtual int addVariable(IValue<float>* source);
    // The animation index of the module, describing it on first use; -1
    // for none and for a module that describes no animation.
    virtual int getAnimationIndex(BaseAnimationModul* modul);
    // The description at the module's animation index; null for -1 and for
    // a module whose description is still being built (a blend space that
    // reaches itself through its children).
    virtual CBaseAnimationDesc* getAnimationDesc(BaseAnimationModul* modul);
    // The index recorded for the module, -1 when none is.
    virtual int findAnimationIndex(BaseAnimationModul* modul);
    // Appends the module's description to the controller's animation list
    // and answers its index; a module recorded already keeps its first.
    virtual int addAnimation(BaseAnimationModul* modul, CBaseAnimationDesc* description);
    // The shared description of the mask, respectively rename map, built on
    // first use; null for none.
    virtual CAnimationMaskDesc* getMaskDesc(AnimationMaskModul* mask);
    virtual CAnimationRenameMapDesc* getRenameMapDesc(AnimationRenameMapModul* map);

    CTraceControllerDesc* getControllerDesc() const { return m_collector.getRoot(); }
    int getVariableCount() const { return m_collector.getVariableCount(); }
    // The source of the variable index; null outside the list.
    IValue<float>* getVariable(int index) const;

private:
    CAnimationDescriptionCollector m_collector;
    std::map<BaseAnimationModul*, int> m_animationIndices;
    std::set<BaseAnimationModul*> m_building;
    std::map<AnimationMaskModul*, qel_refptr<CAnimationMaskDesc>> m_masks;
    std::map<AnimationRenameMapModul*, qel_refptr<CAnimationRenameMapDesc>> m_renameMaps;
};

} // namespace QelGame
