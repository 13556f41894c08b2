// The effect entity: weapons, tools, monsters, footsteps and the ambient
// surroundings send named effects, and one invisible entity of the class
// "EffectEntity" answers them all. Its class holds a receiver per effect
// name and behind each receiver the modules that play the effect: sound
// emitters (one file of their list at random per firing), switches by the
// hit material (a material without a case of its own counts as 0),
// decals, particles, damage, projectiles, fire and explosions.
//
// Module order is build order: the ambient sounds, the voxel tool sounds,
// the attack effects up to "crossbow_shot", the monster steps, the
// remaining attack effects. The effect manager learns "monsterstep" first
// and then every other effect in build order.
//
// The sound, sprite and material files named here are content names the
// client resolves; a missing file never fails the class.
#include <string>
#include <vector>

#include "audio/AudioEmitter.h"
#include "core/RefPtr.h"
#include "creator/EntityCreatorModul.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "logic/EventCaseModul.h"
#include "mapclass/MapWiring.h"
#include "monster/AttackEffect.h"
#include "monster/MonsterWiring.h"
#include "movement/NoneMovementModul.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

using namespace mapwiring;

namespace {

// The emitter settings of an effect sound; a value below 0 is not set
// (the emitter keeps its default).
struct SoundSettings {
    float lifetime;
    float pitch;
    float rolloff;
    float referenceDistance;
    float maxDistance;
    float strength;
};

// Ambient and voxel tool sounds: lifetime 1 .. 5, pitch 1, rolloff 0.25,
// reference distance 1, strength 2.
constexpr SoundSettings simpleSound(float lifetime)
{
    return {lifetime, 1.0f, 0.25f, 1.0f, -1.0f, 2.0f};
}
// The sounds of the material switches: pitch not set.
constexpr SoundSettings caseSound{0.5f, -1.0f, 0.5f, 2.0f, 32.0f, 1.0f};

// An emitter named and registered, placed at the receiver's target
// (position mode 1), with the settings and the loop flag off; its files
// follow.
AudioStaticEmitter* effectSound(GameEntity* cls, EffectOnceRay* receiver, const CQelString& name,
                                const SoundSettings& settings)
{
    auto* emitter = named(cls, new AudioStaticEmitter(cls), name);
    emitter->setLifetimeSource(fixed(cls, settings.lifetime));
    if (settings.pitch >= 0)
        emitter->setPitchSource(fixed(cls, settings.pitch));
    emitter->setRolloffSource(fixed(cls, settings.rolloff));
    emitter->setReferenceDistanceSource(fixed(cls, settings.referenceDistance));
    if (settings.maxDistance >= 0)
        emitter->setMaxDistanceSource(fixed(cls, settings.maxDistance));
    emitter->setPositionMode(apmWorldPosition);
    emitter->setPositionSource(&receiver->targetSource);
    emitter->setStrengthSource(fixed(cls, settings.strength));
    emitter->setBoolParamSource(fixed(cls, false));
    return emitter;
}

void fire(EventSource* source, AudioStaticEmitter* emitter)
{
    connect<Event_TriggerEmitter_emitTrigger>(source, emitter);
}

// A receiver named after the effect, registered.
EffectOnceRay* receiverFor(GameEntity* cls, const CQelString& effect)
{
    return named(cls, new EffectOnceRay(cls), effect);
}

// One case of a material switch: its material ids and the emitter it
// fires, whose files are prefix + n + suffix for n = first .. last (no
// emitter: the case plays nothing).
struct MaterialCase {
    std::vector<int32_t> materials;
    const char16_t* emitter;
    const char16_t* prefix;
    int first;
    int last;
    const char16_t* suffix;
};

const MaterialCase kVoxelHitCases[] = {
    {{0}, u"hit_default", u"sound/tools/hit_default", 1, 4, u".wav"},
    {{1, 20}, u"hit_stone", u"sound/tools/hit_stone", 1, 6, u".wav"},
    {{3, 4}, u"hit_wood", u"sound/tools/hit_wood", 1, 5, u".wav"},
    {{2, 10}, u"hit_metal", u"sound/tools/hit_metal", 1, 7, u".wav"},
    {{8, 7}, u"hit_pottery", u"sound/tools/hit_pottery", 1, 4, u".wav"},
};

const MaterialCase kVoxelPlaceCases[] = {
    {{0}, u"place_default", u"sound/tools/place_default", 1, 5, u".wav"},
    {{3, 4}, u"place_wood", u"sound/tools/place_wood", 1, 7, u".wav"},
};

const MaterialCase kMonsterStepCases[] = {
    {{0, 1, 20}, u"step_default", u"sound/monster/step/stone", 1, 5, u"better.wav"},
    {{7}, u"step_grass", u"sound/monster/step/grass", 2, 3, u".wav"},
    {{6}, u"step_snow", u"sound/monster/step/snow", 1, 4, u".wav"},
    {{3, 4}, u"step_wood", u"sound/monster/step/wood", 1, 5, u".wav"},
    {{19}, nullptr, nullptr, 0, -1, nullptr},
    {{17}, u"step_lowwater", u"sound/monster/step/lowwater", 1, 7, u".wav"},
    {{18}, u"step_deepwater", u"sound/monster/step/deepwater", 1, 5, u".wav"},
    {{8}, u"gravel_lowwater", u"sound/monster/step/gravel", 2, 5, u".wav"},
};

// The switch effect + "_case" behind the receiver with its cases in order.
template <size_t N>
void addMaterialCases(GameEntity* cls, EffectOnceRay* receiver, const CQelString& effect,
                      const MaterialCase (&cases)[N])
{
    EventCaseModul* select = monsterwiring::materialSwitch(cls, receiver, effect + u"_case");
    for (const MaterialCase& row : cases) {
        EventSource* onCase = select->addCases(row.materials);
        if (!row.emitter)
            continue;
        AudioStaticEmitter* emitter = effectSound(cls, receiver, CQelString(row.emitter, false), caseSound);
        for (int n = row.first; n <= row.last; ++n)
            emitter->setSoundFiles(CQelString(row.prefix, false) + fromUtf8(std::to_string(n)) + row.suffix);
        fire(onCase, emitter);
    }
}

// What a built-in attack shows beyond its sounds and its action.
enum class AttackExtra { none, redPoints, blackPoints, shotDecal, smallBlast, bigBlast };

// The built-in attack effects, in build order.
struct AttackRow {
    const char16_t* name;
    const char16_t* sounds;
    const char16_t* secondSounds;
    float damage;
    int damageType;
    int mode;
    AttackExtra extra;
};

constexpr const char16_t* kSwing = u"sound/weapons/swordswing1.wav\nsound/weapons/swordswing2.wav";
constexpr const char16_t* kBang = u"sound/weapons/bang1.wav\nsound/weapons/bang2.wav";
constexpr const char16_t* kExplosion =
    u"sound/weapons/explosion1.wav\nsound/weapons/explosion2.wav\nsound/weapons/explosion3.wav";
constexpr const char16_t* kOrganic = u"sound/monster/hitorganic.wav";
constexpr const char16_t* kStick = u"sound/weapons/stickhit.wav";

const AttackRow kAttacks[] = {
    {u"frog_attack", kOrganic, u"", 10, 0, CAttackEffect::typeHurt, AttackExtra::none},
    {u"generalbite_attack", kOrganic, u"", 0, 0, CAttackEffect::typeHurt, AttackExtra::none},
    {u"frogstrong_attack", kOrganic, u"", 25, 0, CAttackEffect::typeHurt, AttackExtra::none},
    {u"sword_attack", kSwing, u"sound/weapons/swordhit1.wav\nsound/weapons/swordhit.wav", 0, 16,
     CAttackEffect::typeHurt, AttackExtra::redPoints},
    {u"torch_attack", kSwing, kStick, 0, 8, CAttackEffect::typeHurt, AttackExtra::none},
    {u"latern_attack", kSwing, kStick, 10, 1, CAttackEffect::typeHurt, AttackExtra::none},
    {u"lamp_attack", kSwing, kStick, 5, 1, CAttackEffect::typeHurt, AttackExtra::none},
    {u"lighter_attack", kSwing, kStick, 0, 8, CAttackEffect::typeLighter, AttackExtra::none},
    {u"stick_attack", kSwing, kStick, 0, 15, CAttackEffect::typeHurt, AttackExtra::redPoints},
    {u"bow_shot", kBang, u"", 0, 1, CAttackEffect::typeCreateEntity, AttackExtra::none},
    {u"crossbow_shot", kBang, u"", 0, 1, CAttackEffect::typeHurtToo, AttackExtra::shotDecal},
    {u"bullet9mm", kBang, u"", 30, 0, CAttackEffect::typeHurtToo, AttackExtra::blackPoints},
    {u"explosion2m", kExplosion, u"", 50, 0, CAttackEffect::typeExplosion, AttackExtra::smallBlast},
    {u"explosion4m", kExplosion, u"", 50, 0, CAttackEffect::typeExplosion, AttackExtra::bigBlast},
};
constexpr int kAttackCount = static_cast<int>(sizeof(kAttacks) / sizeof(kAttacks[0]));

// The class of the bow's shot, built after the effect classes.
constexpr const char16_t* kFlyingBolt = u"CrossBowFlyingBolt";

// Small point sprites of the material: the hits of blades and bullets.
CAttack_ParticleEffect* pointParticles(const char16_t* material)
{
    auto* particles = new CAttack_ParticleEffect();
    particles->setMaterial(CQelString(material, false));
    NetParticleEffectData& data = particles->particleData();
    for (float& size : data.ParticleSize)
        size = 0.03125f;
    data.LifeTime[0] = 0.25f;
    data.LifeTime[1] = 0.75f;
    return particles;
}

// The fire ball of the explosions: 16 images of a 4 x 4 sheet, rising.
CAttack_ParticleEffect* fireParticles()
{
    auto* particles = new CAttack_ParticleEffect();
    particles->setTexture(u"material/sprites/feuerbald.jpg");
    particles->setAlphaTexture(u"material/sprites/feuerballbalpha.jpg");
    particles->setEffectValue1(2);
    particles->setEffectValue6(1);
    particles->setEffectValue5(2.0f);
    NetParticleEffectData& data = particles->particleData();
    data.Images[0] = 4;
    data.Images[1] = 4;
    data.TextureIndices = 16;
    data.Gravity = CVector3(0, 0.1f, 0);
    data.MaxSpeed = 4;
    data.LifeTime[0] = 1.6f;
    data.LifeTime[1] = 2.4f;
    data.ParticleSpeed[0] = 0.3f;
    data.ParticleSpeed[1] = 0.9f;
    data.ParticleSize[0] = 1.5f;
    data.ParticleSize[1] = 1.5f;
    data.ParticleSize[2] = 2.4f;
    data.ParticleSize[3] = 2.4f;
    data.ParticleCount[0] = 6;
    data.ParticleCount[1] = 8;
    return particles;
}

// The description of the row; the builder reads it once.
qel_refptr<CAttackEffect> describeAttack(const AttackRow& row)
{
    qel_refptr<CAttackEffect> a(new CAttackEffect());
    a->setName(CQelString(row.name, false));
    a->setSound(CQelString(row.sounds, false));
    a->setSecondSound(CQelString(row.secondSounds, false));
    a->setDamage(row.damage);
    a->setDamageType(row.damageType);
    a->setType(row.mode);
    switch (row.extra) {
    case AttackExtra::redPoints:
        a->addParticles(pointParticles(u"sprite/redpoint.qelmat"));
        break;
    case AttackExtra::blackPoints:
        a->addParticles(pointParticles(u"sprite/blackpoint.qelmat"));
        break;
    case AttackExtra::shotDecal: {
        auto* decal = new CAttack_DecalEffect();
        decal->setMaterial(u"sprite/shotfertig.qelmat");
        decal->setColumns(4);
        decal->setRows(4);
        a->addDecals(decal);
        break;
    }
    case AttackExtra::smallBlast:
    case AttackExtra::bigBlast: {
        const bool small = row.extra == AttackExtra::smallBlast;
        a->setExplosionRadius(small ? 2.0f : 4.0f);
        a->setExplosionValue(small ? 16.0f : 24.0f);
        a->addParticles(fireParticles());
        break;
    }
    case AttackExtra::none:
        break;
    }
    return a;
}

} // namespace

