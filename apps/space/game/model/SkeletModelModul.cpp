/*
 * Drives two separate models for one entity: the figure on its world object, seen in the world,
 * and the first-person model on its player object. Each operation fetches the object it needs and
 * does nothing when there is none, so the same module serves entities with and without a player.
 * The two sides share the trace controller of the main animation but use different mesh
 * descriptions for their hang-ins. Registration must come before entity creation, which reads the
 * collision system made there.
 */
#include "model/SkeletModelModul.h"

#include "animation/MainAnimationStateModul.h"
#include "class/ModulTable.h"
#include "collision/CollisionObject.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "model/ModelModulEvents.h"
#include "server/NetInterfaces.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(SkeletModelModul, SCode(SkeletModelModul::classNumber), rowSkeletModelModul);

namespace {

// Gives the target of all figure operations. Null stands both for no entity and for an entity
// without a world object, so callers test once.
NetEntity* figureOf(EntityInterface* entity)
{
    return entity ? entity->ei_getEntity() : nullptr;
}

// The same for the first-person operations and the view mode; null means there is no player to
// address.
NetPlayer* playerOf(EntityInterface* entity)
{
    return entity ? entity->ei_getPlayer() : nullptr;
}

// Serves as position and as rotation, since both are neutral at zero; a scale is neutral only at
// one and needs its own constant.
const CVector3 kOrigin(0.0f, 0.0f, 0.0f);
const CVector3 kUnitScale(1.0f, 1.0f, 1.0f);

} // namespace

SkeletModelModul::SkeletModelModul(EntityClass* owner) : ModelModul(owner) {}

SkeletModelModul::~SkeletModelModul() = default;

void SkeletModelModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ModelModul::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    EntityClass* owner = op->getEntity();
    op->addProperty(u"Skin", new CUniversalVarAccessTemplate<CQelString>(&m_skin), CQelString());
    op->addProperty(u"Skelet", new CUniversalVarAccessTemplate<CQelString>(&m_skelet), CQelString());
    op->addProperty(u"BoundingBox", new CUniversalVarAccessTemplate<CBox>(&m_boundingBox),
                    boxToString(CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)));
    op->addProperty(u"InternPosition", new CUniversalVarAccessTemplate<CVector3>(&m_internPosition),
                    vector3ToString(kOrigin));
    op->addProperty(u"InternRotation", new CUniversalVarAccessTemplate<CVector3>(&m_internRotation),
                    vector3ToString(kOrigin));
    op->addProperty(u"InternScal", new CUniversalVarAccessTemplate<CVector3>(&m_internScal),
                    vector3ToString(kUnitScale));
    // The module is referred to by pointer and may stay unset; getTraceController allows for that.
    op->addPointerProperty(u"MainAnimation",
                           new CUniversalPointerSourceAccessTemplate<MainAnimationStateModul>(&m_mainAnimation),
                           u"MainAnimationStateModul");
    describeMeshDescription(op, m_meshDescription);
    op->addMethod(u"updateViewMode",
                  new CUniversalMethodAccess(new Event_SkeletModelModul_updateViewModeCreator(), this));
    // Without a connected input the view is first person. The distance of 4 below matters only
    // once this gives false.
    op->addInput(u"FirstPersonView", new CUniversalIVarAccessTemplate<bool>(&m_firstPersonView, owner),
                 boolToString(true));
    op->addInput(u"ThirdPersonViewDistance",
                 new CUniversalIVarAccessTemplate<float>(&m_thirdPersonViewDistance, owner),
                 u"4");
}

void SkeletModelModul::doRegister(CNodeDescription* stateDescription)
{
    ModelModul::doRegister(stateDescription);
    m_collisionSystem = makeClassCollisionSystem();
}

CTraceController* SkeletModelModul::getTraceController() const
{
    // Without a main animation the skeleton is sent with a null controller.
    return m_mainAnimation ? m_mainAnimation->getTraceController() : nullptr;
}

void SkeletModelModul::createEntity(EntityInterface* entity)
{
    if (NetEntity* net = figureOf(entity)) {
        // The skeleton is set before the skin that goes on it, and the intern position, rotation
        // and scale go along in this one call.
        net->setSkelet(m_skelet, m_meshDescription, getTraceController(), m_internPosition, m_internRotation,
                       m_internScal);
        // Slot 0 is the class's own skin; setItemModel with id 0 replaces it.
        net->setModel(0, m_skin);
        net->setBoundingBoxAndNode(m_boundingBox, m_collisionSystem.get());
    }
    // Stands outside the block above because it works on the player object and makes its own
    // check.
    updateViewMode(entity);
    ModelModul::createEntity(entity);
}

void SkeletModelModul::precache()
{
    if (NetSystem* net = getNetSystem()) {
        net->precacheSkelet(m_skelet);
        net->precacheModelData(m_skin);
    }
}

