/*
 * Gathers the abilities of a module tree into a name map and reads and changes their per-entity
 * values through that map. Registration has to come first, because a name looked up earlier is
 * still unknown. Amounts pass through addIntToAbility, which finds the ability, lets its kind
 * change the stored value, fires the change output and may start the level-up check. That check
 * and learn() add through the same method, so their changes have the same effects. The value
 * templates and the four kinds below decide how an amount alters what is stored.
 */
#include "rules/GameAbilities.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"
#include "rules/FirstPersonGameRules.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {
// Groups inside groups deeper than this are not searched (a tree built by
// a mod could hold itself).
constexpr int kMaxGroupDepth = 64;

int saturatedSum(int a, int b)
{
    // Adds in 64 bits because int overflow is undefined: 2147483647 + 1 is clamped back to
    // 2147483647 instead of wrapping to a negative value.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

CQelString valueItemName(EntityModul* ability)
{
    // The module name decides the item name: "gameabilities_level" stores its value in
    // "gameabilities_levelValue".
    return ability->getName() + u"Value";
}

FirstPersonGameRules* rulesOf(Entity* entity)
{
    // A null entity, one without a game class and one with other rules all end as null, so callers
    // need a single test.
    GameEntity* game = entity ? gameClassOf(entity) : nullptr;
    return game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
}
} // namespace

GameAbilities* abilitySetOfClass(EntityClass* entityClass)
{
    GameEntity* game = asGameEntity(entityClass);
    auto* rules = game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
    return rules ? rules->getAbilities() : nullptr;
}

void reportNoAbilitySet(Entity* entity, const CQelString& ability)
{
    // Shared by all callers for the life of the program. An entity without a class is recorded
    // under the empty class name.
    static std::set<std::pair<CQelString, CQelString>> reported;
    EntityClass* cls = entity ? entity->getEntityClass() : nullptr;
    const CQelString className = cls ? cls->getName() : CQelString();
    if (reported.emplace(className, ability).second)
        qelLogLine("Entity class " + toUtf8(className) + " has no first-person rules with abilities; " +
                   toUtf8(ability) + " reads as 0 and takes nothing");
}

// ---- the set

GameAbilities::GameAbilities(EntityClass* owner) : EntityModulContainer(owner) {}
GameAbilities::~GameAbilities() = default;

void GameAbilities::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    collectAbilities(this, 0);
}

void GameAbilities::collectAbilities(EntityModulContainer* container, int depth)
{
    // The set itself is depth 0, so groups down to depth 64 are searched and the next level is
    // logged and skipped.
    if (depth > kMaxGroupDepth) {
        qelLogLine("GameAbilities: groups nested deeper than " + std::to_string(kMaxGroupDepth) +
                   " levels are not searched");
        return;
    }
    for (int i = 0; i < container->getModulCount(); ++i) {
        EntityModul* child = container->getModul(i);
        if (auto* group = dynamic_cast<GameAbilityGroup*>(child)) {
            collectAbilities(group, depth + 1);
        } else if (auto* ability = dynamic_cast<BaseGameAbility*>(child)) {
            // emplace leaves an existing entry alone. A later ability of the same name still gets
            // its set pointer, but learn() adds by name and so reaches the first one.
            m_abilities.emplace(ability->getName(), ability);
            ability->setGameAbilities(this);
        }
    }
}

BaseGameAbility* GameAbilities::getAbilityByName(const CQelString& name)
{
    auto it = m_abilities.find(name);
    return it != m_abilities.end() ? it->second : nullptr;
}

BaseGameAbility* GameAbilities::findOrReport(const CQelString& name, const char* operation)
{
    BaseGameAbility* ability = getAbilityByName(name);
    // The insert runs only for a missing ability, and its result is true just the first time,
    // which keeps repeated reads from filling the log.
    if (!ability && m_reported.insert(name).second)
        qelLogLine(std::string("GameAbilities::") + operation + ": the set has no ability " + toUtf8(name) +
                   "; it reads as 0 and takes nothing");
    return ability;
}

void GameAbilities::getAbilityList(AbilityList& list)
{
    for (const auto& [name, ability] : m_abilities)
        list.emplace_back(name, ability);
}

