/*
 * Turns the line hits of a tool held by an entity into voxel changes: placing blocks, digging
 * them, setting down mesh objects and collecting them again. A hit arrives in onHitEntity, and
 * useTool gathers the settings of this use and then branches on the per-entity mode. Mode 1, which
 * think sets around its own activate call, leads to a preview that moves the marker and stores the
 * found health; otherwise realUse picks the object path or changeVoxels. changeVoxels works on
 * copies of the voxels, settles material, gains and inventory room first, and hands the result to
 * the server near its end. Wear from repeated digging lives between uses in the server's
 * Voxel_TempMemory, and markers and click points live in the entity's paint box.
 */
#include "voxeltool/VoxelModul.h"

#include <algorithm>
#include <cmath>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "effect/EffectRecords.h"
#include "effect/EffectSenderModul.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryEntityController.h"
#include "inventory/InventoryModul.h"
#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "math/Numeric.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "text/Translation.h"
#include "useitem/UseItemModul.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/ShapeGenerators.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/ShapeModul.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModulEvents.h"
#include "voxeltool/VoxelTempMemory.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_VoxelModul_disablePaintBox);

namespace voxelmodul_use {

// Null when there is no entity or its server is not a full Server, so callers test the result
// before they use it.
Server* toolServerOf(Entity* entity) { return entity ? dynamic_cast<Server*>(entity->getServer()) : nullptr; }

NetSystem* toolNetOf(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getNetSystem() : nullptr;
}

CBox grownBy(const CBox& box, float margin)
{
    return CBox(box.m_min.x - margin, box.m_min.y - margin, box.m_min.z - margin, box.m_max.x + margin,
                box.m_max.y + margin, box.m_max.z + margin);
}

CIntBox grownBy(const CIntBox& box, int d)
{
    return CIntBox(box.m_min.x - d, box.m_min.y - d, box.m_min.z - d, box.m_max.x + d, box.m_max.y + d,
                   box.m_max.z + d);
}

// The box's cell count, 0 for an empty or inverted box.
int64_t cellCount(const CIntBox& box)
{
    // The sides are widened to 64 bits before the subtraction, so far corners cannot overflow an
    // int. Each side is tested by itself because two negative sides would multiply to a positive
    // count: sides -2, -3 and 4 give 0 here, not 24.
    const int64_t w = int64_t(box.m_max.x) - box.m_min.x, h = int64_t(box.m_max.y) - box.m_min.y,
                  d = int64_t(box.m_max.z) - box.m_min.z;
    return w > 0 && h > 0 && d > 0 ? w * h * d : 0;
}

// An all-zero array over the box; false when the box is too large.
bool sizedArray(Array3DYContainer<TOstrelData>& array, const CIntBox& box)
{
    // With the origin at the box's lowest corner the array is addressed by world voxel positions,
    // which is how changeVoxels reads and writes it.
    array.m_origin = box.m_min;
    return array.m_array.setSizeChecked(box.width(), box.height(), box.depth());
}

template <class F>
void forEachCell(const CIntBox& box, F&& f)
{
    // The upper corner is exclusive, so a box from 0 to 4 visits 0, 1, 2 and 3. y runs innermost,
    // which makes the walk go column by column.
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x)
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                f(CIVector3(x, y, z));
}

// forEachCell over the cells of the box in two arrays that hold it, f(p,
// the cell of `from`, the cell of `to`), in the same order; the cells are
// walked a column at a time instead of being found by their position.
template <class F>
void forEachCellOf(const CIntBox& box, const Array3DYContainer<TOstrelData>& from, Array3DYContainer<TOstrelData>& to,
                   F&& f)
{
    const int h = box.height();
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            // Taking the address of the bottom cell and indexing upwards relies on the cells of a
            // column lying next to each other in memory, y by y. Both arrays must hold the whole
            // box, since the indexing itself has no range check.
            const TOstrelData* a = &from.getData(CIVector3(x, box.m_min.y, z));
            TOstrelData* b = &to.getData(CIVector3(x, box.m_min.y, z));
            for (int i = 0; i < h; ++i)
                f(CIVector3(x, box.m_min.y + i, z), a[i], b[i]);
        }
}

COstrelInfo* blockInfoOf(NetSystem* net, uint32_t type)
{
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    return controller ? controller->getBlockInfo(int32_t(type)) : nullptr;
}

bool isObjectVoxel(NetSystem* net, uint32_t type)
{
    // A type without block info counts as an ordinary voxel, as does every type when the net
    // system or its controller is absent.
    COstrelInfo* info = blockInfoOf(net, type);
    return info && info->objectVoxel;
}

