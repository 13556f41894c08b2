/*
 * Builds entities into the voxel grid and takes them out again, and links them to the electronic
 * network. The entity keeps its voxel position, orientation index and instanced flag as items;
 * world boxes, cells and the node position are worked out from these on demand, so the items must
 * not change between writeVoxels and removeVoxels. Placement tests read the world through
 * NetSystem, while writing also enters the entity in the Server's lists when there is one.
 * Electronic state is asked from the node, with the module's own state as a fallback, and is
 * passed on through the changed, on and off events.
 */
#include "voxeltool/VoxelMeshModul.h"

#include <cmath>
#include <string>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "io/NodeItem.h"
#include "movement/BaseMovementModul.h"
#include "property/EntityInstanceProperty.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshEvents.h"

namespace QelGame {

// The event hands its entity to updateElectronic_Switch and ignores the sender.
QEL_REGISTER_EVENT(Event_VoxelMeshModul_updateElectronic_Switch);

// ---- boxes and orientations

VoxelMeshBoxOrientation::VoxelMeshBoxOrientation() = default;
// Defined here because the header only forward-declares the template's voxel array, which the
// counted pointer needs complete to release it.
VoxelMeshBoxOrientation::~VoxelMeshBoxOrientation() = default;

void VoxelMeshBoxOrientation::updateBoundingBox()
{
    // Starting from the zero box keeps the local origin inside: a single box (2,0,2)-(4,4,4) gives
    // (0,0,0)-(4,4,4), not the box itself.
    CIntBox bound(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < getBoxCount(); ++i) {
        const CIntBox& b = getBox(i)->getBox();
        // Both corners go into the minimum and the maximum, so a box with swapped corners still
        // widens the bounds correctly.
        bound.m_min.x = std::min({bound.m_min.x, b.m_min.x, b.m_max.x});
        bound.m_min.y = std::min({bound.m_min.y, b.m_min.y, b.m_max.y});
        bound.m_min.z = std::min({bound.m_min.z, b.m_min.z, b.m_max.z});
        bound.m_max.x = std::max({bound.m_max.x, b.m_min.x, b.m_max.x});
        bound.m_max.y = std::max({bound.m_max.y, b.m_min.y, b.m_max.y});
        bound.m_max.z = std::max({bound.m_max.z, b.m_min.z, b.m_max.z});
    }
    m_boundingBox = bound;
}

void VoxelMeshBoxOrientation::setVoxelTemplate(Array3DYContainer<TOstrelData>* voxels) { m_template = voxels; }

bool CVoxelSolidInfo::isSolid(const CIVector3& d) const
{
    // The first axis that is not zero decides and the rest are ignored: (-1,1,0) asks for the left
    // face, not the top.
    if (d.x != 0)
        return d.x < 0 ? m_left : m_right;
    if (d.y != 0)
        return d.y < 0 ? m_bottom : m_top;
    if (d.z != 0)
        return d.z < 0 ? m_front : m_back;
    return true;
}

// ---- the module

namespace {

Server* gameServerOf(Entity* entity)
{
    // The cast gives null for a server core that is not a game Server; callers then skip the block
    // entity and voxel structure entries.
    return entity ? dynamic_cast<Server*>(entity->getServer()) : nullptr;
}

NetSystem* netOf(Entity* entity)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server ? server->getNetSystem() : nullptr;
}

CIntBox moved(const CIntBox& box, const CIVector3& d) { return CIntBox(box.m_min.add(d), box.m_max.add(d)); }

CBox grownBox(const CBox& box, float margin)
{
    return CBox(box.m_min.x - margin, box.m_min.y - margin, box.m_min.z - margin, box.m_max.x + margin,
                box.m_max.y + margin, box.m_max.z + margin);
}

// An array sized to the box with its origin at the box minimum; false for a
// box the array refuses.
bool sizeTo(Array3DYContainer<TOstrelData>& voxels, const CIntBox& box)
{
    // With the world minimum as origin, getBox, getData and setData of the array work in world
    // cells.
    voxels.m_origin = box.m_min;
    return voxels.m_array.setSizeChecked(box.width(), box.height(), box.depth());
}

// The given voxels when they cover the box, else the box read into `own`;
// null for a box the array refuses.
Array3DYContainer<TOstrelData>* coveringVoxels(NetSystem* net, const CIntBox& box,
                                               Array3DYContainer<TOstrelData>* given,
                                               qel_refptr<Array3DYContainer<TOstrelData>>& own)
{
    // A given array that covers the box only in part is not used at all; the whole box is then
    // read from the world.
    if (given && given->getBox().contains(box))
        return given;
    own = new Array3DYContainer<TOstrelData>();
    if (!sizeTo(*own, box))
        return nullptr;
    net->getVoxelArray(box, CIVector3(), *own);
    // The pointer is borrowed from `own`, so the caller has to keep `own` alive while it reads the
    // voxels.
    return own.get();
}

std::string boxText(const CIntBox& b)
{
    return std::to_string(b.m_min.x) + " " + std::to_string(b.m_min.y) + " " + std::to_string(b.m_min.z) + " - " +
           std::to_string(b.m_max.x) + " " + std::to_string(b.m_max.y) + " " + std::to_string(b.m_max.z);
}

// Whether the object's box may be changed now (not locked) and the array
// sized to it; a refusal is logged with the operation.
bool mayChange(NetSystem* net, const CIntBox& box, Array3DYContainer<TOstrelData>& voxels, const char* operation)
{
    // The lock is tested before the array is sized. After a true result the array is ready for
    // getVoxelArray but holds no world voxels yet.
    if (net->isLocked(box)) {
        qelLogLine(std::string("VoxelMeshModul::") + operation + ": the area " + boxText(box) +
                   " is locked; no voxel changed");
        return false;
    }
    if (!sizeTo(voxels, box)) {
        qelLogLine(std::string("VoxelMeshModul::") + operation + ": the box " + boxText(box) + " is too large");
        return false;
    }
    return true;
}

bool placeTestFree(NetSystem* net, const CBox& box)
{
    return net->isFreeBox(box, NetRotation(), VOXEL_PLACECHECK);
}

} // namespace

