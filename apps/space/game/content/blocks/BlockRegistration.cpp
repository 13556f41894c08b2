// The block item classes: every block type is carried, placed and dug
// through a class built here from its block description, and registering
// the class (compiling it) makes its block module define the material and
// the block type with the voxel world and file itself with the server.
#include <string>

#include "content/blocks/OstrelBlockInfo.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "inventory/InventoryEntityController.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "itemclass/ItemClassKit.h"
#include "logic/LogicEvents.h"
#include "mapclass/MapWiring.h"
#include "model/ItemModel.h"
#include "movement/BaseMovementModul.h"
#include "property/IntInstanceProperty.h"
#include "property/IntPropertyEvents.h"
#include "server/Server.h"
#include "text/NumberFormat.h"
#include "text/StringCreator.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"
#include "voxeltool/VoxelModul.h"
#include "voxeltool/VoxelModulEvents.h"
#include "voxeltool/VoxelToolPenState.h"

namespace QelGame {

using mapwiring::add;
using mapwiring::fixed;

namespace {

// The public property "ozepenmode" of the holder, which the pen state reads.
constexpr int kPenModeProperty = 2;
// Together with the minimum of 0 set on the pen state, this gives the ten values 0 to 9.
constexpr int kPenStateMax = 9;
// The material ids a holder's material property may hand the voxel tool.
constexpr int kMaterialIDMax = 4096;
// The help page number of placing objects.
constexpr int kPlaceObjectHelp = 9;
constexpr int kBlockInventoryMode = 2;
constexpr double kBlockUseTime = 0.3;
constexpr double kCommandTime = 0.3;
// The voxel tool of a block reaches a little farther than its default 3.
constexpr float kBlockRayLength = 4.0f;
constexpr float kPer64 = 1.0f / 64.0f;
constexpr int kHUDWidth = 224;
constexpr int kHUDHeight = 52;

// The crosshair of items without an icon picture.
constexpr const char16_t* kFallbackCross = u"hud/crosshairs1.png";

// Gives null when the server has no net system, so callers test the result before using it. The
// server itself is dereferenced unchecked and must not be null.
COstrelController* controllerOf(ServerCore* server)
{
    NetSystem* system = server->getNetSystem();
    return system ? system->getVoxelController() : nullptr;
}

// Wires one event of type E from the source to the target module. A fresh creator is made on each
// call, so two wirings never share one.
template <class E>
void sendTo(EventSource* source, EntityModul* target)
{
    source->addEventToModul(target, new EventCreatorOf<E>(), 0, 0);
}

} // namespace

// Builds and wires the whole class but neither compiles it nor files it with the server;
// finishBlock does that, which leaves callers a moment to change the class in between. Returns
// null for a missing description or a name that is not free. Mind the argument order: here
// globalMaterial comes before material, while registerBlock and registerBlockClass take material
// first and globalMaterial after the name. All are plain ints, so the compiler will not notice a
// swap.
GameEntity* Server::createBlockItemClass(int blockType, int globalMaterial, int material, const CQelString& name,
                                         CVoxelBlockDescription* description, bool placeMode, int toolKind,
                                         bool defineBlockType, bool defineMaterial, const CQelString& materialName)
{
    if (!description) {
        qelLogLine("createBlockItemClass: no description for " + toUtf8(name) + "; nothing built");
        return nullptr;
    }
    // Both refusals come before the first allocation, so a null result leaves no half-built class
    // behind.
    if (!isFreeClassName(this, name, "createBlockItemClass"))
        return nullptr;

    // 1. The class.
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupItems));
    cls->setEntityName(name);

    // 2. Model, block module, movement.
    cls->setModel(new ItemModel(cls));
    auto* block = new VoxelBlock(cls);
    block->setBlockType(blockType);
    block->setMaterialIndex(material);
    block->setBlockTypeName(name);
    block->setMaterialGroup(globalMaterial);
    // These two flags only tell the block module what to define; they have to be set before
    // finishBlock compiles the class.
    block->setRegisterBlockType(defineBlockType);
    block->setRegisterMaterial(defineMaterial);
    // The same description flag is read again for the tool, the label's slot item and the label's
    // size index below. Keep the four in step, or the HUD will show a pen size for a block that is
    // placed singly.
    block->setPlaceSingle(description->getNoPenShape());
    // An empty material name falls back to the class name, which is how the resource and mod
    // blocks get their texture name.
    block->setTextureName(materialName.isEmpty() ? name : materialName);
    cls->setVoxelBlock(block);
    block->setFromDescription(description);
    cls->setMovement(new RigidBodyMovement(cls));

    // 3. The item module.
    auto* item = new ItemModul(cls);
    item->setupIcons(name, description);
    // In this icon mode weight and cost shrink to a sixty-fourth: a weight of 128 becomes 2, a
    // cost of 32 becomes 0.5. The values are read back from the item and scaled in place, so a
    // second pass would divide them again.
    if (description->getIconMode() == ItemModul::icNormal64) {
        item->setWeight(item->getWeight() * kPer64);
        item->setCost(item->getCost() * kPer64);
    }
    item->setPriority(1);
    item->setOzeBlockType(blockType);
    item->setGroupAble(true);
    item->setUseAble(true);
    item->addSlotGroup(getPrimarySlotIndex());
    item->setInventoryMode(kBlockInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());
    cls->setItemModul(item);

    // 4. Help, inventory controller, pen state and its holder.
    auto* help = add<HelpModul>(cls, u"helpplaceobject");
    help->setHelpNumberSource(fixed(cls, kPlaceObjectHelp));
    // Help text from the description wins; only an empty one is replaced by the general text on
    // placing objects.
    help->setTextSource(fixed(cls, description->getHelpString().isEmpty() ? getHelpText(helpPlaceObject)
                                                                         : description->getHelpString()));
    auto* iec = add<InventoryEntityController>(cls, u"iec");
    iec->itemClass = cls;
    // The pen state is not kept as a constant of the class but read from a property of the entity
    // that the "inparent" source names. The tool, the label and the step commands all share this
    // one module.
    auto* pen = add<ReadForeignPropertyInt_VoxelTool>(cls, u"penstate");
    pen->setMinValue(0);
    pen->setMaxValue(kPenStateMax);
    pen->setPropertyID(kPenModeProperty);
    auto* holder = add<InventoryEntitySource>(cls, u"inparent");
    pen->setForeignEntity(holder);
    // A block type linked to a public property of its holder takes its
    // voxel material (an additional material's id) from there.
    ReadForeignPropertyInt* materialID = nullptr;
    // A result of -1 means the block type has no link; materialID then stays null and the tool is
    // given no material source further down.
    if (const int property = findIntLink(blockType); property != -1) {
        materialID = add<ReadForeignPropertyInt>(cls, u"materialid");
        materialID->setMinValue(0);
        materialID->setMaxValue(kMaterialIDMax);
        materialID->setPropertyID(property);
        materialID->setForeignEntity(holder);
    }

    // 5. The voxel tool with its effect senders.
    VoxelModul* tool = createVoxelModul(cls, iec, false, nullptr, kBlockRayLength);
    tool->setBlockTypeSource(fixed(cls, blockType));
    tool->setPenStateSource(pen);
    tool->setToolKindSource(fixed(cls, toolKind));
    tool->setPlaceModeSource(fixed(cls, placeMode));
    tool->setPlaceSingleSource(fixed(cls, description->getNoPenShape()));
    if (materialID)
        tool->setMaterialSource(materialID);

    // 6. The use events: help and HUD slots on use, the slots emptied and
    // the paint box let go on un-use.
    sendTo<Event_HelpModul_show>(item->getOnUseSource(), help);
    // The two slot names must match those given to the HUD items in step 8, the label's item and
    // the crosshair bitmap.
    addHUDSlotEvents(item, cls, CQelString(u"PISTOLEAMMO"), CQelString(u"DIRTCROSS"));
    sendTo<Event_VoxelModul_disablePaintBox>(item->getOnUnUseSource(), tool);
    item->setUseTime(kBlockUseTime);
    item->setUnUseTime(kBlockUseTime);

    // 7. Commands: 0 places or digs, 3 steps the pen down, 4 and 1 up.
    item->addCommand(0, true, kCommandTime)
        ->addEventToModul(tool, new Event_AktuatorModul_activateCreator(), 0, 0);
    // Stepping changes the shared pen module, so the tool and, where pen shapes are allowed, the
    // label follow without further events.
    sendTo<Event_ReadForeignPropertyInt_decrement>(item->addCommand(3, true, kCommandTime), pen);
    sendTo<Event_ReadForeignPropertyInt_increment>(item->addCommand(4, true, kCommandTime), pen);
    sendTo<Event_ReadForeignPropertyInt_increment>(item->addCommand(1, true, kCommandTime), pen);

    // 8. The HUD: the crosshair of the icon (or the plain one), the label.
    auto* hud = new HUDManager(cls);
    cls->setHUDManager(hud);
    if (!item->getBitmapFileName().isEmpty()) {
        // The rectangle is held as two corners, while the HUD call wants a position and a size.
        // Corners (64, 32) and (96, 64) give x 64, y 32, w 32, h 32; fractions are cut off.
        const CRect r = item->getBitmapRect();
        const int x = int(r.m_min.x), y = int(r.m_min.y);
        const int w = int(r.m_max.x - r.m_min.x), h = int(r.m_max.y - r.m_min.y);
        addHUDBitmapItem(hud, cls, CQelString(u"DIRTCROSS"), item->getBitmapFileName(), x, y, w, h, x, y, w, h, 1);
    } else {
        addHUDBitmapItem(hud, cls, CQelString(u"DIRTCROSS"), CQelString(kFallbackCross), 24, 0, 24, 24, 0, 72, 24, 24,
                         4);
    }
    auto* ammo = new HUDItem(cls, hud);
    ammo->setName(u"PISTOLEAMMO");
    ammo->setHeight(kHUDHeight);
    ammo->setWidth(kHUDWidth);
    auto* label = new HUDWeaponLabel(cls, ammo);
    label->setWidth(kHUDWidth);
    // Read once and fixed here, so the item's icons must already have been set up in step 3.
    label->setDisplayModeSource(fixed(cls, item->getItem_Icon_Mode()));
    label->setShowSlotItemSource(fixed(cls, !description->getNoPenShape()));
    label->setSecondaryValueSource(iec);
    label->setTextSource(fixed(cls, description->getItemName()));
    if (!description->getNoPenShape())
        label->setSizeIndexSource(pen);
    add<StringCreator>(cls, u"shieldstring3");
    return cls;
}

