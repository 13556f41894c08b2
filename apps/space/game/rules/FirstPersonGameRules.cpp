/*
 * Carries health, shield, damage, death, regeneration and contact events for the entities of a
 * class. A hit goes through hurt, which scales and reports it, lets the shield take its part and
 * calls die when no health is left; die informs listeners, rewards the killer and queues the
 * resurrection. Health and shield are stored per entity in items added by doRegister, while the
 * factors, event sources and the sets of regenerating and dying entities belong to the modul.
 * createEntity and destroyEntity work as a pair around an entity's life.
 */
#include "rules/FirstPersonGameRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ai/DefaultAISensor.h"
#include "class/ModulTable.h"
#include "collision/CollisionModuls.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "io/NodeItem.h"
#include "entity/GameEntity.h"
#include "io/ValueText.h"
#include "movement/MovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "property/ItemAccess.h"
#include "rules/FirstPersonGameRulesEvents.h"
#include "rules/GameAbilities.h"
#include "server/NetInterfaces.h"
#include "server/ResurrectionServer.h"
#include "server/Server.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(FirstPersonGameRules, SCode(FirstPersonGameRules::classNumber), rowFirstPersonGameRules);
QEL_REGISTER_EVENT(Event_FirstPersonGameRules_use);
QEL_REGISTER_EVENT(Event_FirstPersonGameRules_hurt);
QEL_REGISTER_EVENT(Event_FirstPersonGameRules_hurtNoSource);
QEL_REGISTER_EVENT(Event_FirstPersonGameRules_hurtSource);

// Leads the contact callbacks of the physics side to the rules. One object serves all entities of
// the modul, so it keeps nothing per entity and finds the entity through the NetEntity's user
// data.
class FirstPersonGameRules::ContactResponseClass : public NetCollisionResponse {
public:
    explicit ContactResponseClass(FirstPersonGameRules* rules) : m_rules(rules) {}
    void onBodyContact(NetEntity* self, NetEntity* other, const CVector3* point, int32_t count,
                       double step) override;
    void onContactPoint(NetEntity* self, const CVector3* velocity) override;
    FirstPersonGameRules* getRules() const { return m_rules; }

private:
    FirstPersonGameRules* m_rules; // its owner
};

