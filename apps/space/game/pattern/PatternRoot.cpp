/*
 * Builds a planned pattern tree into the voxel world when an entity enters it. createEntity checks
 * the target, the painted flag and the marked box, then calls build, which plans once and repaints
 * that plan for each block, keeping only the cells inside the block. The canvas and build share
 * one voxel container, so each block is positioned, cleared, painted and sent to the world in that
 * order. The painted flag is set only after at least one block was written.
 */
#include "pattern/PatternRoot.h"

#include <algorithm>
#include <string>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/ValueText.h"
#include "pattern/PatternCollection.h"
#include "pattern/VoxelCanvas.h"
#include "server/MarkedBox.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/Translation.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(CPattern_Root_Generator, SCode(CPattern_Root_Generator::classNumber),
                         rowCPattern_Root_Generator);

namespace {

void tell(Entity* entity, const char16_t* text)
{
    entity->sendMessageString(0, 0, CLanguageSystem::getInstance()->translate(CQelString(text, false)));
}

} // namespace

void CPattern_Root_Generator::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addPointerProperty(u"Target", new CUniversalPointerSourceAccessTemplate<CPattern_Base>(&m_target),
                           u"CPattern_Base");
}

void CPattern_Root_Generator::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The item name is put together from the module name at registration, so renaming the module
    // also renames the saved flag.
    m_painted.addItem(stateDescription, getName() + u"Painted");
}

bool CPattern_Root_Generator::hasPainted(Entity* entity)
{
    // Reads as not painted for a null entity and while the slot has no item yet; the slot itself
    // is read only after both checks.
    return entity && m_painted.getItem() && m_painted.readSlot(entity);
}

void CPattern_Root_Generator::createEntity(EntityInterface* entity)
{
    if (!entity)
        return;
    if (!m_target) {
        tell(entity, u"CPattern_Root_Generator has no target!");
        return;
    }
    // An entity that enters the world again (read from a save, dropped)
    // would otherwise empty the box again.
    if (hasPainted(entity))
        return;
    // An entity on any other kind of server gives null here and ends with the same message as a
    // missing origin or target.
    auto* server = dynamic_cast<Server*>(entity->getServer());
    CIntBox box;
    if (!server || !server->getVoxelOriginTargetBox(box)) {
        tell(entity, u"CPattern_Root_Generator: Could not find origin and target entity for preview of dungeon.");
        return;
    }
    const CIVector3 size = box.size();
    // The first factor is widened to 64 bits before multiplying: 2048 x 2048 x 1024 voxels is
    // 2^32, which a 32-bit product could not hold.
    if (size.x <= 0 || size.y <= 0 || size.z <= 0 ||
        int64_t(size.x) * size.y * size.z > Server::kMaxVoxelMemoryVolume) {
        tell(entity, u"CPattern_Root_Generator: the marked box is empty or larger than 16777216 voxels; nothing "
                     u"was built.");
        return;
    }
    // If every block was locked, build returns false, the flag stays clear and the next entry
    // tries again. One written block is enough to set it, so blocks skipped in that run are not
    // retried from here.
    if (build(entity, server, box) && m_painted.getItem())
        m_painted.writeSlot(entity, true);
}

bool CPattern_Root_Generator::build(Entity* entity, Server* server, const CIntBox& box)
{
    m_skippedBlocks = 0;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net || !m_target)
        return false;
    // The run's collection: the building patterns of this class, in module
    // order.
    qel_refptr<CPattern_Collection> collection(new CPattern_Collection());
    // Without an entity, the module's own class supplies the patterns.
    if (EntityClass* cls = entity ? entity->getEntityClass() : getEntityClass())
        for (int i = 0; i < cls->getClassModulCount(); ++i)
            if (auto* building = dynamic_cast<CPattern_BuildingPattern*>(cls->getClassModul(i)))
                collection->addPattern(building);
    COstrelController* controller = net->getVoxelController();
    qel_refptr<CVoxelCanvas_Ostrel::Voxels> container(new CVoxelCanvas_Ostrel::Voxels());
    container->m_origin = box.m_min;
    qel_refptr<CVoxelCanvas_Ostrel> canvas(new CVoxelCanvas_Ostrel(controller, container.get(), box.m_min));
    qel_refptr<CPattern_Painter> painter(new CPattern_Painter(canvas.get(), m_target, collection.get()));
    // Planned before the loop because every block paints its part of the same plan, and the parts
    // have to meet at the block borders.
    painter->plan();
    // The paint size from the box at 0.25 units a voxel, as the canvas
    // converts, whatever the world's voxels a metre.
    const CIVector3 voxels = box.size();
    const float unit = 1.0f / float(CVoxelCanvas::kVoxelsPerUnit);
    const CVector3 worldSize(float(voxels.x) * unit, float(voxels.y) * unit, float(voxels.z) * unit);
    // The maximum is applied last, so it wins if the limits conflict. A box 100 voxels wide gives
    // 25 units; with a minimum of 30 the tree is painted 30 units wide and the canvas drops what
    // lies past the box.
    const CVector3 paintSize = minOf(maxOf(worldSize, painter->getMinSize()), painter->getMaxSize());
    const CBox paintBox(CVector3(), paintSize);
    const CIVector3 block(kBlockSize, kBlockSize, kBlockSize);
    int written = 0;
    forEachBlock(box, block, [&](const CIntBox& blockBox) {
        // Tested before anything is touched, so objects in a locked block stay where they are.
        if (net->isLocked(blockBox)) {
            ++m_skippedBlocks;
            return;
        }
        // Placed objects standing in the cells about to be emptied leave
        // the world first.
        for (int z = blockBox.m_min.z; z < blockBox.m_max.z; ++z)
            for (int x = blockBox.m_min.x; x < blockBox.m_max.x; ++x)
                for (int y = blockBox.m_min.y; y < blockBox.m_max.y; ++y)
                    if (Entity* standing = server->ostrel_searchInVoxelStructure(CIVector3(x, y, z)))
                        if (standing != entity)
                            standing->setEntityState(esNone);
        // A container of exactly the block box: the world write takes the
        // whole container.
        container->m_origin = blockBox.m_min;
        // Resized only when the shape changes, as for a remainder at the edge: 100 voxels on an
        // axis are 64 and then 36.
        if (container->m_array.width() != blockBox.width() || container->m_array.height() != blockBox.height() ||
            container->m_array.depth() != blockBox.depth())
            container->m_array.setSize(blockBox.size());
        // The array is reused, so without this the previous block's cells would show wherever this
        // block paints nothing.
        container->m_array.fill(TOstrelData());
        painter->paint(paintBox);
        net->setVoxelArray(blockBox.m_min, CIVector3(0, 0, 0), *container, 5);
        ++written;
    });
    if (m_skippedBlocks > 0)
        qelLogLine("CPattern_Root_Generator: " + std::to_string(m_skippedBlocks) +
                   " locked blocks of the marked box were not written");
    return written > 0;
}

} // namespace QelGame