// Goes through the owner's virtual getters, so a derived module that overrides them also changes
// what these sources deliver.
template <class T>
T VoxelMeshModul::StateSource<T>::getValue(Entity* context)
{
    if constexpr (std::is_same_v<T, bool>)
        return m_owner->getElectronic_BoolState(context);
    else
        return m_owner->getElectronic_IntState(context);
}

VoxelMeshModul::VoxelMeshModul(EntityClass* owner)
    : EntityModulContainer(owner), m_changed(new EventSource(owner, this)), m_on(new EventSource(owner, this)),
      m_off(new EventSource(owner, this))
{
}

VoxelMeshModul::~VoxelMeshModul() = default;

void VoxelMeshModul::setPlaceMode(CPlaceSystem* system) { m_placeMode = system; }

void VoxelMeshModul::doRegister(CNodeDescription* stateDescription)
{
    // The item names start with the module's name, which keeps them apart from the items of other
    // modules on the same entity class.
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_position, getName() + u"Position", CIVector3());
    property_detail::addDefaultItem(stateDescription, m_orientation, getName() + u"Orientation", 0);
    property_detail::addDefaultItem(stateDescription, m_instanced, getName() + u"Instanced", false);
    // Replaces bounds set by hand with setBoundingBox. Boxes added after registration need their
    // own updateBoundingBox call, or world boxes and placement tests use stale bounds.
    for (const auto& o : m_orientations)
        o->updateBoundingBox();
}

CIVector3 VoxelMeshModul::getEntityPosition(Entity* entity)
{
    return property_detail::readItem(entity, m_position, CIVector3());
}

// Stores the voxel only; the entity itself is moved by setEntityPlacement, and no voxel changes.
void VoxelMeshModul::setEntityPosition(Entity* entity, const CIVector3& voxel)
{
    property_detail::writeItem(entity, m_position, voxel);
}

int VoxelMeshModul::getEntityOrientation(Entity* entity) { return property_detail::readItem(entity, m_orientation, 0); }

void VoxelMeshModul::setEntityOrientation(Entity* entity, int index)
{
    property_detail::writeItem(entity, m_orientation, index);
}

bool VoxelMeshModul::isEntityInstanced(Entity* entity) { return property_detail::readItem(entity, m_instanced, false); }

