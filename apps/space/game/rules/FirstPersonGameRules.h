// The game rules of the player and the monsters: health, damage, death and
// the abilities. Entities find their abilities through the rules in their
// class's game rules slot.
//
// The module is shared by every entity of its class; an entity's health
// lives in its own data block, in the item "<name>gamerules_health" that the
// class's compilation adds while the rules can be hurt (HurtAble). A class
// compiled without it has no health: such an entity reports its start
// health, can be hurt in name only and is never dead.
//
// Every amount of damage has one of the 17 damage types; the type's factor
// scales it first. A hit on a living entity lowers its health (a negative
// amount heals, never beyond the maximum); the hit that brings the health to
// 0 or below is the entity's death: the die output of that damage type, when
// one was asked for, else the general die output, fires once with the
// killer, and later hits change nothing. A new or resurrected entity starts
// with full health.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "rules/GameRulesModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class GameAbilities;

// A value source of a module answering through an operation of it that
// takes the entity as an EntityInterface (null for another entity).
template <class M, class T, T (M::*Get)(EntityInterface*)>
class RulesValueSource : public IValue<T> {
public:
    explicit RulesValueSource(M* modul) : m_modul(modul) {}
    RulesValueSource(const RulesValueSource&) = delete;
    RulesValueSource& operator=(const RulesValueSource&) = delete;
    T getValue(Entity* context) override { return (m_modul->*Get)(interfaceOf(context)); }

private:
    M* m_modul; // not held: the source is a member of it
};

class FirstPersonGameRules : public GameRulesModul {
public:
    static constexpr int classNumber = 557346;
    static constexpr int kDamageTypeCount = 17;
    // The damage types the server and the movement deal.
    enum DamageType : int {
        damageGeneric = 0,
        damageFall = 3,
        damageBlast = 6,
        damageBurn = 8,
        damageNoAir = 13,
        damageMechanicalImpulse = 15,
        damageCutImpulse = 16,
    };
    // The game events the rules fire (GameRulesModul::fireGameEvent): the
    // kind, the damage type as subtype, the value.
    enum GameEventKind : int {
        eventHurt = 0,   // health after the hit / maximum
        eventHealed = 1, // health after the heal / maximum
        eventDied = 2,   // the scaled amount
        eventShield = 4, // shield after the hit / maximum shield
    };
    // The body materials (the MaterialType property), numbered as those of
    // the collision shapes.
    static constexpr int kMaterialCount = 22;
    enum MaterialType : int {
        materialDefault = 0,
        materialWood = 3,
        materialMonster = 9,
        materialAir = 21,
    };
    // "QEL_MAT_DEFAULT" .. "QEL_MAT_AIR"; null outside 0 .. 21.
    static const char16_t* materialName(int material);

    // The name of the damage type (its factor property, "Generic_Damage" ..
    // "CutImpulse_Damage"); null outside 0 .. 16.
    static const char16_t* damageTypeName(int type);

