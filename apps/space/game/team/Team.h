// A team: its names, the team above it (whose relations it inherits, and
// those of every team further up), and two sets of other teams that the
// team modules test relations against (which set means friend or foe is the
// rules'). A team holds its parent; the sets only name their teams and are
// compared by identity, never followed, so teams that list each other form
// no cycle of references. Walks up the parents stop after maxParentDepth
// steps, and a parent that would close a loop is refused.
#pragma once

#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGame {

class Team : public ReferenceADR {
public:
    static constexpr int maxParentDepth = 64;

    // Named "unnamed", second name "Nix", no parent.
    Team();
    // Under the parent, with empty names.
    explicit Team(Team* parent);
    ~Team() override = default;

    // Called after, respectively before, the name changes; empty here.
    virtual void nameChanged() {}
    virtual void nameChanging() {}

    Team* getParent() const { return m_parent.get(); }
    // False (the parent unchanged) when the team is the new parent or lies
    // above it.
    bool setParent(Team* parent);
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name);
    const CQelString& getSecondName() const { return m_secondName; }
    void setSecondName(const CQelString& name) { m_secondName = name; }

    // A team occurs at most once in a set; null is not added.
    void addToFirstSet(Team* team);
    void removeFromFirstSet(Team* team) { m_firstSet.erase(team); }
    void addToSecondSet(Team* team);
    void removeFromSecondSet(Team* team) { m_secondSet.erase(team); }
    bool firstSetHolds(Team* team) const { return m_firstSet.count(team) != 0; }
    bool secondSetHolds(Team* team) const { return m_secondSet.count(team) != 0; }
    int getFirstSetCount() const { return static_cast<int>(m_firstSet.size()); }
    int getSecondSetCount() const { return static_cast<int>(m_secondSet.size()); }

    // Whether the team, or one above it, holds the other in its first,
    // respectively second, set.
    bool inheritsFirst(Team* other) const;
    bool inheritsSecond(Team* other) const;

private:
    template <class F>
    bool anyAbove(F holds) const;

    qel_refptr<Team> m_parent;
    CQelString m_name;
    CQelString m_secondName;
    std::set<Team*> m_firstSet;  // not held
    std::set<Team*> m_secondSet; // not held
};

} // namespace QelGame