void VoxelMeshModul::setEntityInstanced(Entity* entity, bool instanced)
{
    property_detail::writeItem(entity, m_instanced, instanced);
}

bool VoxelMeshModul::getSwitchState(Entity* entity) { return m_switchState && m_switchState->getValue(entity); }

// Does not inform the network; updateElectronic_Switch has to run afterwards for the node to get
// the new state.
void VoxelMeshModul::setSwitchState(Entity* entity, bool state) { writeInstanceValue(m_switchState, entity, state); }

int VoxelMeshModul::getOwnState(Entity* entity) { return m_ownState ? m_ownState->getValue(entity) : 0; }

void VoxelMeshModul::setOwnState(Entity* entity, int state) { writeInstanceValue(m_ownState, entity, state); }

VoxelMeshBoxOrientation* VoxelMeshModul::orientationOf(Entity* entity)
{
    return getOrientation(getEntityOrientation(entity));
}

CIVector3 VoxelMeshModul::shiftOf(Entity* entity, VoxelMeshBoxOrientation* orientation)
{
    // The origin is the local cell that lands on the entity's voxel. With position (10,5,10) and
    // origin (1,0,1) the shift is (9,5,9), so a local box (0,0,0)-(4,4,4) covers (9,5,9)-(13,9,13)
    // in the world.
    return getEntityPosition(entity).sub(orientation ? orientation->getOrigin() : CIVector3());
}

CIntBox VoxelMeshModul::getWorldBox(Entity* entity)
{
    VoxelMeshBoxOrientation* o = orientationOf(entity);
    // Without a valid orientation the result is a box of no size at the entity's voxel.
    if (!o)
        return CIntBox(getEntityPosition(entity), getEntityPosition(entity));
    return moved(o->getBoundingBox(), shiftOf(entity, o));
}

// Appends to the list without clearing it, so boxes of several entities can be gathered. The face
// info is the module's own object and must not outlive it in the list.
void VoxelMeshModul::getWorldBoxes(Entity* entity, std::vector<SVoxelWorldBox>& list)
{
    VoxelMeshBoxOrientation* o = orientationOf(entity);
    if (!o)
        return;
    const CIVector3 d = shiftOf(entity, o);
    for (int i = 0; i < o->getBoxCount(); ++i)
        list.push_back({moved(o->getBox(i)->getBox(), d), m_solidInfo.get()});
}

CIVector3 VoxelMeshModul::getPositionForBox(int index, const CIntBox& box) const
{
    VoxelMeshBoxOrientation* o = getOrientation(index);
    return o ? box.m_min.sub(o->getBoundingBox().m_min) : box.m_min;
}

int VoxelMeshModul::getOrientationForDirection(const CVector3& direction) const
{
    // Orientation type 1 turns the object by the horizontal direction; y plays no part. Other
    // types stay at orientation 0.
    if (m_orientationType != 1)
        return 0;
    return facingIndex(direction.x, direction.z);
}

CIntBox VoxelMeshModul::getFirstBoundingBox() const
{
    VoxelMeshBoxOrientation* o = getOrientation(0);
    return o ? o->getBoundingBox() : CIntBox(0, 0, 0, 0, 0, 0);
}

bool VoxelMeshModul::isPlaceFree(Entity* user, const CIVector3& voxel, int index,
                                 Array3DYContainer<TOstrelData>* voxels)
{
    // The index is checked through the orientation: out of range means null and so not free.
    VoxelMeshBoxOrientation* o = getOrientation(index);
    NetSystem* net = netOf(user);
    if (!o || !net)
        return false;
    const CIVector3 d = voxel.sub(o->getOrigin());
    const CIntBox w = moved(o->getBoundingBox(), d);
    // The free test takes the whole bounding box, gaps between the boxes included, whereas the
    // cell test below looks only at cells inside the boxes.
    if (!placeTestFree(net, grownBox(net->voxelIntRectToPosition(w), 0.01f)))
        return false;
    if (net->isLocked(w))
        return false;
    if (m_electronicType != 0 && net->electronic_isLocked(w))
        return false;
    qel_refptr<Array3DYContainer<TOstrelData>> own;
    // Asks for the full bounding box, so the cells read below lie inside the array as long as the
    // bounding box is up to date.
    voxels = coveringVoxels(net, w, voxels, own);
    if (!voxels)
        return false;
    for (int i = 0; i < o->getBoxCount(); ++i) {
        const CIntBox b = moved(o->getBox(i)->getBox(), d);
        if (!placeTestFree(net, grownBox(net->voxelIntRectToPosition(b), 0.05f)))
            return false;
        // The maximum is exclusive: a box from 0 to 4 covers the cells 0, 1, 2 and 3 on that axis.
        for (int z = b.m_min.z; z < b.m_max.z; ++z)
            for (int x = b.m_min.x; x < b.m_max.x; ++x)
                for (int y = b.m_min.y; y < b.m_max.y; ++y) {
                    const TOstrelData& cell = voxels->getData(CIVector3(x, y, z));
                    // Type 0 is the only free type, so the placeholder voxels of another object
                    // block the place too.
                    if (cell.getType() != 0 || (m_waterFree && cell.getWaterAmount() != 0))
                        return false;
                }
    }
    return true;
}

