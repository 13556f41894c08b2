// The module of a block item class: what the rest of the game needs to know
// about one block type. How it is registered with the voxel world (material
// slot, block kind, node info, physics material), what digging tools do to
// it (health, tool table), what digging yields (pick-up rules, keep
// probabilities, experience), whether it may be placed, what an explosion
// needs to blow it away, and which changes around it make block entities.
// Registration files the module and its class into the server's per-type
// tables. It holds nothing per entity. Also here: the pick-up rule, the
// keep probability and the module that hands the voxel world a
// generation-info object.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"
#include "voxeltool/OstrelToolInfo.h"

class COstrelEntity;
class COstrelNodeInfo;
class CQelPHMaterial;

namespace QelGame {

class CVoxelBlockDescription;

// One extra yield of a dug block.
class VoxelBlock_PickUp : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"VoxelBlock_PickUp"); }
    // Null: the block item class of the block type.
    EntityClass* getEntityClass() const;
    void setEntityClass(EntityClass* entityClass);
    int32_t getBlockType() const { return m_blockType; }
    void setBlockType(int32_t type) { m_blockType = type; }
    int32_t getMinCount() const { return m_minCount; }
    void setMinCount(int32_t count) { m_minCount = count; }
    int32_t getMaxCount() const { return m_maxCount; }
    void setMaxCount(int32_t count) { m_maxCount = count; }
    float getProbability() const { return m_probability; }
    void setProbability(float probability) { m_probability = probability; }
    // The count of one application with the random integer r (0 .. 32767):
    // the minimum plus r modulo (maximum - minimum + 1); a maximum at or
    // below the minimum gives the minimum.
    int32_t countFor(int32_t random) const;

    ~VoxelBlock_PickUp() override;

private:
    qel_refptr<ReferenceQelOB> m_entityClass;
    int32_t m_blockType = 0;
    int32_t m_minCount = 1;
    int32_t m_maxCount = 1;
    float m_probability = 1.0f;
};

// The keep probability of a dug voxel for one collection level.
class VoxelBlock_Collection_Propability : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"VoxelBlock_Collection_Propability"); }
    float getProbability() const { return m_probability; }
    void setProbability(float probability) { m_probability = probability; }

private:
    float m_probability = 0.75f;
};

class VoxelBlock : public EntityModulContainer {
public:
    static constexpr int32_t kNoBlockType = 37;

    explicit VoxelBlock(EntityClass* owner);
    ~VoxelBlock() override;
    CQelString getClassName() override { return CQelString(u"VoxelBlock"); }
    // Only keeps the name (no unique name is filed with the server).
    void setName(const CQelString& name) override { m_moduleName = name; }
    CQelString getName() override { return m_moduleName; }
    void doRegister(CNodeDescription* stateDescription) override;

    // Copies the description into the module and into the block type's
    // record of the voxel world; the module then shares its tool table.
    void setFromDescription(CVoxelBlockDescription* description);

#define ORB_VOXELBLOCK_MEMBER(Type, Name, Default)                                                                    \
public:                                                                                                               \
    Type get##Name() const { return m_##Name; }                                                                       \
    void set##Name(const Type& value) { m_##Name = value; }                                                           \
                                                                                                                      \
private:                                                                                                              \
    Type m_##Name = Default;

