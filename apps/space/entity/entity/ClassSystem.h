// Where an entity class stands in the class hierarchy: its description,
// named with a parent and children, and the test whether it is of a class.
#pragma once

#include <vector>

#include "modul/BaseEntity.h"
#include "text/QelString.h"

namespace QelGame {

// The description of a game class: its name, its parent, its children and
// a lock flag. The parent holds its children; nothing holds the parent.
class GameClassDescription : public ReferenceADR {
public:
    explicit GameClassDescription(const CQelString& name, GameClassDescription* parent = nullptr);
    ~GameClassDescription() override;
    GameClassDescription(const GameClassDescription&) = delete;
    GameClassDescription& operator=(const GameClassDescription&) = delete;

    const CQelString& getName() const { return m_name; }
    GameClassDescription* getParent() override { return m_parent; }
    GameClassDescription* getParentDescription() const { return m_parent; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // Null for an index outside the children.
    GameClassDescription* getChild(int index) const
    {
        return index >= 0 && index < getChildCount() ? m_children[static_cast<size_t>(index)] : nullptr;
    }
    // Appends the child (taking a reference to it) and returns it.
    GameClassDescription* registerChild(GameClassDescription* child);
    // Takes the child out and gives its reference back (the child may go
    // with it); false when it is no child.
    bool unregisterChild(GameClassDescription* child);
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    void lock() { m_locked = true; }
    // True for null, for the description itself and for every ancestor.
    bool hasParent(GameClassDescription* candidate) const;
    // Whether this description or an ancestor has exactly the name; an empty
    // name on either side never matches.
    bool matchesName(const CQelString& name) const;

private:
    CQelString m_name;
    GameClassDescription* m_parent;
    std::vector<GameClassDescription*> m_children; // one reference each
    bool m_locked = false;
};

class ClassSystem : public BaseEntity {
public:
    explicit ClassSystem(GameClassDescription* description) : m_description(description) {}
    virtual void setClassDescription(GameClassDescription* description) { m_description = description; }
    // The own description, null, or an ancestor of it; false without one.
    virtual bool isOfClass(GameClassDescription* description);
    virtual GameClassDescription* getClassDescription() { return m_description; }

private:
    GameClassDescription* m_description; // not held
};

} // namespace QelGame
