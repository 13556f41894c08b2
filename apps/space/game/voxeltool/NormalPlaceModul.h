// A line activator that holds a paint box per entity, as a voxel tool
// does, and hides all of its markers whenever one of its rays hits. It
// places nothing and leaves the world unchanged; its hit output never
// fires. Nothing registers it with the class registry or the module store.
#pragma once

#include "logic/LineAktivatorModul.h"

template <class T>
class CDefaultItem;
template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class CPaintBox;

class NormalPlaceModul : public LineAktivatorModul {
public:
    explicit NormalPlaceModul(EntityClass* owner) : LineAktivatorModul(owner) {}

    CQelString getClassName() override { return CQelString(u"NormalPlaceModul"); }
    // The children, then "<name>paintboxobject" (not saved) and
    // "<name>mode" (0, which nothing reads).
    void doRegister(CNodeDescription* stateDescription) override;
    bool needThink() override { return false; }
    void onHitWorld(EntityInterface* user, const CVector3& origin, const CVector3& direction) override;
    // Hides every marker of the entity's paint box, making it when needed.
    void onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                     const CVector3& position, const CVector3& normal, const CIVector3& voxel, int voxelOrientation,
                     float distance, const NetRayResult* result) override;

    // The entity's paint box, made when the item is empty (null when the
    // entity's block has no room for it).
    CPaintBox* getPaintBox(Entity* entity);
    void disablePaintBox(Entity* entity);

private:
    CReferenceItemNoSave<CPaintBox>* m_paintBoxItem = nullptr;
    CDefaultItem<int>* m_modeItem = nullptr;
};

} // namespace QelGame