int GameAbilities::getAbilityAsInt(Entity* entity, const CQelString& name)
{
    BaseGameAbility* ability = findOrReport(name, "getAbilityAsInt");
    return ability ? ability->getValueAsInt(entity) : 0;
}

bool GameAbilities::hasAbility(Entity* /*entity*/, const CQelString& name)
{
    return m_abilities.count(name) != 0;
}

void GameAbilities::addIntToAbility(Entity* entity, const CQelString& name, int amount)
{
    // Leaves before the lookup, so adding 0 sends no message or output, starts no level-up check
    // and logs no unknown name.
    if (amount == 0)
        return;
    BaseGameAbility* ability = findOrReport(name, "addIntToAbility");
    if (!ability)
        return;
    // Losses, such as a price paid, are silent. The text shows the amount asked for, which can
    // exceed the real rise when a graded ability stops at its maximum.
    if (amount > 0 && ability->getDisplayMessage() && entity) {
        CQelString text = ability->getPublicName();
        text.append(u": ");
        appendInt(text, amount);
        entity->sendMessageString(0, 0, text);
    }
    // The value changes before the output fires, so receivers that read the ability see the new
    // value.
    ability->addValueAsInt(entity, amount);
    if (auto* target = dynamic_cast<EntityInterface*>(entity))
        ability->getChangeEventSource()->sendEvents(target);
    // checkLevelUp adds through this method again, so an ability it raises that also asks for the
    // check starts a nested one.
    if (ability->getCheckForLevelUp())
        checkLevelUp(entity);
}

void GameAbilities::checkLevelUp(Entity* entity)
{
    FirstPersonGameRules* rules = rulesOf(entity);
    auto* target = dynamic_cast<EntityInterface*>(entity);
    if (!rules || !target)
        return;
    const int level = getAbilityAsInt(entity, AbilityNames::level);
    // Reaching the threshold exactly is enough: with 500 asked for, 499 stops here and 500 levels
    // up.
    if (getAbilityAsInt(entity, AbilityNames::experience) < rules->getLevelUp(target, level))
        return;
    // The level rises before the rules are asked for new points, so rules that read the level
    // there see the new one.
    addIntToAbility(entity, AbilityNames::level, 1);
    const int points = rules->getNewLearningPoints(target);
    const bool faster = getAbilityAsInt(entity, AbilityNames::fasterLearning) != 0;
    // If the rules give 5 points, a faster learner gets 7.
    addIntToAbility(entity, AbilityNames::learningPoints, faster ? saturatedSum(points, 2) : points);
    addIntToAbility(entity, AbilityNames::health, 10);
    // Healing is a hurt with a negative amount. It follows the rise of the health ability, so
    // rules reading that ability see the raised value.
    rules->hurt(target, entity, -10.0f, FirstPersonGameRules::damageGeneric);
}

CQelString GameAbilities::getAbilitiesAsString(Entity* entity, int learningPoints)
{
    return getContainerAsString(this, entity, learningPoints);
}

CQelString GameAbilities::getAbilityAsString(Entity* entity, const CQelString& name)
{
    // Uses the silent lookup: an unknown name gives a null cast and empty text without a log
    // entry.
    auto* text = dynamic_cast<StringGameAbility*>(getAbilityByName(name));
    return text ? text->getValue(entity) : CQelString();
}

CQelString GameAbilities::getValue(Entity* entity)
{
    return getAbilitiesAsString(entity, getAbilityAsInt(entity, AbilityNames::learningPoints));
}

// ---- one ability

BaseGameAbility::BaseGameAbility(EntityClass* owner)
    : EntityModulContainer(owner), m_changeSource(new EventSource(owner, this))
{
}

BaseGameAbility::~BaseGameAbility() = default;

// Does not compare the price with the points held, so callers check that first. A gain of 5 for a
// price of 10 adds 5 here and -10 to the learning points.
bool BaseGameAbility::learn(Entity* entity, int gain, int price)
{
    if (!m_gameAbilities) {
        qelLogLine("BaseGameAbility: " + toUtf8(getName()) + " belongs to no ability set; nothing learned");
        return false;
    }
    m_gameAbilities->addIntToAbility(entity, getName(), gain);
    m_gameAbilities->addIntToAbility(entity, AbilityNames::learningPoints, -price);
    return true;
}

