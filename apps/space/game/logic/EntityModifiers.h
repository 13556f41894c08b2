// The things a user (the player) can do to the entity in front of it, each a
// modifier module of the user's class: pick it up, drag it, push it, enter
// it, open its crafting tool, trade with it, operate its terminal, edit its
// properties or use it.
//
// Every modifier refuses a target that is the user itself, and every one
// that measures a distance takes the hit record's distance, or the distance
// between user and target without a hit record; more than 2.0 is too far.
#pragma once

#include "logic/EntityModifier.h"
#include "math/Vector.h"
#include "modul/Value.h"

class CNodeDescription;
template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;
class EventSource;
class ForeignCommandTerminalModul;
class ForeignPropertyWindowModul;
class GameClassDescription;
class HUDInventory;
class NetJoint;
class UseItemModul;

namespace modifier_detail {
// The furthest a target may be for the modifiers that measure it.
inline constexpr double kReach = 2.0;
// The hit record's distance; without one, the distance between the two.
double distanceOf(Entity* user, Entity* target, NetRayResult* hit);
// Whether the distance is within kReach (kReach itself is).
bool nearEnough(Entity* user, Entity* target, NetRayResult* hit);
} // namespace modifier_detail

// Drags a pushable item through a spring joint towards a point ahead of the
// user. Per user: the dragged entity (name + "Entity") and the joint (name +
// "Joint"); while dragging, the user has one think request more. The joint
// is the net system's type 7 (setPosition_TargetPosition,
// setPosition_SpringRate), which exists at NetJoint only.
class GravityModifier : public EntityModifier {
public:
    explicit GravityModifier(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"GravityModifier"); }

    // Whether the user drags an entity.
    class ConnectedToEntitySource : public IValue<bool> {
    public:
        explicit ConnectedToEntitySource(GravityModifier* owner) : m_owner(owner) {}
        bool getValue(Entity* context) override;

    private:
        GravityModifier* m_owner;
    };

    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    virtual bool isHolding(Entity* user);
    // Lets go: the joint is destroyed (once), both items are emptied, the
    // think request goes. Nothing when the user drags nothing.
    virtual void release(EntityInterface* user);
    Entity* getHeldEntity(Entity* user);

    bool needThink() override { return true; }
    // While dragging: the joint follows the hold point at the strength; a
    // held entity no longer in the world is let go.
    void think(EntityInterface* user, double seconds) override;
    // The user's death (code 0) lets go.
    void notifyAll(EntityInterface* user, int code, CQelOB* argument) override;
    // A saved drag is never resumed: the loaded items are emptied (the
    // loaded joint handle is not this process's, and no think request was
    // taken for it).
    void afterLoad(EntityInterface* user) override;
    void destroyEntity(EntityInterface* user) override;
    void doRegister(CNodeDescription* stateDescription) override;

    IValue<CVector3>* getHoldPoint() const { return m_holdPoint; }
    void setHoldPoint(IValue<CVector3>* source) { m_holdPoint = source; }
    IValue<float>* getStrength() const { return m_strength; }
    void setStrength(IValue<float>* source) { m_strength = source; }
    int getLevel() const { return m_level; }
    void setLevel(int level) { m_level = level; }
    ConnectedToEntitySource* getConnectedToEntitySource() { return &m_connected; }

    CVector3 getHoldPointValue(Entity* user) const;
    float getStrengthValue(Entity* user) const;

private:
    NetJoint* jointOf(Entity* user);
    void clearItems(Entity* user);

    IValue<CVector3>* m_holdPoint = nullptr; // not held
    IValue<float>* m_strength = nullptr;     // not held
    int m_level = 1;
    CEntityItem* m_entityItem = nullptr;      // owned by the state description
    CDefaultItem<void*>* m_jointItem = nullptr; // owned by the state description
    ConnectedToEntitySource m_connected{this};
};

// Pushes an item marked "DoPush" away along the user's forward direction.
class PushModifier : public EntityModifier {
public:
    explicit PushModifier(EntityClass* owner) : EntityModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"PushModifier"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    virtual bool isHolding(Entity* /*user*/) { return false; }
    virtual void release(EntityInterface* /*user*/) {}
    bool needThink() override { return true; }

    // The impulse for the forward direction and strength: the direction
    // made unit length (a direction shorter than 0.00001 is used as it is)
    // times the strength.
    static CVector3 pushImpulse(const CVector3& forward, float strength);
};

// Enters a special movement entity (a boat) or leaves the one the user is in.
class SpecialMovementModifier : public EntityModifier {
public:
    explicit SpecialMovementModifier(EntityClass* owner) : EntityModifier(owner) {}
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
};

// A modifier with a collaborator that fires its event output for the user
// once applied.
class NotifyingModifier : public EntityModifier {
public:
    explicit NotifyingModifier(EntityClass* owner);
    EventSource* getEventSource() const { return m_output; }

protected:
    EventSource* m_output; // a child: the container holds it
};

// Opens the HUD inventory with the target's crafting tool.
class SpecialInventoryMode : public NotifyingModifier {
public:
    explicit SpecialInventoryMode(EntityClass* owner) : NotifyingModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"SpecialInventoryMode"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    HUDInventory* getHUDInventory() const { return m_hud; }
    void setHUDInventory(HUDInventory* hud) { m_hud = hud; }

private:
    HUDInventory* m_hud = nullptr;
};

// Opens the target's inventory for trade.
class TradeModifier : public NotifyingModifier {
public:
    explicit TradeModifier(EntityClass* owner) : NotifyingModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"TradeModifier"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    HUDInventory* getHUDInventory() const { return m_hud; }
    void setHUDInventory(HUDInventory* hud) { m_hud = hud; }

private:
    HUDInventory* m_hud = nullptr;
};

// Operates the target's command terminal.
class CommandModifier : public NotifyingModifier {
public:
    explicit CommandModifier(EntityClass* owner) : NotifyingModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"CommandModifier"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    ForeignCommandTerminalModul* getForeignCommandTerminal() const { return m_terminal; }
    void setForeignCommandTerminal(ForeignCommandTerminalModul* terminal) { m_terminal = terminal; }

private:
    ForeignCommandTerminalModul* m_terminal = nullptr;
};

// Edits the target's properties.
class PropertyModifier : public NotifyingModifier {
public:
    explicit PropertyModifier(EntityClass* owner) : NotifyingModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"PropertyModifier"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    ForeignPropertyWindowModul* getForeignPropertyWindow() const { return m_window; }
    void setForeignPropertyWindow(ForeignPropertyWindowModul* window) { m_window = window; }

private:
    ForeignPropertyWindowModul* m_window = nullptr;
};

// Uses a target whose game rules make it use-able: their use output fires.
class UseModifier : public EntityModifier {
public:
    explicit UseModifier(EntityClass* owner) : EntityModifier(owner) {}
    CQelString getClassName() override { return CQelString(u"UseModifier"); }
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
};

// Picks the target up into the user's items.
class PickUpModifier : public EntityModifier {
public:
    explicit PickUpModifier(EntityClass* owner) : EntityModifier(owner) {}
    bool modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit) override;
    UseItemModul* getUseItemModul() const { return m_useItem; }
    void setUseItemModul(UseItemModul* useItem) { m_useItem = useItem; }
    // Null: any class.
    GameClassDescription* getClassFilter() const { return m_filter; }
    void setClassFilter(GameClassDescription* filter) { m_filter = filter; }

private:
    UseItemModul* m_useItem = nullptr;
    GameClassDescription* m_filter = nullptr;
};

} // namespace QelGame
