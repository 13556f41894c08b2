// The abilities of the entities that play by the first-person rules: level,
// experience, learning points, strength, a name, learned skills and graded
// skills. A set (GameAbilities) is a tree of modules of the entity class:
// groups (GameAbilityGroup) hold abilities of four kinds (yes/no, number,
// grade, text) and further groups. The modules describe the abilities once
// per class; each entity keeps its values in its own data block, in the
// items "<ability name>Value" that the class's compilation adds, so they are
// saved and loaded with the entity.
//
// The set finds its abilities by module name (the first one met depth first
// keeps a name), adds amounts with a message to the player, a change output
// and the level-up check, and writes the HTML page on which the player
// learns abilities by spending learning points. A name that is not in the
// set reads as 0 (or empty) and adding to it does nothing; it is logged once
// per set and name.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "description/DescriptionList.h"
#include "modul/Value.h"
#include "text/QelString.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class BaseGameAbility;
class EventSource;
class GameAbilities;

// The player's ability names the rules and the page read.
namespace AbilityNames {
inline constexpr const char16_t* level = u"gameabilities_level";
inline constexpr const char16_t* experience = u"gameabilities_exp";
inline constexpr const char16_t* learningPoints = u"gameabilities_learningpoints";
inline constexpr const char16_t* health = u"gameabilities_health";
inline constexpr const char16_t* fasterLearning = u"gameabilities_FasterLearning";
inline constexpr const char16_t* name = u"gameabilities_name";
} // namespace AbilityNames

// The ability set of the class's first-person rules; null for a class
// that is no game entity class, has other rules or a rules without set.
GameAbilities* abilitySetOfClass(EntityClass* entityClass);
// Logs once per entity class and ability name that the entity has no
// first-person rules with an ability set, so the ability reads as 0.
void reportNoAbilitySet(Entity* entity, const CQelString& ability);

class GameAbilities : public EntityModulContainer, public IValue<CQelString> {
public:
    using AbilityList = std::vector<std::pair<CQelString, BaseGameAbility*>>;

    explicit GameAbilities(EntityClass* owner = nullptr);
    ~GameAbilities() override;

    CQelString getClassName() override { return CQelString(u"GameAbilities"); }
    // The children's registration (their value items), then the abilities
    // of the tree enter the name map, depth first; names already there keep
    // their ability. Every ability met learns its set.
    void doRegister(CNodeDescription* stateDescription) override;

    // The page of the container's children: the current time, then each
    // group's section and each ability's line.
    virtual CQelString getContainerAsString(EntityModulContainer* container, Entity* entity, int learningPoints);
    // Null for a name not in the set.
    virtual BaseGameAbility* getAbilityByName(const CQelString& name);
    // Appends every (name, ability) pair in name order.
    virtual void getAbilityList(AbilityList& list);
    virtual int getAbilityAsInt(Entity* entity, const CQelString& name);
    // Whether the set has the name (the entity is not asked).
    virtual bool hasAbility(Entity* entity, const CQelString& name);
    // Nothing for 0. A positive amount is reported to the player ("<public
    // name>: <amount>") when the ability displays messages; then the value
    // changes, the ability's change output fires for the entity, and the
    // level-up check runs when the ability asks for it.
    virtual void addIntToAbility(Entity* entity, const CQelString& name, int amount);
    // At most one level per check: with the experience the rules ask for
    // the next level, the level rises by 1, the learning points by the
    // rules' new points (2 more with "gameabilities_FasterLearning"), the
    // health ability by 10, and the rules heal 10.
    virtual void checkLevelUp(Entity* entity);
    virtual CQelString getAbilitiesAsString(Entity* entity, int learningPoints);
    // The value of a text ability; empty for other kinds and unknown names.
    virtual CQelString getAbilityAsString(Entity* entity, const CQelString& name);
    // The page for the entity's current learning points.
    CQelString getValue(Entity* entity) override;

private:
    void collectAbilities(EntityModulContainer* container, int depth);
    // The ability of the name; logs an unknown name once.
    BaseGameAbility* findOrReport(const CQelString& name, const char* operation);

    std::map<CQelString, BaseGameAbility*> m_abilities; // not held: children of the tree
    std::set<CQelString> m_reported;
};

// A heading with its abilities on the page. View modes: 0 plain lines,
// 1 bulleted list, 2 numbered list, 3 a two-column table (abilities only);
// any other mode shows the heading alone. Without showFalse, the lists show
// learned skills by name only and unlearned ones not at all.
class GameAbilityGroup : public EntityModulContainer {
public:
    explicit GameAbilityGroup(EntityClass* owner = nullptr) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"GameAbilityGroup"); }
    virtual CQelString getAbilitiesAsString(Entity* entity, int learningPoints);

    const CQelString& getPublicName() const { return m_publicName; }
    void setPublicName(const CQelString& name) { m_publicName = name; }
    int getViewMode() const { return m_viewMode; }
    void setViewMode(int mode) { m_viewMode = mode; }
    bool getShowFalse() const { return m_showFalse; }
    void setShowFalse(bool show) { m_showFalse = show; }

