// The base of the modules that give an entity its visible model. It fixes
// one vocabulary of model operations (visibility, the entity's own figure:
// skins, hang-ins and animation, and the player's first-person view) that
// events, content and mods call on an entity's model module without knowing
// its class. Every operation does nothing here, so an operation a model kind
// has no use for is harmless; the kinds that show something override theirs.
#pragma once

#include "core/RefPtr.h"
#include "engine/MeshDescription.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

class CCollisionSystem;

namespace QelGame {

class CEntityModulDescOperator;

// How the client keeps and draws a mesh (TMeshDescription::m_meshmode).
enum TMeshMode : int32_t {
    bmStatic = 0,
    bmMostlyStatic = 1,
    bmMonster = 2,
    bmSmallObject = 3,
    bmHangIn = 4,
    bmNoShadow = 5,
};

// The "MaxDistance" and "MeshMode" properties of a model module's mesh
// description (defaults -1 and bmStatic).
void describeMeshDescription(CEntityModulDescOperator* op, TMeshDescription& mesh);

class ModelModul : public EntityModulContainer {
public:
    explicit ModelModul(EntityClass* owner) : EntityModulContainer(owner) {}

    virtual void setVisible(EntityInterface* /*entity*/, bool /*visible*/) {}
    virtual void swapVisible(EntityInterface* /*entity*/) {}
    // name: the hang-in point of the figure; filename: the model hung in.
    virtual void setItemHangIn(EntityInterface* /*entity*/, const CQelString& /*name*/,
                               const CQelString& /*filename*/)
    {
    }
    virtual void resetItemHangIn(EntityInterface* /*entity*/, const CQelString& /*name*/) {}
    virtual void playItemAnimation(EntityInterface* /*entity*/, const CQelString& /*animation*/) {}
    virtual void resetItemAnimation(EntityInterface* /*entity*/) {}
    // id: a skin slot of the figure; skin: the model that fills it.
    virtual void setItemModel(EntityInterface* /*entity*/, int /*id*/, const CQelString& /*skin*/) {}
    virtual void resetItemModel(EntityInterface* /*entity*/, int /*id*/) {}
    virtual void resetFirstPersonModel(EntityInterface* /*entity*/, int /*id*/) {}
    // name: the skeleton model file of the first-person view.
    virtual void setFirstPersonSkelet(EntityInterface* /*entity*/, const CQelString& /*name*/) {}
    virtual void setFirstPersonModel(EntityInterface* /*entity*/, int /*id*/, const CQelString& /*skin*/) {}
    virtual void setItemHangInCoordinates(EntityInterface* /*entity*/, const CQelString& /*name*/,
                                          const CQelString& /*filename*/, const CVector3& /*position*/,
                                          const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    virtual void setFirstPersonHangInCoordinates(EntityInterface* /*entity*/, const CQelString& /*name*/,
                                                 const CQelString& /*filename*/, const CVector3& /*position*/,
                                                 const CVector3& /*rotation*/, const CVector3& /*scal*/)
    {
    }
    virtual void setFirstPersonHangIn(EntityInterface* /*entity*/, const CQelString& /*name*/,
                                      const CQelString& /*filename*/)
    {
    }
    virtual void resetFirstPersonHangIn(EntityInterface* /*entity*/, const CQelString& /*name*/) {}
    virtual void playFirstPersonAnimation(EntityInterface* /*entity*/, const CQelString& /*animation*/) {}
    virtual void playFirstPersonAnimationSpeed(EntityInterface* /*entity*/, const CQelString& /*animation*/,
                                               float /*speed*/)
    {
    }
    virtual void resetFirstPersonAnimation(EntityInterface* /*entity*/) {}
    virtual void setFirstPersonNone(EntityInterface* /*entity*/) {}

protected:
    // A new collision system of the collision shape modules of the module's
    // class, made by its net system; null when the class is no game entity
    // class or has no such module, or there is no net system.
    qel_refptr<CCollisionSystem> makeClassCollisionSystem();
};

} // namespace QelGame