void Server::createEffectClasses()
{
    // The effect manager is the server core's, made with the server.
    m_classGroups[groupEffect] = new GameClassDescription(CQelString(u"Effect"), nullptr);
    if (m_content != Content::classes)
        return;
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupEffect));
    m_effectClass = cls;
    cls->setEntityName(CQelString(u"EffectEntity"));
    cls->setSerialize(false);
    createEffectEntityModules(cls);
    cls->compile();
    cls->precache();
    // In the world, without a world object, neither placed nor turned.
    m_effectEntity = new EntityInstance(this, cls);
    m_effectEntity->create();
    m_effectEntity->setEntityState(esWorld);
    m_effectEntity->aftercreate();
    registerEffects();
}

void Server::createEffectEntityModules(GameEntity* cls)
{
    cls->setMovement(new NoneMovementModul(cls));
    cls->setNeedEntity(false);
    createAmbientSoundEffects(cls);
    createVoxelToolEffects(cls);
    createAttackEffects(cls, 1, 11);
    m_monsterStepReceiver = receiverFor(cls, CQelString(u"monsterstep"));
    addMaterialCases(cls, m_monsterStepReceiver, CQelString(u"monsterstep"), kMonsterStepCases);
    createAttackEffects(cls, 12, kAttackCount);
}