// What the dig pass asks of a voxel's type: whether the voxel stays as it is
// (an object voxel, type 7 below the world, 52), else its block module and
// the tool kind's entry. The voxels of a brush are mostly of one or two
// types, so the answer for the last type is kept for the next voxel. Only a
// type of the block tables with a module is kept: the lookups of the others
// log ("BlockType not found: "), and every voxel of theirs logs its line.
class DigTypeFacts {
public:
    DigTypeFacts(Server* server, NetSystem* net, int kind) : m_server(server), m_net(net), m_kind(kind) {}
    // Whether the voxel of the type stays; else block() and entry() hold
    // what the type has (null and an entry of mode 0 without a module).
    bool stays(uint32_t type)
    {
        // The answers belong to the type asked last, so stays() has to be called for a voxel
        // before block(), entry() or plainGain() are read for it.
        if (m_known && type == m_type)
            return m_stays;
        m_stays = isObjectVoxel(m_net, type) || type == 7 || type == 52;
        // Air and voxels that stay are never looked up, so they have no block, a default entry and
        // no plain gain.
        m_block = m_stays || type == 0 ? nullptr : m_server->getVoxelBlock(int(type));
        m_entry = m_block && m_block->getToolInfo() ? m_block->getToolInfo()->getEntry(m_kind) : SToolInfo();
        m_plainGain = m_block && m_block->getCollectionProbabilityCount() <= 0 && m_block->getPickUpCount() <= 0;
        m_type = type;
        // An unkept type is looked up again for its next voxel, even when that voxel directly
        // follows one of the same type.
        m_known = type < uint32_t(COstrelTables::kBlockTypeCount) && type < uint32_t(Server::kBlockTypeCount) &&
                  (m_stays || type == 0 || m_block);
        return m_stays;
    }
    VoxelBlock* block() const { return m_block; }
    const SToolInfo& entry() const { return m_entry; }
    // The block has neither collection chances nor pick-up rules: taking
    // its voxel draws no random number and gains the voxel itself (unless
    // the block is deleted on pick-up), each time the same.
    bool plainGain() const { return m_plainGain; }

private:
    Server* m_server;
    NetSystem* m_net;
    const int m_kind;
    bool m_known = false;
    uint32_t m_type = 0;
    bool m_stays = false;
    VoxelBlock* m_block = nullptr;
    SToolInfo m_entry;
    bool m_plainGain = false;
};

// The gains of plain blocks in one dig pass (see DigTypeFacts::plainGain):
// a run of voxels of one type is counted here and filed into the gain list
// when another type comes and when the pass ends. The list ends the same as
// when every voxel is filed as it comes (only the sums count), without a
// lookup in it per voxel.
class PlainGains {
public:
    // The map is held by reference and must outlive this object. Its sums are complete only after
    // a final flush().
    explicit PlainGains(std::map<int, int>& gained) : m_gained(gained) {}
    void add(int type)
    {
        // Types 5, 5, 5, 8 file 5 with a count of 3 when the 8 arrives; the single 8 waits for the
        // flush at the end of the pass.
        if (m_count > 0 && type != m_type)
            flush();
        m_type = type;
        ++m_count;
    }
    void flush()
    {
        if (m_count > 0)
            m_gained[m_type] += m_count;
        // Clearing the count makes a second flush without a new add() do nothing.
        m_count = 0;
    }

private:
    std::map<int, int>& m_gained;
    int m_type = 0;
    int m_count = 0;
};

void hideMain(CPaintBox* box)
{
    if (box)
        if (NetGraphicObject* main = box->getMainMarker())
            main->setVisible(false);
}

// A taken voxel gets the block's after-pick-up type and keeps its other
// bits (a ripe plant harvested goes on growing as the young plant); taken
// down to air, it keeps no grow level and no active mark.
void replaceTakenVoxel(TOstrelData& v, int32_t replacement)
{
    v.setType(uint32_t(replacement));
    if (replacement == 0) {
        v.setGrowLevel(0);
        v.m_data[0] &= ~ostrelcell::kSlowUpdate;
    }
}

} // namespace voxelmodul_use

using namespace voxelmodul_use;

// What the common start of a use works out once.
struct VoxelModul::UseContext {
    // The user is the tool entity itself; the holder is its inventory parent, which carries the
    // abilities and the build flag and may be null.
    EntityInterface* user = nullptr;
    Entity* holder = nullptr;
    float digStrength = defaultDigStrength;
    SShapeToolParams params;
    bool place = false;
    bool object = false;
    bool build = false;
    // Whether a placement is refused while a body is in the way.
    bool physical = false;
    CPaintBox* paintBox = nullptr;
};

float VoxelModul::DescriptionStringSource::getValue(Entity* entity) { return m_owner->getDescriptionString(entity); }

VoxelModul::VoxelModul(EntityClass* owner)
    : LineAktivatorModul(owner), m_collected(new ItemEvent(owner, this)), m_lost(new ItemEvent(owner, this))
{
}

VoxelModul::~VoxelModul() = default;

CShapeGenerator* VoxelModul::getShapeGenerator() const
{
    // The cast down is valid for what setShapeGenerator stores, as it accepts nothing but a
    // CShapeGenerator.
    return static_cast<CShapeGenerator*>(m_shapeGenerator.get());
}

void VoxelModul::setShapeGenerator(CShapeGenerator* generator) { m_shapeGenerator = generator; }

