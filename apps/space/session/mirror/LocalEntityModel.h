// The visual models of a mirrored entity: how it shows itself. LocalEntity
// owns one at a time and forwards every model operation of the world object
// to it; the base answers the defaults below, and each kind overrides what
// it has:
//
//   LocalEntityModel_None     nothing to show (mesh mode 0)
//   LocalEntityModel_Static   a scene group somebody else made and keeps
//                             (mesh mode 1)
//
//   LocalEntityModel_Clone    a pooled instance of a cached model file
//                             (mesh mode 2)
//   LocalEntityModel_AdvClone an advanced model built from a model
//                             description (mesh mode 3)
//   LocalEntityModel_Skelet   a joint instance of a cached skeleton with skins
//                             and hang-ins (mesh mode 4)
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/Command.h"
#include "description/ModelDescription.h"
#include "engine/MeshDescription.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CAdvancedMeshController;
class CAdvancedModelInstance;
class CAdvBaseMesh;
class CAdvMeshControl;
class CGroup;
class CJointInstance;
class CTraceController;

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

// Group messages of a model's instance go to the owner entity's message
// callback, sent by the entity's server object; dropped without either.
class CLocalMessageCallback : public CGroupMessageCallback {
public:
    explicit CLocalMessageCallback(LocalEntity* owner) : m_owner(owner) {}
    CQelString getClassName() override { return CQelString(u"CLocalMessageCallback"); }
    void receiveGroupMessage(CGroup* group, const CQelString& name, int a, int b) override;
    void ownerGone() { m_owner = nullptr; }

private:
    LocalEntity* m_owner;
};

class LocalEntityModel_Clone : public LocalEntityModel {
public:
    CQelString getClassName() override { return CQelString(u"LocalEntityModel_Clone"); }
    // An instance group of the model below the scene root, with a message
    // callback for the entity; then refresh.
    LocalEntityModel* init(LocalEntity* owner, const TMeshDescription& mesh, LocalEntityManager* manager,
                           const CQelString& model);
    // The instance goes back to the mesh manager.
    void release() override;
    // The visibility rule; an entity's clone delivers no group messages.
    void refresh() override;
    CQelString getModel() override { return m_modelName; }
    CGroup* getGroup() override { return m_instance; }
    int getEntityMeshMode() override { return 2; }
    const TMeshDescription& getMeshDescription() const { return m_mesh; }

private:
    CGroup* m_instance = nullptr;
    CQelString m_modelName;
    TMeshDescription m_mesh;
};

class LocalEntityModel_AdvClone : public LocalEntityModel {
public:
    ~LocalEntityModel_AdvClone() override;
    CQelString getClassName() override { return CQelString(u"LocalEntityModel_AdvClone"); }
    // The described model below the scene root, holding the description
    // and the mesh control; then refresh.
    LocalEntityModel* init(LocalEntity* owner, LocalEntityManager* manager, CAdvancedMeshController* description);
    void release() override;
    void refresh() override;
    CGroup* getGroup() override;
    int getEntityMeshMode() override { return 3; }
    CAdvMeshControl* getMeshControl() override { return m_control.get(); }
    CAdvancedModelInstance* getInstance() const { return m_instance; }

private:
    CAdvancedModelInstance* m_instance = nullptr;
    qel_refptr<CAdvBaseMesh> m_description;
    qel_refptr<CAdvMeshControl> m_control;
};

class LocalEntityModel_Skelet : public LocalEntityModel {
public:
    // Skins of one skeleton: indexes from 0 up to this (exclusive); others
    // are ignored.
    static constexpr int kMaxSkins = 64;

    CQelString getClassName() override { return CQelString(u"LocalEntityModel_Skelet"); }
    // A joint instance of the skeleton below the scene root, placed inside
    // the entity by the offset, without skins, with a message callback;
    // then refresh.
    LocalEntityModel* init(LocalEntity* owner, LocalEntityManager* manager, const CQelString& skeleton,
                           const TMeshDescription& mesh, CTraceController* skin, const CVector3& position,
                           const CVector3& rotation, const CVector3& scale);
    void release() override;
    void refresh() override;
    CQelString getSkelet() override { return m_skeletonName; }
    // Skin index: the first mesh group of the model file.
    void setModel(int skin, const CQelString& model) override;
    CQelString getModel(int skin) override;
    void resetModel(int skin) override;
    void setHangInModel(const CQelString& hangIn, const CQelString& model, const TMeshDescription& mesh) override;
    void setHangInCoordinates(const CQelString& hangIn, const CQelString& model, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scale) override;
    // A new control over the mesh now hanging at the points of that name
    // (null when no point bears it).
    CAdvMeshControl* setHangIn(const CQelString& hangIn, CAdvBaseMesh* description) override;
    void resetHangIn(const CQelString& hangIn) override;
    void resetAnimation(int layer) override;
    void playAnimation(int layer, const CQelString& name, float a, float b, float c) override;
    void animation_setNewBlendingTime(int layer, float seconds) override;
    float animation_getCurve(const CQelString& name) override;
    float animation_getData(int index) override;
    // Stored (and counted as a change) only when it differs by 0.001 or more.
    void animation_setData(int index, float value) override;
    void animation_play(int layer, int animation) override;
    void setAnimationSpeed(int /*layer*/, float speed) override { m_speed = speed; }
    float getAnimationSpeed(int /*layer*/) override { return m_speed; }
    CGroup* getGroup() override;
    int getEntityMeshMode() override { return 4; }
    void getSkeletPosition(const CQelString& bone, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override;
    void getHangInPosition(const CQelString& hangIn, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override;
    CJointInstance* getInstance() const { return m_instance; }

private:
    CAdvMeshControl* attach(const CQelString& hangIn, CAdvBaseMesh* description, bool control);

    float m_speed = 1.0f;
    TMeshDescription m_mesh;
    CJointInstance* m_instance = nullptr;
    CQelString m_skeletonName;
    qel_refptr<CAdvMeshControl> m_lastControl;
};

// The visibility rule of the models that show an instance: the collision
// group of the owner's movement and the visibility of its view mode.
void refreshModelInstance(CGroup* instance, LocalEntity* owner, int ownerlessGroup);

} // namespace QelGame
