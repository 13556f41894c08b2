// Abilities that answer from a table ("strength" 7, "title" "Smith",
// "gameabilities_Building_Precision" buildingPrecision, every other one 0 or
// empty) and record who asked and what was added.
#pragma once

#include <utility>
#include <vector>

#include "rules/GameAbilities.h"
#include "text/QelString.h"

namespace gametest {

class TableAbilities : public QelGame::GameAbilities {
public:
    int getAbilityAsInt(QelGame::Entity* entity, const CQelString& name) override
    {
        asked = entity;
        if (name == u"gameabilities_Building_Precision")
            return buildingPrecision;
        return name == u"strength" ? 7 : 0;
    }
    CQelString getAbilityAsString(QelGame::Entity*, const CQelString& name) override
    {
        return name == u"title" ? CQelString(u"Smith") : CQelString();
    }
    void addIntToAbility(QelGame::Entity*, const CQelString& name, int value) override
    {
        added.push_back({name, value});
    }
    int buildingPrecision = 0;
    QelGame::Entity* asked = nullptr;
    std::vector<std::pair<CQelString, int>> added;
};

} // namespace gametest
