// The player's window state: which one of the four HUD windows (inventory,
// trade window, command menu, property window) is open. Opening a window
// closes the one that was open; escape closes the open window or, with none
// open, sends the player to the game menu; tab opens the inventory or closes
// the open window. Every change fires the closed source of the window that
// closes, then the opened source of the one that opens, with the entity;
// four boolean sources tell the HUD forms whether their window is open.
//
// The state is per entity: the int item "<module name>OpenedWindow" that
// the class's compilation adds (saved with the entity), starting at 0. Every
// entity notification closes the open window, so an entity starts, loads
// and leaves with none open. A stored code outside 0 .. 4 counts as 0.
#pragma once

#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class PlayerCommandMenuControl : public EntityModulContainer {
public:
    // The window codes.
    enum Window : int {
        windowNone = 0,
        windowInventory = 1,
        windowTrade = 2,
        windowCommand = 3,
        windowProperty = 4,
    };
    static constexpr int kWindowCount = 5;

    explicit PlayerCommandMenuControl(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"PlayerCommandMenuControl"); }
    // The children's items, then "<name>OpenedWindow" (0).
    void doRegister(CNodeDescription* stateDescription) override;
    // The children hear it first; then the open window closes.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

    virtual void escape(EntityInterface* entity);
    virtual void tab(EntityInterface* entity);
    virtual void hideAll(EntityInterface* entity);
    virtual void openCommand(EntityInterface* entity) { openWindow(entity, windowCommand); }
    virtual void openProperty(EntityInterface* entity) { openWindow(entity, windowProperty); }
    virtual void openInventory(EntityInterface* entity) { openWindow(entity, windowInventory); }
    virtual void openTrade(EntityInterface* entity) { openWindow(entity, windowTrade); }
    virtual bool isCommandOpen(Entity* entity) { return getOpenedWindow(entity) == windowCommand; }
    virtual bool isPropertyOpen(Entity* entity) { return getOpenedWindow(entity) == windowProperty; }
    virtual bool isTradeOpen(Entity* entity) { return getOpenedWindow(entity) == windowTrade; }
    virtual bool isInventoryOpen(Entity* entity) { return getOpenedWindow(entity) == windowInventory; }

    // The entity's window code (0 for a code outside 0 .. 4, and for an
    // entity without the item).
    int getOpenedWindow(Entity* entity) const;
    // Writes the code as it is; no source fires.
    void storeOpenedWindow(Entity* entity, int code);

    // The opened and closed sources (children of the module). A source set
    // in place of one becomes a child too, so it lives as long as the
    // module; null clears the place.
    EventSource* getInventoryOpenedSource() const { return m_sources[windowInventory].opened; }
    EventSource* getInventoryClosedSource() const { return m_sources[windowInventory].closed; }
    EventSource* getTradeOpenedSource() const { return m_sources[windowTrade].opened; }
    EventSource* getTradeClosedSource() const { return m_sources[windowTrade].closed; }
    EventSource* getCommandOpenedSource() const { return m_sources[windowCommand].opened; }
    EventSource* getCommandClosedSource() const { return m_sources[windowCommand].closed; }
    EventSource* getPropertyOpenedSource() const { return m_sources[windowProperty].opened; }
    EventSource* getPropertyClosedSource() const { return m_sources[windowProperty].closed; }
    void setInventoryOpenedSource(EventSource* source) { replace(m_sources[windowInventory].opened, source); }
    void setInventoryClosedSource(EventSource* source) { replace(m_sources[windowInventory].closed, source); }
    void setTradeOpenedSource(EventSource* source) { replace(m_sources[windowTrade].opened, source); }
    void setTradeClosedSource(EventSource* source) { replace(m_sources[windowTrade].closed, source); }
    void setCommandOpenedSource(EventSource* source) { replace(m_sources[windowCommand].opened, source); }
    void setCommandClosedSource(EventSource* source) { replace(m_sources[windowCommand].closed, source); }
    void setPropertyOpenedSource(EventSource* source) { replace(m_sources[windowProperty].opened, source); }
    void setPropertyClosedSource(EventSource* source) { replace(m_sources[windowProperty].closed, source); }

    // Whether the window is open, for the HUD forms' visibility: the query
    // of the module for the entity.
    template <bool (PlayerCommandMenuControl::*Query)(Entity*)>
    class MenuSource : public IValue<bool> {
    public:
        explicit MenuSource(PlayerCommandMenuControl* owner) : m_owner(owner) {}
        bool getValue(Entity* entity) override { return (m_owner->*Query)(entity); }

    private:
        PlayerCommandMenuControl* m_owner;
    };
    using CommandMenuSource = MenuSource<&PlayerCommandMenuControl::isCommandOpen>;
    using PropertyMenuSource = MenuSource<&PlayerCommandMenuControl::isPropertyOpen>;
    using TradeMenuSource = MenuSource<&PlayerCommandMenuControl::isTradeOpen>;
    using InventoryMenuSource = MenuSource<&PlayerCommandMenuControl::isInventoryOpen>;
    IValue<bool>* getCommandMenuSource() { return &m_commandMenuSource; }
    IValue<bool>* getPropertyMenuSource() { return &m_propertyMenuSource; }
    IValue<bool>* getTradeMenuSource() { return &m_tradeMenuSource; }
    IValue<bool>* getInventoryMenuSource() { return &m_inventoryMenuSource; }

private:
    struct WindowSources {
        EventSource* opened = nullptr; // children: the container holds them
        EventSource* closed = nullptr;
    };
    // The opening rule: nothing when the window is open already; else the
    // open window's closed source, the window's opened source, the code.
    void openWindow(EntityInterface* entity, int window);
    void replace(EventSource*& place, EventSource* source);

    CommandMenuSource m_commandMenuSource{this};
    PropertyMenuSource m_propertyMenuSource{this};
    TradeMenuSource m_tradeMenuSource{this};
    InventoryMenuSource m_inventoryMenuSource{this};
    CDefaultItem<int>* m_openedWindowItem = nullptr; // owned by the state description
    WindowSources m_sources[kWindowCount];            // none for window 0
};

} // namespace QelGame