    explicit FirstPersonGameRules(EntityClass* owner);
    ~FirstPersonGameRules() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"FirstPersonGameRules"); }
    CQelString getCategory() override { return CQelString(u"Game/Rules"); }
    // The base's, parent "GameRulesModul"; then UseAble, AllowInSafeZone,
    // Regeneration, RegenerationStrength, FireDamage, MaterialType,
    // Abilities, ExperiencePoints, ResurrectionTime, ResurrectionType, the
    // health and shield settings, the seven value sources, the methods
    // use, hurtNoSource and hurtSource, and the 17 damage factors.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then the health item while HurtAble is set and
    // the shield item while UseShield is set.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children first. While Regeneration is on, a living entity that
    // lacks health gains the regeneration strength once per second of game
    // time (the server's one-second impulse), up to its maximum.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    bool needEvents() override { return true; }
    // The children first; the entity's world object gets the contact
    // response, and with Regeneration on the entity keeps thinking.
    void createEntity(EntityInterface* entity) override;
    // Undoes createEntity (the think only when createEntity added it), then
    // the children.
    void destroyEntity(EntityInterface* entity) override;
    // The children first; an entity loaded dead goes back to the
    // resurrection server (no killer, amount 0, type 0).
    void afterLoad(EntityInterface* entity) override;
    // A created (or resurrected) entity, kind 1, gets the full health and
    // the start shield; no other kind is handled.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    // HurtAble, with a health item at 0 or below.
    bool isDead(EntityInterface* entity) override;

    // ---- damage
    // Outside 0 .. 16 a type changes nothing (logged).
    virtual void setDamageFactor(int type, float factor);
    virtual void setAllDamage(float factor);
    // 1 outside 0 .. 16.
    float getDamageFactor(int type) const;
    // The die output of the damage type, made on first request (a child of
    // the module, parameter "P1": the killer); null outside 0 .. 16.
    virtual EventSource1P<Entity*>* getDieEventSourceForType(int type);
    // The per-entity multiplier of hits (not of heals) of the type, after
    // the factor and before the shield; outside 0 .. 16 the setter ignores
    // the type and the getters answer null and 1.
    virtual void setHurtAmount(int type, IValue<float>* source);
    virtual IValue<float>* getHurtAmount(int type);
    virtual float getFloatHurtAmount(EntityInterface* entity, int type);

    // Logs "EntityHurt(<class name>) = <amount>" (and "Warnung: SelfHurt"
    // when the entity hurts itself), scales the amount by the type's factor,
    // fires the hurt output (source, scaled amount, type), then: nothing
    // more in god mode; a hit (not a heal) of the impulse types pushes the
    // entity away from the source; under HurtAble the hurt amount multiplies
    // a hit, the shield takes its share, and a living entity's AI sensor
    // hears of it before the entity loses the amount (capped at the
    // maximum) and dies when it reaches 0. A type outside 0 .. 16 counts as
    // type 0; a non-finite amount is ignored (both logged). An entity whose
    // death is running counts as dead.
    virtual void hurt(EntityInterface* entity, Entity* source, float amount, int damageType);
    virtual void hurtSource(EntityInterface* entity, Entity* source, float amount, int damageType)
    {
        hurt(entity, source, amount, damageType);
    }
    virtual void hurtNoSource(EntityInterface* entity, float amount, int damageType)
    {
        hurt(entity, nullptr, amount, damageType);
    }
    // Burning: the fire damage per second times the elapsed time and the
    // intensity, as burn damage.
    virtual void hurtOverTime(EntityInterface* entity, double seconds, float intensity);
    // The die output of the type (else the general one) fires with the
    // killer; the class's modules hear of the death (kind 0); the AI sensor
    // senses 1003; the died game event fires with the amount; a killer with
    // first-person rules whose abilities have "gameabilities_exp" gains the
    // experience points; the game server's resurrection server takes the
    // entity with the resurrection type and time. The health is not changed
    // here. A death of the entity while its death runs is not started.
    virtual void die(EntityInterface* entity, Entity* killer, float amount, int damageType);
    // Fires the use output for the entity with the user.
    virtual void use(EntityInterface* entity, Entity* user);
    // Every other world entity of the server's "DamageAble" group strictly
    // within the radius and visible from the center is hurt by its own rules
    // with amount * (1 - distance / radius) (never below 0), the entity as
    // source. Nothing for an amount of 0, without server, or for a
    // non-finite amount, radius or center (logged).
    virtual void doRadiusDamage(EntityInterface* entity, float radius, float amount, int damageType);
    virtual void doRadiusDamage(EntityInterface* entity, const CVector3& center, float radius, float amount,
                                int damageType);

    // ---- health
    bool getHurtAble() const { return m_hurtAble; }
    // Takes effect for classes compiled after it is set.
    void setHurtAble(bool on) { m_hurtAble = on; }
    float getMaxHealth() const { return m_maxHealth; }
    void setMaxHealth(float value) { m_maxHealth = value; }
    float getStartHealth() const { return m_startHealth; }
    // The health item's first content; takes effect for classes compiled
    // after it is set.
    void setStartHealth(float value) { m_startHealth = value; }
    // With linked abilities their "gameabilities_health"; else MaxHealth.
    virtual float getCalcedMaxHealth(EntityInterface* entity);
    // The entity's health item; the start health for a class without one.
    virtual float getHealth(EntityInterface* entity);
    // Nothing for a class without health item.
    virtual void setHealth(EntityInterface* entity, float health);
    bool hasHealthItem() const { return m_healthItem != nullptr; }
    // Health / maximum * 100 (0 for a maximum of 0); without health the
    // start health itself.
    virtual float getHealthProcent(EntityInterface* entity);
    // The air left under water in percent of the movement's
    // MaxUnderWaterTime, within 0 .. 100; 1 for an entity whose movement is
    // no MovementModul.
    virtual float getRestAirProcent(EntityInterface* entity);

    // ---- shield (a per-entity item while UseShield is set at compilation)
    bool getUseShield() const { return m_useShield; }
    void setUseShield(const bool& on) { m_useShield = on; }
    float getMaxShield() const { return m_maxShield; }
    void setMaxShield(float value) { m_maxShield = value; }
    float getStartShield() const { return m_startShield; }
    void setStartShield(float value) { m_startShield = value; }
    virtual float getCalcedMaxShield(EntityInterface* /*entity*/) { return m_maxShield; }
    // The start shield for a class without shield item.
    virtual float getShield(EntityInterface* entity);
    // Nothing for a class without shield item.
    virtual void setShield(EntityInterface* entity, float shield);
    bool hasShieldItem() const { return m_shieldItem != nullptr; }

    // What comes after a death: "ResurrectionType" 0 rtResurrect, 1
    // rtRemoveIfNoPlayerNear (the default), after "ResurrectionTime" seconds
    // (60 without a source).
    int getResurrectionType() const { return m_resurrectionType; }
    void setResurrectionType(int type) { m_resurrectionType = type; }
    IValue<float>* getResurrectionTime() const { return m_resurrectionTime; }
    void setResurrectionTime(IValue<float>* source) { m_resurrectionTime = source; }
    float getResurrectionTimeValue(Entity* entity);

    bool getAllowInSafeZone() const { return m_allowInSafeZone; }
    void setAllowInSafeZone(const bool& allow) { m_allowInSafeZone = allow; }
    bool getRegeneration() const { return m_regeneration; }
    // Takes effect for entities created after it is set.
    void setRegeneration(const bool& on) { m_regeneration = on; }
    // Health per regeneration step; 1 without a source.
    IValue<float>* getRegenerationStrength() const { return m_regenerationStrength; }
    void setRegenerationStrength(IValue<float>* source) { m_regenerationStrength = source; }
    float getRegenerationStrengthValue(Entity* entity);
    // Burn damage per second of full burning; 50 without a source.
    IValue<float>* getFireDamage() const { return m_fireDamage; }
    void setFireDamage(IValue<float>* source) { m_fireDamage = source; }
    float getFireDamageValue(Entity* entity);
    int getMaterialType() const { return m_materialType; }
    void setMaterialType(const int& material) { m_materialType = material; }
    // What the killer gains in "gameabilities_exp".
    int getExperiencePoints() const { return m_experiencePoints; }
    void setExperiencePoints(const int& points) { m_experiencePoints = points; }

    // Write the value into the entity's instance data when the input is an
    // instance property of its type; otherwise nothing.
    void setUseAbleValue(Entity* entity, bool value);
    void setRegenerationStrengthValue(Entity* entity, float value);
    void setFireDamageValue(Entity* entity, float value);
    void setResurrectionTimeValue(Entity* entity, float value);

    // Fired on every hit: "P1" the source, "P2" the scaled amount, "P3" the
    // damage type.
    EventSource3P<Entity*, float, int>* getHurtEventSource() const { return m_hurtSource; }
    // Fired with the killer when the entity dies of a type without a die
    // output of its own.
    EventSource1P<Entity*>* getDieEventSource() const { return m_dieSource; }

    // Whether a user may use the entity (false without a source), and the
    // output that fires for the entity when one does ("P1": the user).
    IValue<bool>* getUseAble() const { return m_useAble; }
    void setUseAble(IValue<bool>* source) { m_useAble = source; }
    bool getUseAbleValue(Entity* entity);
    EventSource1P<Entity*>* getUseEventSource() const { return m_useSource; }
    // The output that fires for the entity, from and with the other entity
    // ("P1"), when the two touch.
    EventSource1P<Entity*>* getContactEventSource() const { return m_contactSource; }
    EventSource1P<Entity*>* getTouchEventSource() const { return m_contactSource; }
    void touch(EntityInterface* entity, Entity* other);

    // ---- contacts of the entity's body, handed on to the movement of its
    // class; a contact with another entity also fires the contact output.
    // The response object the entities' world objects are given (a
    // NetCollisionResponse; its contacts come here).
    class ContactResponseClass;
    ContactResponseClass* getContactResponse() const { return m_contactResponse.get(); }
    // Without another entity only the movement hears of the contact.
    void onCollision(EntityInterface* entity, Entity* other, const CVector3& position, const CVector3& normal,
                     float impulse);
    void onEntityCollision(EntityInterface* entity, Entity* other, const CVector3& position, const CVector3& normal,
                           float impulse);
    // The impact velocity; the movement's fall check.
    void onHit(EntityInterface* entity, const CVector3& velocity);

    // ---- the value sources ("Health", "HealthInProcente", "RestAirProcent",
    // "Shield", "Dead", "HealthMax", "ShieldMax")
    using HealthSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getHealth>;
    using HealthProcentSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getHealthProcent>;
    using RestAirProcentSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getRestAirProcent>;
    using ShieldSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getShield>;
    using DeadSource = RulesValueSource<FirstPersonGameRules, bool, &FirstPersonGameRules::isDead>;
    using HealthMaxSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getCalcedMaxHealth>;
    using ShieldMaxSource = RulesValueSource<FirstPersonGameRules, float, &FirstPersonGameRules::getCalcedMaxShield>;
    HealthSource* getHealthSource() { return &m_healthValue; }
    HealthProcentSource* getHealthProcentSource() { return &m_healthProcentValue; }
    RestAirProcentSource* getRestAirProcentSource() { return &m_restAirProcentValue; }
    ShieldSource* getShieldSource() { return &m_shieldValue; }
    DeadSource* getDeadSource() { return &m_deadValue; }
    HealthMaxSource* getHealthMaxSource() { return &m_healthMaxValue; }
    ShieldMaxSource* getShieldMaxSource() { return &m_shieldMaxValue; }

    // The entity's abilities (the pointer property "Abilities", a module of
    // the class); null without. While set, the maximum health comes from
    // them. The rules hold a reference to the set they are given.
    GameAbilities* getAbilities() const { return m_abilities; }
    void setAbilities(GameAbilities* abilities);
    // The experience that the next level after the level needs:
    // 125 * (level + 1) * (level + 2), kept within the int range.
    virtual int getLevelUp(EntityInterface* entity, int level);
    // The learning points a level-up gives: 5.
    virtual int getNewLearningPoints(EntityInterface* /*entity*/) { return 5; }

