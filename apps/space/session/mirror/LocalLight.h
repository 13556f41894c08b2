// LocalLight: a light of the game logic as a scene light of the client. It
// owns one CLight of the scene world and keeps it at a mirrored entity, in
// one of three attach modes:
//
//   0  not attached: the light sits in the scene root at its position
//   1  follows the parent (setParentFollow): the light stays in the root
//      and its local position and spot direction are taken through the
//      parent's transform again whenever the parent moves
//   2  inside the parent's model group (setParent): it moves with the group
//
// Besides its parent a light may light a second entity (the lit entity).
// The light knows the model groups it lights (the parent's own when light
// parent is set, the lit entity's); they are bound again whenever a model
// or body of either changes, and a model group never outlives its binding.
//
// Lights belong to the module that made them and end with Destroy; the
// entity manager only lists them. Main thread only.
#pragma once

#include <vector>

#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "server/NetInterfaces.h"

class CLight;
class CGroup;

namespace QelGame {

class LocalLight : public NetLight, public LocalManagerRegistrant, public LocalEntityAttachment {
public:
    // A new light in the manager's scene root at the position, listed by
    // the manager.
    LocalLight(LocalEntityManager* manager, const CVector3& position);
    // Leaves the entities' light sets; the scene light goes with its group.
    ~LocalLight() override;
    LocalLight(const LocalLight&) = delete;
    LocalLight& operator=(const LocalLight&) = delete;
    CQelString getClassName() override { return CQelString(u"LocalLight"); }

    // ---- NetLight
    void setParent(NetEntity* net) override { attach(net, 2); }
    void setParentFollow(NetEntity* net) override { attach(net, 1); }
    void setPosition(const CVector3& position) override;
    void setMaxDistance(float distance) override;
    void setAttenuation(const CVector3& attenuation) override;
    void setAmbient(const CVector4& colour) override;
    void setDiffuse(const CVector4& colour) override;
    void setSpecular(const CVector4& colour) override;
    void setFactor(float factor) override;
    void setSpotDirection(const CVector3& direction) override;
    void setSpotCutoff(float degrees) override;
    void setSpotExponent(float exponent) override;
    void setAppearance(const CQelString& appearance) override;
    void setAppearanceStep(float seconds) override;
    void setRandomAppearanceStart(bool random) override;
    // Whether the parent's own model group is lit.
    void setLightGroup(bool grouped) override;
    // Handed to the render light as its shadow flag.
    void setShadow(bool shadow) override;
    // Leaves the manager's list and deletes the light.
    void Destroy() override;

    // ---- what the light adds
    NetEntity* getParent() const { return m_parent; }
    // The parent in mode 1, else none.
    NetEntity* getFollowEntity() const { return m_mode == 1 ? m_parent : nullptr; }
    void setLitEntity(NetEntity* net);
    NetEntity* getLitEntity() const { return m_lit; }
    bool getLightParent() const { return m_lightParent; }
    bool getShadow() const { return m_shadow; }
    int getAttachMode() const { return m_mode; }
    const CVector3& getLocalPosition() const { return m_localPosition; }
    const CVector3& getLocalSpotDirection() const { return m_localDirection; }
    CLight* getSceneLight() const { return m_light; }
    // The model groups the light lights now.
    const std::vector<CGroup*>& getLitGroups() const { return m_litGroups; }
    // The render light's position (the last update's).
    CVector3 getWorldPosition() const;
    // The parent moved: mode 1 places the light again; the scene light and
    // its render light are brought up to date.
    void update();
    void bind();
    // Back to the scene root (when attached and elsewhere); nothing lit.
    void unbind();
    // The parent goes.
    void releaseParent();

    // ---- LocalEntityAttachment
    void entityMoved(LocalEntity* entity) override;
    void entityGone(LocalEntity* entity) override;
    void modelReleasing(LocalEntity* entity) override;
    void modelInstalled(LocalEntity* entity) override;
    void bodyCreated(LocalEntity* entity) override;
    void bodyRemoved(LocalEntity* entity) override;

    // ---- LocalManagerRegistrant
    void managerGone() override;

private:
    void attach(NetEntity* net, int mode);
    // The local position and direction through the parent's transform (mode
    // 1) or as they are.
    void place();
    CGroup* rootGroup() const;

    LocalEntityManager* m_manager;
    LocalEntity* m_parent = nullptr;
    int m_mode = 0;
    CVector3 m_localPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_localDirection{0.0f, 0.0f, 1.0f};
    LocalEntity* m_lit = nullptr;
    bool m_lightParent = true;
    bool m_shadow = false;
    CLight* m_light = nullptr;
    std::vector<CGroup*> m_litGroups;
};

} // namespace QelGame