private:
    // A list entry of view modes 1 and 2 (may be empty).
    CQelString listItem(BaseGameAbility* ability, Entity* entity, int learningPoints);

    CQelString m_publicName;
    int m_viewMode = 0;
    bool m_showFalse = false;
};

// One ability. The base has no value: it reads 0 and ignores amounts.
class BaseGameAbility : public EntityModulContainer {
public:
    explicit BaseGameAbility(EntityClass* owner = nullptr);
    ~BaseGameAbility() override;

    CQelString getClassName() override { return CQelString(u"BaseGameAbility"); }

    // `<callback id="<class module index>X<parameter>" caption="<caption>"
    // callbacktype="button" width="<width>px" height="<height>px"></callback>`,
    // the caption escaped for the page.
    virtual CQelString createButton(Entity* entity, int parameter, const CQelString& caption, int width = 60,
                                    int height = 20);
    virtual int getValueAsInt(Entity* /*entity*/) { return 0; }
    // "<public name>: <value text>".
    virtual CQelString getAbilityAsString(Entity* entity, int learningPoints);
    // The value with the learn buttons the learning points allow.
    virtual CQelString getAbilityValueAsString(Entity* /*entity*/, int /*learningPoints*/) { return CQelString(); }
    virtual void addValueAsInt(Entity* /*entity*/, int /*amount*/) {}

    const CQelString& getPublicName() const { return m_publicName; }
    void setPublicName(const CQelString& name) { m_publicName = name; }
    bool getShowInPage() const { return m_showInPage; }
    void setShowInPage(bool show) { m_showInPage = show; }
    bool getCheckForLevelUp() const { return m_checkForLevelUp; }
    void setCheckForLevelUp(bool check) { m_checkForLevelUp = check; }
    bool getDisplayMessage() const { return m_displayMessage; }
    void setDisplayMessage(bool display) { m_displayMessage = display; }
    GameAbilities* getGameAbilities() const { return m_gameAbilities; }
    void setGameAbilities(GameAbilities* set) { m_gameAbilities = set; }
    // Fired for the entity after every amount added through the set.
    EventSource* getChangeEventSource() const { return m_changeSource; }

    // The abilities this one depends on (kept for mods; the logic never
    // reads them), one reference each; null and the ability itself are
    // refused.
    ORB_DESCRIPTION_LIST_REFUSING(BaseGameAbility, Depends, m_depends, refusesDepends)

protected:
    // The set's learning: adds through the set that collected the ability
    // (the message, the change output, the level-up check). False, logged,
    // when no set collected it.
    bool learn(Entity* entity, int gain, int price);
    // The learning points the entity has now; 0 without a set.
    int currentLearningPoints(Entity* entity);
    // The entity the page's click came from; null for another sender.
    static Entity* clickingEntity(CQelOB* sender);

private:
    bool refusesDepends(BaseGameAbility* ability) const { return !ability || ability == this; }

    CQelString m_publicName;
    bool m_showInPage = true;
    CReferenceList<BaseGameAbility> m_depends;
    bool m_checkForLevelUp = false;
    bool m_displayMessage = true;
    GameAbilities* m_gameAbilities = nullptr; // not held
    EventSource* m_changeSource;              // a child: the container holds it
};

// The per-entity value of an ability kind: the item "<name>Value" that the
// class's compilation adds (after the children's items) with the default
// as it stands then, read and written in each entity's data block.
// Defined for bool, int and text.
template <class T>
class GameAbilityValue : public BaseGameAbility {
public:
    explicit GameAbilityValue(EntityClass* owner = nullptr) : BaseGameAbility(owner) {}

    void doRegister(CNodeDescription* stateDescription) override;
    // Any value is stored as it is.
    T getValue(Entity* entity);
    void setValue(Entity* entity, const T& value);

protected:
    // The children's creation, then the default value.
    void createValue(EntityInterface* entity);

    // A change after the class's compilation reaches new entities through
    // their creation, not the item's default.
    T m_defaultValue{};

private:
    CDefaultItem<T>* m_valueItem = nullptr; // owned by the state description
};

extern template class GameAbilityValue<bool>;
extern template class GameAbilityValue<int>;
extern template class GameAbilityValue<CQelString>;

// A skill learned once for its learning points; adding 1 or -1 learns it.
// Its value starts false.
class BoolGameAbility : public GameAbilityValue<bool> {
public:
    explicit BoolGameAbility(EntityClass* owner = nullptr) : GameAbilityValue(owner) {}