namespace {

// Accepts the null of a refused build, so callers can pass the result of createBlockItemClass
// straight in. Compiling comes first, since that is when the block module makes its definitions;
// the class is filed with the server last. Anything the definitions depend on must be set before
// this call.
EntityClass* finishBlock(Server* server, GameEntity* cls)
{
    if (!cls)
        return nullptr;
    cls->compile();
    cls->precache();
    server->addUserEntityClasses(cls);
    return cls;
}

} // namespace

// Registers a class that also defines its block type. Place mode is on and the tool kind is 0; a
// null result means nothing was registered.
EntityClass* Server::registerBlock(int blockType, int material, const CQelString& name, int globalMaterial,
                                   CVoxelBlockDescription* description, bool defineMaterial,
                                   const CQelString& materialName)
{
    return finishBlock(this, createBlockItemClass(blockType, globalMaterial, material, name, description, true, 0,
                                                  true, defineMaterial, materialName));
}

// Differs from registerBlock in one flag only: the block module is told not to define the block
// type, so this adds just the item class for it.
EntityClass* Server::registerBlockClass(int blockType, int material, const CQelString& name, int globalMaterial,
                                        CVoxelBlockDescription* description, bool defineMaterial,
                                        const CQelString& materialName)
{
    return finishBlock(this, createBlockItemClass(blockType, globalMaterial, material, name, description, true, 0,
                                                  false, defineMaterial, materialName));
}