namespace {
// Indexed by damage type, so the order must follow the damage constants. The names also serve as
// property names in describeProperties. With the size fixed by kDamageTypeCount, a missing entry
// would leave a null name at the end.
const char16_t* const kDamageTypeNames[FirstPersonGameRules::kDamageTypeCount] = {
    u"Generic_Damage",   u"Mechanical_Damage", u"Laser_Damage",      u"Fall_Damage",
    u"Cut_Damage",       u"Bullet_Damage",     u"Blast_Damage",      u"Electric_Damage",
    u"Burn_Damage",      u"Freeze_Damage",     u"Poison_Damage",     u"Acid_Damage",
    u"Paralyse_Damage",  u"No_Air_Damage",     u"UnterWater_Damage", u"Mechanical_Impulse_Damage",
    u"CutImpulse_Damage",
};

bool isDamageType(int type)
{
    return type >= 0 && type < FirstPersonGameRules::kDamageTypeCount;
}

// The default outcome fits the setters, which return after logging; hurt passes its own text
// because it carries on with type 0.
void logOutsideTypes(const char* operation, int type, const char* outcome = "ignored")
{
    qelLogLine(std::string("FirstPersonGameRules::") + operation + ": damage type " + std::to_string(type) +
               " outside 0..16; " + outcome);
}

// "EntityHurt(<class name>) = <amount>", logged at every hit. The UTF-8
// form of the last class name seen is kept by the thread, and the line is
// put together on the stack, so that a hit allocates nothing once warm (a
// sink that hurts again while it writes the line finds it untouched).
void logHurt(Entity* entity, float amount)
{
    struct KeptName {
        CQelString name;
        std::string utf8;
    };
    thread_local KeptName kept;
    static const CQelString noName;
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    const CQelString& name = cls ? cls->getName() : noName;
    if (!(name == kept.name)) {
        kept.name = name;
        kept.utf8 = toUtf8(name);
    }
    constexpr std::string_view head = "EntityHurt(";
    constexpr std::string_view middle = ") = ";
    char line[256];
    // Room for the number is reserved before anything is copied, so the writes below stay inside
    // the buffer. The fixed parts take 15 of the 256 characters, which leaves 241 for name and
    // number; a longer name takes the allocating path.
    if (head.size() + kept.utf8.size() + middle.size() + kShortest6Length > sizeof(line)) {
        qelLogLine(std::string(head) + kept.utf8 + std::string(middle) + formatShortest6(static_cast<double>(amount)));
        return;
    }
    char* at = std::copy(head.begin(), head.end(), line);
    at = std::copy(kept.utf8.begin(), kept.utf8.end(), at);
    at = std::copy(middle.begin(), middle.end(), at);
    at = writeShortest6(at, static_cast<double>(amount));
    qelLogLine(std::string_view(line, static_cast<size_t>(at - line)));
}

// Unit length when long enough; as it is otherwise.
CVector3 normalised(CVector3 v)
{
    // Dividing by a length near 0 would give huge or undefined components. A caller can thus get a
    // zero vector back, as when two entities stand on the same spot.
    const float length = v.length();
    return length >= 0.00001f ? v * (1.0f / length) : v;
}

// value / maximum, 0 for a maximum that is not above 0.
float shareOf(float value, float maximum)
{
    return maximum > 0 ? value / maximum : 0.0f;
}

EntityInstance* asInstance(Entity* entity)
{
    return dynamic_cast<EntityInstance*>(entity);
}

// The first-person rules of the entity's game class; null without.
FirstPersonGameRules* firstPersonRulesOf(Entity* entity)
{
    // Gives null for a null entity, for one without a game class and for rules of another kind, so
    // callers need to test the result only.
    GameEntity* game = entity ? gameClassOf(entity) : nullptr;
    return game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
}

DefaultAISensor* sensorOf(Entity* entity)
{
    GameEntity* game = entity ? gameClassOf(entity) : nullptr;
    return game ? game->getDefaultAISensor() : nullptr;
}

BaseMovementModul* movementOf(Entity* entity)
{
    GameEntity* game = entity ? gameClassOf(entity) : nullptr;
    return game ? game->getMovement() : nullptr;
}

// Hurts every entity it is handed, with its own rules, by the share of the
// amount its distance from the center leaves.
class RadiusDamageEnum : public EntityEnumerator {
public:
    // The radius must be above 0 because onEntity divides by it; doRadiusDamage makes sure of that
    // before it builds this object.
    RadiusDamageEnum(Entity* source, const CVector3& center, float radius, float amount, int damageType)
        : m_source(source), m_center(center), m_radius(radius), m_amount(amount), m_damageType(damageType)
    {
    }
    bool onEntity(Entity* entity) override
    {
        FirstPersonGameRules* rules = firstPersonRulesOf(entity);
        auto* target = interfaceOf(entity);
        if (!rules || !target)
            return true;
        const float distance = (entity->getPosition() - m_center).length();
        // Falls in a straight line from the full amount at the center to nothing at the radius:
        // amount 80 and radius 10 leave 60 at distance 2.5. The floor at 0 matters for a position
        // beyond the radius, where a negative factor would heal.
        const float factor = std::max(0.0f, 1.0f - distance / m_radius);
        rules->hurt(target, m_source, m_amount * factor, m_damageType);
        return true;
    }

private:
    Entity* m_source;
    CVector3 m_center;
    float m_radius;
    float m_amount;
    int m_damageType;
};
} // namespace

const char16_t* FirstPersonGameRules::materialName(int material)
{
    // Stops the build when the two material lists differ in length, since describeProperties walks
    // kMaterialCount names. A different order would go unnoticed.
    static_assert(kMaterialCount == BaseCollisionModul::globalMaterialCount, "the shapes' material list");
    return BaseCollisionModul::globalMaterialName(material);
}

// Null for a type outside the list, so the caller has to test the result.
const char16_t* FirstPersonGameRules::damageTypeName(int type)
{
    return isDamageType(type) ? kDamageTypeNames[type] : nullptr;
}

FirstPersonGameRules::FirstPersonGameRules(EntityClass* owner)
    : GameRulesModul(owner), m_contactSource(new EventSource1P<Entity*>(owner, this)),
      m_useSource(new EventSource1P<Entity*>(owner, this)),
      m_hurtSource(new EventSource3P<Entity*, float, int>(owner, this)),
      m_dieSource(new EventSource1P<Entity*>(owner, this)), m_contactResponse(new ContactResponseClass(this))
{
    // Factor 1 leaves damage as it is until a property or a setter changes it.
    std::fill(std::begin(m_damageFactors), std::end(m_damageFactors), 1.0f);
}

// Defined here because destroying m_contactResponse needs the complete ContactResponseClass, which
// the header does not show.
FirstPersonGameRules::~FirstPersonGameRules() = default;

