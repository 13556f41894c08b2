/*
 * Keeps a class's standard modules in an array of raw pointers beside the module list of the base,
 * and answers questions about its entities through them. The list decides whether a module belongs
 * to the class; a slot is a quick way to it, so setSlot and unregisterModul keep the two in step.
 * A typed setter names its slot, while addModul picks one by type; both fill it through setSlot.
 * Position, rotation and box requests go to the movement slot, state changes and the fallback name
 * to the item slot.
 */
#include "entity/GameEntity.h"

#include "ai/AIController.h"
#include "ai/DefaultAISensor.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/EventSource.h"
#include "hud/HUDManager.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "key/KeyToEventModul.h"
#include "model/ModelModul.h"
#include "movement/BaseMovementModul.h"
#include "movement/SpecialMovementControl.h"
#include "remote/RemoteEventReceiver.h"
#include "rules/GameRulesModul.h"
#include "team/TeamModul.h"
#include "terminal/CommandTerminalModul.h"
#include "terminal/PropertyWindowModul.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {

// Indexed by slot number, so the words must stand in the order of the Slot enum: slotMovement is 4
// and finds the fifth word, "movement". A word left out at the end would compile and leave a null
// pointer there.
const char16_t* const kSlotNames[GameEntity::slotCount] = {
    u"model",          u"team",         u"inventory",      u"gamerules",       u"movement",
    u"ai",             u"keymodul",     u"itemmodul",      u"useitemmodul",    u"remotereceiver",
    u"hudmanager",     u"voxelblock",   u"voxelmeshmodul", u"specialmovement", u"defaultaisensor",
    u"commandterminalmodul", u"propertywindowmodul", u"shapemodul"};

// Event target kinds 2..12 to slots.
const int kKindSlots[] = {
    GameEntity::slotModel,     GameEntity::slotTeam,         GameEntity::slotInventory,
    GameEntity::slotGameRules, GameEntity::slotAI,           GameEntity::slotKeyModul,
    GameEntity::slotMovement,  GameEntity::slotItemModul,    GameEntity::slotUseItemModul,
    GameEntity::slotRemoteReceiver, GameEntity::slotHUDManager};

// The test of addModul: the slot and whether the module is of its type.
struct SlotTest {
    int slot;
    bool (*fits)(EntityModul*);
};

// Each instantiation has the same signature, which lets one table hold the tests of all types.
// dynamic_cast accepts derived types as well, so a NoneMovementModul fits the movement slot.
template <class T>
bool isOf(EntityModul* modul)
{
    return dynamic_cast<T*>(modul) != nullptr;
}

// The order matters for a module that is of several of these types: the earliest entry whose slot
// is free takes it. It differs from the enum order on purpose of the lookup, so each entry carries
// its own slot number.
const SlotTest kAddOrder[] = {
    {GameEntity::slotModel, isOf<ModelModul>},
    {GameEntity::slotTeam, isOf<TeamModul>},
    {GameEntity::slotInventory, isOf<InventoryModul>},
    {GameEntity::slotGameRules, isOf<GameRulesModul>},
    {GameEntity::slotMovement, isOf<BaseMovementModul>},
    {GameEntity::slotAI, isOf<AIController>},
    {GameEntity::slotHUDManager, isOf<HUDManager>},
    {GameEntity::slotVoxelMeshModul, isOf<VoxelMeshModul>},
    {GameEntity::slotVoxelBlock, isOf<VoxelBlock>},
    {GameEntity::slotKeyModul, isOf<KeyToEventModul>},
    {GameEntity::slotCommandTerminalModul, isOf<CommandTerminalModul>},
    {GameEntity::slotPropertyWindowModul, isOf<PropertyWindowModul>},
    {GameEntity::slotItemModul, isOf<ItemModul>},
    {GameEntity::slotUseItemModul, isOf<UseItemModul>},
    {GameEntity::slotRemoteReceiver, isOf<RemoteEventReceiver>},
    {GameEntity::slotSpecialMovement, isOf<SpecialMovementControl>},
    {GameEntity::slotDefaultAISensor, isOf<DefaultAISensor>},
    {GameEntity::slotShapeModul, isOf<ShapeModul>},
};

} // namespace