// Makes two classes from one description, which is rewritten between them. The first is the
// natural block: players cannot place it, picking it up deletes it and yields the twin type, and
// it carries the experience points. The second is the twin that players carry and place. For the
// name "Coal" the twin is "CoalUser". The caller's description is left in the twin's state.
void Server::registerResourceBlock(int blockType, int twinBlockType, int material, const CQelString& name,
                                   int globalMaterial, CVoxelBlockDescription* description)
{
    if (!description) {
        qelLogLine("registerResourceBlock: no description for " + toUtf8(name) + "; nothing registered");
        return;
    }
    // Logged here because the points are set to zero for the twin further down.
    qelLogLine("Experience Points(" + toUtf8(name) + "): " + formatShortest6(description->getExperiencePoints()));
    description->setName(name);
    description->setUserPlaceAble(false);
    description->setPickUpBlockType(twinBlockType);
    description->setDeleteOnPickUp(true);
    // This registration, compiling included, runs to its end before the description is altered
    // below; the two halves must not be interleaved.
    registerBlock(blockType, material, name, globalMaterial, description, true, CQelString());

    const CQelString twin = name + CQelString(u"User");
    description->setName(twin);
    // The suffix is added to the description's own icon name, which may differ from the block's
    // name.
    description->setPrimaryIcon(description->getPrimaryIcon() + CQelString(u"User"));
    description->setUserPlaceAble(true);
    description->setDeleteOnPickUp(false);
    // The twin has no other type to turn into when picked up, and it gives no experience, so
    // placing and digging it again earns nothing.
    description->setPickUpBlockType(VoxelBlock::kNoBlockType);
    description->setExperiencePoints(0.0f);
    // Both classes use the same material index; the first has already asked for its definition, so
    // the twin passes false.
    registerBlock(twinBlockType, material, twin, globalMaterial, description, false, CQelString());
}

