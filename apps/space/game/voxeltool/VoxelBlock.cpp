/*
 * Turns a block type's settings into entries of the voxel world and of the server's per-type
 * tables. A block module is filled by its setters or from a description, and registration later
 * hands over the material, then the block type, then the module itself. The block type number is
 * the key throughout, so it has to be set before a description is applied. Also here are the
 * digging table's accessors, the pick-up count and the module that adds a population object.
 */
#include "voxeltool/VoxelBlock.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "objects/PhysicObject.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlockDescription.h"

namespace QelGame {

namespace {

COstrelController* voxelController(EntityModul* modul)
{
    NetSystem* net = modul->getNetSystem();
    return net ? net->getVoxelController() : nullptr;
}

// The block type's record; null (logged) for a type outside the table.
COstrelInfo* blockRecord(COstrelController* controller, int32_t type)
{
    if (!controller)
        return nullptr;
    // The count is exclusive: with 256 types, 0 to 255 pass.
    if (type < 0 || type >= controller->getBlockTypeCount()) {
        qelLogLine("VoxelBlock: block type outside the block-type table: " + std::to_string(type));
        return nullptr;
    }
    return controller->getBlockInfo(type);
}

} // namespace

void COstrelToolInfo::setEntry(int kind, float value)
{
    if (kind < 0 || kind >= kEntryCount)
        return;
    SToolInfo& entry = m_influenced[size_t(kind)];
    // The sign picks the mode: 0.5 gives mode 1 with 0.5, 0 gives mode 0 with 0, and -1 gives mode
    // 2 while the stored probability stays as it was.
    if (value < 0) {
        entry.m_mode = 2;
    } else if (value == 0) {
        entry.m_mode = 0;
        entry.m_breakpropability = 0.0f;
    } else {
        entry.m_mode = 1;
        entry.m_breakpropability = value;
    }
}

// The argument order is not the kind order: the third value goes to kind 4, the fourth to kind 2
// and the fifth to kind 3. A caller with values sorted by kind has to reorder them, as
// applyToolProfile does. Kinds above 8 are left alone.
void COstrelToolInfo::setAll(float earth, float universal, float stone, float kind2, float wood, float kind5,
                             float kind6, float kind7, float kind8)
{
    setEntry(0, earth);
    setEntry(1, universal);
    setEntry(4, stone);
    setEntry(2, kind2);
    setEntry(3, wood);
    setEntry(5, kind5);
    setEntry(6, kind6);
    setEntry(7, kind7);
    setEntry(8, kind8);
}

SToolInfo COstrelToolInfo::getEntry(int kind) const
{
    // An unknown kind gives a default entry. The result is a copy, so changing it does not change
    // the table.
    if (kind < 0 || kind >= int(m_influenced.size()))
        return SToolInfo();
    return m_influenced[size_t(kind)];
}

VoxelBlock_PickUp::~VoxelBlock_PickUp() = default;

void VoxelBlock_PickUp::setEntityClass(EntityClass* entityClass) { m_entityClass = entityClass; }

EntityClass* VoxelBlock_PickUp::getEntityClass() const { return static_cast<EntityClass*>(m_entityClass.get()); }

int32_t VoxelBlock_PickUp::countFor(int32_t random) const
{
    if (m_maxCount <= m_minCount)
        return m_minCount;
    // Worked in 64 bits, so neither the span nor the negation of the lowest int32 overflows. With
    // 2 to 4 and random 10 the span is 3, 10 % 3 is 1, and the count is 3.
    const int64_t span = int64_t(m_maxCount) - m_minCount + 1;
    return int32_t(m_minCount + (int64_t(random < 0 ? -int64_t(random) : random) % span));
}

VoxelBlock::VoxelBlock(EntityClass* owner) : EntityModulContainer(owner) {}

VoxelBlock::~VoxelBlock() = default;

COstrelNodeInfo* VoxelBlock::getNodeInfo() const { return static_cast<COstrelNodeInfo*>(m_nodeInfo.get()); }

void VoxelBlock::setNodeInfo(COstrelNodeInfo* info) { m_nodeInfo = info; }

CQelPHMaterial* VoxelBlock::getPhysicsMaterial() const
{
    return static_cast<CQelPHMaterial*>(m_physicsMaterial.get());
}

void VoxelBlock::setPhysicsMaterial(CQelPHMaterial* material) { m_physicsMaterial = material; }

void VoxelBlock::setFromDescription(CVoxelBlockDescription* description)
{
    if (!description)
        return;
    // 1. The module's own copies.
    m_BurnAble = description->getBurnAble();
    m_Renewable = description->getRenewable();
    m_BlockSnow = description->getBlockSnow();
    m_ShapeFlag = description->getCollision();
    m_TotalFilled = description->getTotalFilled();
    m_CanTakeLiquid = description->getCanTakeLiquid();
    m_DeleteOnPickUp = description->getDeleteOnPickUp();
    m_Experience = description->getExperiencePoints();
    m_ExplosionResistance = description->getExplosionResistance();
    m_Health = description->getHealth();
    m_ObjectVoxel = description->getElectronicContact();
    // 2. The voxel world's record of the type.
    if (COstrelInfo* record = blockRecord(voxelController(this), m_BlockType)) {
        // These values go straight into the record of m_BlockType and are skipped when there is no
        // voxel world or the type is out of range; doRegister does not write them again.
        record->burnable = description->getBurnAble();
        record->fireGrowth = description->getFireIncrease();
        record->fireGrowChance = description->getFireGrowChance();
        record->fireExtinguishChance = description->getFireExtinguishChance();
        record->fireSpreads = description->getFireSpread();
        record->heatLoss = description->getHeatDecrease();
        record->smeltType = description->getSmeltingResult();
        // The result type is stored even when it is 37; this flag tells whether there is a result.
        record->smelts = description->getSmeltingResult() != kNoBlockType;
        record->smeltChance = description->getSmeltingChance();
    }
    // 3. The yield of another type.
    if (description->getPickUpBlockType() != kNoBlockType) {
        // The new rule keeps its defaults of one block at probability 1.
        qel_refptr<VoxelBlock_PickUp> rule(new VoxelBlock_PickUp());
        rule->setBlockType(description->getPickUpBlockType());
        addPickUp(rule.get());
    }
    // 4-6.
    m_Placeable = description->getUserPlaceAble();
    m_blockKind = description->getRegisterMode();
    // The table is shared, not copied: a later change to the description's table also changes this
    // block.
    setToolInfo(description->getToolInfo());
    Server* server = dynamic_cast<Server*>(getServer());
    // doRegister passes this material on, so the description has to be applied before
    // registration.
    setPhysicsMaterial(server ? server->getPhysicsMaterialByType(description->getMaterialName()) : nullptr);
}

void VoxelBlock::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    COstrelController* controller = voxelController(this);
    if (controller && m_RegisterMaterial) {
        switch (m_materialMode) {
        case 0:
            controller->defineMaterial(m_MaterialGroup, m_MaterialIndex, m_TextureName, nullptr, getPhysicsMaterial());
            break;
        case 1:
            controller->defineGrassMaterial(m_MaterialGroup, m_MaterialIndex, m_TextureName, m_SecondTextureName,
                                            nullptr, getPhysicsMaterial());
            break;
        case 2:
            controller->defineMaterialRepeat4(m_MaterialGroup, m_MaterialIndex, m_TextureName, nullptr,
                                              getPhysicsMaterial());
            break;
        default:
            break;
        }
    }
    if (controller && m_RegisterBlockType) {
        COstrelInfo* record = blockRecord(controller, m_BlockType);
        if (record) {
            switch (m_blockKind) {
            case 0:
                controller->defineCubeBlock(m_BlockTypeName, m_BlockType, m_MaterialIndex, getNodeInfo());
                break;
            case 1:
                controller->defineTerrainBlock(m_BlockTypeName, m_BlockType, m_MaterialIndex, getNodeInfo());
                break;
            case 2:
                controller->definePlantBlock(m_BlockTypeName, m_BlockType, m_MaterialIndex, getNodeInfo());
                break;
            case 3:
                controller->defineLeafBlock(m_BlockTypeName, m_BlockType, m_MaterialIndex, getNodeInfo());
                break;
            default:
                break;
            }
            // Written after the define call, so the module's values are the last ones put in the
            // record, and also written for a kind outside 0 to 3.
            record->totalFilled = m_TotalFilled;
            record->objectVoxel = m_ObjectVoxel;
        }
    }
    // This does not depend on the register flags: a module with both off is still filed under its
    // type.
    if (Server* server = dynamic_cast<Server*>(getServer())) {
        server->setBlockEntityClass(m_BlockType, getEntityClass());
        server->setVoxelBlock(m_BlockType, this);
    }
}

VoxelGenerateModul::VoxelGenerateModul(EntityClass* owner) : EntityModulContainer(owner) {}

VoxelGenerateModul::~VoxelGenerateModul() = default;

COstrelEntity* VoxelGenerateModul::getGenerationInfo() const
{
    return static_cast<COstrelEntity*>(m_generationInfo.get());
}

void VoxelGenerateModul::setGenerationInfo(COstrelEntity* info) { m_generationInfo = info; }

// The object has to be set before this runs, as nothing else here hands it over.
void VoxelGenerateModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // The world's population list is walked by the landscape jobs: a null
    // entry is not handed over.
    COstrelController* controller = voxelController(this);
    if (controller && m_generationInfo)
        controller->addEntity(getGenerationInfo());
}

} // namespace QelGame