// m_thisValue only stores the pointer here, so passing this before the object is complete does no
// harm.
GameEntity::GameEntity(ServerCore* server, const CQelString& name, GameClassDescription* description)
    : EntityClass(server, name, description), m_editor(std::make_unique<GameEntityEditor>()), m_thisValue(this)
{
}

GameEntity::~GameEntity() = default;

const char16_t* GameEntity::slotName(int slot)
{
    return slot >= 0 && slot < slotCount ? kSlotNames[slot] : u"";
}

// Compares addresses, not names or types: two modules with the same name count as different ones.
bool GameEntity::holdsModul(EntityModul* modul) const
{
    for (int i = 0; i < getModulCount(); ++i)
        if (getModul(i) == modul)
            return true;
    return false;
}

// One module can sit in several slots when its type fits them. This tells setSlot whether the
// module it takes out of one slot is still needed by another.
bool GameEntity::inOtherSlot(int slot, EntityModul* modul) const
{
    for (int i = 0; i < slotCount; ++i)
        if (i != slot && m_slots[i] == modul)
            return true;
    return false;
}

void GameEntity::setSlot(int slot, EntityModul* modul)
{
    // Null is ignored, so a setter can replace a module but not empty a slot; unregisterModul does
    // that.
    if (!modul || m_slots[slot] == modul)
        return;
    // The new module is held while the old one goes, so that nothing is
    // disposed between leaving and joining the list.
    qel_refptr<EntityModul> hold(modul);
    EntityModul* old = m_slots[slot];
    // Emptied before the old module leaves the list, so code that runs during the removal finds an
    // empty slot and not the departing module.
    m_slots[slot] = nullptr;
    // A module shared by two slots stays in the list when one of them is refilled, and leaves it
    // when the second is refilled too.
    if (old && !inOtherSlot(slot, old) && holdsModul(old))
        unregisterModul(old);
    m_slots[slot] = modul;
    // Named before it is registered, so it joins the list under its final name. An unnamed module
    // set in slot 4 becomes "default_movement"; a name given earlier is kept.
    if (modul->getName().isEmpty())
        modul->setName(CQelString(u"default_") + slotName(slot));
    // The module may be listed already, for instance when addModul found its slot taken and a
    // setter now puts it there. A second registration would enter it twice.
    if (!holdsModul(modul))
        registerModul(modul);
}

EntityModul* GameEntity::getSlot(int slot) const
{
    return slot >= 0 && slot < slotCount ? m_slots[slot] : nullptr;
}

// The index is a position in the whole module list, not a slot number. Modules that are no
// collision shapes give null, so a caller that walks the list has to skip those positions.
const ICollisionShapeModule* GameEntity::getCollisionShapeModule(int index) const
{
    return dynamic_cast<const ICollisionShapeModule*>(getModul(index));
}

