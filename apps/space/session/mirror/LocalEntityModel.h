// The visual models of a mirrored entity: how it shows itself. LocalEntity
// owns one at a time and forwards every model operation of the world object
// to it; the base answers the defaults below, and each kind overrides what
// it has:
//
//   LocalEntityModel_None     nothing to show (mesh mode 0)
//   LocalEntityModel_Static   a scene group somebody else made and keeps
//                             (mesh mode 1)
//
// The kinds that load model files (copies, described models, skeletons)
// come with the mesh manager.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "engine/MeshDescription.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CAdvBaseMesh;
class CAdvMeshControl;
class CGroup;

namespace QelGame {

class LocalEntity;
class LocalEntityManager;

class LocalEntityModel : public CQelOB {
public:
    ~LocalEntityModel() override = default;
    CQelString getClassName() override { return CQelString(u"LocalEntityModel"); }

    virtual void setOwner(LocalEntity* owner, LocalEntityManager* manager)
    {
        m_owner = owner;
        m_manager = manager;
    }
    // Gives the scene instance back (the entity calls it before deleting
    // the model).
    virtual void release() {}
    // Applies the owner's view mode and collision group to the instance.
    virtual void refresh() {}
    virtual CGroup* getStaticModel() { return nullptr; }
    virtual CQelString getModel() { return CQelString(); }
    virtual CQelString getSkelet() { return CQelString(); }
    virtual void setModel(int /*skin*/, const CQelString& /*model*/) {}
    virtual CQelString getModel(int /*skin*/) { return CQelString(); }
    virtual void resetModel(int /*skin*/) {}
    virtual void setHangInCoordinates(const CQelString& /*hangIn*/, const CQelString& /*model*/,
                                      const TMeshDescription& /*mesh*/, const CVector3& /*position*/,
                                      const CVector3& /*rotation*/, const CVector3& /*scale*/)
    {
    }
    virtual void animation_setNewBlendingTime(int /*layer*/, float /*seconds*/) {}
    virtual float animation_getCurve(const CQelString& /*name*/) { return 0; }
    virtual float animation_getData(int /*index*/) { return 0; }
    virtual void animation_setData(int /*index*/, float /*value*/) {}
    // Logs that a model without skeleton plays no animation.
    virtual void animation_play(int layer, int animation);
    virtual void setHangInModel(const CQelString& /*hangIn*/, const CQelString& /*model*/,
                                const TMeshDescription& /*mesh*/)
    {
    }
    virtual CAdvMeshControl* setHangIn(const CQelString& /*hangIn*/, CAdvBaseMesh* /*description*/)
    {
        return nullptr;
    }
    virtual CQelString getHangIn(const CQelString& /*hangIn*/) { return CQelString(); }
    virtual void resetHangIn(const CQelString& /*hangIn*/) {}
    // The scene node that shows the entity, or null.
    virtual CGroup* getGroup() { return nullptr; }
    virtual void resetAnimation(int /*layer*/) {}
    virtual void playAnimation(int /*layer*/, const CQelString& /*name*/, float /*a*/, float /*b*/, float /*c*/) {}
    virtual void setAnimationSpeed(int /*layer*/, float /*speed*/) {}
    virtual float getAnimationSpeed(int /*layer*/) { return 1.0f; }
    // 0 none, 1 static, 2 copy of a model file, 3 described model, 4 skeleton.
    virtual int getEntityMeshMode() { return 0; }
    // The bone's (hang-in point's) world position and direction of the given
    // local ones; without a skeleton the inputs come back unchanged.
    virtual void getSkeletPosition(const CQelString& /*bone*/, const CVector3& position, const CVector3& direction,
                                   CVector3& worldPosition, CVector3& worldDirection)
    {
        worldPosition = position;
        worldDirection = direction;
    }
    virtual void getHangInPosition(const CQelString& /*hangIn*/, const CVector3& position,
                                   const CVector3& direction, CVector3& worldPosition, CVector3& worldDirection)
    {
        worldPosition = position;
        worldDirection = direction;
    }
    virtual CAdvMeshControl* getMeshControl() { return nullptr; }

    LocalEntity* getOwner() const { return m_owner; }
    LocalEntityManager* getManager() const { return m_manager; }

protected:
    LocalEntity* m_owner = nullptr;
    LocalEntityManager* m_manager = nullptr;
};

class LocalEntityModel_None : public LocalEntityModel {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityModel_None"); }
};

class LocalEntityModel_Static : public LocalEntityModel {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityModel_Static"); }
    // The group shows the entity (owner set), visible and pickable, in the
    // movement model's collision group (0 without an entity); then refresh.
    LocalEntityModel* init(LocalEntity* owner, LocalEntityManager* manager, CGroup* group);
    // Hidden, not pickable, owner cleared; the group stays with its maker.
    void release() override;
    // Without an owner: visible, not pickable, group 0. With one: the
    // movement's group, and the visibility of the view mode (0 shown while
    // the entity is seen from outside, 1 hidden, others kept).
    void refresh() override;
    CGroup* getStaticModel() override { return m_group; }
    CGroup* getGroup() override { return m_group; }
    int getEntityMeshMode() override { return 1; }

private:
    CGroup* m_group = nullptr;
};

// The visibility rule of the models that show an instance: the collision
// group of the owner's movement and the visibility of its view mode.
void refreshModelInstance(CGroup* instance, LocalEntity* owner, int ownerlessGroup);

} // namespace QelGame