// Stores the placement and moves the model to match, but writes no voxels. An index out of range
// is stored as well and gives a model without shift or rotation.
void VoxelMeshModul::setEntityPlacement(Entity* entity, const CIVector3& voxel, int index)
{
    if (!entity)
        return;
    setEntityPosition(entity, voxel);
    setEntityOrientation(entity, index);
    VoxelMeshBoxOrientation* o = getOrientation(index);
    NetSystem* net = netOf(entity);
    const CVector3 at = net ? net->voxelToPosition(voxel) : CVector3(0, 0, 0);
    const CVector3 shift = o ? o->getModelShift() : CVector3(0, 0, 0);
    entity->ei_setPosition(CVector3(at.x + shift.x, at.y + shift.y, at.z + shift.z));
    NetRotation rotation;
    rotation.flag = false;
    rotation.angles = o ? o->getModelRotation() : CVector3(0, 0, 0);
    rotation.number = 0;
    entity->ei_setRotation(rotation);
}

// Does not ask isPlaceFree; the caller has to. If writeVoxels refuses, the entity still stands at
// the new place in the world state but is not marked as instanced.
void VoxelMeshModul::placeEntity(Entity* entity, const CIVector3& voxel, int index)
{
    if (!entity)
        return;
    entity->setEntityState(esWorld);
    // Must come before writeVoxels, which takes the position and orientation from the stored
    // items.
    setEntityPlacement(entity, voxel, index);
    writeVoxels(entity);
}

void VoxelMeshModul::fillBoxes(VoxelMeshBoxOrientation* o, const CIVector3& d, Array3DYContainer<TOstrelData>& voxels,
                               bool clear)
{
    // Clearing ignores the template, so the same cells are emptied whatever was written into them.
    Array3DYContainer<TOstrelData>* form = clear ? nullptr : o->getVoxelTemplate();
    const CIntBox into = voxels.getBox();
    for (int i = 0; i < o->getBoxCount(); ++i) {
        const CIntBox local = o->getBox(i)->getBox();
        for (int z = local.m_min.z; z < local.m_max.z; ++z)
            for (int x = local.m_min.x; x < local.m_max.x; ++x)
                for (int y = local.m_min.y; y < local.m_max.y; ++y) {
                    // The template is read at the local cell and the array written at the world
                    // cell: with d = (9,5,9), local (1,0,1) goes to (10,5,10).
                    const CIVector3 l(x, y, z), cell = l.add(d);
                    if (!into.contains(cell))
                        continue;
                    // This default cell is what clearing writes. It is also written where a
                    // template does not reach a cell of the box; the placeholder is used only when
                    // there is no template at all.
                    TOstrelData value;
                    if (!clear && !form)
                        value.setType(placeholderType);
                    else if (form && form->getBox().contains(l))
                        value = form->getData(l);
                    voxels.setData(cell, value);
                }
    }
}