namespace {
// A receiver of the effect that fires one emitter of the files (one text,
// ";" between files) at the target; the emitter is the effect + "step".
EffectOnceRay* simpleSoundEffect(Server* server, GameEntity* cls, const char16_t* effect, const char16_t* files,
                                 float lifetime)
{
    const CQelString name(effect, false);
    EffectOnceRay* receiver = receiverFor(cls, name);
    server->addNamedEffect(name, receiver);
    AudioStaticEmitter* emitter = effectSound(cls, receiver, name + u"step", simpleSound(lifetime));
    emitter->setSoundFiles(CQelString(files, false));
    fire(receiver->getEventSource(), emitter);
    return receiver;
}
} // namespace

void Server::createAmbientSoundEffects(GameEntity* cls)
{
    simpleSoundEffect(this, cls, u"birdbeep", u"sound/env/forest/bird1.wav;sound/env/forest/bird2.wav", 1);
    simpleSoundEffect(this, cls, u"birdbeeplong", u"sound/env/forest/bird1long.wav", 5);
    simpleSoundEffect(this, cls, u"animal_forest",
                      u"sound/env/forest/animal1.wav;sound/env/forest/animal2.wav;sound/env/forest/animal3.wav;"
                      u"sound/env/forest/animal4.wav",
                      3);
}

