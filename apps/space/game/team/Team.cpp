/*
 * Keeps the parent chain free of loops and answers relation queries by walking that chain upwards
 * from the team itself, testing each team's own set.
 */
#include "team/Team.h"

namespace QelGame {

Team::Team() : m_name(u"unnamed"), m_secondName(u"Nix") {}

Team::Team(Team* parent) : m_parent(parent) {}

bool Team::setParent(Team* parent)
{
    // A chain longer than the bound counts as a loop too.
    int depth = 0;
    // A null parent skips the loop and detaches the team.
    for (Team* t = parent; t; t = t->getParent())
        if (t == this || ++depth > maxParentDepth)
            return false;
    m_parent = parent;
    return true;
}

void Team::setName(const CQelString& name)
{
    nameChanging();
    m_name = name;
    nameChanged();
}

void Team::addToFirstSet(Team* team)
{
    if (team)
        m_firstSet.insert(team);
}

void Team::addToSecondSet(Team* team)
{
    if (team)
        m_secondSet.insert(team);
}

template <class F>
bool Team::anyAbove(F holds) const
{
    int depth = 0;
    // Depth 0 is the team itself, so with a bound of 64 up to 64 parents are tested too, as many
    // as setParent lets a new parent bring.
    for (const Team* t = this; t && depth <= maxParentDepth; t = t->getParent(), ++depth)
        if (holds(*t))
            return true;
    return false;
}

bool Team::inheritsFirst(Team* other) const
{
    return other && anyAbove([other](const Team& t) { return t.firstSetHolds(other); });
}

bool Team::inheritsSecond(Team* other) const
{
    return other && anyAbove([other](const Team& t) { return t.secondSetHolds(other); });
}

} // namespace QelGame