private:
    IValue<bool>* m_useAble = nullptr; // not held
    bool m_allowInSafeZone = true;
    bool m_regeneration = false;
    IValue<float>* m_regenerationStrength = nullptr; // not held
    IValue<float>* m_fireDamage = nullptr;           // not held
    int m_materialType = materialWood;
    GameAbilities* m_abilities = nullptr; // a module of the class
    int m_experiencePoints = 60;
    IValue<float>* m_resurrectionTime = nullptr; // not held
    int m_resurrectionType = 1;
    bool m_hurtAble = false;
    bool m_useShield = false;
    IValue<float>* m_hurtAmounts[kDamageTypeCount] = {}; // not held
    float m_startHealth = 100;
    float m_startShield = 0;
    float m_maxHealth = 100;
    float m_maxShield = 100;
    // Children: the container holds them.
    EventSource1P<Entity*>* m_contactSource;
    EventSource1P<Entity*>* m_useSource;
    EventSource3P<Entity*, float, int>* m_hurtSource;
    EventSource1P<Entity*>* m_dieSource;
    CDefaultItem<float>* m_healthItem = nullptr; // owned by the state description
    CDefaultItem<float>* m_shieldItem = nullptr; // owned by the state description
    float m_damageFactors[kDamageTypeCount];
    std::map<int, EventSource1P<Entity*>*> m_dieSourcesByType; // children
    qel_refptr<GameAbilities> m_abilitiesHold;
    std::unique_ptr<ContactResponseClass> m_contactResponse;
    // The entities whose think createEntity added, and those whose death
    // runs (a hit then finds them dead).
    std::set<Entity*> m_regenerating;
    std::set<Entity*> m_dying;
    HealthSource m_healthValue{this};
    HealthProcentSource m_healthProcentValue{this};
    RestAirProcentSource m_restAirProcentValue{this};
    ShieldSource m_shieldValue{this};
    DeadSource m_deadValue{this};
    HealthMaxSource m_healthMaxValue{this};
    ShieldMaxSource m_shieldMaxValue{this};
};

} // namespace QelGame