void Server::createVoxelToolEffects(GameEntity* cls)
{
    simpleSoundEffect(this, cls, u"voxel_noplace", u"sound/tools/hit_none.wav", 0.5f);
    const CQelString hit(u"voxel_hit");
    EffectOnceRay* onHit = receiverFor(cls, hit);
    addNamedEffect(hit, onHit);
    addMaterialCases(cls, onHit, hit, kVoxelHitCases);
    const CQelString place(u"voxel_place");
    EffectOnceRay* onPlace = receiverFor(cls, place);
    addNamedEffect(place, onPlace);
    addMaterialCases(cls, onPlace, place, kVoxelPlaceCases);
}

void Server::createAttackEffects(GameEntity* cls, int first, int last)
{
    for (int row = first; row <= last && row <= kAttackCount; ++row) {
        const qel_refptr<CAttackEffect> attack = describeAttack(kAttacks[row - 1]);
        createAttackEffectModules(cls, attack.get());
        if (attack->getType() != CAttackEffect::typeCreateEntity)
            continue;
        // The shot's class is built with the items, after this class: it is
        // looked up when the first shot is made.
        auto* shot = dynamic_cast<EntityCreatorModul*>(cls->getEntityModulByName(attack->getName() + u"_shotentity"));
        if (shot)
            shot->setLateClassName(CQelString(kFlyingBolt, false));
    }
}

void Server::registerEffects()
{
    EffectManager* effects = getEffectManager();
    const CQelString target(u"DEFAULT");
    effects->registerHandler(CQelString(u"monsterstep"), target, m_effectEntity.get(), m_monsterStepReceiver);
    for (const auto& [name, receiver] : m_namedEffects)
        effects->registerHandler(name, target, m_effectEntity.get(), receiver);
}

} // namespace QelGame