bool FirstPersonGameRules::getUseAbleValue(Entity* entity)
{
    return m_useAble ? m_useAble->getValue(entity) : false;
}

// The other entity may be null here, whereas onCollision fires the same event only when both are
// present.
void FirstPersonGameRules::touch(EntityInterface* entity, Entity* other)
{
    if (entity)
        m_contactSource->fireFrom(entity, other, other);
}

void FirstPersonGameRules::use(EntityInterface* entity, Entity* user)
{
    if (entity)
        m_useSource->fireFrom(entity, user, user);
}

float FirstPersonGameRules::getRegenerationStrengthValue(Entity* entity)
{
    // Without a source 1 is used, which think adds once per second.
    return m_regenerationStrength ? m_regenerationStrength->getValue(entity) : 1.0f;
}

float FirstPersonGameRules::getFireDamageValue(Entity* entity)
{
    return m_fireDamage ? m_fireDamage->getValue(entity) : 50.0f;
}

void FirstPersonGameRules::setUseAbleValue(Entity* entity, bool value)
{
    writeInstanceValue(m_useAble, entity, value);
}

void FirstPersonGameRules::setRegenerationStrengthValue(Entity* entity, float value)
{
    writeInstanceValue(m_regenerationStrength, entity, value);
}

void FirstPersonGameRules::setFireDamageValue(Entity* entity, float value)
{
    writeInstanceValue(m_fireDamage, entity, value);
}

void FirstPersonGameRules::setResurrectionTimeValue(Entity* entity, float value)
{
    writeInstanceValue(m_resurrectionTime, entity, value);
}

void FirstPersonGameRules::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GameRulesModul::describeProperties(op, flags);
    op->setParent(u"GameRulesModul");
    EntityClass* owner = op->getEntity();
    // The default text of an input repeats the fallback in its getter: false here, 1 for
    // RegenerationStrength, 50 for FireDamage and 60 for ResurrectionTime. Change both together,
    // or an unset input behaves unlike its described default.
    op->addInput(u"UseAble", new CUniversalIVarAccessTemplate<bool>(&m_useAble, owner), boolToString(false));
    // The accessors hold addresses of members of this modul, so they must not be used once the
    // modul is gone.
    op->addProperty(u"AllowInSafeZone", new CUniversalVarAccessTemplate<bool>(&m_allowInSafeZone),
                    boolToString(true));
    op->addProperty(u"Regeneration", new CUniversalVarAccessTemplate<bool>(&m_regeneration), boolToString(false));
    op->addInput(u"RegenerationStrength", new CUniversalIVarAccessTemplate<float>(&m_regenerationStrength, owner),
                 floatToString(1));
    op->addInput(u"FireDamage", new CUniversalIVarAccessTemplate<float>(&m_fireDamage, owner), floatToString(50));
    std::vector<EntityModulEnumValueDesc*> materials;
    for (int material = 0; material < kMaterialCount; ++material)
        materials.push_back(new EntityModulEnumValueDesc(material, materialName(material)));
    op->addEnumProperty(u"MaterialType", new CUniversalVarAccessTemplate<int>(&m_materialType),
                        intToString(materialWood), materials);
    op->addPointerProperty(u"Abilities", new CUniversalPointerSourceAccessTemplate<GameAbilities>(&m_abilities),
                           u"GameAbilities");
    op->addProperty(u"ExperiencePoints", new CUniversalVarAccessTemplate<int>(&m_experiencePoints), intToString(60));
    op->addInput(u"ResurrectionTime", new CUniversalIVarAccessTemplate<float>(&m_resurrectionTime, owner),
                 floatToString(60));
    op->addEnumProperty(u"ResurrectionType", new CUniversalVarAccessTemplate<int>(&m_resurrectionType),
                        intToString(1),
                        {new EntityModulEnumValueDesc(0, u"rtResurrect"),
                         new EntityModulEnumValueDesc(1, u"rtRemoveIfNoPlayerNear")});
    op->addProperty(u"HurtAble", new CUniversalVarAccessTemplate<bool>(&m_hurtAble), boolToString(false));
    op->addProperty(u"UseShield", new CUniversalVarAccessTemplate<bool>(&m_useShield), boolToString(false));
    op->addProperty(u"MaxHealth", new CUniversalVarAccessTemplate<float>(&m_maxHealth), floatToString(100));
    op->addProperty(u"MaxShield", new CUniversalVarAccessTemplate<float>(&m_maxShield), floatToString(100));
    op->addProperty(u"StartHealth", new CUniversalVarAccessTemplate<float>(&m_startHealth), floatToString(100));
    op->addProperty(u"StartShield", new CUniversalVarAccessTemplate<float>(&m_startShield), floatToString(0));
    op->addSource(u"Health", new CUniversalIVarSourceAccessTemplate<float>(&m_healthValue));
    op->addSource(u"HealthInProcente", new CUniversalIVarSourceAccessTemplate<float>(&m_healthProcentValue));
    op->addSource(u"RestAirProcent", new CUniversalIVarSourceAccessTemplate<float>(&m_restAirProcentValue));
    op->addSource(u"Shield", new CUniversalIVarSourceAccessTemplate<float>(&m_shieldValue));
    op->addSource(u"Dead", new CUniversalIVarSourceAccessTemplate<bool>(&m_deadValue));
    op->addSource(u"HealthMax", new CUniversalIVarSourceAccessTemplate<float>(&m_healthMaxValue));
    op->addSource(u"ShieldMax", new CUniversalIVarSourceAccessTemplate<float>(&m_shieldMaxValue));
    op->addMethod(u"use", new CUniversalMethodAccess(new Event_FirstPersonGameRules_useCreator(), this));
    op->addMethod(u"hurtNoSource",
                  new CUniversalMethodAccess(new Event_FirstPersonGameRules_hurtNoSourceCreator(), this));
    op->addMethod(u"hurtSource", new CUniversalMethodAccess(new Event_FirstPersonGameRules_hurtSourceCreator(), this));
    // Each type gets a factor property under its own name. It points straight into
    // m_damageFactors, so a written value counts from the next hit on.
    for (int type = 0; type < kDamageTypeCount; ++type)
        op->addProperty(kDamageTypeNames[type], new CUniversalVarAccessTemplate<float>(&m_damageFactors[type]),
                        floatToString(1));
}

