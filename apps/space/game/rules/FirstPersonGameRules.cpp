#include "rules/FirstPersonGameRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "property/ItemAccess.h"
#include "rules/GameAbilities.h"
#include "server/ResurrectionServer.h"
#include "server/Server.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {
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

void logOutsideTypes(const char* operation, int type)
{
    qelLogLine(std::string("FirstPersonGameRules::") + operation + ": damage type " + std::to_string(type) +
               " outside 0..16; ignored");
}

CQelString classNameOf(Entity* entity)
{
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    return cls ? cls->getName() : CQelString();
}

// Unit length when long enough; as it is otherwise.
CVector3 normalised(CVector3 v)
{
    const float length = v.length();
    return length >= 0.00001f ? v * (1.0f / length) : v;
}
} // namespace

const char16_t* FirstPersonGameRules::damageTypeName(int type)
{
    return isDamageType(type) ? kDamageTypeNames[type] : nullptr;
}

FirstPersonGameRules::FirstPersonGameRules(EntityClass* owner)
    : GameRulesModul(owner), m_hurtSource(new EventSource3P<Entity*, float, int>(owner, this)),
      m_dieSource(new EventSource1P<Entity*>(owner, this))
{
    std::fill(std::begin(m_damageFactors), std::end(m_damageFactors), 1.0f);
}

FirstPersonGameRules::~FirstPersonGameRules() = default;

bool FirstPersonGameRules::getUseAbleValue(Entity* entity)
{
    return m_useAble ? m_useAble->getValue(entity) : false;
}

EventSource* FirstPersonGameRules::getUseEventSource()
{
    if (!m_useSource)
        m_useSource = new EventSource(getEntityClass(), this);
    return m_useSource;
}

EventSource* FirstPersonGameRules::getTouchEventSource()
{
    if (!m_touchSource)
        m_touchSource = new EventSource(getEntityClass(), this);
    return m_touchSource;
}

void FirstPersonGameRules::touch(EntityInterface* entity, Entity* other)
{
    if (m_touchSource && entity)
        m_touchSource->sendEventsTo(entity, other);
}

void FirstPersonGameRules::describeProperties(CEntityModulDescOperator* op, int flags)
{
    GameRulesModul::describeProperties(op, flags);
    op->setParent(u"GameRulesModul");
    op->addInput(u"ResurrectionTime", new CUniversalIVarAccessTemplate<float>(&m_resurrectionTime, op->getEntity()),
                 floatToString(60));
    op->addEnumProperty(u"ResurrectionType", new CUniversalVarAccessTemplate<int>(&m_resurrectionType), u"1",
                        {new EntityModulEnumValueDesc(0, u"rtResurrect"),
                         new EntityModulEnumValueDesc(1, u"rtRemoveIfNoPlayerNear")});
    op->addProperty(u"AllowInSafeZone", new CUniversalVarAccessTemplate<bool>(&m_allowInSafeZone), u"1");
    op->addProperty(u"HurtAble", new CUniversalVarAccessTemplate<bool>(&m_hurtAble), u"0");
    op->addProperty(u"MaxHealth", new CUniversalVarAccessTemplate<float>(&m_maxHealth), floatToString(100));
    op->addProperty(u"StartHealth", new CUniversalVarAccessTemplate<float>(&m_startHealth), floatToString(100));
    op->addPointerProperty(u"Abilities", new CUniversalPointerSourceAccessTemplate<GameAbilities>(&m_abilities),
                           u"GameAbilities");
    for (int type = 0; type < kDamageTypeCount; ++type)
        op->addProperty(kDamageTypeNames[type], new CUniversalVarAccessTemplate<float>(&m_damageFactors[type]),
                        floatToString(1));
}

void FirstPersonGameRules::doRegister(CNodeDescription* stateDescription)
{
    GameRulesModul::doRegister(stateDescription);
    if (m_hurtAble)
        property_detail::addDefaultItem(stateDescription, m_healthItem, getName() + u"gamerules_health",
                                        m_startHealth);
}

void FirstPersonGameRules::notifyAll(EntityInterface* entity, int code, CQelOB*)
{
    if (code == 1 && m_healthItem)
        setHealth(entity, getCalcedMaxHealth(entity));
}