void VoxelModul::doRegister(CNodeDescription* stateDescription)
{
    // The base class registers its items first. The names of the items added here start with the
    // module's own name, which keeps them apart from those of a module with another name on the
    // same entity class.
    LineAktivatorModul::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_foundHealthItem, getName() + u"FoundHealth", -1.0f);
    property_detail::addDefaultItem(stateDescription, m_descriptionItem, getName() + u"DescriptionString", -1.0f);
    // The paint box item is created once; a later call with the item already set leaves it as it
    // is.
    if (!m_paintBoxItem && stateDescription)
        m_paintBoxItem = static_cast<CReferenceItemNoSave<CPaintBox>*>(
            stateDescription->addItem(new CReferenceItemNoSave<CPaintBox>(getName() + u"paintboxobject", 0)));
    property_detail::addDefaultItem(stateDescription, m_modeItem, getName() + u"mode", 0);
}

// ------------------------------------------------------------ per entity

float VoxelModul::getFoundHealth(Entity* entity) { return property_detail::readItem(entity, m_foundHealthItem, -1.0f); }
void VoxelModul::setFoundHealth(Entity* entity, float value)
{
    property_detail::writeItem(entity, m_foundHealthItem, value);
}
int VoxelModul::getMode(Entity* entity) { return property_detail::readItem(entity, m_modeItem, 0); }
void VoxelModul::setMode(Entity* entity, int mode) { property_detail::writeItem(entity, m_modeItem, mode); }
float VoxelModul::getDescriptionString(Entity* entity)
{
    return property_detail::readItem(entity, m_descriptionItem, -1.0f);
}

CPaintBox* VoxelModul::getPaintBox(Entity* entity) { return obtainPaintBox(entity, m_paintBoxItem); }

// Drops the found health together with the paint box, so no reading of an earlier preview outlives
// its marker.
void VoxelModul::disablePaintBox(Entity* entity)
{
    resetFoundHealth(entity);
    releasePaintBox(entity, m_paintBoxItem);
}

// ------------------------------------------------------------ the activator

void VoxelModul::think(EntityInterface* entity, double seconds)
{
    LineAktivatorModul::think(entity, seconds);
    // Below the inventory state a tool shows no preview, and its mode and markers are left alone.
    if (!entity || entity->getEntityState() < esInventory)
        return;
    setMode(entity, 1);
    if (CPaintBox* box = getPaintBox(entity)) {
        // The marker is hidden before the line is cast, because a cast that hits nothing usable
        // would otherwise leave it standing at the previous target. preview shows it again when it
        // finds a box.
        hideMain(box);
        box->resetMarkers();
    }
    // Hits reported while activate runs see mode 1 and end in preview. The mode must go back to 0
    // afterwards, or the next real use would merely move the marker.
    activate(entity);
    setMode(entity, 0);
}

void VoxelModul::onHitWorld(EntityInterface* user, const CVector3& /*origin*/, const CVector3& /*direction*/)
{
    // Only a preview clears the reading here; a real use that hits the world this way leaves the
    // found health as it was.
    if (getMode(user) == 1)
        resetFoundHealth(user);
}

void VoxelModul::onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                             const CVector3& position, const CVector3& normal, const CIVector3& voxel,
                             int voxelOrientation, float distance, const NetRayResult* result)
{
    // The base class handler is not called at this point. changeVoxels calls it after the change
    // has been handed over, so a refused use, a preview and the object paths do not reach it.
    Hit h;
    h.hitEntity = hit;
    h.origin = origin;
    h.direction = direction;
    h.position = position;
    h.normal = normal;
    h.voxel = voxel;
    h.voxelOrientation = voxelOrientation;
    h.distance = distance;
    h.result = result;
    useTool(user, h);
}

// ------------------------------------------------------------ the use

void VoxelModul::message(Entity* entity, const char16_t* text)
{
    if (entity)
        entity->sendMessageString(0, 0, CLanguageSystem::getInstance()->translate(CQelString(text)));
}

int VoxelModul::materialCodeOf(Entity* entity, int blockType)
{
    NetSystem* net = toolNetOf(entity);
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    // The type is checked against the table size before the lookup, and the material index below
    // likewise. Each failed step yields the code 0, so an effect can still be sent for an unknown
    // block.
    if (!controller || blockType < 0 || blockType >= COstrelTables::kBlockTypeCount)
        return 0;
    COstrelInfo* info = controller->getBlockInfo(blockType);
    if (!info || info->material < 0 || info->material >= COstrelTables::kMaterialCount)
        return 0;
    COstrelMaterialInfo* material = controller->getMaterialInfo(info->material);
    return material ? material->surfaceType : 0;
}

void VoxelModul::sendEffect(EffectSenderModul* sender, Entity* entity, const Hit& hit, int materialCode)
{
    // A tool without this effect passes a null sender, so callers need no test of their own.
    if (!sender || !entity)
        return;
    SOnceRay record;
    record.start = hit.origin;
    record.target = hit.position;
    record.targetVector = hit.normal;
    record.evDistance = hit.distance;
    record.evRadius = 0.25f;
    record.materialId = materialCode;
    sender->sendEffect(static_cast<EntityInterface*>(entity), record);
}