void FirstPersonGameRules::doRegister(CNodeDescription* stateDescription)
{
    GameRulesModul::doRegister(stateDescription);
    // The items depend on the flags, so HurtAble and UseShield have to be set before registration;
    // switching a flag on later creates no item. The modul's name at the front keeps the item
    // names of differently named moduls apart.
    if (m_hurtAble)
        property_detail::addDefaultItem(stateDescription, m_healthItem, getName() + u"gamerules_health",
                                        m_startHealth);
    if (m_useShield)
        property_detail::addDefaultItem(stateDescription, m_shieldItem, getName() + u"gamerules_shield",
                                        m_startShield);
}

void FirstPersonGameRules::think(EntityInterface* entity, double seconds)
{
    GameRulesModul::think(entity, seconds);
    if (!m_regeneration || !entity)
        return;
    auto* server = dynamic_cast<Server*>(entity->getServer());
    // Tied to the server's one-second impulse instead of the call rate, so the gain does not grow
    // with more frequent calls. The dead are left out, or regeneration would bring them back to
    // life.
    if (!server || !server->isOneSecondImpulse() || isDead(entity))
        return;
    const float maximum = getCalcedMaxHealth(entity);
    const float health = getHealth(entity);
    // Written as a negated comparison so that a NaN on either side ends here as well as full
    // health.
    if (!(health < maximum))
        return;
    const float step = getRegenerationStrengthValue(entity);
    // A source may deliver NaN or infinity, which must not reach the stored health. The minimum
    // stops the last step at the top: health 98 with step 5 and maximum 100 ends at 100.
    if (std::isfinite(step))
        setHealth(entity, std::min(maximum, health + step));
}

void FirstPersonGameRules::createEntity(EntityInterface* entity)
{
    GameRulesModul::createEntity(entity);
    if (!entity)
        return;
    if (NetEntity* net = entity->getEntity())
        net->setCollisionResponse(m_contactResponse.get());
    // The insert succeeds once per entity, so a repeated call asks for no second think.
    // destroyEntity goes by the same set and not by m_regeneration, so the request is taken back
    // even if the flag has changed since.
    if (m_regeneration && m_regenerating.insert(entity).second)
        entity->addThink("FirstPersonGameRules::createEntity");
}

void FirstPersonGameRules::destroyEntity(EntityInterface* entity)
{
    if (entity) {
        NetEntity* net = entity->getEntity();
        // The response is removed only while it is this modul's own; one that was set by other
        // code stays in place. Left behind, it would be a pointer to an object that dies with the
        // modul.
        if (net && net->getCollisionResponse() == m_contactResponse.get())
            net->setCollisionResponse(nullptr);
        if (m_regenerating.erase(entity) != 0)
            entity->decThink("FirstPersonGameRules::createEntity");
    }
    GameRulesModul::destroyEntity(entity);
}