void VoxelMeshModul::writeVoxels(Entity* entity)
{
    VoxelMeshBoxOrientation* o = orientationOf(entity);
    NetSystem* net = netOf(entity);
    if (!entity || !o || !net)
        return;
    const CIVector3 d = shiftOf(entity, o);
    const CIntBox w = getWorldBox(entity);
    if (m_writeVoxels) {
        qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>());
        // A refusal leaves before the first change, so network, server lists and instanced flag
        // stay as they were.
        if (!mayChange(net, w, *voxels, "writeVoxels"))
            return;
        if (m_electronicType != 0) {
            const CIVector3 e = getElectronic_Position(entity);
            // The node comes first because the wire boxes are attached to its position.
            net->electronic_addNode(e, m_electronicType);
            for (int i = 0; i < o->getWireBoxCount(); ++i)
                net->electronic_addWireNode(moved(o->getWireBox(i)->getBox(), d), e, o->getWireBox(i)->getTag(), 0);
            if (Server* server = gameServerOf(entity))
                server->setBlockEntity(e, entity);
            updateElectronic_Switch(entity);
        }
        // The present world voxels are read first, since the whole bounding box is written back:
        // cells outside the object's boxes must return unchanged.
        net->getVoxelArray(w, CIVector3(), *voxels);
        fillBoxes(o, d, *voxels, false);
        if (Server* server = gameServerOf(entity))
            server->ostrel_addToVoxelStructure(entity, w);
        net->setVoxelArray(w.m_min, CIVector3(), *voxels, 5);
    }
    // Also reached when the module writes no voxels; the flag then only says that the entity has
    // been placed.
    setEntityInstanced(entity, true);
    if (GameEntity* game = gameClassOf(entity))
        if (BaseMovementModul* movement = game->getMovement())
            if (auto* target = dynamic_cast<EntityInterface*>(entity))
                movement->stopMovement(target);
}

// Undoes writeVoxels using the stored position and orientation, so call it before either changes;
// otherwise the wrong cells are cleared and the old ones stay.
void VoxelMeshModul::removeVoxels(Entity* entity)
{
    VoxelMeshBoxOrientation* o = orientationOf(entity);
    NetSystem* net = netOf(entity);
    if (!entity)
        return;
    if (m_writeVoxels && o && net) {
        const CIVector3 d = shiftOf(entity, o);
        const CIntBox w = getWorldBox(entity);
        qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>());
        // On a refusal the entity stays instanced, and the removal can be tried again later.
        if (!mayChange(net, w, *voxels, "removeVoxels"))
            return;
        Server* server = gameServerOf(entity);
        if (m_electronicType != 0) {
            const CIVector3 e = getElectronic_Position(entity);
            // The wires go while their node still exists, the reverse of the order in writeVoxels.
            for (int i = 0; i < o->getWireBoxCount(); ++i)
                net->electronic_removeWireWithCheck(moved(o->getWireBox(i)->getBox(), d), e,
                                                    o->getWireBox(i)->getTag(), 0);
            net->electronic_removeNode(e);
            if (server)
                server->removeBlockEntities(e, entity);
        }
        net->getVoxelArray(w, CIVector3(), *voxels);
        fillBoxes(o, d, *voxels, true);
        if (server)
            server->ostrel_removeFromVoxelStructure(entity);
        net->setVoxelArray(w.m_min, CIVector3(), *voxels, 5);
    }
    // Without an orientation or a network this is the only effect.
    setEntityInstanced(entity, false);
}

bool VoxelMeshModul::hasFlatGround(Entity* user, const CIVector3& voxel, int index,
                                   Array3DYContainer<TOstrelData>* voxels)
{
    VoxelMeshBoxOrientation* o = getOrientation(index);
    NetSystem* net = netOf(user);
    if (!o || !net)
        return false;
    const CIntBox b = moved(o->getBoundingBox(), voxel.sub(o->getOrigin()));
    // One layer of cells right below the object: bounds (9,5,9)-(13,9,13) give (9,4,9)-(13,5,13),
    // which is 16 cells.
    const CIntBox layer(b.m_min.x, b.m_min.y - 1, b.m_min.z, b.m_max.x, b.m_min.y, b.m_max.z);
    if (net->isLocked(layer))
        return false;
    qel_refptr<Array3DYContainer<TOstrelData>> own;
    voxels = coveringVoxels(net, layer, voxels, own);
    if (!voxels)
        return false;
    for (int z = layer.m_min.z; z < layer.m_max.z; ++z)
        for (int x = layer.m_min.x; x < layer.m_max.x; ++x)
            if (voxels->getData(CIVector3(x, layer.m_min.y, z)).getType() == 0)
                return false;
    return true;
}

