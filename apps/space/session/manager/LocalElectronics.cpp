// The wire network of the voxel world as the world interface offers it: the
// manager's voxel world controller leads to its storage, whose root holds the
// world-wide electronics. Without a controller (a map session) every
// operation does nothing and answers the neutral value. Boxes whose minimum
// lies above their maximum, or that leave the world's height, are refused.
#include "logic/QelLogic.h"
#include "manager/LocalEntityManager.h"
#include "voxel/electronics/VoxelElectronics.h"
#include "voxel/electronics/WireNetwork.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

// Looked up anew on each call, so a change of controller takes effect at once. Every link may be
// missing: a null or foreign storage, root or electronics object ends in null.
CGlobalVoxelElectronic* LocalEntityManager::getWireNetwork() const
{
    auto* storage = m_controller ? dynamic_cast<COzeVoxelStorage*>(m_controller->getStorage()) : nullptr;
    COzeRootNode* root = storage ? storage->getRoot() : nullptr;
    return root ? dynamic_cast<CGlobalVoxelElectronic*>(root->getElectronics()) : nullptr;
}

// True also promises that there is a network, which the callers below rely on. An empty box
// (minimum equal to maximum) passes, and x and z have no outer limit here. With a world height of
// 256, y from 0 to 256 passes and 257 is refused.
bool LocalEntityManager::isWireBox(const CIntBox& box) const
{
    CGlobalVoxelElectronic* network = getWireNetwork();
    if (!network)
        return false;
    if (box.m_min.x > box.m_max.x || box.m_min.y > box.m_max.y || box.m_min.z > box.m_max.z)
        return false;
    return box.m_min.y >= 0 && box.m_max.y <= network->getWorldHeight();
}

bool LocalEntityManager::electronic_isLocked(const CIntBox& box)
{
    CGlobalVoxelElectronic* network = getWireNetwork();
    // Whatever can't be checked counts as locked. The tests run left to right, so isAvailable is
    // asked only with a network and a well-formed box.
    return !network || !isWireBox(box) || !network->isAvailable(box);
}

void LocalEntityManager::electronic_addWire(const CIntBox& box, int value)
{
    // isWireBox has already found the network, so the pointer needs no second test; the same holds
    // for the other box operations.
    if (isWireBox(box))
        getWireNetwork()->addWire(box, CIVector3(0, -1, 0), 0, value, true);
}

void LocalEntityManager::electronic_addWireNode(const CIntBox& box, const CIVector3& attributes, int slot, int kind)
{
    // Unlike electronic_addWire, this passes on the caller's attributes and slot, and false as the
    // last argument.
    if (isWireBox(box))
        getWireNetwork()->addWire(box, attributes, slot, kind, false);
}

bool LocalEntityManager::electronic_hasWire(const CIVector3& voxel, bool plainOnly)
{
    // A single voxel is not held against the world's height here; it goes to the network as it is.
    CGlobalVoxelElectronic* network = getWireNetwork();
    return network && network->hasWire(voxel, plainOnly);
}

void LocalEntityManager::electronic_removeWire(const CIntBox& box)
{
    if (isWireBox(box))
        getWireNetwork()->removeWire(box, true);
}

void LocalEntityManager::electronic_removeWireWithCheck(const CIntBox& box, const CIVector3& /*node*/, int /*tag*/,
                                                        int /*flag*/)
{
    // Only the box reaches the network; the node, tag and flag have no effect.
    if (isWireBox(box))
        getWireNetwork()->removeWireWithCheck(box);
}

CWireNode* LocalEntityManager::addWireNodeAt(const CIVector3& voxel, int kind)
{
    CGlobalVoxelElectronic* network = getWireNetwork();
    return network ? network->addNode(voxel, kind) : nullptr;
}

// The new node is dropped here; a caller that needs it uses addWireNodeAt.
void LocalEntityManager::electronic_addNode(const CIVector3& voxel, int kind) { addWireNodeAt(voxel, kind); }

void LocalEntityManager::electronic_removeNode(const CIVector3& voxel)
{
    if (CGlobalVoxelElectronic* network = getWireNetwork())
        network->removeNode(voxel);
}

namespace {

// No network, no node and a node without logic all give null, and a dynamic_cast of null is null
// again, so the callers can cast the result untested.
QelLogicObject* logicAt(CGlobalVoxelElectronic* network, const CIVector3& voxel)
{
    CWireNode* node = network ? network->getNode(voxel) : nullptr;
    return node ? node->getLogicObject() : nullptr;
}

} // namespace

void LocalEntityManager::electronic_sendCommand(const CIVector3& voxel, int command, int value, int /*flag*/)
{
    if (command != kElectronicStateCommand)
        return;
    QelLogicObject* logic = logicAt(getWireNetwork(), voxel);
    // Any value but 0 switches on: 5 sets a switch to true and a clock's period to 1. Other logic
    // objects, LEDs among them, ignore the command.
    if (auto* toggle = dynamic_cast<QelSwitch*>(logic))
        toggle->setState(value != 0);
    else if (auto* clock = dynamic_cast<QelClock*>(logic))
        clock->setPeriod(value != 0 ? 1 : 0);
}

uint64_t LocalEntityManager::electronic_getState(const CIVector3& voxel, int query, int /*flag*/)
{
    QelLogicObject* logic = logicAt(getWireNetwork(), voxel);
    if (!logic)
        return 0;
    // The two connection flags are filled in for every query, while the state itself is read only
    // for kElectronicStateCommand. A result of 0 is also what a voxel without a logic object
    // gives.
    NetElectronicState state;
    state.hasInputConnection = logic->hasExtraInputLinks();
    state.hasOutputConnection = logic->hasExtraOutputLinks();
    if (query == kElectronicStateCommand) {
        if (auto* toggle = dynamic_cast<QelSwitch*>(logic))
            state.state = toggle->getState() ? 1 : 0;
        else if (auto* clock = dynamic_cast<QelClock*>(logic))
            state.state = clock->getOutput() ? 1 : 0;
        else if (auto* lamp = dynamic_cast<QelLED*>(logic))
            state.state = lamp->isLit() ? 1 : 0;
    }
    return state.encode();
}

void LocalEntityManager::electronic_writeWire(const CIntBox& box, const CIVector3& offset,
                                              const Array3DYContainer<TOstrelData>& voxels, bool remove)
{
    // The box must be tested first, since the call below uses the network without a null test. The
    // cast there only fits the network's parameter type.
    if (!isWireBox(box))
        return;
    // The network checks that the array covers the box from the offset.
    getWireNetwork()->writeWire(box, offset, const_cast<Array3DYContainer<TOstrelData>*>(&voxels), remove);
}

} // namespace QelGame
