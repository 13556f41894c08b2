// The live game object of the server: one item on the ground, one monster,
// one door, the player. It is made from one game entity class, whose modules
// hold all behaviour and keep their per-entity values in the instance's data
// block; the instance hands its placement to the class's movement module,
// its abilities to the class's first-person rules, and binds the player's
// view to its world object. Read from an archive without a class, it finds
// the class by the stored name, trying one legacy rename of old worlds.
#pragma once

#include "core/RefPtr.h"
#include "entity/Entity.h"

namespace QelGame {

class GameAbilities;
class GameEntity;
class GameClassDescription;

class EntityInstance : public EntityInterface {
public:
    static constexpr int classNumber = 644300;

    // What the class registry makes: the current server, no class, no data
    // block, not counted; reading gives it its class.
    EntityInstance();
    // Counted with the class, its data block laid out by the class.
    EntityInstance(ServerCore* server, EntityClass* entityClass);
    // The player lets go; a created instance runs its modules' destroy;
    // then it leaves its class's count.
    ~EntityInstance() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"EntityInstance"); }

    // The current name of a class stored under an old name; empty when the
    // name has no rename.
    static CQelString renamedClass(const CQelString& storedName);

    // ---- archive: "propertynode" (the modules' values), "entityclass"
    // (the class's current name), then the entity's own keys. Reading an
    // instance without class looks the stored name up, then its one
    // rename; without a class it logs "Missing Entityclass: <name>", reads
    // nothing more and answers true from hasReadFailed: the caller drops it.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    bool hasReadFailed() const { return m_readFailed; }

    // ---- the entity interface
    bool queryGameEntity(Entity** entity, EntityClass** gameClass) override;
    bool queryInventory(Entity** entity, EntityModul** inventory) override;
    // The class's game rules decide; false without them.
    bool isDead() override;
    CVector3 getPosition() override { return ei_getPosition(); }
    EntityClass* getGameEntity() override { return getEntityClass(); }
    // Placement through the class's movement module; without one the
    // origin, a zero rotation and the unit box, and setting does nothing.
    void ei_setPosition(const CVector3& position) override;
    void ei_setRotation(const NetRotation& rotation) override;
    CVector3 ei_getPosition() override;
    NetRotation ei_getRotation() override;
    CQelOB* getNetGroup() override { return m_netGroup; }
    // Relative to the entity's position.
    CBox ei_getBox() override;
    // ei_getBox moved by ei_getPosition.
    CBox ei_getTransformedBox() override;
    NetPlayer* ei_getPlayer() override { return m_player; }
    // Through the abilities of the class's first-person rules; 0, empty or
    // nothing without them.
    int getAbilityAsInt(const CQelString& ability) override;
    CQelString getAbilityAsString(const CQelString& ability) override;
    void addIntToAbility(const CQelString& ability, int value) override;
    // The item module decides; false without one.
    bool isGroupAble() override;
    // A bound player's view follows the new world object.
    using Entity::setEntity;
    void setEntity(NetEntity* net) override;

    NetEntity* createNetEntityAt(const CVector3& position) { return createNetEntity(position); }
    EntityClass* getInstanceClass() const { return getEntityClass(); }
    GameEntity* getGameEntityClass() const;
    GameClassDescription* getClassDescription() const;

    // The previous player lets go (player object, then world object); the
    // new one takes the world object, then this entity.
    void setPlayer(NetPlayer* player);
    NetPlayer* getPlayer() const { return m_player; }
    // The map group the entity was made from (not held).
    void setNetGroup(CQelOB* group) { m_netGroup = group; }
    // The destroyed flag, every module's destroy, thinking off when the
    // class thinks, the created and set-up flags cleared.
    void destroy();
    void beforeSave();

private:
    GameAbilities* abilities() const;

    qel_refptr<EntityClass> m_classHold;
    GameEntity* m_heldGameClass = nullptr; // m_classHold's game class; the position reads ask it
    NetPlayer* m_player = nullptr; // not held
    CQelOB* m_netGroup = nullptr;  // not held
    bool m_readFailed = false;
};

} // namespace QelGame
