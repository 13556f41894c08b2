// The modules that tell which team an entity belongs to and test the
// relation of two entities' teams. The game entity class files them into its
// team slot. The base and DynamicTeamModul belong to no team;
// StaticTeamModul to one fixed team for every entity.
#pragma once

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "team/Team.h"

namespace QelGame {

class TeamModul : public EntityModulContainer {
public:
    explicit TeamModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"TeamModul"); }

    // None in the base.
    virtual Team* getTeam(Entity* /*entity*/) { return nullptr; }
    // own = this module's team of the entity, other = the team that the
    // other class's team slot gives for the same entity. Whether own, or a
    // team above it, holds other in its first, respectively second, set;
    // false when either is missing.
    virtual bool isInFirstSet(EntityClass* otherClass, Entity* entity);
    virtual bool isInSecondSet(EntityClass* otherClass, Entity* entity);
    // False exactly when other is in both sets (true when either is missing).
    virtual bool isNotInBothSets(EntityClass* otherClass, Entity* entity);

    // The team module in the class's team slot; null without one.
    static TeamModul* teamModulOf(EntityClass* entityClass);

private:
    Team* otherTeam(EntityClass* otherClass, Entity* entity);
};

class StaticTeamModul : public TeamModul {
public:
    StaticTeamModul(EntityClass* owner, Team* team) : TeamModul(owner), m_team(team) {}

    Team* getTeam(Entity* /*entity*/) override { return getFixedTeam(); }
    virtual Team* getFixedTeam() { return m_team.get(); }
    virtual void setFixedTeam(Team* team) { m_team = team; }

private:
    qel_refptr<Team> m_team;
};

// A team module that belongs to no team; its members are kept for content
// and read by nothing.
class DynamicTeamModul : public TeamModul {
public:
    DynamicTeamModul(EntityClass* owner, int teamNumber) : TeamModul(owner), m_teamNumber(teamNumber) {}
    CQelString getClassName() override { return CQelString(u"EntityModul"); }
    virtual void dynamicTeamChanged(Entity* /*entity*/) {}

    int getTeamNumber() const { return m_teamNumber; }
    void setTeamNumber(int number) { m_teamNumber = number; }
    bool getFlag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    const CQelString& getTeamName() const { return m_teamName; }
    void setTeamName(const CQelString& name) { m_teamName = name; }

private:
    int m_teamNumber;
    bool m_flag = false;
    CQelString m_teamName = CQelString(u"team");
};

} // namespace QelGame
