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

#include "core/RefPtr.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "rules/GameRulesModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class GameAbilities;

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
    };

    // The name of the damage type (its factor property, "Generic_Damage" ..
    // "CutImpulse_Damage"); null outside 0 .. 16.
    static const char16_t* damageTypeName(int type);

    explicit FirstPersonGameRules(EntityClass* owner);
    ~FirstPersonGameRules() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"FirstPersonGameRules"); }
    CQelString getCategory() override { return CQelString(u"Game/Rules"); }
    // The base's, parent "GameRulesModul"; "AllowInSafeZone", "HurtAble",
    // "MaxHealth", "StartHealth" and the 17 damage factors.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The children's items, then the health item while HurtAble is set.
    void doRegister(CNodeDescription* stateDescription) override;
    // A created (or resurrected) entity, kind 1, gets the full health; no
    // other kind is handled.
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

    // Logs "EntityHurt(<class name>) = <amount>" (and "Warnung: SelfHurt"
    // when the entity hurts itself), scales the amount by the type's factor,
    // fires the hurt output (source, scaled amount, type), then: nothing
    // more in god mode; the impulse types push the entity away from the
    // source; a living entity of a class with health loses the amount
    // (capped at the maximum) and dies when it reaches 0. A type outside
    // 0 .. 16 is logged and ignored.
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
    // killer; the class's modules hear of the death (kind 0); the died game
    // event fires with the amount; the game server's resurrection server
    // takes the entity with the resurrection type and time. The health is
    // not changed here.
    virtual void die(EntityInterface* entity, Entity* killer, float amount, int damageType);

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

    // What comes after a death: "ResurrectionType" 0 rtResurrect, 1
    // rtRemoveIfNoPlayerNear (the default), after "ResurrectionTime" seconds
    // (60 without a source).
    int getResurrectionType() const { return m_resurrectionType; }
    void setResurrectionType(int type) { m_resurrectionType = type; }
    IValue<float>* getResurrectionTime() const { return m_resurrectionTime; }
    void setResurrectionTime(IValue<float>* source) { m_resurrectionTime = source; }
    float getResurrectionTimeValue(Entity* entity);

    bool getAllowInSafeZone() const { return m_allowInSafeZone; }
    void setAllowInSafeZone(bool allow) { m_allowInSafeZone = allow; }
    float getFireDamage() const { return m_fireDamage; }
    void setFireDamage(float perSecond) { m_fireDamage = perSecond; }

    // Fired on every hit: "P1" the source, "P2" the scaled amount, "P3" the
    // damage type.
    EventSource3P<Entity*, float, int>* getHurtEventSource() const { return m_hurtSource; }
    // Fired with the killer when the entity dies of a type without a die
    // output of its own.
    EventSource1P<Entity*>* getDieEventSource() const { return m_dieSource; }

    // Whether a user may use the entity (false without a source), and the
    // output that fires for the entity when one does (made on first ask).
    IValue<bool>* getUseAble() const { return m_useAble; }
    void setUseAble(IValue<bool>* source) { m_useAble = source; }
    bool getUseAbleValue(Entity* entity);
    EventSource* getUseEventSource();
    // The output that fires for the entity, towards the other entity, when
    // the two touch (made on first ask); the contact report calls touch.
    EventSource* getTouchEventSource();
    void touch(EntityInterface* entity, Entity* other);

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
    bool m_allowInSafeZone = true;
    bool m_hurtAble = false;
    float m_fireDamage = 50;
    float m_startHealth = 100;
    float m_maxHealth = 100;
    float m_damageFactors[kDamageTypeCount];
    EventSource3P<Entity*, float, int>* m_hurtSource; // a child: the container holds it
    EventSource1P<Entity*>* m_dieSource;              // a child
    std::map<int, EventSource1P<Entity*>*> m_dieSourcesByType; // children
    CDefaultItem<float>* m_healthItem = nullptr; // owned by the state description
    GameAbilities* m_abilities = nullptr; // a module of the class
    IValue<bool>* m_useAble = nullptr;     // not held
    IValue<float>* m_resurrectionTime = nullptr; // not held
    int m_resurrectionType = 1;
    EventSource* m_useSource = nullptr;    // a child once made
    EventSource* m_touchSource = nullptr;  // a child once made
    qel_refptr<GameAbilities> m_abilitiesHold;
};

} // namespace QelGame
