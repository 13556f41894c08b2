// What happens where an attack ray hits, described as plain data: hit sounds
// (a second one for hits on something, the first then only for misses),
// decals, material sounds and particles, each restricted to the hit
// materials its list names, and one action by Type (0 and 1 damage, 2 a new
// entity, 3 fire, 4 an explosion, anything else none). The server's effect
// builder (Server::createAttackEffectModules) turns a description into the
// modules of an effect class once and does not keep it; weapons, tools and
// monsters then send the effect by its Name.
//
// Sound texts hold lines, each a list of files separated by ";". File names
// are content names: the builder normalises them and leaves out (logged)
// those that would leave the game folder.
//
// The records are reachable from mods: their lists check indices (get
// answers null, insert and delete change nothing outside the list).
#pragma once

#include <cstdint>
#include <utility>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "particles/NetParticleEffectData.h"
#include "text/QelString.h"

namespace QelGame {

class EntityClass;

// A hit material as the received effect reports it (21: the ray hit
// nothing).
class CAttack_GlobalMaterial : public ReferenceADR {
public:
    CAttack_GlobalMaterial() = default;
    explicit CAttack_GlobalMaterial(int32_t id) : m_materialId(id) {}
    CQelString getClassName() override { return CQelString(u"CAttack_GlobalMaterial"); }

    int32_t getMaterialId() const { return m_materialId; }
    void setMaterialId(int32_t id) { m_materialId = id; }

private:
    int32_t m_materialId = 0;
};

// The list of hit materials an entry is made for; an empty list means
// material 0 (which also stands for every material without a case).
class CAttack_MaterialList {
public:
    ORB_DESCRIPTION_LIST(CAttack_GlobalMaterial, Materials, m_materials)

private:
    CReferenceList<CAttack_GlobalMaterial> m_materials;
};

class CAttack_DecalEffect : public ReferenceADR, public CAttack_MaterialList {
public:
    CQelString getClassName() override { return CQelString(u"CAttack_DecalEffect"); }

    CQelString getMaterial() const { return m_material; }
    void setMaterial(CQelString material) { m_material = std::move(material); }
    int32_t getColumns() const { return m_columns; }
    void setColumns(int32_t columns) { m_columns = columns; }
    int32_t getRows() const { return m_rows; }
    void setRows(int32_t rows) { m_rows = rows; }

private:
    CQelString m_material;
    int32_t m_columns = 4;
    int32_t m_rows = 4;
};

class CAttack_SoundEffect : public ReferenceADR, public CAttack_MaterialList {
public:
    CQelString getClassName() override { return CQelString(u"CAttack_SoundEffect"); }

    CQelString getSound() const { return m_sound; }
    void setSound(CQelString sound) { m_sound = std::move(sound); }
    float getStrength() const { return m_strength; }
    void setStrength(float strength) { m_strength = strength; }
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    float getRollOffFactor() const { return m_rollOffFactor; }
    void setRollOffFactor(float factor) { m_rollOffFactor = factor; }

private:
    CQelString m_sound;
    float m_strength = 10.0f;
    float m_duration = 1.0f;
    float m_rollOffFactor = 0.1f;
};

// The settings of one particle effect module, in that module's material
// order (material, colour texture, alpha texture, then the six values:
// bitmap type, lighting, alpha test, alpha value, brightness, blending
// mode), and its emission record.
class CAttack_ParticleEffect : public ReferenceADR, public CAttack_MaterialList {
public:
    CQelString getClassName() override { return CQelString(u"CAttack_ParticleEffect"); }