int BaseGameAbility::currentLearningPoints(Entity* entity)
{
    return m_gameAbilities ? m_gameAbilities->getAbilityAsInt(entity, AbilityNames::learningPoints) : 0;
}

Entity* BaseGameAbility::clickingEntity(CQelOB* sender)
{
    return dynamic_cast<Entity*>(sender);
}

// ---- the four kinds: values

template <class T>
void GameAbilityValue<T>::doRegister(CNodeDescription* stateDescription)
{
    BaseGameAbility::doRegister(stateDescription);
    // Fills in the item that getValue and setValue use, so they depend on registration having run.
    property_detail::addDefaultItem(stateDescription, m_valueItem, valueItemName(this), m_defaultValue);
}

template <class T>
T GameAbilityValue<T>::getValue(Entity* entity)
{
    return property_detail::readItem(entity, m_valueItem, m_defaultValue);
}

template <class T>
void GameAbilityValue<T>::setValue(Entity* entity, const T& value)
{
    property_detail::writeItem(entity, m_valueItem, value);
}

// The number, grade and text kinds call this from create(). The yes/no kind does not: it has no
// setter for its default, which stays false.
template <class T>
void GameAbilityValue<T>::createValue(EntityInterface* entity)
{
    BaseGameAbility::create(entity);
    setValue(entity, m_defaultValue);
}

// The template bodies are in this file and the header declares these instantiations extern, so
// another value type needs a line in both places to link.
template class GameAbilityValue<bool>;
template class GameAbilityValue<int>;
template class GameAbilityValue<CQelString>;

void BoolGameAbility::addValueAsInt(Entity* entity, int amount)
{
    // -1 learns it too: an amount never unlearns a skill.
    if (amount == 1 || amount == -1)
        setValue(entity, true);
}

void IntGameAbility::addValueAsInt(Entity* entity, int amount)
{
    setValue(entity, saturatedSum(getValue(entity), amount));
}

int LevelGameAbility::getValueAsInt(Entity* entity)
{
    // Limits only what is returned: with 4 grades a stored 7 reads as 3 and stays 7. Without
    // grades the result is at most -1.
    return std::min(getValue(entity), getStateNamesCount() - 1);
}

void LevelGameAbility::addValueAsInt(Entity* entity, int amount)
{
    // The limit is maxValue, not the number of grades: 2 plus 3 with a maximum of 4 stores 4.
    // maxValue starts at 0, so grades cannot rise above 0 until it is set.
    setValue(entity, std::min(saturatedSum(getValue(entity), amount), m_maxValue));
}

int LevelGameAbility::clampGrade(Entity* entity)
{
    const int grade = getValue(entity);
    const int count = getStateNamesCount();
    // As unsigned, a negative grade becomes a huge number, so one comparison catches both ends:
    // with 4 grades, -1 and 7 both fail and become 3.
    if (static_cast<unsigned>(grade) < static_cast<unsigned>(count))
        return grade;
    // Written directly rather than through the set, so this correction sends no message and no
    // change output.
    setValue(entity, count - 1);
    return count - 1;
}

CQelString LevelGameAbility::gradeName(int grade) const
{
    LevelGameAbilityName* name = getStateNames(grade);
    return name ? name->getPublicName() : CQelString();
}

bool LevelGameAbility::canLevelUp(Entity* entity, int learningPoints)
{
    const int grade = clampGrade(entity);
    // A grade at maxValue would not rise: it is not offered and not paid.
    if (grade >= getStateNamesCount() - 1 || grade >= m_maxValue)
        return false;
    // The tests above ensure that a next grade exists; without grades, -1 >= -1 has already
    // returned. The price belongs to the grade being reached: going from 1 to 2 costs what grade 2
    // asks.
    return learningPoints >= getStateNames(grade + 1)->getLearningPoints();
}

} // namespace QelGame