// clang-format off
void GameEntity::setModel(ModelModul* m) { setSlot(slotModel, m); }
// The parameter type is what guarantees the slot's content here, since setSlot itself checks no
// type; addModul gives the same guarantee by running the type test first.
void GameEntity::setTeam(TeamModul* m) { setSlot(slotTeam, m); }
void GameEntity::setInventory(InventoryModul* m) { setSlot(slotInventory, m); }
void GameEntity::setGameRules(GameRulesModul* m) { setSlot(slotGameRules, m); }
void GameEntity::setMovement(BaseMovementModul* m) { setSlot(slotMovement, m); }
void GameEntity::setAI(AIController* m) { setSlot(slotAI, m); }
void GameEntity::setKeyModul(KeyToEventModul* m) { setSlot(slotKeyModul, m); }
void GameEntity::setItemModul(ItemModul* m) { setSlot(slotItemModul, m); }
void GameEntity::setUseItemModul(UseItemModul* m) { setSlot(slotUseItemModul, m); }
void GameEntity::setRemoteReceiver(RemoteEventReceiver* m) { setSlot(slotRemoteReceiver, m); }
void GameEntity::setHUDManager(HUDManager* m) { setSlot(slotHUDManager, m); }
void GameEntity::setVoxelBlock(VoxelBlock* m) { setSlot(slotVoxelBlock, m); }
void GameEntity::setVoxelMeshModul(VoxelMeshModul* m) { setSlot(slotVoxelMeshModul, m); }
void GameEntity::setSpecialMovement(SpecialMovementControl* m) { setSlot(slotSpecialMovement, m); }
void GameEntity::setDefaultAISensor(DefaultAISensor* m) { setSlot(slotDefaultAISensor, m); }
void GameEntity::setCommandTerminalModul(CommandTerminalModul* m) { setSlot(slotCommandTerminalModul, m); }
void GameEntity::setPropertyWindowModul(PropertyWindowModul* m) { setSlot(slotPropertyWindowModul, m); }
void GameEntity::setShapeModul(ShapeModul* m) { setSlot(slotShapeModul, m); }

// The slots hold only modules their setters took, so the casts are exact.
ModelModul* GameEntity::getModel() const { return static_cast<ModelModul*>(m_slots[slotModel]); }
TeamModul* GameEntity::getTeam() const { return static_cast<TeamModul*>(m_slots[slotTeam]); }
InventoryModul* GameEntity::getInventory() const { return static_cast<InventoryModul*>(m_slots[slotInventory]); }
GameRulesModul* GameEntity::getGameRules() const { return static_cast<GameRulesModul*>(m_slots[slotGameRules]); }
BaseMovementModul* GameEntity::getMovement() const { return static_cast<BaseMovementModul*>(m_slots[slotMovement]); }
AIController* GameEntity::getAI() const { return static_cast<AIController*>(m_slots[slotAI]); }
KeyToEventModul* GameEntity::getKeyModul() const { return static_cast<KeyToEventModul*>(m_slots[slotKeyModul]); }
ItemModul* GameEntity::getItemModul() const { return static_cast<ItemModul*>(m_slots[slotItemModul]); }
UseItemModul* GameEntity::getUseItemModul() const { return static_cast<UseItemModul*>(m_slots[slotUseItemModul]); }
RemoteEventReceiver* GameEntity::getRemoteReceiver() const { return static_cast<RemoteEventReceiver*>(m_slots[slotRemoteReceiver]); }
HUDManager* GameEntity::getHUDManager() const { return static_cast<HUDManager*>(m_slots[slotHUDManager]); }
VoxelBlock* GameEntity::getVoxelBlock() const { return static_cast<VoxelBlock*>(m_slots[slotVoxelBlock]); }
VoxelMeshModul* GameEntity::getVoxelMeshModul() const { return static_cast<VoxelMeshModul*>(m_slots[slotVoxelMeshModul]); }
SpecialMovementControl* GameEntity::getSpecialMovement() const { return static_cast<SpecialMovementControl*>(m_slots[slotSpecialMovement]); }
DefaultAISensor* GameEntity::getDefaultAISensor() const { return static_cast<DefaultAISensor*>(m_slots[slotDefaultAISensor]); }
CommandTerminalModul* GameEntity::getCommandTerminalModul() const { return static_cast<CommandTerminalModul*>(m_slots[slotCommandTerminalModul]); }
PropertyWindowModul* GameEntity::getPropertyWindowModul() const { return static_cast<PropertyWindowModul*>(m_slots[slotPropertyWindowModul]); }
ShapeModul* GameEntity::getShapeModul() const { return static_cast<ShapeModul*>(m_slots[slotShapeModul]); }
// clang-format on

EntityModul* GameEntity::getStandardModul(int kind)
{
    // The range check protects the table lookup below, which has exactly one entry per kind from
    // tkModel to tkHUDManager.
    if (kind < EventSource::tkModel || kind > EventSource::tkHUDManager)
        return nullptr;
    // Kinds and slots are numbered differently, hence the table. Kind 6 gives index 4, which holds
    // slotAI, and that is slot 5; using the kind less 2 as a slot would yield the movement module.
    return m_slots[kKindSlots[kind - EventSource::tkModel]];
}

