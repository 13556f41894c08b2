// Server::createAttackEffectModules: the modules of one attack effect N in
// the effect class, each registered as soon as it is named, in this order:
// the receiver N; the four material switches N + "_materialcase_decal",
// "_sound", "_particle" and "_originparticle"; the hit sound N + "_hit"; with
// a second sound N + "_hit2" and the switch N + "_materialcase_sound2" (a
// miss, material 21, plays the first, every other material the second); the
// decals, sounds, hit particles (material 21 gets an empty case unless an
// entry names it: a miss shows no hit particles) and origin particles; the
// action by Type. Every switch selects by the hit material, treats a
// material without a case of its own as 0, and runs at every hit.
#include <string>
#include <vector>

#include "audio/AudioEmitter.h"
#include "core/Log.h"
#include "creator/EntityCreatorEvents.h"
#include "effect/BaseEffectEvents.h"
#include "effect/EffectModuls.h"
#include "effect/EffectReceiverModul.h"
#include "entity/GameEntity.h"
#include "logic/CaseEvents.h"
#include "logic/LogicEvents.h"
#include "logic/EventCaseModul.h"
#include "logic/ValueGenerators.h"
#include "mapclass/MapWiring.h"
#include "monster/AttackEffect.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "monster/MonsterWiring.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxel/types/MaterialTypes.h"
#include "voxeltool/LighterModul.h"
#include "voxeltool/VoxelExplosionEvents.h"
#include "voxeltool/VoxelExplosionModul.h"

namespace QelGame {

using namespace mapwiring;
using namespace monsterwiring;

namespace {

CQelString numbered(const CQelString& base, const char16_t* part, int index)
{
    return base + part + fromUtf8(std::to_string(index));
}

// The case of an entry: its materials, or material 0 when it lists none.
EventSource* entryCase(EventCaseModul* cases, const CAttack_MaterialList& entry)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < entry.getMaterialsCount(); ++i)
        if (const CAttack_GlobalMaterial* material = entry.getMaterials(i))
            ids.push_back(material->getMaterialId());
    if (ids.empty())
        ids.push_back(0);
    return cases->addCases(ids);
}

// A hit sound emitter of the effect: at the sending entity (position mode 2)
// or at the hit (mode 1).
AudioStaticEmitter* hitEmitter(EntityClass* cls, EffectOnceRay* receiver, const CQelString& name,
                               const CQelString& sounds, const EmitterSettings& settings)
{
    auto* emitter = named(cls, new AudioStaticEmitter(cls), name);
    addSoundLines(emitter, sounds);
    setEmitterParameters(cls, emitter, settings);
    if (settings.positionMode == 1)
        emitter->setPositionSource(&receiver->targetSource);
    emitter->setOriginSource(&receiver->sourceEntitySource);
    return emitter;
}

// A one-shot effect at a position and along a direction, fired from the case.
void fireAt(EventSource* source, BaseEffect* effect, IValue<CVector3>* position, IValue<CVector3>* direction)
{
    EventCreator* creator = connect<Event_BaseEffect_activateDirection>(source, effect);
    bindParam(creator, 0, position);
    bindParam(creator, 1, direction);
}

ParticleEffectModul* particleModul(EntityClass* cls, const CQelString& name, const CAttack_ParticleEffect& entry,
                                   bool withLastValue)
{
    auto* particles = named(cls, new ParticleEffectModul(cls), name);
    BaseEffectDescription& d = particles->description;
    d.materialName = contentName(entry.getMaterial(), "particle material");
    d.spriteBitmap = contentName(entry.getTexture(), "particle texture");
    d.spriteBitmap2 = contentName(entry.getAlphaTexture(), "particle alpha texture");
    d.spriteBitmapMode = entry.getEffectValue1();
    d.spriteBlend = entry.getEffectValue2();
    d.spriteValueA = entry.getEffectValue3();
    d.spriteAlpha = entry.getEffectValue4();
    if (withLastValue)
        d.spriteBrightness = entry.getEffectValue5();
    d.spriteValueB = entry.getEffectValue6();
    particles->setEffectData(entry.getParticleData());
    return particles;
}

} // namespace