bool FirstPersonGameRules::isDead(EntityInterface* entity)
{
    return m_hurtAble && m_healthItem && getHealth(entity) <= 0;
}

void FirstPersonGameRules::setDamageFactor(int type, float factor)
{
    if (!isDamageType(type)) {
        logOutsideTypes("setDamageFactor", type);
        return;
    }
    m_damageFactors[type] = factor;
}

void FirstPersonGameRules::setAllDamage(float factor)
{
    std::fill(std::begin(m_damageFactors), std::end(m_damageFactors), factor);
}

float FirstPersonGameRules::getDamageFactor(int type) const
{
    return isDamageType(type) ? m_damageFactors[type] : 1.0f;
}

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
    constexpr int64_t most = std::numeric_limits<int>::max();
    return static_cast<int>(steps > most / 125 ? most : 125 * steps);
}

float FirstPersonGameRules::getCalcedMaxHealth(EntityInterface* entity)
{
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
    property_detail::writeItem(entity, m_healthItem, health);
}

void FirstPersonGameRules::hurtOverTime(EntityInterface* entity, double seconds, float intensity)
{
    hurtNoSource(entity, static_cast<float>(intensity * seconds * m_fireDamage), damageBurn);
}

void FirstPersonGameRules::hurt(EntityInterface* entity, Entity* source, float amount, int damageType)
{
    if (!entity)
        return;
    if (!isDamageType(damageType)) {
        logOutsideTypes("hurt", damageType);
        return;
    }
    std::ostringstream line;
    line << "EntityHurt(" << toUtf8(classNameOf(entity)) << ") = " << amount;
    qelLogLine(line.str());
    if (source == entity)
        qelLogLine("Warnung: SelfHurt");
    amount *= m_damageFactors[damageType];
    m_hurtSource->fire(entity, source, amount, damageType);
    if (entity->getModifyFlags() & QEL_MODIFYFLAGS_GOD_MODE)
        return;
    NetEntity* net = entity->getEntity();
    if ((damageType == damageMechanicalImpulse || damageType == damageCutImpulse) && net && source) {
        // Away from the attacker (its holder, when it is held) and up.
        Entity* attacker = source->getInventoryParent() ? source->getInventoryParent() : source;
        const CVector3 p = net->getPosition();
        const CVector3 q = attacker->getPosition();
        CVector3 away(p.x - q.x, 0, p.z - q.z);
        const float length = away.length();
        if (length > 0.01f) {
            away = normalised(away);
            away.y = 1;
            away = normalised(away);
            net->addLinearImpulse(away * std::min(3 * net->getMass(), 0.5f * amount));
        }
    }
    if (!m_hurtAble || !m_healthItem)
        return;
    const float health = getHealth(entity);
    if (health <= 0)
        return;
    const float maximum = getCalcedMaxHealth(entity);
    float after = std::min(health - amount, maximum);
    if (after <= 0) {
        after = 0;
        die(entity, source, amount, damageType);
    } else if (amount != 0 && maximum > 0) {
        fireGameEvent(entity, amount > 0 ? eventHurt : eventHealed, damageType, after / maximum);
    }
    setHealth(entity, after);
}

void FirstPersonGameRules::die(EntityInterface* entity, Entity* killer, float amount, int damageType)
{
    if (!entity)
        return;
    auto own = m_dieSourcesByType.find(damageType);
    if (own != m_dieSourcesByType.end())
        own->second->fire(entity, killer);
    else
        m_dieSource->fire(entity, killer);
    if (EntityClass* cls = entity->getEntityClass())
        cls->notifyAll(entity, 0, nullptr);
    fireGameEvent(entity, eventDied, damageType, amount);
    Server* server = dynamic_cast<Server*>(entity->getServer());
    ResurrectionServer* resurrection = server ? server->getResurrectionServer() : nullptr;
    auto* dead = dynamic_cast<EntityInstance*>(entity);
    if (resurrection && dead)
        resurrection->addEntity(dead, dynamic_cast<EntityInstance*>(killer), amount, damageType, m_resurrectionType,
                                getResurrectionTimeValue(entity));
}

float FirstPersonGameRules::getResurrectionTimeValue(Entity* entity)
{
    return m_resurrectionTime ? m_resurrectionTime->getValue(entity) : 60.0f;
}

} // namespace QelGame
