// First-person rules that can be hurt, with an ability set laid out like the
// player's: the group "Character" (view mode 3) with the name, health,
// level, experience (checks for a level-up), learning points (silent),
// strength and a hidden regeneration grade, and the group "General" (show
// false, view mode 1) with faster learning and the Aikido grades. Added to
// a class before it is compiled.
#pragma once

#include <initializer_list>

#include "entity/GameEntity.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"

namespace gametest {

// Builds a tree of ability modules inside a given class and keeps plain pointers to its parts, so
// a test can reach each ability without looking it up by name. The constructor makes the rules and
// the set first, then registers each group in the set and each ability in its group. The static
// helpers also work alone, for a test that wants an empty set or abilities of its own. The struct
// deletes nothing, so its pointers are good only as long as the modules live.
struct PlayerAbilities {
    QelGame::FirstPersonGameRules* rules = nullptr;
    QelGame::GameAbilities* set = nullptr;
    QelGame::GameAbilityGroup* character = nullptr;
    QelGame::GameAbilityGroup* general = nullptr;
    QelGame::StringGameAbility* name = nullptr;
    QelGame::IntGameAbility* health = nullptr;
    QelGame::IntGameAbility* level = nullptr;
    QelGame::IntGameAbility* experience = nullptr;
    QelGame::IntGameAbility* learningPoints = nullptr;
    QelGame::IntGameAbility* strength = nullptr;
    QelGame::LevelGameAbility* regeneration = nullptr;
    QelGame::BoolGameAbility* fasterLearning = nullptr;
    QelGame::LevelGameAbility* aikido = nullptr;

    // The module is constructed for the class but registered in the parent, which may be the set
    // or a group; this is what gives the tree its levels. T needs a constructor taking the class,
    // and a setPublicName.
    template <class T>
    static T* add(QelGame::EntityModulContainer* parent, QelGame::EntityClass* cls, const char16_t* name,
                  const char16_t* publicName)
    {
        auto* modul = new T(cls);
        modul->setName(CQelString(name, false));
        modul->setPublicName(CQelString(publicName, false));
        parent->registerModul(modul);
        return modul;
    }
    // Makes an ability with one named grade per list entry, in list order and all at the same
    // price.
    static QelGame::LevelGameAbility* graded(QelGame::EntityModulContainer* parent, QelGame::EntityClass* cls,
                                             const char16_t* name, const char16_t* publicName,
                                             std::initializer_list<const char16_t*> grades, int price)
    {
        auto* ability = add<QelGame::LevelGameAbility>(parent, cls, name, publicName);
        for (const char16_t* grade : grades)
            ability->addStateNames(new QelGame::LevelGameAbilityName(CQelString(grade, false), price));
        // The highest value follows from the list, so names and range cannot drift apart: the four
        // Aikido grades give 4, the two of regeneration 2.
        ability->setMaxValue(static_cast<int>(grades.size()));
        return ability;
    }

    // Hurtable first-person rules in the class's rules slot, given a new
    // empty set "gameabilities" of the class.
    static QelGame::GameAbilities* emptySet(QelGame::GameEntity* cls, QelGame::FirstPersonGameRules** made = nullptr)
    {
        // This local is not the field of the same name, which a static function cannot reach; the
        // caller gets the rules through the out parameter.
        auto* rules = new QelGame::FirstPersonGameRules(cls);
        rules->setHurtAble(true);
        cls->setGameRules(rules);
        auto* set = new QelGame::GameAbilities(cls);
        set->setName(u"gameabilities");
        cls->registerModul(set);
        // The set is linked twice: registered as a module of the class above, and named here as
        // the one these rules use.
        rules->setAbilities(set);
        if (made)
            *made = rules;
        return set;
    }

    explicit PlayerAbilities(QelGame::GameEntity* cls)
    {
        // Fills both fields at once and has to come first, since the groups below are registered
        // in the set.
        set = emptySet(cls, &rules);

        character = add<QelGame::GameAbilityGroup>(set, cls, u"gameabilitiesgroup_character", u"Character");
        character->setViewMode(3);
        // From here the character group is the parent, so these abilities are reached through it
        // and not directly from the set.
        name = add<QelGame::StringGameAbility>(character, cls, u"gameabilities_name", u"Name");
        name->setDefaultValue(u"Tovak");
        health = add<QelGame::IntGameAbility>(character, cls, u"gameabilities_health", u"Health");
        health->setLearningPoints(0);
        health->setDefaultValue(100);
        // No default value is given here, nor for experience and learning points, so they start
        // with whatever the ability type itself provides.
        level = add<QelGame::IntGameAbility>(character, cls, u"gameabilities_level", u"Level");
        level->setLearningPoints(0);
        experience = add<QelGame::IntGameAbility>(character, cls, u"gameabilities_exp", u"Exp");
        experience->setLearningPoints(0);
        experience->setCheckForLevelUp(true);
        learningPoints = add<QelGame::IntGameAbility>(character, cls, u"gameabilities_learningpoints",
                                                      u"Learning Points");
        learningPoints->setLearningPoints(0);
        learningPoints->setDisplayMessage(false);
        // Unlike the number abilities above, strength keeps the type's own learning points
        // setting.
        strength = add<QelGame::IntGameAbility>(character, cls, u"gameabilities_strength", u"Strength");
        strength->setDefaultValue(10);
        regeneration = graded(character, cls, u"gameabilities_regeneration", u"Regeneration",
                              {u"1 points per second", u"2 points per second"}, 5);
        regeneration->setShowInPage(false);
        // Graded abilities get a view mode of their own, 2, which differs from that of either
        // group (3 and 1).
        regeneration->setViewMode(2);

        general = add<QelGame::GameAbilityGroup>(set, cls, u"gameabilitiesgroup_body", u"General");
        general->setShowFalse(true);
        general->setViewMode(1);
        fasterLearning = add<QelGame::BoolGameAbility>(general, cls, u"gameabilities_FasterLearning",
                                                       u"Faster Learning");
        aikido = graded(general, cls, u"gameabilities_Aikido", u"Aikido", {u"White", u"Yellow", u"Orange", u"Green"},
                        10);
        aikido->setViewMode(2);
    }
};

} // namespace gametest