void Server::addNamedEffect(const CQelString& name, EffectOnceRay* receiver)
{
    m_namedEffects.emplace_back(name, receiver);
}

CQelString Server::getNamedEffectName(int index) const
{
    return index >= 0 && index < getNamedEffectCount() ? m_namedEffects[static_cast<size_t>(index)].first
                                                       : CQelString();
}

EffectOnceRay* Server::getNamedEffectReceiver(int index) const
{
    return index >= 0 && index < getNamedEffectCount() ? m_namedEffects[static_cast<size_t>(index)].second : nullptr;
}

EffectOnceRay* Server::createAttackEffectModules(GameEntity* cls, CAttackEffect* effect)
{
    if (!cls || !effect) {
        qelLogLine("createAttackEffectModules: no effect class or no attack effect, nothing built");
        return nullptr;
    }
    const CAttackEffect& a = *effect;
    const CQelString n = a.getName();
    auto* receiver = named(cls, new EffectOnceRay(cls), n);
    addNamedEffect(n, receiver);
    EventSource* hit = receiver->getEventSource();

    EventCaseModul* decals = materialSwitch(cls, receiver, n + u"_materialcase_decal");
    EventCaseModul* sounds = materialSwitch(cls, receiver, n + u"_materialcase_sound");
    EventCaseModul* particles = materialSwitch(cls, receiver, n + u"_materialcase_particle");
    EventCaseModul* originParticles = materialSwitch(cls, receiver, n + u"_materialcase_originparticle");

    const EmitterSettings hitSettings{a.getSoundRollOffFactor(), 2, a.getSoundDuration(), a.getSoundStrength()};
    AudioStaticEmitter* first = hitEmitter(cls, receiver, n + u"_hit", a.getSound(), hitSettings);
    if (!a.getSecondSound().isEmpty()) {
        AudioStaticEmitter* second = hitEmitter(cls, receiver, n + u"_hit2", a.getSecondSound(), hitSettings);
        EventCaseModul* which = materialSwitch(cls, receiver, n + u"_materialcase_sound2");
        connect<Event_TriggerEmitter_emitTrigger>(which->addCase(0), second);
        connect<Event_TriggerEmitter_emitTrigger>(which->addCase(QEL_MAT_AIR), first);
    } else {
        connect<Event_TriggerEmitter_emitTrigger>(hit, first);
    }

    for (int i = 0; i < a.getDecalsCount(); ++i) {
        const CAttack_DecalEffect* entry = a.getDecals(i);
        if (!entry)
            continue;
        EventSource* onCase = entryCase(decals, *entry);
        const CQelString base = numbered(n, u"_decal_effect", i);
        auto* tile = named(cls, new RandomInt(cls), base + u"_rintb");
        tile->min = 0;
        tile->max = entry->getColumns() * entry->getRows();
        auto* decal = named(cls, new DecalEffectModul(cls), base + u"_decaleffectmodul");
        decal->description.materialName = contentName(entry->getMaterial(), "decal material");
        decal->gridColumns = entry->getColumns();
        decal->gridRows = entry->getRows();
        decal->setImageIndexSource(tile);
        fireAt(onCase, decal, &receiver->targetSource, &receiver->targetVectorSource);
    }

    for (int i = 0; i < a.getSoundsCount(); ++i) {
        const CAttack_SoundEffect* entry = a.getSounds(i);
        if (!entry)
            continue;
        EventSource* onCase = entryCase(sounds, *entry);
        AudioStaticEmitter* emitter =
            hitEmitter(cls, receiver, numbered(n, u"_sound_effect", i) + u"_audio_hit", entry->getSound(),
                       {entry->getRollOffFactor(), 1, entry->getDuration(), entry->getStrength()});
        connect<Event_TriggerEmitter_emitTrigger>(onCase, emitter);
    }

    for (int i = 0; i < a.getParticlesCount(); ++i) {
        const CAttack_ParticleEffect* entry = a.getParticles(i);
        if (!entry)
            continue;
        EventSource* onCase = entryCase(particles, *entry);
        ParticleEffectModul* modul =
            particleModul(cls, numbered(n, u"_particle_effect", i) + u"_particleeffect", *entry, true);
        fireAt(onCase, modul, &receiver->targetSource, &receiver->targetVectorSource);
    }
    if (!particles->findCase(QEL_MAT_AIR))
        particles->addCase(QEL_MAT_AIR);

    for (int i = 0; i < a.getOriginParticlesCount(); ++i) {
        const CAttack_ParticleEffect* entry = a.getOriginParticles(i);
        if (!entry)
            continue;
        EventSource* onCase = entryCase(originParticles, *entry);
        ParticleEffectModul* modul =
            particleModul(cls, numbered(n, u"_originparticle_effect", i) + u"_particleeffect", *entry, false);
        fireAt(onCase, modul, &receiver->weaponOriginSource, &receiver->weaponOriginVectorSource);
    }

    switch (a.getType()) {
    case CAttackEffect::typeCreateEntity: {
        // The shot starts where the ray started, along its start direction.
        auto* creator = named(cls, new EntityCreatorModul(cls), n + u"_shotentity");
        creator->setEntityClass(a.getEntityClass());
        creator->setDirectionSource(&receiver->startVectorSource);
        EventCreator* create = connect<Event_EntityCreatorModul_createInstance>(hit, creator);
        bindParam(create, 0, static_cast<IValue<CVector3>*>(&receiver->startSource));
        create->setParamSource(1, fixed(cls, CVector3(0, 0, 0)));
        create->setParamSource(2, fixed(cls, CQelString()));
        break;
    }
    case CAttackEffect::typeLighter: {
        // Lights along the ray from its start, in world coordinates.
        auto* lighter = named(cls, new LighterModul(cls), n + u"_shotentity");
        lighter->setSecondaryMode(0);
        lighter->setRaySpaceMode(0);
        lighter->setRayOriginSource(&receiver->startSource);
        lighter->setRayDirectionSource(&receiver->startVectorSource);
        lighter->setSourceEntity(&receiver->sourceEntitySource);
        connect<Event_AktuatorModul_activate>(hit, lighter);
        break;
    }
    case CAttackEffect::typeExplosion: {
        auto* blast = named(cls, new VoxelExplosionModul(cls), n + u"_expmodul");
        blast->setRadiusSource(fixed(cls, a.getExplosionRadius()));
        blast->setPowerSource(fixed(cls, a.getExplosionValue()));
        blast->setDamageRadiusSource(fixed(cls, a.getExplosionRadius() * 1.5f + 1.0f));
        blast->setDamageSource(fixed(cls, a.getDamage()));
        blast->setPositionSource(&receiver->targetSource);
        // The blast is the sender's: its rules hurt everyone around the hit,
        // the hit entity too, and leave the sender out. (Caused by the hit
        // entity, the blast would spare that entity, and a blast that hit
        // no entity would hurt nobody.)
        blast->setAttackerSource(&receiver->sourceEntitySource);
        connect<Event_VoxelExplosionModul_explosion>(hit, blast);
        break;
    }
    case CAttackEffect::typeHurt:
    case CAttackEffect::typeHurtToo: {
        // The rules of the entity the effect hit, hurt by the sending entity.
        auto* creator = new Event_FirstPersonGameRules_hurtSourceCreator();
        hit->addEventToTarget(EventSource::tkGameRules, creator, 0, 0);
        creator->setParamSource(0, hit->getParamSource(0));
        if (a.getDamage() != 0.0f)
            creator->setParamSource(1, fixed(cls, a.getDamage()));
        else
            bindParam(creator, 1, static_cast<IValue<float>*>(&receiver->param1Source));
        creator->setParamSource(2, fixed(cls, static_cast<int>(a.getDamageType())));
        break;
    }
    default:
        break;
    }
    return receiver;
}

} // namespace QelGame