void SkeletModelModul::updateViewMode(EntityInterface* entity)
{
    NetPlayer* player = playerOf(entity);
    if (!player)
        return;
    // First person is mode 0 and needs no distance, so the distance input is not read. Otherwise
    // mode 1 is set, followed by the distance: with the defaults of the inputs but FirstPersonView
    // false, the player gets mode 1 and 4.
    if (getFirstPersonViewValue(entity)) {
        player->setViewMode(0);
        return;
    }
    player->setViewMode(1);
    player->setViewThirdPersonPlayerDistance(getThirdPersonViewDistanceValue(entity));
}

// ---- the figure

void SkeletModelModul::setItemHangIn(EntityInterface* entity, const CQelString& name, const CQelString& filename)
{
    // The figure's hang-ins share one mesh description, whatever their file.
    if (NetEntity* net = figureOf(entity))
        net->setHangIn(name, filename, m_itemHangInMesh);
}

void SkeletModelModul::setItemHangInCoordinates(EntityInterface* entity, const CQelString& name,
                                                const CQelString& filename, const CVector3& position,
                                                const CVector3& rotation, const CVector3& scal)
{
    if (NetEntity* net = figureOf(entity))
        net->setHangInCoordinates(name, filename, m_itemHangInMesh, position, rotation, scal);
}

void SkeletModelModul::resetItemHangIn(EntityInterface* entity, const CQelString& name)
{
    if (NetEntity* net = figureOf(entity))
        net->resetHangIn(name);
}

void SkeletModelModul::playItemAnimation(EntityInterface* entity, const CQelString& animation)
{
    // Index 0 is the one resetItemAnimation clears, so the two must stay in step. The first 1.0 is
    // the speed, as the first-person variant shows.
    if (NetEntity* net = figureOf(entity))
        net->playAnimation(0, animation, 1.0f, 0.0f, 1.0f);
}

void SkeletModelModul::resetItemAnimation(EntityInterface* entity)
{
    if (NetEntity* net = figureOf(entity))
        net->resetAnimation(0);
}

void SkeletModelModul::setItemModel(EntityInterface* entity, int id, const CQelString& skin)
{
    if (NetEntity* net = figureOf(entity))
        net->setModel(id, skin);
}

void SkeletModelModul::resetItemModel(EntityInterface* entity, int id)
{
    if (NetEntity* net = figureOf(entity))
        net->resetModel(id);
}

// ---- the first-person model

void SkeletModelModul::setFirstPersonSkelet(EntityInterface* entity, const CQelString& name)
{
    // The placement is neutral here: the intern position, rotation and scale apply to the figure
    // alone. The mesh description is the one also used for first-person hang-ins.
    if (NetPlayer* player = playerOf(entity))
        player->setSkelet(name, m_firstPersonHangInMesh, getTraceController(), kOrigin, kOrigin, kUnitScale);
}

void SkeletModelModul::setFirstPersonModel(EntityInterface* entity, int id, const CQelString& skin)
{
    if (NetPlayer* player = playerOf(entity))
        player->setModel(id, skin);
}

void SkeletModelModul::resetFirstPersonModel(EntityInterface* entity, int id)
{
    if (NetPlayer* player = playerOf(entity))
        player->resetModel(id);
}

void SkeletModelModul::setFirstPersonHangIn(EntityInterface* entity, const CQelString& name,
                                            const CQelString& filename)
{
    if (NetPlayer* player = playerOf(entity))
        player->setHangIn(name, filename, m_firstPersonHangInMesh);
}

void SkeletModelModul::setFirstPersonHangInCoordinates(EntityInterface* entity, const CQelString& name,
                                                       const CQelString& filename, const CVector3& position,
                                                       const CVector3& rotation, const CVector3& scal)
{
    if (NetPlayer* player = playerOf(entity))
        player->setHangInCoordinates(name, filename, m_firstPersonHangInMesh, position, rotation, scal);
}

void SkeletModelModul::resetFirstPersonHangIn(EntityInterface* entity, const CQelString& name)
{
    if (NetPlayer* player = playerOf(entity))
        player->resetHangIn(name);
}

void SkeletModelModul::playFirstPersonAnimation(EntityInterface* entity, const CQelString& animation)
{
    // Calls through the virtual method, so a derived class that overrides the speed variant
    // changes this one too.
    playFirstPersonAnimationSpeed(entity, animation, 1.0f);
}

void SkeletModelModul::playFirstPersonAnimationSpeed(EntityInterface* entity, const CQelString& animation,
                                                     float speed)
{
    // Only the speed comes from the caller. Index 0 is again the one the reset below clears.
    if (NetPlayer* player = playerOf(entity))
        player->playAnimation(0, animation, speed, 0.0f, 1.0f);
}

void SkeletModelModul::resetFirstPersonAnimation(EntityInterface* entity)
{
    if (NetPlayer* player = playerOf(entity))
        player->resetAnimation(0);
}

void SkeletModelModul::setFirstPersonNone(EntityInterface* entity)
{
    // Clears the player object's side only; the figure on the world object stays as it is.
    if (NetPlayer* player = playerOf(entity))
        player->setNone();
}

} // namespace QelGame