void VoxelModul::useTool(EntityInterface* entity, const Hit& hitIn)
{
    if (!entity)
        return;
    // Placing may use up the tool itself; it lives until the use ends.
    qel_refptr<Entity> keep(entity);
    // A working copy, because preview and realUse take the hit by non-const reference while the
    // caller's is const.
    Hit hit = hitIn;
    UseContext use;
    use.user = entity;
    use.holder = entity->getInventoryParent();
    use.build = use.holder && (use.holder->getModifyFlags() & buildModeFlag) != 0;
    // In build mode the tool's own strength is ignored and each tool digs with the default.
    use.digStrength = use.build ? defaultDigStrength : getDigStrengthValue(entity);

    use.params.user = use.holder;
    use.params.generator = getShapeGenerator();
    // The module's own generator wins. Without one, the holder's shape slot is searched, and the
    // item there supplies the generator along with its entity and module. When neither exists the
    // generator stays null and changeVoxels treats the box cell by cell without shaping.
    if (!use.params.generator && use.holder) {
        auto* holderClass = dynamic_cast<GameEntity*>(use.holder->getEntityClass());
        UseItemModul* useItem = holderClass ? holderClass->getUseItemModul() : nullptr;
        Server* server = toolServerOf(entity);
        Entity* slotEntity = useItem && server ? useItem->getSlotEntity(use.holder, server->getShapeSlotIndex())
                                               : nullptr;
        auto* slotClass = slotEntity ? dynamic_cast<GameEntity*>(slotEntity->getEntityClass()) : nullptr;
        if (ShapeModul* shape = slotClass ? slotClass->getShapeModul() : nullptr) {
            use.params.slotEntity = slotEntity;
            use.params.shapeModul = shape;
            use.params.generator = shape->getShapeGenerator();
        }
    }
    use.place = getPlaceModeValue(entity);
    use.object = m_placeObject != nullptr;
    use.physical = getPhysicalPlacementValue(entity);

    use.paintBox = getPaintBox(entity);
    // Markers of the previous use go first in both modes, so preview and realUse start from a
    // cleared paint box.
    if (use.paintBox)
        use.paintBox->resetMarkers();

    if (getMode(entity) == 1)
        preview(entity, hit, use);
    else
        realUse(entity, hit, use);
}

// Shows what a real use would aim at without touching a voxel. The found health is reset first, so
// each early return leaves none behind, and the marker is hidden whenever there is no target or a
// body blocks a physical placement.
void VoxelModul::preview(Entity* entity, Hit& hit, UseContext& use)
{
    resetFoundHealth(entity);
    NetSystem* net = toolNetOf(entity);
    SVoxelTarget target;
    if (!net || !getTargetBox(use.user, hit, target, false, use.object, use.params)) {
        hideMain(use.paintBox);
        return;
    }
    // The box is widened by 0.01 on each side for both the free check and the marker. realUse
    // shrinks it by the same amount instead, so a body that just touches the box can hide the
    // marker and still not block the placement.
    const CBox world = grownBy(net->voxelIntRectToPosition(target.box), 0.01f);
    if (use.place && use.physical && !net->isFreeBox(world, NetRotation(), VOXEL_PLACECHECK)) {
        hideMain(use.paintBox);
        return;
    }
    if (NetGraphicObject* main = use.paintBox ? use.paintBox->getMainMarker() : nullptr) {
        main->setVisible(true);
        main->setFlags(target.flags);
        main->setBox(grownBy(world, target.margin));
    }
    if (!use.place) {
        Server* server = toolServerOf(entity);
        Voxel_TempMemory* memory = server ? server->getVoxelTempMemory() : nullptr;
        // Digging alone has a health to show. Without a temp memory it is 1, the health
        // changeVoxels also assumes for a voxel that has no record.
        setFoundHealth(entity, memory ? memory->getHealthOfRect(target.box, 1) : 1.0f);
    }
}

