// The model module of animated characters (the player, monsters, animals).
// On entering the world the entity's world object gets a skeleton model
// placed inside the entity by an internal position, rotation and scale,
// playing what the trace controller of the class's main animation state
// machine chooses, the skin in slot 0, the bounding box with the class's
// collision system, and, for a player, the first- or third-person view. The
// figure's skins, hang-ins and animation go to the entity's world object and
// the first-person ones to the player (nothing for an entity that is no
// player); each hang-in passes one of the module's two hang-in mesh
// descriptions.
#pragma once

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "model/ModelModul.h"
#include "modul/Value.h"
#include "text/QelString.h"

class CTraceController;

namespace QelGame {

class MainAnimationStateModul;

class SkeletModelModul : public ModelModul {
public:
    static constexpr int classNumber = 5637367;
    static constexpr float defaultViewDistance = 4.0f;

    explicit SkeletModelModul(EntityClass* owner);
    ~SkeletModelModul() override;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SkeletModelModul"); }
    CQelString getCategory() override { return CQelString(u"Rendering/Model"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // The children's items, then the class's collision system, replacing
    // the one held.
    void doRegister(CNodeDescription* stateDescription) override;
    // Skeleton, skin 0, box with the collision system, view mode, then the
    // children's.
    void createEntity(EntityInterface* entity) override;
    // The skeleton and the skin; the children are not precached through
    // this module.
    void precache() override;

    // ---- the figure (the entity's world object; none: nothing)
    void setItemHangIn(EntityInterface* entity, const CQelString& name, const CQelString& filename) override;
    void setItemHangInCoordinates(EntityInterface* entity, const CQelString& name, const CQelString& filename,
                                  const CVector3& position, const CVector3& rotation, const CVector3& scal) override;
    void resetItemHangIn(EntityInterface* entity, const CQelString& name) override;
    void playItemAnimation(EntityInterface* entity, const CQelString& animation) override;
    void resetItemAnimation(EntityInterface* entity) override;
    void setItemModel(EntityInterface* entity, int id, const CQelString& skin) override;
    void resetItemModel(EntityInterface* entity, int id) override;

    // ---- the player's first-person model (no player: nothing)
    void setFirstPersonSkelet(EntityInterface* entity, const CQelString& name) override;
    void setFirstPersonModel(EntityInterface* entity, int id, const CQelString& skin) override;
    void resetFirstPersonModel(EntityInterface* entity, int id) override;
    void setFirstPersonHangIn(EntityInterface* entity, const CQelString& name, const CQelString& filename) override;
    void setFirstPersonHangInCoordinates(EntityInterface* entity, const CQelString& name,
                                         const CQelString& filename, const CVector3& position,
                                         const CVector3& rotation, const CVector3& scal) override;
    void resetFirstPersonHangIn(EntityInterface* entity, const CQelString& name) override;
    void playFirstPersonAnimation(EntityInterface* entity, const CQelString& animation) override;
    void playFirstPersonAnimationSpeed(EntityInterface* entity, const CQelString& animation, float speed) override;
    void resetFirstPersonAnimation(EntityInterface* entity) override;
    void setFirstPersonNone(EntityInterface* entity) override;

    // A player sees in first person when the FirstPersonView input is
    // unset or true; else in third person at the ThirdPersonViewDistance.
    virtual void updateViewMode(EntityInterface* entity);

    // The main animation module's trace controller; null without one.
    CTraceController* getTraceController() const;

    // ---- accessors (sources and the main animation module are not held)
    void setSkelet(const CQelString& file) { m_skelet = file; }
    CQelString getSkelet() const { return m_skelet; }
    // Sets the mesh description too.
    void setSkin(const CQelString& file, const TMeshDescription& mesh = TMeshDescription{bmMonster, -1, -1.0f})
    {
        m_skin = file;
        m_meshDescription = mesh;
    }
    CQelString getSkin() const { return m_skin; }
    void setBounds(const CBox& box) { m_boundingBox = box; }
    CBox getBounds() const { return m_boundingBox; }
    void setMeshDescription(const TMeshDescription& mesh) { m_meshDescription = mesh; }
    TMeshDescription getMeshDescription() const { return m_meshDescription; }
    void setInternPosition(const CVector3& v) { m_internPosition = v; }
    CVector3 getInternPosition() const { return m_internPosition; }
    void setInternRotation(const CVector3& v) { m_internRotation = v; }
    CVector3 getInternRotation() const { return m_internRotation; }
    void setInternScal(const CVector3& v) { m_internScal = v; }
    CVector3 getInternScal() const { return m_internScal; }
    void setFirstPersonMeshDescription(const TMeshDescription& mesh) { m_firstPersonHangInMesh = mesh; }
    TMeshDescription getFirstPersonMeshDescription() const { return m_firstPersonHangInMesh; }
    void setItemMeshDescription(const TMeshDescription& mesh) { m_itemHangInMesh = mesh; }
    TMeshDescription getItemMeshDescription() const { return m_itemHangInMesh; }
    void setFirstPersonView(IValue<bool>* source) { m_firstPersonView = source; }
    IValue<bool>* getFirstPersonView() const { return m_firstPersonView; }
    void setThirdPersonViewDistance(IValue<float>* source) { m_thirdPersonViewDistance = source; }
    IValue<float>* getThirdPersonViewDistance() const { return m_thirdPersonViewDistance; }
    void setMainAnimation(MainAnimationStateModul* modul) { m_mainAnimation = modul; }
    MainAnimationStateModul* getMainAnimation() const { return m_mainAnimation; }
    bool getFirstPersonViewValue(Entity* entity)
    {
        return m_firstPersonView ? m_firstPersonView->getValue(entity) : true;
    }
    float getThirdPersonViewDistanceValue(Entity* entity)
    {
        return m_thirdPersonViewDistance ? m_thirdPersonViewDistance->getValue(entity) : defaultViewDistance;
    }
    CCollisionSystem* getCollisionSystem() const { return m_collisionSystem.get(); }

private:
    IValue<bool>* m_firstPersonView = nullptr;
    IValue<float>* m_thirdPersonViewDistance = nullptr;
    MainAnimationStateModul* m_mainAnimation = nullptr;
    CQelString m_skelet;
    CQelString m_skin;
    CBox m_boundingBox{-0.5f, -1.0f, -0.5f, 0.5f, 1.0f, 0.5f};
    TMeshDescription m_meshDescription{bmMonster, -1, -1.0f};
    TMeshDescription m_firstPersonHangInMesh{bmHangIn, -1, -1.0f};
    TMeshDescription m_itemHangInMesh{bmHangIn, -1, -1.0f};
    CVector3 m_internPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_internRotation{0.0f, 0.0f, 0.0f};
    CVector3 m_internScal{1.0f, 1.0f, 1.0f};
    qel_refptr<CCollisionSystem> m_collisionSystem;
};

} // namespace QelGame
