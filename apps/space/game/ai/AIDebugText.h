// The HTML debug text of an entity's AI controller data, appended piece by
// piece to the goal AI's dump list: the needs, the current goal (or
// "None: <br>"), every goal of the list as a list entry, and the entity's
// self-move ("SelfMode: ...", the zero vector without world object).
#pragma once

#include "text/QelString.h"
#include "text/StringList.h"

namespace QelGame {

class Entity;

// "CAIControllerData(Hunger = <h>, Activity = <a>, Fear = <f>) <br>".
void appendAIControllerNeedsHTML(CStrings& list, float hunger, float activity, float fear);
// "SelfMode: <vector><br>".
void appendAISelfMoveHTML(CStrings& list, Entity* entity);

// The whole text. Goal is a class with writeDebugHTML(CStrings&); goals is
// a range of goal pointers (null entries are written as empty entries).
template <class Goal, class GoalList>
void writeAIControllerDebugHTML(CStrings& list, float hunger, float activity, float fear, Goal* current,
                                const GoalList& goals, Entity* entity)
{
    appendAIControllerNeedsHTML(list, hunger, activity, fear);
    list.add(CQelString(u"CurrentGoal: <br>"));
    if (current)
        current->writeDebugHTML(list);
    else
        list.add(CQelString(u"None: <br>"));
    list.add(CQelString(u"<ul>"));
    for (Goal* goal : goals) {
        list.add(CQelString(u"<li>"));
        if (goal)
            goal->writeDebugHTML(list);
        list.add(CQelString(u"</li>"));
    }
    list.add(CQelString(u"</ul>"));
    appendAISelfMoveHTML(list, entity);
}

} // namespace QelGame
