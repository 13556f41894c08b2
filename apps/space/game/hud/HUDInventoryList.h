// The HUD element that lists what was just added to an inventory: the
// inventory reports every announced addition by class, the GUI side's
// client data for the entity shows a line for it, and the element's event
// source fires (the player shows a help text with it).
#pragma once

#include "hud/BaseHUD.h"

namespace QelGame {

class EventSource;

// What the GUI side registers with the element for an entity.
class HUDInventoryListClient : public BaseHUDClientData {
public:
    // A line for count items of the class (by its entity name).
    virtual void addLine(const CQelString& className, int count) = 0;
};

class HUDInventoryList : public BaseHUD {
public:
    // The event source is made as a child of the element.
    HUDInventoryList(EntityClass* owner, BaseHUD* hudParent);
    CQelString getClassName() override { return CQelString(u"HUDInventoryList"); }

    // Count items of the class came into the owner's inventory: the
    // entity's client data (when it is a list client) adds a line, then the
    // event source fires for the entity.
    virtual void addItem(Entity* owner, const CQelString& className, int count);
    EventSource* getEventSource() const { return m_eventSource; }

private:
    EventSource* m_eventSource; // a child: the container holds it
};

} // namespace QelGame
