// COstrelControllerInterface: the 48 operations through which the session,
// the server, the building tools, the meshers and the generators reach a
// voxel world, in their fixed order. COstrelController implements them.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/types/MaterialTypes.h"

template <class T>
class Array3DYContainer;
class CBaseOstrelGenerator;
class COstrelEntity;
class COstrelInfo;
class COstrelMaterialCallback;
class COstrelMaterialInfo;
class COstrelNodeInfo;
class COstrelUpdateServer;
class CQelPHMaterial;
struct TOstrelGlobalMaterialInfo;

// One block near a player, as collectEnvironmentBlocks reports it for the
// environment effects (sounds and particles of water, plants, ...).
struct TOstrelEnvironmentBlock {
    CIVector3 block;
    float sunPosition = 0.0f;
    float waterPosition = 0.0f;
    float worldHeight = 0.0f;
    CBox box;
    // The block's mesh triangles per surface type (QEL_MAT_*), summed over
    // the solid and water painters of the terrain renderer's block.
    int32_t materialCounts[QEL_MAT_COUNT] = {};
};

class COstrelControllerInterface : public ReferenceQelOB {
public:
    // 1: the object every per-voxel update rule receives (the game server).
    virtual void setUpdateServer(COstrelUpdateServer* server) = 0;
    // 2-5
    virtual int32_t getWorldHeight() const = 0;
    virtual int32_t getWaterPosition() const = 0;
    virtual CVector3 getPlayerStart() const = 0;
    virtual float getVoxelSize() const = 0;
    // 6: the node info of a block type.
    virtual void setNodeInfo(int32_t blockType, COstrelNodeInfo* info) = 0;
    // 7-11: the terrain images, the material atlas and the global materials.
    virtual void registerTerrainBitmap(const CQelString& name, const CQelString& file) = 0;
    // False when the additional material is refused.
    virtual bool registerLoadedBitmapAsAdditionalMaterial(const CQelString& name, int32_t blockType,
                                                          int32_t material, int32_t slot, const CIVector4& repeat,
                                                          int32_t globalRepeat) = 0;
    virtual void finishTerrainBitmaps() = 0;
    // The new global material's index, -1 when the table is full.
    virtual int32_t createGlobalMaterial(const TOstrelGlobalMaterialInfo& info) = 0;
    virtual void setTerrainTexture(const CQelString& bitmap) = 0;
    // 12-15: materials.
    virtual void defineMaterial(int32_t global, int32_t material, const CQelString& name,
                                COstrelMaterialCallback* callback, CQelPHMaterial* physics) = 0;
    virtual void setMaterialPriority(int32_t material, int32_t priority) = 0;
    virtual void defineGrassMaterial(int32_t global, int32_t material, const CQelString& name,
                                     const CQelString& grassName, COstrelMaterialCallback* callback,
                                     CQelPHMaterial* physics) = 0;
    virtual void defineMaterialRepeat4(int32_t global, int32_t material, const CQelString& name,
                                       COstrelMaterialCallback* callback, CQelPHMaterial* physics) = 0;
    // 16-19: block types.
    virtual void defineCubeBlock(const CQelString& name, int32_t blockType, int32_t material,
                                 COstrelNodeInfo* info) = 0;
    virtual void defineTerrainBlock(const CQelString& name, int32_t blockType, int32_t material,
                                    COstrelNodeInfo* info) = 0;
    virtual void definePlantBlock(const CQelString& name, int32_t blockType, int32_t material,
                                  COstrelNodeInfo* info) = 0;
    virtual void defineLeafBlock(const CQelString& name, int32_t blockType, int32_t material,
                                 COstrelNodeInfo* info) = 0;
    // 20, 21: node infos of the fast and slow passes for block types without
    // their own.
    virtual void setDefaultFastNodeInfo(COstrelNodeInfo* info) = 0;
    virtual void setDefaultSlowNodeInfo(COstrelNodeInfo* info) = 0;
    // 22, 23: the world population.
    virtual COstrelEntity* addEntity(COstrelEntity* entity) = 0;
    virtual void buildDistributionLevels() = 0;
    // 24-28: voxels. The array forms address the caller's array by world voxel
    // position; a position outside it is refused (false, or the zero cell).
    virtual void setVoxel(const CIVector3& voxel, const TOstrelData& value) = 0;
    virtual void setVoxelOverPlaceholder(const CIVector3& voxel, const TOstrelData& value) = 0;
    virtual bool setArrayVoxel(Array3DYContainer<TOstrelData>& array, const CIVector3& voxel,
                               const TOstrelData& value) = 0;
    virtual TOstrelData getVoxel(const CIVector3& voxel) = 0;
    virtual TOstrelData getArrayVoxel(const Array3DYContainer<TOstrelData>& array, const CIVector3& voxel) = 0;
    // 29-31: the tables. Out-of-range indexes answer the fallback record of
    // type or material 0 (and log a line).
    virtual int32_t getBlockTypeCount() const = 0;
    virtual COstrelInfo* getBlockInfo(int32_t blockType) = 0;
    virtual COstrelMaterialInfo* getMaterialInfo(int32_t material) = 0;
    // 32
    virtual void collectEnvironmentBlocks(std::vector<TOstrelEnvironmentBlock>& out, float distance) = 0;
    // 33
    virtual int32_t getViewRangeLevel() const = 0;
    // 34-36: the climate fields, 0..1.
    virtual float getSunPosition(const CVector3& position) = 0;
    virtual float getVegetationLevel(const CVector3& position) = 0;
    virtual float getTerrainFactor(const CVector3& position) = 0;
    // 37, 38: column (x, z) and voxel of a world position.
    virtual CIVector2 positionToColumn(const CVector3& position) const = 0;
    virtual CIVector3 positionToVoxel(const CVector3& position) const = 0;
    // 39-46: the shape generators, indexed by a cell's shape mode.
    virtual CBaseOstrelGenerator* getGenerator(int32_t index) const = 0;
    virtual int32_t getGeneratorCount() const = 0;
    virtual CBaseOstrelGenerator* addGenerator(CBaseOstrelGenerator* generator) = 0;
    virtual void insertGenerator(int32_t index, CBaseOstrelGenerator* generator) = 0;
    virtual void removeGenerator(CBaseOstrelGenerator* generator) = 0;
    virtual void clearGenerators() = 0;
    virtual void removeGeneratorAt(int32_t index) = 0;
    virtual int32_t indexOfGenerator(CBaseOstrelGenerator* generator) const = 0;
    // 47, 48
    virtual CBox getWorldBox() const = 0;
    virtual CBox getShiftedWorldBox() const = 0;
};