    CQelString getMaterial() const { return m_material; }
    void setMaterial(CQelString material) { m_material = std::move(material); }
    CQelString getTexture() const { return m_texture; }
    void setTexture(CQelString texture) { m_texture = std::move(texture); }
    CQelString getAlphaTexture() const { return m_alphaTexture; }
    void setAlphaTexture(CQelString texture) { m_alphaTexture = std::move(texture); }
    int32_t getEffectValue1() const { return m_effectValue1; }
    void setEffectValue1(int32_t v) { m_effectValue1 = v; }
    bool getEffectValue2() const { return m_effectValue2; }
    void setEffectValue2(bool v) { m_effectValue2 = v; }
    int32_t getEffectValue3() const { return m_effectValue3; }
    void setEffectValue3(int32_t v) { m_effectValue3 = v; }
    float getEffectValue4() const { return m_effectValue4; }
    void setEffectValue4(float v) { m_effectValue4 = v; }
    // Handed over for hit particles only.
    float getEffectValue5() const { return m_effectValue5; }
    void setEffectValue5(float v) { m_effectValue5 = v; }
    int32_t getEffectValue6() const { return m_effectValue6; }
    void setEffectValue6(int32_t v) { m_effectValue6 = v; }
    NetParticleEffectData getParticleData() const { return m_particleData; }
    void setParticleData(const NetParticleEffectData& data) { m_particleData = data; }
    // For filling the record in place.
    NetParticleEffectData& particleData() { return m_particleData; }

private:
    CQelString m_material;
    CQelString m_texture;
    CQelString m_alphaTexture;
    int32_t m_effectValue1 = 1;
    bool m_effectValue2 = false;
    int32_t m_effectValue3 = 0;
    float m_effectValue4 = 0.5f;
    float m_effectValue5 = 1.0f;
    int32_t m_effectValue6 = 0;
    NetParticleEffectData m_particleData;
};

class CAttackEffect : public ReferenceADR {
public:
    // The actions of Type.
    enum Type : int32_t { typeHurt = 0, typeHurtToo = 1, typeCreateEntity = 2, typeLighter = 3, typeExplosion = 4 };

    CAttackEffect();
    ~CAttackEffect() override;
    CQelString getClassName() override { return CQelString(u"CAttackEffect"); }

    CQelString getName() const { return m_name; }
    void setName(CQelString name) { m_name = std::move(name); }
    CQelString getSound() const { return m_sound; }
    void setSound(CQelString sound) { m_sound = std::move(sound); }
    CQelString getSecondSound() const { return m_secondSound; }
    void setSecondSound(CQelString sound) { m_secondSound = std::move(sound); }
    float getSoundStrength() const { return m_soundStrength; }
    void setSoundStrength(float strength) { m_soundStrength = strength; }
    float getSoundDuration() const { return m_soundDuration; }
    void setSoundDuration(float duration) { m_soundDuration = duration; }
    float getSoundRollOffFactor() const { return m_soundRollOffFactor; }
    void setSoundRollOffFactor(float factor) { m_soundRollOffFactor = factor; }
    int32_t getType() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    // Held: the old class is let go.
    EntityClass* getEntityClass() const { return m_entityClass.get(); }
    void setEntityClass(EntityClass* entityClass);
    float getDamage() const { return m_damage; }
    void setDamage(float damage) { m_damage = damage; }
    float getStoredValue() const { return m_storedValue; }
    void setStoredValue(float value) { m_storedValue = value; }
    float getExplosionRadius() const { return m_explosionRadius; }
    void setExplosionRadius(float radius) { m_explosionRadius = radius; }
    float getExplosionValue() const { return m_explosionValue; }
    void setExplosionValue(float value) { m_explosionValue = value; }
    int32_t getDamageType() const { return m_damageType; }
    void setDamageType(int32_t type) { m_damageType = type; }

    ORB_DESCRIPTION_LIST(CAttack_DecalEffect, Decals, m_decals)
    ORB_DESCRIPTION_LIST(CAttack_SoundEffect, Sounds, m_sounds)
    ORB_DESCRIPTION_LIST(CAttack_ParticleEffect, Particles, m_particles)
    ORB_DESCRIPTION_LIST(CAttack_ParticleEffect, OriginParticles, m_originParticles)

private:
    CQelString m_name;
    CQelString m_sound;
    CQelString m_secondSound;
    float m_soundStrength = 10.0f;
    float m_soundDuration = 1.0f;
    float m_soundRollOffFactor = 0.1f;
    int32_t m_type = typeHurt;
    qel_refptr<EntityClass> m_entityClass;
    float m_damage = 0.0f;
    float m_storedValue = 3.0f;
    float m_explosionRadius = 1.0f;
    float m_explosionValue = 4.0f;
    int32_t m_damageType = 0;
    CReferenceList<CAttack_DecalEffect> m_decals;
    CReferenceList<CAttack_SoundEffect> m_sounds;
    CReferenceList<CAttack_ParticleEffect> m_particles;
    CReferenceList<CAttack_ParticleEffect> m_originParticles;
};

} // namespace QelGame