void FirstPersonGameRules::afterLoad(EntityInterface* entity)
{
    GameRulesModul::afterLoad(entity);
    // An entity that loads as dead is queued for resurrection as die would do it, but without a
    // killer, with amount 0 and with the generic damage type.
    if (!entity || !isDead(entity))
        return;
    Server* server = dynamic_cast<Server*>(entity->getServer());
    ResurrectionServer* resurrection = server ? server->getResurrectionServer() : nullptr;
    if (EntityInstance* dead = asInstance(entity); resurrection && dead)
        resurrection->addEntity(dead, nullptr, 0, damageGeneric, m_resurrectionType, getResurrectionTimeValue(entity));
}

void FirstPersonGameRules::notifyAll(EntityInterface* entity, int code, CQelOB*)
{
    // Code 1 puts health back to its maximum and the shield back to its start value. The code 0
    // that die sends has no effect here.
    if (code != 1)
        return;
    if (m_healthItem)
        setHealth(entity, getCalcedMaxHealth(entity));
    if (m_shieldItem)
        setShield(entity, m_startShield);
}

bool FirstPersonGameRules::isDead(EntityInterface* entity)
{
    // The first two tests matter because getHealth answers with the start health when there is no
    // item; a start health of 0 would then make an entity that cannot be hurt count as dead.
    return m_hurtAble && m_healthItem && getHealth(entity) <= 0;
}

void FirstPersonGameRules::setDamageFactor(int type, float factor)
{
    if (!isDamageType(type)) {
        logOutsideTypes("setDamageFactor", type);
        return;
    }
    // A negative factor is kept as given and turns hits of this type into healing, because hurt
    // multiplies the amount by it.
    m_damageFactors[type] = factor;
}

void FirstPersonGameRules::setAllDamage(float factor)
{
    // Overwrites factors that were set singly, so those have to be set after this call.
    std::fill(std::begin(m_damageFactors), std::end(m_damageFactors), factor);
}

float FirstPersonGameRules::getDamageFactor(int type) const
{
    return isDamageType(type) ? m_damageFactors[type] : 1.0f;
}

void FirstPersonGameRules::setHurtAmount(int type, IValue<float>* source)
{
    if (!isDamageType(type)) {
        logOutsideTypes("setHurtAmount", type);
        return;
    }
    // Null is allowed and brings getFloatHurtAmount back to 1 for this type.
    m_hurtAmounts[type] = source;
}

IValue<float>* FirstPersonGameRules::getHurtAmount(int type)
{
    return isDamageType(type) ? m_hurtAmounts[type] : nullptr;
}

float FirstPersonGameRules::getFloatHurtAmount(EntityInterface* entity, int type)
{
    IValue<float>* source = getHurtAmount(type);
    return source ? source->getValue(entity) : 1.0f;
}

// Asking for a source creates it, and that changes die: a type with a source of its own fires that
// one instead of the general die event, even if nobody listens to it. Later requests for the type
// return the same source.
EventSource1P<Entity*>* FirstPersonGameRules::getDieEventSourceForType(int type)
{
    if (!isDamageType(type))
        return nullptr;
    auto it = m_dieSourcesByType.find(type);
    if (it != m_dieSourcesByType.end())
        return it->second;
    auto* source = new EventSource1P<Entity*>(getEntityClass(), this);
    m_dieSourcesByType.emplace(type, source);
    return source;
}

void FirstPersonGameRules::setAbilities(GameAbilities* abilities)
{
    m_abilities = abilities;
    m_abilitiesHold = abilities;
}

int FirstPersonGameRules::getLevelUp(EntityInterface* /*entity*/, int level)
{
    // A level read from a saved game may be anything: no overflow.
    const int64_t steps = (static_cast<int64_t>(level) + 1) * (static_cast<int64_t>(level) + 2);
    // The test divides the limit because 125 * steps could itself overflow 64 bits. Level 0 gives
    // 250, level 1 gives 750, and results past the int range stay at its maximum.
    constexpr int64_t most = std::numeric_limits<int>::max();
    return static_cast<int>(steps > most / 125 ? most : 125 * steps);
}

float FirstPersonGameRules::getCalcedMaxHealth(EntityInterface* entity)
{
    // With abilities the maximum comes from the entity's health ability, and the MaxHealth
    // property has no effect.
    if (m_abilities)
        return static_cast<float>(m_abilities->getAbilityAsInt(entity, AbilityNames::health));
    return m_maxHealth;
}