// Translates a mod's record into a new description that the caller must take over. An empty public
// name or first icon falls back to the block's name; the second icon has no fallback and may stay
// empty.
CVoxelBlockDescription* describeBlockInfo(const TOstrelBlockInfo& info)
{
    auto* d = new CVoxelBlockDescription();
    d->setName(info.Name);
    d->setItemName(info.PublicName.isEmpty() ? info.Name : info.PublicName);
    d->setItemDescription(info.Description);
    d->setPrimaryIcon(info.Icon1XMLName.isEmpty() ? info.Name : info.Icon1XMLName);
    d->setSecondaryIcon(info.Icon2XMLName);
    d->setHelpString(info.Help);
    d->setCost(info.Cost);
    d->setWeight(info.Weight);
    d->setIconMode(info.IconMode);
    d->setHealth(info.Health);
    d->setRegisterMode(info.Type);
    d->setMaterialName(info.GeneralMaterial);
    d->setUserPlaceAble(info.PlaceAble);
    d->setNoPenShape(info.NoPenShape);
    d->setBurnAble(info.BurnAble);
    d->setTotalFilled(info.TotalFilled);
    d->setExplosionResistance(info.ExplosionResistance);
    // Without a tool record the description keeps whatever tool info it was constructed with.
    if (info.ToolInfo) {
        // A copy: the mod may change its record afterwards.
        qel_refptr<COstrelToolInfo> tools(new COstrelToolInfo());
        tools->m_influenced = info.ToolInfo->m_influenced;
        // Brings the list to the fixed entry count: a shorter one is filled up with default
        // entries, a longer one is cut.
        tools->m_influenced.resize(COstrelToolInfo::kEntryCount);
        d->setToolInfo(tools.get());
    }
    return d;
}

// Returns the new block type, or -1 with a log line for input refused here. The checks on the
// name, material and node info run before a block type is requested, so a request they refuse
// never asks for a number.
int Server::ostrel_createBlock(const TOstrelBlockInfo& info)
{
    if (info.Name.isEmpty()) {
        qelLogLine("ostrel_createBlock: a block without a name; nothing made");
        return -1;
    }
    if (getEntityClassByName(info.Name)) {
        qelLogLine("ostrel_createBlock: there is already a class named " + toUtf8(info.Name) + "; nothing made");
        return -1;
    }
    // Valid indexes run from 0 to kMaterialCount - 1.
    if (info.Material < 0 || info.Material >= COstrelTables::kMaterialCount) {
        qelLogLine("ostrel_createBlock: the material " + std::to_string(info.Material) + " of " +
                   toUtf8(info.Name) + " lies outside the material table; nothing made");
        return -1;
    }
    // A node type paints and updates the cells of one voxel world only.
    COstrelNodeInfo* nodeInfo = info.NodeInfo.get();
    // If there is no voxel controller, the comparison is against null, so node info that has an
    // owner is refused as well.
    if (nodeInfo && nodeInfo->getOwner() != controllerOf(this)) {
        qelLogLine("ostrel_createBlock: the node info of " + toUtf8(info.Name) +
                   " belongs to another voxel world; nothing made");
        return -1;
    }
    const int blockType = getGlobalMaterialID(info.Name);
    // The upper bound is exclusive, which is why the message names kBlockTypeCount - 1 as the last
    // usable type.
    if (blockType < kFirstModBlockType || blockType >= kBlockTypeCount) {
        qelLogLine("ostrel_createBlock: no free block type for " + toUtf8(info.Name) + " (mod blocks take " +
                   std::to_string(kFirstModBlockType) + " to " + std::to_string(kBlockTypeCount - 1) +
                   "); nothing made");
        return -1;
    }
    // Stays 0 when there is no controller or no record for the material.
    int globalMaterial = 0;
    if (COstrelController* controller = controllerOf(this)) {
        if (COstrelMaterialInfo* record = controller->getMaterialInfo(info.Material))
            globalMaterial = record->globalMaterial;
    }
    // Holds the description through building and compiling and lets go of it on return.
    qel_refptr<CVoxelBlockDescription> description(describeBlockInfo(info));
    // The block type is defined but the material is not, because a mod block uses an entry of the
    // material table by its index.
    GameEntity* cls = createBlockItemClass(blockType, globalMaterial, info.Material, info.Name, description.get(),
                                           true, 0, true, false, CQelString());
    // The node info has to be in place before compiling defines the block type. That is why this
    // method calls the build and the finish separately instead of using registerBlock.
    if (cls && nodeInfo && cls->getVoxelBlock())
        cls->getVoxelBlock()->setNodeInfo(nodeInfo);
    // Failure returns before the freeze below, so the node info of a block that was not made is
    // left unfrozen.
    if (!finishBlock(this, cls))
        return -1;
    // From here on the world's meshing and update workers read it.
    if (nodeInfo)
        nodeInfo->freezeAll();
    return blockType;
}

} // namespace QelGame
