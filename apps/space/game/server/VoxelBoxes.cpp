/*
 * Keeps two ways from a voxel to an entity: a table of the integer boxes that entities fill, and a
 * map from single voxels to block entities. A box is checked for size before it is filed, and it
 * replaces the entity's earlier one. Burn damage goes through the box table, for one voxel or for
 * the whole set of touched voxels. An entity that goes away must be taken out of both with
 * forgetEntity.
 */
#include "server/VoxelBoxes.h"

#include <iterator>
#include <string>

#include "containers/MultiLevelHashTable.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "io/ValueText.h"
#include "rules/FirstPersonGameRules.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {

std::string boxText(const CIntBox& box) { return toUtf8(intBoxToString(box)); }

std::string entityText(Entity* entity)
{
    EntityClass* cls = entity->getEntityClass();
    return cls ? toUtf8(cls->getName()) : std::string("an entity without class");
}

GameEntity* gameEntityOf(Entity* entity)
{
    EntityClass* cls = entity ? entity->getGameEntity() : nullptr;
    return asGameEntity(cls);
}

} // namespace

VoxelBoxes::VoxelBoxes() : m_table(new Table(Table::kOwnerBucketCounts)) {}

VoxelBoxes::~VoxelBoxes() = default;

bool VoxelBoxes::addToVoxelStructure(Entity* entity, const CIntBox& box)
{
    if (!entity)
        return false;
    // The maximum is exclusive: 0 to 1 holds one voxel along an axis, 0 to 0 holds none.
    if (box.m_max.x <= box.m_min.x || box.m_max.y <= box.m_min.y || box.m_max.z <= box.m_min.z) {
        qelLogLine("Voxel box without a voxel not filed: " + entityText(entity) + " " + boxText(box));
        return false;
    }
    int level = 0;
    CIntBox cells;
    m_table->getLevelAndCellRange(box, level, cells);
    // Per axis at most 2^32 cells: the product is checked axis by axis.
    int64_t count = 1;
    // Widening to 64 bits before subtracting keeps the difference of two distant ints from
    // overflowing.
    for (int64_t n : {int64_t(cells.m_max.x) - cells.m_min.x, int64_t(cells.m_max.y) - cells.m_min.y,
                      int64_t(cells.m_max.z) - cells.m_min.z}) {
        count *= n;
        if (count > maxCells) {
            qelLogLine("Voxel box of more than " + std::to_string(maxCells) + " cells not filed: " +
                       entityText(entity) + " " + boxText(box));
            return false;
        }
    }
    // Only reached once the new box is accepted, so a refused box leaves the earlier filing in
    // place.
    m_table->remove(entity);
    m_table->add(entity, box);
    return true;
}

void VoxelBoxes::removeFromVoxelStructure(Entity* entity) { m_table->remove(entity); }

Entity* VoxelBoxes::searchInVoxelStructure(const CIVector3& voxel) const
{
    Entity* found = nullptr;
    return m_table->findOnlyContaining(voxel, &found) ? found : nullptr;
}

bool VoxelBoxes::isFiled(Entity* entity) const { return m_table->contains(entity); }

void VoxelBoxes::setBlockEntity(const CIVector3& voxel, Entity* entity) { m_blockEntities.emplace(voxel, entity); }

Entity* VoxelBoxes::getBlockEntity(const CIVector3& voxel) const
{
    auto it = m_blockEntities.find(voxel);
    if (it == m_blockEntities.end())
        return nullptr;
    Entity* entity = it->second;
    // Reading has a side effect: a mesh entity gets its electronic state updated before it is
    // returned.
    if (GameEntity* game = gameEntityOf(entity))
        if (VoxelMeshModul* mesh = game->getVoxelMeshModul())
            mesh->updateElectronic_State(entity);
    return entity;
}

void VoxelBoxes::removeBlockEntities(const CIVector3& voxel, Entity* /*entity*/) { m_blockEntities.erase(voxel); }

void VoxelBoxes::forgetEntity(Entity* entity)
{
    m_table->remove(entity);
    // The map is keyed by voxel, so finding an entity means walking all of it; erase returns the
    // next valid position.
    for (auto it = m_blockEntities.begin(); it != m_blockEntities.end();)
        it = it->second == entity ? m_blockEntities.erase(it) : std::next(it);
}

void VoxelBoxes::hurtEntityAtVoxel(const CIVector3& voxel)
{
    Entity* entity = searchInVoxelStructure(voxel);
    GameEntity* game = gameEntityOf(entity);
    auto* rules = game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
    auto* target = rules ? dynamic_cast<EntityInterface*>(entity) : nullptr;
    if (target)
        rules->hurtNoSource(target, burnDamage, burnDamageType);
}

void VoxelBoxes::hurtTouchedEntities()
{
    VoxelSet touched;
    // Emptying m_touched first means that voxels added while damage is dealt wait for the next
    // call and do not disturb this loop.
    touched.swap(m_touched);
    for (const CIVector3& voxel : touched)
        hurtEntityAtVoxel(voxel);
}

} // namespace QelGame