// Decides which kind of change the use makes. The tests run in order: is the block placeable, is
// it an object tool, is there a target box, and then place, collect or dig.
void VoxelModul::realUse(Entity* entity, Hit& hit, UseContext& use)
{
    Server* server = toolServerOf(entity);
    NetSystem* net = toolNetOf(entity);
    if (!server || !net)
        return;
    if (use.place) {
        // A place tool needs a placeable block module; an object tool has
        // none of its own to ask.
        VoxelBlock* block = server->getVoxelBlock(getBlockTypeValue(entity));
        // A block that is not placeable refuses the use even for an object tool. A missing block
        // refuses it only when there is no object to place instead.
        if ((!block && !use.object) || (block && !block->getPlaceable())) {
            message(entity, u"This item can only be digged");
            return;
        }
    }
    // This comes before the place and dig branches, so a tool with an object never reaches
    // changeVoxels.
    if (use.object) {
        if (hit.voxelOrientation == -1) {
            message(entity, u"Cannot build on a object");
            return;
        }
        placeObject(entity, hit, use);
        return;
    }
    SVoxelTarget target;
    if (!getTargetBox(use.user, hit, target, true, use.object, use.params))
        return;
    const uint32_t hitType = target.voxel.getType();
    if (use.place) {
        // Shrunk by 0.01 on each side, so that a body standing flush against the box does not
        // count as being in the way.
        const CBox world = grownBy(net->voxelIntRectToPosition(target.box), -0.01f);
        if (use.physical && !net->isFreeBox(world, NetRotation(), VOXEL_PLACECHECK)) {
            message(entity, u"You or other objects are in my way. Can't build.");
            return;
        }
        changeVoxels(entity, hit, use, target, hitType);
        return;
    }
    // An object voxel or a hit entity is picked up as a whole instead of being dug cell by cell.
    if (isObjectVoxel(net, hitType) || hit.hitEntity) {
        collectObject(entity, hit);
        return;
    }
    changeVoxels(entity, hit, use, target, hitType);
}

// Sets down one object item. Target, free space and orientation are all checked before an item is
// taken from the holder, so a placement refused by them costs nothing.
void VoxelModul::placeObject(Entity* entity, Hit& hit, UseContext& use)
{
    NetSystem* net = toolNetOf(entity);
    SVoxelTarget target;
    if (!getObjectTargetBox(use.user, hit, target, true, true))
        return;
    const CBox world = grownBy(net->voxelIntRectToPosition(target.box), -0.01f);
    if (use.physical && !net->isFreeBox(world, NetRotation(), VOXEL_PLACECHECK)) {
        message(entity, u"You or other objects are in my way. Can't build.");
        return;
    }
    // A target without an orientation of its own gives -1. Objects of orientation type 1 then turn
    // by the direction of the line, and others use index 0.
    int index = target.orientation;
    if (index == -1)
        index = m_placeObject->getOrientationType() == 1 ? facingIndex(hit.direction.x, hit.direction.z) : 0;
    VoxelMeshBoxOrientation* orientation = m_placeObject->getOrientation(index);
    if (!orientation) {
        qelLogLine("VoxelModul: the object has no orientation " + std::to_string(index));
        return;
    }
    // Moves the object so that the lowest corner of its bounding box meets that of the target,
    // then adds the origin. A target at (10, 0, 5), a bounding box from (-1, 0, -1) and an origin
    // of (2, 0, 2) give (13, 0, 8).
    const CIVector3 position =
        target.box.m_min.sub(orientation->getBoundingBox().m_min).add(orientation->getOrigin());

    // Build mode adds one item of the tool's class to the holder in advance, to make up for the
    // one taken next.
    if (use.build)
        InventoryEntityController::addItemsToHolder(entity, entity->getEntityClass(), 1, false);
    qel_refptr<Entity> item = m_materialController ? m_materialController->takeFromHolder(entity) : nullptr;
    // The last matching item may be the tool in use, which the first attempt does not find. It is
    // put back into the holder and the attempt repeated; from then on the reference held in
    // useTool matters.
    if (!item && m_materialController) {
        InventoryEntityController::returnUsedItem(entity, entity);
        item = m_materialController->takeFromHolder(entity);
    }
    if (!item)
        return;
    item->setEntityState(esWorld);
    auto* itemClass = dynamic_cast<GameEntity*>(item->getEntityClass());
    // The item's own mesh is preferred, with the tool's object as fallback. The index was looked
    // up in the tool's object, so both must agree on their orientations.
    VoxelMeshModul* mesh = itemClass && itemClass->getVoxelMeshModul() ? itemClass->getVoxelMeshModul()
                                                                         : m_placeObject;
    // writeVoxels receives nothing but the item, so position and orientation have to be stored in
    // it beforehand.
    mesh->setEntityPlacement(item.get(), position, index);
    mesh->writeVoxels(item.get());
    sendEffect(m_placeEffect, entity, hit, 0);
}

// Takes an object out of the world into the holder's inventory. It uses the server without a test
// because realUse has already made sure there is one.
void VoxelModul::collectObject(Entity* entity, Hit& hit)
{
    Server* server = toolServerOf(entity);
    qel_refptr<Entity> object = server->ostrel_searchInVoxelStructure(hit.voxel);
    if (!object) {
        message(entity, u"Entity is not completely loaded");
        return;
    }
    EntityClass* objectClass = object->getEntityClass();
    // Room is checked before anything is moved, so a full inventory leaves the object standing
    // with its contents and voxels.
    if (!InventoryEntityController::holderHasFreePlaces(entity, objectClass, 1))
        return;
    auto* game = dynamic_cast<GameEntity*>(objectClass);
    Entity* holder = entity->getInventoryParent();
    // The contents go to the holder first and are not carried along inside the collected object.
    if (game && game->getInventory() && holder) {
        moveAllInventoryItems(object.get(), game->getInventory(), holder, InventoryModul::inventoryOf(holder));
        qelLogLine("Emptied Inventar of collected object");
    }
    // The voxels are removed while the object still counts as placed, before it is handed to the
    // holder.
    if (VoxelMeshModul* mesh = game ? game->getVoxelMeshModul() : nullptr)
        mesh->removeVoxels(object.get());
    InventoryEntityController::addEntityToHolder(entity, object.get(), true);
    sendEffect(m_hitEffectSecondary, entity, hit, 0);
}

