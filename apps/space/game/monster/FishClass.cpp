// The built-in fish "Monster_BasicFish": a harmless swimmer that the
// population's "Fish" entry places in water. It wanders from one point in
// the water to the next (a water wander whose targets keep below the
// surface and above the ground), its velocity carried out by the walking
// movement, which swims in water; it breathes in water and runs out of air
// outside it. Its model is the generated fish with its idle beat, its swim
// and its death.
#include "ai/AIController.h"
#include "ai/AnimationGenerator.h"
#include "ai/DefaultAISensor.h"
#include "ai/WalkInfo.h"
#include "entity/GameEntity.h"
#include "mapclass/MapWiring.h"
#include "model/ModelModulEvents.h"
#include "model/SkeletModelModul.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "steering/ApplySteering.h"
#include "steering/Wander.h"
#include "text/Translation.h"

namespace QelGame {

using namespace mapwiring;

namespace {

void playOnFish(EntityClass* cls, EventSource* source, const char16_t* animation)
{
    auto* creator = new Event_ModelModul_playItemAnimationCreator();
    source->addEventToTarget(EventSource::tkModel, creator, 0, 0);
    creator->setParamSource(0, fixed(cls, CQelString(animation, false)));
}

} // namespace

GameEntity* Server::createBasicFishClass()
{
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupFrosch));
    cls->setEntityName(CQelString(kBasicFishClassName));
    cls->setVisibleName(translated(u"Fish"));

    auto* model = new SkeletModelModul(cls);
    model->setSkelet(CQelString(u"models/enemies/fish/FishSkelet.qel3d"));
    model->setSkin(CQelString(u"models/enemies/fish/FishSkin.qel3d"), TMeshDescription{bmMonster, -1, -1.0f});
    model->setBounds(kBasicFishBox);
    cls->setModel(model);

    auto* movement = new PlayerMovement(cls);
    movement->setFish(true);
    cls->setMovement(movement);
    cls->setAI(new AIController(cls));

    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(true);
    rules->setMaxHealth(20);
    rules->setStartHealth(20);
    rules->setExperiencePoints(5);
    rules->setMaterialType(FirstPersonGameRules::materialMonster);
    cls->setGameRules(rules);
    cls->setDefaultAISensor(new DefaultAISensor(cls));

    // From point to point in the water: 2 to 8 m ahead within a turn of
    // 60 degrees, widened after every search that found nothing; at least
    // half a metre under the surface and above the ground.
    auto* swim = add<WanderWaterModul>(cls, u"swim");
    swim->setSpeed(fixed(cls, kBasicFishSpeed));
    swim->setMinTargetDistance(fixed(cls, 2.0f));
    swim->setMaxTargetDistance(fixed(cls, 8.0f));
    swim->setArriveDistance(fixed(cls, 0.6f));
    swim->setLineDistance(fixed(cls, 1.5f));
    swim->setChangeXAngle(fixed(cls, 40.0f));
    swim->setChangeYAngle(fixed(cls, 60.0f));
    swim->setAddChangeYAngle(fixed(cls, 60.0f));
    swim->setWallDistance(fixed(cls, 0.8f));
    swim->setMinGroundDistance(fixed(cls, 0.5f));
    swim->setMinWaterPlaneDistance(fixed(cls, 0.5f));
    swim->setCheckConstraintsOnTarget(true);
    swim->setNewDirSteps(8);
    // It swims up and down as well.
    swim->setFlat(false);
    auto* apply = add<ApplySteeringMovementModul>(cls, u"applyswim");
    apply->setAcceleration(swim);
    apply->setMaxSpeed(kBasicFishSpeed);

    auto* walk = add<WalkInfo>(cls, u"walkinfo");
    auto* generator = add<AnimationGenerator>(cls, u"generator");
    generator->setWalkInfo(walk);
    // Standing still it beats its tail slowly; every motion is the swim.
    for (unsigned kind = AnimationGenerator::mkIdle; kind < AnimationGenerator::mkDie; ++kind)
        playOnFish(cls, walk->getMotionBegin(kind), kind == AnimationGenerator::mkIdle ? u"IDLE" : u"WALK");
    playOnFish(cls, walk->getDie(), u"DIE");
    return cls;
}

void Server::createBasicFish()
{
    m_basicFishClass = createBasicFishClass();
    m_basicFishClass->compile();
    m_basicFishClass->precache();
    registerBuiltInClass(m_basicFishClass.get(), CQelString(kBasicFishClassName), CQelString(u"BasicFish"));
}

} // namespace QelGame