// Renews only the server's entries for an instanced entity; cells, node and wires are not written
// again here.
void VoxelMeshModul::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    if (!entity || !isEntityInstanced(entity) || !m_writeVoxels)
        return;
    Server* server = gameServerOf(entity);
    if (server) {
        server->ostrel_addToVoxelStructure(entity, getWorldBox(entity));
        if (m_electronicType != 0)
            server->setBlockEntity(getElectronic_Position(entity), entity);
    }
    // Does nothing for kinds other than a switch; a switch sends its stored state to its node
    // again and fires its events.
    updateElectronic_Switch(entity);
}

void VoxelMeshModul::destroyEntity(EntityInterface* entity)
{
    // Skipped after removeVoxels, which has cleared the flag and dropped these entries already.
    // The voxels and the node are not touched here.
    if (entity && m_writeVoxels && isEntityInstanced(entity))
        if (Server* server = gameServerOf(entity)) {
            server->ostrel_removeFromVoxelStructure(entity);
            if (m_electronicType != 0)
                server->removeBlockEntities(getElectronic_Position(entity), entity);
        }
    EntityModulContainer::destroyEntity(entity);
}

CIVector3 VoxelMeshModul::getElectronic_Position(Entity* entity)
{
    VoxelMeshBoxOrientation* o = orientationOf(entity);
    const CIVector3 p = getEntityPosition(entity);
    // The same corner as the minimum of getWorldBox, here without building the box. Wires, block
    // entity and state queries use this position, so an override moves them all together.
    return o ? p.add(o->getBoundingBox().m_min.sub(o->getOrigin())) : p;
}

// Leaves both outputs unchanged when it returns false.
bool VoxelMeshModul::readElectronicState(Entity* entity, int& state, bool& driven)
{
    NetSystem* net = netOf(entity);
    if (!entity || !isEntityInstanced(entity) || !net)
        return false;
    const uint64_t answer = net->electronic_getState(getElectronic_Position(entity), electronicStateCommand, 0);
    // The low 32 bits are the signed state and the next 8 bits tell whether the network drives it:
    // 0x100000001 is state 1, driven; 0xFFFFFFFF is state -1, not driven.
    state = static_cast<int32_t>(static_cast<uint32_t>(answer & 0xFFFFFFFFu));
    driven = ((answer >> 32) & 0xFFu) != 0;
    return true;
}

bool VoxelMeshModul::getElectronic_BoolState(Entity* entity)
{
    int state = 0;
    bool driven = false;
    if (!readElectronicState(entity, state, driven))
        return false;
    // A driven node wins over the own state: driven with state 0 is off even if the own state is
    // 3. When not driven, with the own state in use, that 3 means on.
    if (driven || !m_useOwnState)
        return state != 0;
    return m_ownState && m_ownState->getValue(entity) != 0;
}

int VoxelMeshModul::getElectronic_IntState(Entity* entity)
{
    int state = 0;
    bool driven = false;
    if (!readElectronicState(entity, state, driven))
        return 0;
    // Same choice as in getElectronic_BoolState, but the number is kept; a missing own state
    // source gives 0.
    if (driven || !m_useOwnState)
        return state;
    return m_ownState ? m_ownState->getValue(entity) : 0;
}

void VoxelMeshModul::fireElectronicEvents(Entity* entity)
{
    auto* target = dynamic_cast<EntityInterface*>(entity);
    if (!target)
        return;
    // Sent without comparing to an earlier state, so listeners may hear it when nothing changed.
    // The state for the on or off event is read only after this one is sent.
    m_changed->sendEvents(target);
    (getElectronic_BoolState(entity) ? m_on : m_off)->sendEvents(target);
}

void VoxelMeshModul::updateElectronic_State(Entity* entity) { fireElectronicEvents(entity); }

void VoxelMeshModul::updateElectronic_Switch(Entity* entity)
{
    NetSystem* net = netOf(entity);
    if (!entity || !net || !isEntityInstanced(entity) || m_electronicType != switchKind)
        return;
    // The command goes out before the events because these read the state back from the node, not
    // from the switch value.
    net->electronic_sendCommand(getElectronic_Position(entity), electronicStateCommand,
                                getSwitchState(entity) ? 1 : 0, 0);
    fireElectronicEvents(entity);
}

} // namespace QelGame