    ORB_VOXELBLOCK_MEMBER(int32_t, BlockType, kNoBlockType)
    ORB_VOXELBLOCK_MEMBER(int32_t, MaterialIndex, 0)
    ORB_VOXELBLOCK_MEMBER(int32_t, MaterialGroup, 0)
    ORB_VOXELBLOCK_MEMBER(bool, RegisterMaterial, true)
    ORB_VOXELBLOCK_MEMBER(bool, RegisterBlockType, true)
    ORB_VOXELBLOCK_MEMBER(bool, PlaceSingle, false)
    ORB_VOXELBLOCK_MEMBER(bool, UserBlock, true)
    ORB_VOXELBLOCK_MEMBER(CQelString, TextureName, CQelString())
    ORB_VOXELBLOCK_MEMBER(CQelString, SecondTextureName, CQelString())
    ORB_VOXELBLOCK_MEMBER(CQelString, BlockTypeName, CQelString())
    ORB_VOXELBLOCK_MEMBER(bool, BurnAble, false)
    ORB_VOXELBLOCK_MEMBER(bool, Renewable, false)
    ORB_VOXELBLOCK_MEMBER(bool, Placeable, true)
    ORB_VOXELBLOCK_MEMBER(bool, BlockSnow, true)
    ORB_VOXELBLOCK_MEMBER(bool, ShapeFlag, true)
    ORB_VOXELBLOCK_MEMBER(bool, TotalFilled, true)
    ORB_VOXELBLOCK_MEMBER(bool, ObjectVoxel, false)
    ORB_VOXELBLOCK_MEMBER(float, Experience, 0.0f)
    ORB_VOXELBLOCK_MEMBER(float, ExplosionResistance, 2.0f)
    ORB_VOXELBLOCK_MEMBER(float, Health, 100.0f)
    ORB_VOXELBLOCK_MEMBER(bool, CanTakeLiquid, false)
    ORB_VOXELBLOCK_MEMBER(bool, DeleteOnPickUp, false)
    ORB_VOXELBLOCK_MEMBER(int32_t, ReplacementType, 0)
    ORB_VOXELBLOCK_MEMBER(bool, TriggerOnChange, false)
    ORB_VOXELBLOCK_MEMBER(bool, TriggerAboveOpen, false)
    ORB_VOXELBLOCK_MEMBER(bool, TriggerBelowOpen, false)
    ORB_VOXELBLOCK_MEMBER(bool, TriggerAboveOpened, false)
    ORB_VOXELBLOCK_MEMBER(bool, TriggerBelowOpened, false)
#undef ORB_VOXELBLOCK_MEMBER

public:
    // ---- pick-up rules and collection probabilities, in order; one
    // reference each, null refused
    ORB_DESCRIPTION_LIST_REFUSING(VoxelBlock_PickUp, PickUp, m_pickUps, refusesNull)
    ORB_DESCRIPTION_LIST_REFUSING(VoxelBlock_Collection_Propability, CollectionProbability, m_collection,
                                  refusesNull)

    // ---- held references (the old one released, the new one held)
    COstrelToolInfo* getToolInfo() const { return m_toolInfo.get(); }
    void setToolInfo(COstrelToolInfo* info) { m_toolInfo = info; }
    COstrelNodeInfo* getNodeInfo() const;
    void setNodeInfo(COstrelNodeInfo* info);
    CQelPHMaterial* getPhysicsMaterial() const;
    void setPhysicsMaterial(CQelPHMaterial* material);

    // 0 .. 3: how the voxel world registers the type; others register none.
    int32_t getBlockKind() const { return m_blockKind; }
    void setBlockKind(int32_t kind) { m_blockKind = kind; }
    // 0 .. 2: how the material slot is registered; others register none.
    int32_t getMaterialMode() const { return m_materialMode; }
    void setMaterialMode(int32_t mode) { m_materialMode = mode; }

private:
    static bool refusesNull(const ReferenceQelOB* element) { return !element; }

    CReferenceList<VoxelBlock_PickUp> m_pickUps;
    CReferenceList<VoxelBlock_Collection_Propability> m_collection;
    CQelString m_moduleName;
    qel_refptr<COstrelToolInfo> m_toolInfo{new COstrelToolInfo()};
    qel_refptr<ReferenceQelOB> m_nodeInfo;
    int32_t m_blockKind = 1;
    int32_t m_materialMode = 0;
    qel_refptr<ReferenceQelOB> m_physicsMaterial;
};

// Hands its generation-info object (a world population object of the voxel
// world) to the voxel world when its class is registered; without one it
// hands over nothing.
class VoxelGenerateModul : public EntityModulContainer {
public:
    explicit VoxelGenerateModul(EntityClass* owner);
    ~VoxelGenerateModul() override;
    CQelString getClassName() override { return CQelString(u"VoxelGenerateModul"); }
    COstrelEntity* getGenerationInfo() const;
    void setGenerationInfo(COstrelEntity* info);
    void doRegister(CNodeDescription* stateDescription) override;

private:
    qel_refptr<ReferenceQelOB> m_generationInfo;
};

} // namespace QelGame