float FirstPersonGameRules::getHealth(EntityInterface* entity)
{
    if (!m_hurtAble || !m_healthItem)
        return m_startHealth;
    return property_detail::readItem(entity, m_healthItem, m_startHealth);
}

void FirstPersonGameRules::setHealth(EntityInterface* entity, float health)
{
    // Stores the value without any limit; hurt and think cut it to the maximum before they call
    // this.
    property_detail::writeItem(entity, m_healthItem, health);
}

float FirstPersonGameRules::getHealthProcent(EntityInterface* entity)
{
    if (!m_hurtAble || !m_healthItem)
        return m_startHealth;
    return shareOf(getHealth(entity), getCalcedMaxHealth(entity)) * 100.0f;
}

float FirstPersonGameRules::getRestAirProcent(EntityInterface* entity)
{
    auto* movement = dynamic_cast<MovementModul*>(movementOf(entity));
    if (!movement)
        return 1.0f;
    const double used = movement->getUnderWaterTime(entity);
    const float limit = movement->getMaxUnderWaterTime(entity);
    // Without a usable limit the division below has no meaning, so any time under water counts as
    // no air left and none as full air.
    if (!(limit > 0))
        return used > 0 ? 0.0f : 100.0f;
    // 15 seconds used of 60 leave 75 percent. Overstaying gives a negative rest, which the clamp
    // lifts to 0, and a rest that is not finite also becomes 0.
    const double rest = (1.0 - used / limit) * 100.0;
    return static_cast<float>(std::clamp(std::isfinite(rest) ? rest : 0.0, 0.0, 100.0));
}

float FirstPersonGameRules::getShield(EntityInterface* entity)
{
    if (!m_shieldItem)
        return m_startShield;
    return property_detail::readItem(entity, m_shieldItem, m_startShield);
}

void FirstPersonGameRules::setShield(EntityInterface* entity, float shield)
{
    property_detail::writeItem(entity, m_shieldItem, shield);
}

namespace {
EntityInterface* asInterface(Entity* entity)
{
    return interfaceOf(entity);
}
} // namespace

void FirstPersonGameRules::hurtOverTime(EntityInterface* entity, double seconds, float intensity)
{
    // The fire damage is meant per second: intensity 1 for half a second at the default of 50
    // gives 25.
    hurtNoSource(entity, static_cast<float>(intensity * seconds * getFireDamageValue(entity)), damageBurn);
}