    CQelString getClassName() override { return CQelString(u"BoolGameAbility"); }
    // Learning (the page's "Learn" button); always 0.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    using BaseGameAbility::receiveEvent;
    int getValueAsInt(Entity* entity) override { return getValue(entity) ? 1 : 0; }
    // "yes" or "no", and "Learn" while it can be learned.
    CQelString getAbilityValueAsString(Entity* entity, int learningPoints) override;
    void addValueAsInt(Entity* entity, int amount) override;

    int getLearningPoints() const { return m_learningPoints; }
    void setLearningPoints(int points) { m_learningPoints = points; }

private:
    int m_learningPoints = 10;
};

// A number raised point by point for learningPoints each (0: not learnable).
class IntGameAbility : public GameAbilityValue<int> {
public:
    explicit IntGameAbility(EntityClass* owner = nullptr) : GameAbilityValue(owner) {}

    CQelString getClassName() override { return CQelString(u"IntGameAbility"); }
    void create(EntityInterface* entity) override { createValue(entity); }
    // Parameter 0 learns 1 point, 1 learns 5; always 0.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    using BaseGameAbility::receiveEvent;
    int getValueAsInt(Entity* entity) override { return getValue(entity); }
    // The value, then the "+1" and "+5" buttons the points allow.
    CQelString getAbilityValueAsString(Entity* entity, int learningPoints) override;
    // Saturates at the int range.
    void addValueAsInt(Entity* entity, int amount) override;

    int getLearningPoints() const { return m_learningPoints; }
    void setLearningPoints(int points) { m_learningPoints = points; }
    int getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(int value) { m_defaultValue = value; }

private:
    int m_learningPoints = 1;
};

// One grade of a graded ability: its name and the price of reaching it.
class LevelGameAbilityName : public ReferenceADR {
public:
    LevelGameAbilityName() = default;
    explicit LevelGameAbilityName(const CQelString& publicName, int learningPoints = 10)
        : m_publicName(publicName), m_learningPoints(learningPoints)
    {
    }
    CQelString getClassName() override { return CQelString(u"LevelGameAbilityName"); }

    const CQelString& getPublicName() const { return m_publicName; }
    void setPublicName(const CQelString& name) { m_publicName = name; }
    int getLearningPoints() const { return m_learningPoints; }
    void setLearningPoints(int points) { m_learningPoints = points; }

private:
    CQelString m_publicName;
    int m_learningPoints = 10;
};

// A skill of named grades; the value is the index of the current grade.
// Adding never rises above maxValue. View modes of the value text: 0 the
// grade, 1 "<grade> - <grade name>", 2 the grade name, 3 "XX__ - <grade>".
class LevelGameAbility : public GameAbilityValue<int> {
public:
    explicit LevelGameAbility(EntityClass* owner = nullptr) : GameAbilityValue(owner) {}

    CQelString getClassName() override { return CQelString(u"LevelGameAbility"); }
    void create(EntityInterface* entity) override { createValue(entity); }
    // Learns the next grade for its price; always 0.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    using BaseGameAbility::receiveEvent;
    // The grade, at most the last grade's index (-1 without grades).
    int getValueAsInt(Entity* entity) override;
    CQelString getAbilityValueAsString(Entity* entity, int learningPoints) override;
    void addValueAsInt(Entity* entity, int amount) override;
    // After the stored grade is brought into the grades (written back):
    // whether a next grade exists below maxValue and the points pay for it.
    virtual bool canLevelUp(Entity* entity, int learningPoints);

    int getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(int value) { m_defaultValue = value; }
    int getMaxValue() const { return m_maxValue; }
    void setMaxValue(int value) { m_maxValue = value; }
    int getViewMode() const { return m_viewMode; }
    void setViewMode(int mode) { m_viewMode = mode; }

    // The grades, one reference each; null is refused.
    ORB_DESCRIPTION_LIST_REFUSING(LevelGameAbilityName, StateNames, m_stateNames, refusesStateName)

private:
    bool refusesStateName(LevelGameAbilityName* name) const { return !name; }
    // A grade not below the number of grades (a negative one included)
    // becomes the last grade's index, stored back; the grade.
    int clampGrade(Entity* entity);
    // The grade's name; empty outside the grades.
    CQelString gradeName(int grade) const;

    int m_maxValue = 0;
    CReferenceList<LevelGameAbilityName> m_stateNames;
    int m_viewMode = 0;
};

// A text such as the player's name; never learned.
class StringGameAbility : public GameAbilityValue<CQelString> {
public:
    explicit StringGameAbility(EntityClass* owner = nullptr) : GameAbilityValue(owner) {}

    CQelString getClassName() override { return CQelString(u"StringGameAbility"); }
    void create(EntityInterface* entity) override { createValue(entity); }
    // The text, escaped for the page.
    CQelString getAbilityValueAsString(Entity* entity, int learningPoints) override;

    const CQelString& getDefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const CQelString& value) { m_defaultValue = value; }
};

} // namespace QelGame
