// The entity class of every game object. Beside the module list of its base
// it keeps eighteen standard module slots, through which events, entities,
// other modules and the server find "the" model, team, inventory, game
// rules, movement and so on of a class without searching its modules; the
// flag whether its entities get a world object of their own; the item state
// steps (an item's pick-up, drop, equip and use outputs fire for every state
// step its entity passes); its editor declaration; and a value source that
// yields the entity it is asked for.
#pragma once

#include <memory>

#include "description/CollisionDescription.h"
#include "entity/EntityClass.h"
#include "entity/GameEntityEditor.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"

namespace QelGame {

class AIController;
class BaseMovementModul;
class CommandTerminalModul;
class DefaultAISensor;
class GameRulesModul;
class HUDManager;
class InventoryModul;
class ItemModul;
class KeyToEventModul;
class ModelModul;
class PropertyWindowModul;
class RemoteEventReceiver;
class ShapeModul;
class SpecialMovementControl;
class TeamModul;
class UseItemModul;
class VoxelBlock;
class VoxelMeshModul;

class GameEntity : public EntityClass, public ICollisionEntityClass {
public:
    // The standard slots, in field order.
    enum Slot : int {
        slotModel,
        slotTeam,
        slotInventory,
        slotGameRules,
        slotMovement,
        slotAI,
        slotKeyModul,
        slotItemModul,
        slotUseItemModul,
        slotRemoteReceiver,
        slotHUDManager,
        slotVoxelBlock,
        slotVoxelMeshModul,
        slotSpecialMovement,
        slotDefaultAISensor,
        slotCommandTerminalModul,
        slotPropertyWindowModul,
        slotShapeModul,
        slotCount
    };

    // Yields the entity it is asked for: content passes it as the entity
    // parameter of an event so that the event carries the entity.
    class ThisValue : public IValue<Entity*> {
    public:
        explicit ThisValue(GameEntity* owner) : m_owner(owner) {}
        Entity* getValue(Entity* entity) override { return entity; }
        GameEntity* getOwner() const { return m_owner; }

    private:
        GameEntity* m_owner;
    };

    // All slots empty, need-entity on.
    explicit GameEntity(ServerCore* server, const CQelString& name = CQelString(),
                        GameClassDescription* description = nullptr);
    ~GameEntity() override;

    CQelString getClassName() override { return CQelString(u"GameEntity"); }

    // The word of the slot in default module names ("model", "movement", ...).
    static const char16_t* slotName(int slot);

    // ---- the slots. A setter ignores null. The module the slot held
    // leaves the module list (disposed when the class held it last), unless
    // another slot still holds it; an unnamed new module is named
    // "default_<slot>"; it joins the module list unless it is there already.
    // Setting the module a slot holds changes nothing.
    void setModel(ModelModul* modul);
    void setTeam(TeamModul* modul);
    void setInventory(InventoryModul* modul);
    void setGameRules(GameRulesModul* modul);
    void setMovement(BaseMovementModul* modul);
    void setAI(AIController* modul);
    void setKeyModul(KeyToEventModul* modul);
    void setItemModul(ItemModul* modul);
    void setUseItemModul(UseItemModul* modul);
    void setRemoteReceiver(RemoteEventReceiver* modul);
    void setHUDManager(HUDManager* modul);
    void setVoxelBlock(VoxelBlock* modul);
    void setVoxelMeshModul(VoxelMeshModul* modul);
    void setSpecialMovement(SpecialMovementControl* modul);
    void setDefaultAISensor(DefaultAISensor* modul);
    void setCommandTerminalModul(CommandTerminalModul* modul);
    void setPropertyWindowModul(PropertyWindowModul* modul);
    void setShapeModul(ShapeModul* modul);

    // Null while the slot is empty.
    ModelModul* getModel() const;
    TeamModul* getTeam() const;
    InventoryModul* getInventory() const;
    GameRulesModul* getGameRules() const;
    GameRulesModul* getGameRulesModul() const { return getGameRules(); }
    BaseMovementModul* getMovement() const;
    AIController* getAI() const;
    KeyToEventModul* getKeyModul() const;
    ItemModul* getItemModul() const;
    UseItemModul* getUseItemModul() const;
    RemoteEventReceiver* getRemoteReceiver() const;
    HUDManager* getHUDManager() const;
    VoxelBlock* getVoxelBlock() const;
    VoxelMeshModul* getVoxelMeshModul() const;
    SpecialMovementControl* getSpecialMovement() const;
    DefaultAISensor* getDefaultAISensor() const;
    CommandTerminalModul* getCommandTerminalModul() const;
    PropertyWindowModul* getPropertyWindowModul() const;
    ShapeModul* getShapeModul() const;
    EntityModul* getSlot(int slot) const;

    bool getNeedEntity() const { return m_needEntity; }
    void setNeedEntity(bool needEntity) { m_needEntity = needEntity; }
    ThisValue* getThisValue() { return &m_thisValue; }

    // ---- through the movement module; without one: the origin, a zero
    // rotation, the unit box, and setting does nothing.
    void setEntityPosition(EntityInterface* entity, const CVector3& position);
    void setEntityRotation(EntityInterface* entity, const NetRotation& rotation);
    CVector3 getEntityPosition(EntityInterface* entity);
    NetRotation getEntityRotation(EntityInterface* entity);
    CBox getEntityBoundingBox(EntityInterface* entity);

    // ---- overrides
    GameEntity* asGameEntityClass() override { return this; }
    // Event target kinds 2 (model) to 12 (HUD manager); null otherwise.
    EntityModul* getStandardModul(int kind) override;
    GameEntityEditor* getEditor() override { return m_editor.get(); }
    // The visible name; else the item module's item name; else empty.
    CQelString getCalcedVisibleName() override;
    // Files the module into the first free slot whose type it is, in the
    // order model, team, inventory, game rules, movement, AI, HUD manager,
    // voxel mesh, voxel block, key module, command terminal, property
    // window, item, use item, remote receiver, special movement, AI sensor,
    // shape; else it only joins the module list. A module already in the
    // list is not entered again.
    void addModul(EntityModul* modul) override;
    // A module that leaves the module list leaves its slots too.
    void unregisterModul(EntityModul* modul) override;
    // A world object when need-entity is set, then notifyAll 6, the
    // modules' createEntity, notifyAll 8.
    void createEntity(EntityInterface* entity) override;
    // notifyAll 9, the modules' destroyEntity, notifyAll 7, then the world
    // object is released when need-entity is set.
    void destroyEntity(EntityInterface* entity) override;
    // The base (world objects), then the item module's state outputs for
    // every step passed; esNone counts as esWorld, and esNone to esWorld
    // fires nothing.
    void entityStateChanged(EntityInterface* entity, int oldState, int newState) override;

    // ---- the modules as the class's collision description reads them: a
    // collision shape module at a position of the module list, else null.
    int getModuleCount() const override { return getModulCount(); }
    const ICollisionShapeModule* getCollisionShapeModule(int index) const override;

private:
    void setSlot(int slot, EntityModul* modul);
    bool holdsModul(EntityModul* modul) const;
    bool inOtherSlot(int slot, EntityModul* modul) const;

    EntityModul* m_slots[slotCount] = {}; // the module list holds them
    bool m_needEntity = true;
    std::unique_ptr<GameEntityEditor> m_editor;
    ThisValue m_thisValue;
};

// The class of the entity as a game entity class; null without an entity
// or for a class of another kind.
GameEntity* gameClassOf(Entity* entity);
// The class as a game entity class; null for null or another kind.
GameEntity* asGameEntity(EntityClass* cls);

} // namespace QelGame