// Computes the new voxels of the target box R in N from the old ones in O. The world receives N at
// the end, after material and inventory room have been settled, so a refusal on those grounds
// writes no voxel.
void VoxelModul::changeVoxels(Entity* entity, Hit& hit, UseContext& use, const SVoxelTarget& target,
                              uint32_t hitType)
{
    Server* server = toolServerOf(entity);
    NetSystem* net = toolNetOf(entity);
    const CIntBox R = target.box;
    const uint32_t B = uint32_t(getBlockTypeValue(entity)) & 0xFFFFu;
    const uint32_t M = uint32_t(getMaterialValue(entity)) & 0xFFFFu;
    // The old voxels are read one cell wider on each side, so a shaper can look at the neighbours
    // of border cells. The size limit applies to this grown box: a single target cell already
    // counts as 3 x 3 x 3 = 27.
    const CIntBox E = grownBy(R, 1);
    if (cellCount(R) == 0 || cellCount(E) > maxChangedVoxels) {
        qelLogLine("VoxelModul: the target box is empty or too large");
        return;
    }
    qel_refptr<Array3DYContainer<TOstrelData>> N(new Array3DYContainer<TOstrelData>());
    qel_refptr<Array3DYContainer<TOstrelData>> O(new Array3DYContainer<TOstrelData>());
    if (!sizedArray(*N, R) || !sizedArray(*O, E))
        return;
    // A lock on a neighbouring cell is enough to refuse the change, since the grown box is tested.
    if (net->isLocked(E)) {
        message(entity, u"The engine has locked this area");
        return;
    }

    // The generator's part: a whole change, an output generator or a
    // per-voxel shaper.
    CShapeGenerator* G = use.params.generator;
    qel_refptr<CBaseOstrelGenerator> output;
    SShapeOrientation pair;
    CShapeGenerator* shaper = nullptr;
    if (auto* block = dynamic_cast<CBlockShapeGenerator*>(G)) {
        const int kind = block->getKind();
        // Kind 4 makes the whole change itself, so the use ends here without the material, gain
        // and effect steps below.
        if (kind == 4) {
            block->generate(R, use.params);
            return;
        }
        if (kind == 1)
            block->createOutput(output, pair, use.params);
        else if (kind == 2 || kind == 3)
            shaper = block;
        block->prepareOutput(pair, use.params);
    } else if (dynamic_cast<CTwoLineGenerator*>(G) || dynamic_cast<CPolyLineGenerator*>(G)) {
        // The first click just stores the lowest corner of the box as a point and ends the use;
        // the change happens on a later click. Without a paint box there is nowhere to keep the
        // point, so nothing happens.
        if (!use.paintBox || use.paintBox->getClickPointCount() == 0) {
            if (use.paintBox)
                use.paintBox->addClickPoint(R.m_min);
            return;
        }
        if (auto* twoLine = dynamic_cast<CTwoLineGenerator*>(G)) {
            const int kind = twoLine->getKind();
            if (kind == 1)
                twoLine->createOutput(output, use.params);
            else if (kind == 2 || kind == 3)
                shaper = twoLine;
        }
    }

    net->getVoxelArray(E, CIVector3(), *O);
    const int K = getToolKindValue(entity);
    std::map<int, int> gained, lost;
    float experience = 0;
    // The ability names are made once, not for every use.
    static const CQelString collectionAbility(u"gameabilities_Building_Resource_Collection");
    static const CQelString experienceAbility(u"gameabilities_exp");
    const int level = use.holder ? use.holder->getAbilityAsInt(collectionAbility) : 0;

    if (use.place) {
        int c = 0;
        // The output generator works in coordinates relative to the box, hence this box from 0 and
        // the subtraction of R.m_min below. The shaper gets world positions and the old voxels
        // instead.
        const SShapeBox whole{0, 0, 0, R.width(), R.height(), R.depth()};
        forEachCell(R, [&](const CIVector3& p) {
            const TOstrelData& old = O->getData(p);
            // Occupied cells keep their voxel and are not counted, so placing over a partly filled
            // box costs only the free cells.
            if (old.getType() != 0) {
                N->setData(p, old);
                return;
            }
            TOstrelData v;
            // These two types are stored as a water amount with the block type left at 0, which is
            // why the count below asks for water as well as for the type.
            if (B == 134 || B == 135) {
                v.setWaterAmount(15);
            } else {
                v.setType(B);
                v.setMaterial(M);
            }
            // Shaping runs before the count, so a cell that a generator empties costs no material.
            if (output)
                output->shapeVoxel(v, whole, p.sub(R.m_min), pair, 0, false);
            if (shaper)
                shaper->shapeVoxel(v, R, p, O.get(), use.params, false);
            N->setData(p, v);
            // A water cell is material too (see docs/decisions.md).
            if (v.getType() != 0 || v.getWaterAmount() != 0)
                ++c;
        });
        // Everything is counted before anything is eaten: 6 cells with 5 items are refused as a
        // whole. Without a material controller the amount is 0, and only a change that fills no
        // cell passes.
        const int A = m_materialController ? m_materialController->countInHolder(entity) : 0;
        if (A < c) {
            sendEffect(m_noPlaceEffect, entity, hit, materialCodeOf(entity, int(B)));
            message(entity, u"You have not enough material.");
            return;
        }
        if (!use.build && m_materialController) {
            // The tool in the hand may be the last item; nothing placed
            // leaves it there.
            if (c > 0 && c >= A)
                InventoryEntityController::returnUsedItem(entity, entity);
            m_materialController->eatParent(entity, c);
        }
        sendEffect(m_placeEffectSecondary, entity, hit, materialCodeOf(entity, int(B)));
    } else {
        sendEffect(m_hitEffect, entity, hit, materialCodeOf(entity, int(hitType)));
        int V = 0;
        forEachCellOf(R, *O, *N, [&](const CIVector3&, const TOstrelData& old, TOstrelData&) {
            V += old.getType() != 0 ? 1 : 0;
        });
        // The strength is spread over the solid voxels, with 64 as the unit. 64 voxels give share
        // 1 and d equal to the strength, 32 give 0.5 and twice the strength. Below 0.1 the share
        // is held at 0.1, so a single voxel takes ten times the strength, not 64 times.
        const float share = float(V) / 64.0f;
        const float d = share < 0.1f ? use.digStrength / 0.1f : use.digStrength / share;
        Voxel_TempMemory* memory = server->getVoxelTempMemory();
        int water = 0;
        DigTypeFacts facts(server, net, K);
        PlainGains plain(gained);
        // What collectVoxel does, done here for a plain block: its
        // experience (added voxel by voxel, in the same order) and the voxel.
        const auto collect = [&](const TOstrelData& old, VoxelBlock* b) {
            // Blocks with chances or pick-up rules need their own random draws for each voxel, so
            // they go through collectVoxel and cannot be counted as a run.
            if (!facts.plainGain()) {
                collectVoxel(old, b, gained, level, lost, experience);
                return;
            }
            experience += b->getExperience();
            if (!b->getDeleteOnPickUp())
                plain.add(int(old.getType()));
        };
        // The new voxel goes into `out`, the voxel of N (left empty for a
        // voxel that goes without a trace).
        forEachCellOf(R, *O, *N, [&](const CIVector3& p, const TOstrelData& old, TOstrelData& out) {
            // The gain is asked of the previous voxel, which stays in
            // memory, so that v can stay in registers while it is changed.
            TOstrelData v = old;
            const uint32_t t = v.getType();
            // This call also loads the facts of the type, which the reads of block() and entry()
            // below depend on.
            if (facts.stays(t)) {
                out = v;
                return;
            }
            VoxelBlock* b = facts.block();
            if (K == kindTakeAtOnce || K == kindTakeAtOnceToo) {
                if (b) {
                    collect(old, b);
                    replaceTakenVoxel(v, b->getReplacementType());
                    out = v;
                }
                return;
            }
            if (K == kindWater) {
                // Only water of type 0 adds to the sum, while the low 24 bits of data3 are cleared
                // for every type. The voxel itself stays, and nothing is gained for it.
                if (v.getWaterType() == 0)
                    water += int(v.getWaterAmount());
                v.setData3(v.getData3() & 0xFF000000u);
                out = v;
                return;
            }
            if (!b)
                return;
            const SToolInfo& entry = facts.entry();
            if (entry.m_mode == 1) {
                const float H = b->getHealth();
                // A voxel without a record has health 1; its record is made
                // only when it outlives the hit.
                Voxel_BaseTemporary* record = memory ? memory->find(p) : nullptr;
                if (record)
                    memory->touch(record);
                const float health = record ? record->getHealth() : 1.0f;
                // Health is stored as a fraction of the block's full health H. With H = 10 and a
                // damage of 4, a fresh voxel drops to 6 and is stored as 0.6, the next hit leaves
                // 0.2, and the third gives -2 and takes it. Exactly 0 still survives, as the test
                // asks for less than 0.
                const float x = H * health - d * entry.m_breakpropability;
                if (!record && memory && !(x < 0))
                    record = memory->getOrCreate(p);
                if (record)
                    record->setHealth(x / H);
                if (x < 0) {
                    collect(old, b);
                    replaceTakenVoxel(v, b->getReplacementType());
                    // The record goes with the voxel, so whatever replaces it starts again at full
                    // health.
                    if (record)
                        memory->remove(record);
                    else if (memory)
                        memory->passOver();
                }
                v.setWaterAmount(0);
                // Modes 0 and 2 keep the voxel untouched. With any other mode the cell of N stays
                // empty and the voxel is gone without a gain.
                out = v;
            } else if (entry.m_mode == 0 || entry.m_mode == 2) {
                out = v;
            }
        });
        // The last run is still waiting in the counter and has to be filed before the gains are
        // read below.
        plain.flush();
        // Whole items only: the division drops the remainder, and a sum below waterPerItem gives
        // nothing. The test keeps an entry with count 0 out of the map.
        if (K == kindWater && water / waterPerItem > 0)
            gained[waterItemType] += water / waterPerItem;
    }

    // All types are checked before the first one is added, so a lack of room for one of them
    // refuses the whole change and no part of the gain is handed out.
    for (const auto& [type, count] : gained) {
        EntityClass* cls = server->getBlockEntityClass(type);
        if (cls && !InventoryEntityController::holderHasFreePlaces(entity, cls, count)) {
            message(entity, u"You do not enough place in your inventory.");
            return;
        }
    }
    for (const auto& [type, count] : gained) {
        if (EntityClass* cls = server->getBlockEntityClass(type)) {
            m_collected->fire(use.user, cls->getEntityName(), count);
            InventoryEntityController::addItemsToHolder(entity, cls, count, true);
        }
    }
    // The experience is converted once for the whole use, so fractions add up across voxels: five
    // voxels of 0.5 arrive at the conversion as 2.5. Placing adds 0.
    if (use.holder)
        use.holder->addIntToAbility(experienceAbility, saturatedToInt(experience));
    for (const auto& [type, count] : lost) {
        EntityClass* cls = server->getBlockEntityClass(type);
        // A type without an entity class is still reported as lost, under an empty name.
        m_lost->fire(use.user, cls ? cls->getEntityName() : CQelString(), count);
    }
    if (!lost.empty())
        message(entity, u"You lost material due to low \nresource collection ability level.");

    // The change reaches the world here. Old and new voxels are both passed along, the old ones
    // covering the grown box.
    server->markVoxelUpdates(R, CIVector3(), *N, *O);
    LineAktivatorModul::onHitEntity(use.user, hit.hitEntity, hit.origin, hit.direction, hit.position, hit.normal,
                                    hit.voxel, hit.voxelOrientation, hit.distance, hit.result);
}