void FirstPersonGameRules::hurt(EntityInterface* entity, Entity* source, float amount, int damageType)
{
    if (!entity)
        return;
    // NaN or infinity would pass through the shield and health sums into the stored items, so such
    // a hit ends before it is logged or reported.
    if (!std::isfinite(amount)) {
        qelLogLine("FirstPersonGameRules::hurt: amount not finite; ignored");
        return;
    }
    if (!isDamageType(damageType)) {
        logOutsideTypes("hurt", damageType, "counted as type 0");
        // The type indexes m_damageFactors below, so it has to be valid from here on; the hit
        // still counts.
        damageType = damageGeneric;
    }
    logHurt(entity, amount);
    if (source == entity)
        qelLogLine("Warnung: SelfHurt");
    amount *= m_damageFactors[damageType];
    // Listeners get the amount after the damage factor but before the hurt amount and the shield.
    // The event also fires for entities in god mode and for those that cannot be hurt.
    m_hurtSource->fire(entity, source, amount, damageType);
    // Placed before the push and the health change, so god mode holds off impulses and healing as
    // well as damage.
    if (entity->getModifyFlags() & QEL_MODIFYFLAGS_GOD_MODE)
        return;
    // A push needs a source to give it a direction and a positive amount, as a negative one would
    // pull. It comes before the m_hurtAble test, so an entity that cannot lose health is still
    // moved.
    const bool pushes =
        (damageType == damageMechanicalImpulse || damageType == damageCutImpulse) && source && amount > 0;
    if (NetEntity* net = pushes ? entity->getEntity() : nullptr) {
        // Away from the attacker (its holder, when it is held) and up.
        Entity* attacker = source->getInventoryParent() ? source->getInventoryParent() : source;
        const CVector3 p = net->getPosition();
        const CVector3 q = attacker->getPosition();
        // The height difference is left out, so the upward part is the same whether the attacker
        // stands above or below.
        CVector3 away(p.x - q.x, 0, p.z - q.z);
        const float length = away.length();
        // When both stand within 0.01 of each other there is no usable direction, and the push is
        // dropped.
        if (length > 0.01f) {
            away = normalised(away);
            // A horizontal unit vector with 1 added upwards points 45 degrees up; the second
            // normalising brings it back to unit length, so the impulse keeps its intended size.
            away.y = 1;
            away = normalised(away);
            // Half the amount, capped at three times the mass, so a heavy hit cannot fling a light
            // body away: mass 10 and amount 100 give 30, not 50.
            net->addLinearImpulse(away * std::min(3 * net->getMass(), 0.5f * amount));
        }
    }
    if (!m_hurtAble)
        return;
    // The hurt amount of the type applies to damage only; healing, a negative amount, passes with
    // the damage factor alone.
    float lost = amount >= 0 ? amount * getFloatHurtAmount(entity, damageType) : amount;
    if (m_useShield && m_shieldItem && lost > 0) {
        const float maxShield = getCalcedMaxShield(entity);
        float shield = getShield(entity);
        const float share = 0.3f * lost;
        // A shield that covers 30 percent of the loss pays that much, and a fifth of the loss goes
        // on to health: a loss of 50 costs 15 shield and 10 health.
        if (shield >= share) {
            shield -= share;
            lost *= 0.2f;
        } else {
            // A weaker shield protects in proportion to what it can pay. With loss 50 and shield 5
            // the share is 15, so two thirds are uncovered: 33.3 pass in full, a fifth of the
            // other 16.7 is added, and health loses about 36.7.
            const float uncovered = (share - shield) / share;
            lost = uncovered * lost + 0.2f * (1 - uncovered) * lost;
            shield = 0;
        }
        // The new shield is passed along as a share of its maximum, because the item is written
        // only after this.
        fireGameEvent(entity, eventShield, damageType, shareOf(shield, maxShield));
        setShield(entity, shield);
    }
    if (!m_healthItem)
        return;
    const float health = getHealth(entity);
    // A hit while the entity's death runs finds it dead.
    if (health <= 0 || (!m_dying.empty() && m_dying.count(entity) != 0))
        return;
    if (DefaultAISensor* sensor = sensorOf(entity)) {
        CVector3 position = entity->getPosition();
        // Without a source the sensor gets the entity's own position and a fixed direction; with
        // one, the direction points from the entity towards the source.
        CVector3 direction(1, 0, 0);
        if (source) {
            position = source->getPosition();
            direction = normalised(position - entity->getPosition());
        }
        sensor->sendHurt(entity, position, direction, damageType, source);
    }
    const float maximum = getCalcedMaxHealth(entity);
    // Healing has a negative loss and raises health up to the maximum: 90 with a loss of -20 and
    // maximum 100 gives 100.
    float after = std::min(health - lost, maximum);
    if (after <= 0) {
        after = 0;
        // The item still holds the old health while die runs, so m_dying is what marks the entity
        // as dead until the 0 is written below. die gets the amount before shield and hurt amount.
        die(entity, source, amount, damageType);
    } else if (lost > 0) {
        fireGameEvent(entity, eventHurt, damageType, shareOf(after, maximum));
    } else if (lost < 0) {
        fireGameEvent(entity, eventHealed, damageType, shareOf(after, maximum));
    }
    setHealth(entity, after);
}

void FirstPersonGameRules::die(EntityInterface* entity, Entity* killer, float amount, int damageType)
{
    // The insert fails while a death of this entity is running, so a listener that hurts or kills
    // it again cannot start a second one.
    if (!entity || !m_dying.insert(entity).second)
        return;
    DefaultAISensor* sensor = sensorOf(entity);
    auto own = m_dieSourcesByType.find(damageType);
    if (own != m_dieSourcesByType.end())
        own->second->fire(entity, killer);
    else
        m_dieSource->fire(entity, killer);
    if (EntityClass* cls = entity->getEntityClass())
        cls->notifyAll(entity, 0, nullptr);
    if (sensor)
        sensor->sendPositionEvent(entity, 1003, entity->getPosition(), killer);
    // The last value is the amount of the hit here, not a share of the maximum as in the hurt,
    // healed and shield events.
    fireGameEvent(entity, eventDied, damageType, amount);
    // The reward is the number set in the victim's rules, while the abilities come from the
    // killer's. A missing killer, or one without first-person rules or the experience ability,
    // gets nothing.
    if (FirstPersonGameRules* killerRules = firstPersonRulesOf(killer)) {
        GameAbilities* abilities = killerRules->getAbilities();
        if (abilities && abilities->hasAbility(killer, AbilityNames::experience))
            abilities->addIntToAbility(killer, AbilityNames::experience, m_experiencePoints);
    }
    Server* server = dynamic_cast<Server*>(entity->getServer());
    ResurrectionServer* resurrection = server ? server->getResurrectionServer() : nullptr;
    // Only an EntityInstance can be queued; a killer of another kind is passed as null.
    if (EntityInstance* dead = asInstance(entity); resurrection && dead)
        resurrection->addEntity(dead, asInstance(killer), amount, damageType, m_resurrectionType,
                                getResurrectionTimeValue(entity));
    // Taken out last so that the whole death runs under the guard. An early return above would
    // leave the entity in the set, and hurt would then ignore its health for good.
    m_dying.erase(entity);
}