CQelString GameEntity::getCalcedVisibleName()
{
    CQelString name = getVisibleName();
    if (!name.isEmpty())
        return name;
    if (ItemModul* item = getItemModul())
        return item->getItemName();
    return CQelString();
}

void GameEntity::addModul(EntityModul* modul)
{
    // A module that is already listed is left alone, even if a slot of its type is free; only a
    // setter files it then.
    if (!modul || holdsModul(modul))
        return;
    for (const SlotTest& test : kAddOrder) {
        // A taken slot is passed over, never replaced. The first ModelModul goes into the model
        // slot; a second one finds it taken, and unless it fits a later free slot it ends at
        // registerModul below.
        if (!m_slots[test.slot] && test.fits(modul)) {
            setSlot(test.slot, modul);
            return;
        }
    }
    // Reached without a slot, so the module gets no "default_" name on this path.
    registerModul(modul);
}

// The slots hold no reference, so they are cleared before the base lets go of the module, which
// may dispose it. The loop runs to the end because the same module can be in more than one slot.
void GameEntity::unregisterModul(EntityModul* modul)
{
    for (EntityModul*& slot : m_slots)
        if (slot == modul)
            slot = nullptr;
    EntityClass::unregisterModul(modul);
}

void GameEntity::setEntityPosition(EntityInterface* entity, const CVector3& position)
{
    if (BaseMovementModul* movement = getMovement())
        movement->setPosition(entity, position);
}

void GameEntity::setEntityRotation(EntityInterface* entity, const NetRotation& rotation)
{
    if (BaseMovementModul* movement = getMovement())
        movement->setRotation(entity, rotation);
}

CVector3 GameEntity::getEntityPosition(EntityInterface* entity)
{
    BaseMovementModul* movement = getMovement();
    return movement ? movement->getPosition(entity) : CVector3(0, 0, 0);
}

NetRotation GameEntity::getEntityRotation(EntityInterface* entity)
{
    BaseMovementModul* movement = getMovement();
    return movement ? movement->getRotation(entity) : NetRotation();
}

CBox GameEntity::getEntityBoundingBox(EntityInterface* entity)
{
    BaseMovementModul* movement = getMovement();
    // Without a movement module the box is a cube of side 1 centred on the origin, reaching from
    // -0.5 to 0.5 on each axis.
    return movement ? movement->getBoundingBox(entity) : CBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

void GameEntity::createEntity(EntityInterface* entity)
{
    // The world object has to exist before the base runs, because the modules' createEntity is
    // called from there and may use it.
    if (m_needEntity && entity)
        entity->createNetEntity();
    EntityClass::createEntity(entity);
}

void GameEntity::destroyEntity(EntityInterface* entity)
{
    // The reverse order of createEntity: the modules finish with the entity while its world object
    // still exists.
    EntityClass::destroyEntity(entity);
    if (m_needEntity && entity)
        entity->releaseNetEntity();
}

void GameEntity::entityStateChanged(EntityInterface* entity, int oldState, int newState)
{
    if (oldState == newState)
        return;
    // The base deals with the world objects first, so the item's outputs fire after that change.
    EntityClass::entityStateChanged(entity, oldState, newState);
    // An entity that first appears in the world has not been dropped by anyone, so the item module
    // is not told of this step.
    if (oldState == esNone && newState == esWorld)
        return;
    if (ItemModul* item = getItemModul())
        item->fireStateChange(entity, oldState, newState);
}

// Relies on the virtual asGameEntityClass, which GameEntity overrides to return itself, so no cast
// is needed.
GameEntity* asGameEntity(EntityClass* cls)
{
    return cls ? cls->asGameEntityClass() : nullptr;
}

GameEntity* gameClassOf(Entity* entity)
{
    return entity ? asGameEntity(entity->getEntityClass()) : nullptr;
}

} // namespace QelGame
