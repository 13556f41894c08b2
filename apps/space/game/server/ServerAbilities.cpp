// The console listing of the player's abilities at every session start.
#include <vector>

#include "core/Log.h"
#include "rules/GameAbilities.h"
#include "server/Server.h"
#include "text/NumberFormat.h"

namespace QelGame {

namespace {
// The name with the kind, the price and, for a graded ability, the grades.
CQelString abilityLine(const CQelString& name, BaseGameAbility* ability)
{
    CQelString line = name;
    // Shared by the kinds with a single price: a kind text of "(bool, " and a price of 5 add
    // "(bool, 5 LP)" to the name.
    const auto priced = [&line](const char16_t* kind, int learningPoints) {
        line.append(kind);
        appendInt(line, learningPoints);
        line.append(u" LP)");
    };
    // The casts are tried in turn and the first match decides the text; an ability of none of the
    // three kinds is listed by its bare name.
    if (auto* skill = dynamic_cast<BoolGameAbility*>(ability)) {
        priced(u"(bool, ", skill->getLearningPoints());
    } else if (auto* graded = dynamic_cast<LevelGameAbility*>(ability)) {
        line.append(u"(level, ");
        appendInt(line, graded->getMaxValue());
        line.append(u" Levels: ");
        // Each grade carries its own price, so a graded ability shows one bracket per grade, such
        // as "(Novice: 2 LP)(Expert: 6 LP)".
        for (int i = 0; i < graded->getStateNamesCount(); ++i) {
            LevelGameAbilityName* grade = graded->getStateNames(i);
            line.append(u"(");
            line.append(grade->getPublicName());
            line.append(u": ");
            appendInt(line, grade->getLearningPoints());
            line.append(u" LP)");
        }
    } else if (auto* number = dynamic_cast<IntGameAbility*>(ability)) {
        priced(u"(int, ", number->getLearningPoints());
    }
    return line;
}
} // namespace

// Reads the ability set of the built-in player class, not of a connected player, so it lists names
// and prices and no one's current values.
void Server::printAbilities() const
{
    static const CQelString dashes(u"---------------------------------");
    qelLogLine("Abilities:");
    qelLogLine(dashes);
    GameAbilities* set = abilitySetOfClass(builtInClass(u"Player"));
    // Without a set only this message is logged; the closing dashes below still follow.
    if (!set) {
        qelLogLine("printAbilities: no player class with first-person rules and abilities");
    } else {
        GameAbilities::AbilityList abilities;
        set->getAbilityList(abilities);
        for (const auto& [name, ability] : abilities) {
            CQelString title = ability->getPublicName();
            title.append(u":");
            qelLogLine(title);
            qelLogLine(abilityLine(name, ability));
        }
    }
    qelLogLine("");
    qelLogLine(dashes);
}

} // namespace QelGame