// Decides what one taken voxel yields, adding to the sums of the caller. The voxel and its extras
// share one fate: if the collection roll fails, the extras are counted as lost too.
void VoxelModul::collectVoxel(const TOstrelData& voxel, VoxelBlock* block, std::map<int, int>& gained, int level,
                              std::map<int, int>& lost, float& experience)
{
    if (!block)
        return;
    const int type = int(voxel.getType());
    bool kept = true;
    if (const int n = block->getCollectionProbabilityCount(); n > 0) {
        // A level beyond the list takes its last entry.
        const VoxelBlock_Collection_Propability* entry = block->getCollectionProbability(std::clamp(level, 0, n - 1));
        const float q = entry->getProbability();
        // From 0.99 upwards the voxel is kept without a roll. Below that it is lost when the roll
        // exceeds the chance, so 0.3 loses it on a roll of 0.5.
        kept = !(q < 0.99f && randomUnit() > q);
    }
    if (kept) {
        // Experience is earned for a kept voxel even when the block is deleted on pick-up and
        // yields no item.
        experience += block->getExperience();
        if (!block->getDeleteOnPickUp())
            gained[type] += 1;
    } else if (!block->getDeleteOnPickUp()) {
        lost[type] += 1;
    }
    Server* server = nullptr;
    for (int i = 0; i < block->getPickUpCount(); ++i) {
        VoxelBlock_PickUp* rule = block->getPickUp(i);
        // Each rule rolls for itself, so one voxel can yield several extras or none.
        if (rule->getProbability() < 0.99f && randomUnit() > rule->getProbability())
            continue;
        int count = rule->getMinCount();
        // With a minimum of 1 and a maximum of 3, randomInt(3) is added to 1. Equal bounds draw no
        // random number.
        if (rule->getMaxCount() != rule->getMinCount())
            count += randomInt(rule->getMaxCount() - rule->getMinCount() + 1);
        if (count == 0)
            continue;
        EntityClass* cls = rule->getEntityClass();
        // A rule names its item by class or, failing that, by block type. The server is fetched at
        // the first rule that needs it and reused for the others.
        if (!cls) {
            if (!server)
                server = dynamic_cast<Server*>(block->getServer());
            cls = server ? server->getBlockEntityClass(rule->getBlockType()) : nullptr;
        }
        auto* game = dynamic_cast<GameEntity*>(cls);
        // Gains and losses are keyed by block type, so an extra whose class has no block module
        // cannot be counted and is skipped.
        VoxelBlock* extra = game ? game->getVoxelBlock() : nullptr;
        if (!extra)
            continue;
        (kept ? gained : lost)[extra->getBlockType()] += count;
    }
}

} // namespace QelGame