void FirstPersonGameRules::doRadiusDamage(EntityInterface* entity, float radius, float amount, int damageType)
{
    if (entity)
        doRadiusDamage(entity, entity->getPosition(), radius, amount, damageType);
}

void FirstPersonGameRules::doRadiusDamage(EntityInterface* entity, const CVector3& center, float radius, float amount,
                                          int damageType)
{
    // A negative amount goes on and heals the entities in reach.
    if (amount == 0 || !entity)
        return;
    // Checked once for the whole blast; an infinite radius, for one, would give the full amount at
    // any distance.
    if (!std::isfinite(amount) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        qelLogLine("FirstPersonGameRules::doRadiusDamage: amount, radius or center not finite; ignored");
        return;
    }
    auto* server = dynamic_cast<Server*>(entity->getServer());
    // Zero, negative and NaN radii are all refused, since RadiusDamageEnum divides by the radius.
    if (!server || !(radius > 0))
        return;
    // The causing entity becomes the source of each hit, so it can also be rewarded as the killer.
    RadiusDamageEnum hurtEach(entity, center, radius, amount, damageType);
    server->enumEntitiesInSphere(entity, true, center, radius, server->getClassGroup(Server::groupDamageAble),
                                 &hurtEach);
}

void FirstPersonGameRules::onCollision(EntityInterface* entity, Entity* other, const CVector3& position,
                                       const CVector3& normal, float impulse)
{
    // The movement is told first and also without another entity, while the contact event below
    // needs both sides.
    if (BaseMovementModul* movement = movementOf(entity))
        movement->onCollision(entity, other, position, normal, impulse);
    if (entity && other)
        m_contactSource->fireFrom(entity, other, other);
}

void FirstPersonGameRules::onEntityCollision(EntityInterface* entity, Entity* other, const CVector3& position,
                                             const CVector3& normal, float impulse)
{
    onCollision(entity, other, position, normal, impulse);
}

void FirstPersonGameRules::onHit(EntityInterface* entity, const CVector3& velocity)
{
    // Only the vertical part of the velocity matters to the movement here; sideways speed is
    // dropped.
    if (BaseMovementModul* movement = movementOf(entity))
        movement->onHit(entity, velocity.y);
}

void FirstPersonGameRules::ContactResponseClass::onBodyContact(NetEntity* self, NetEntity* other,
                                                               const CVector3* point, int32_t /*count*/, double step)
{
    auto* entity = self ? asInterface(self->getUserData()) : nullptr;
    if (!entity)
        return;
    const CVector3 at = point ? *point : CVector3(0, 0, 0);
    // A contact without a second body goes to the movement alone and fires no contact event.
    if (!other) {
        if (BaseMovementModul* movement = movementOf(entity))
            movement->onCollision(entity, nullptr, at, CVector3(0, 0, 0), static_cast<float>(step));
        return;
    }
    // A second body that carries no entity is ignored altogether, so not even the movement hears
    // of it.
    Entity* otherEntity = other->getUserData();
    if (!otherEntity)
        return;
    m_rules->onCollision(entity, otherEntity, at, CVector3(0, 0, 0), static_cast<float>(step));
}

void FirstPersonGameRules::ContactResponseClass::onContactPoint(NetEntity* self, const CVector3* velocity)
{
    auto* entity = self ? asInterface(self->getUserData()) : nullptr;
    // The velocity comes as a pointer and may be missing, in which case there is no hit to pass
    // on.
    if (entity && velocity)
        m_rules->onHit(entity, *velocity);
}

float FirstPersonGameRules::getResurrectionTimeValue(Entity* entity)
{
    // The fallback of 60 is also the described default; both afterLoad and die hand this time to
    // the resurrection server.
    return m_resurrectionTime ? m_resurrectionTime->getValue(entity) : 60.0f;
}

} // namespace QelGame
