// The terrain generators. A world has one, made from its generator version
// when the world is opened: for every column generateColumn computes the
// column's output record (surface height and climate values), then
// calcHeight answers the block type of any voxel of that column.
//
// Generators keep no state between calls: many worker threads call one
// generator at once, each with its own input, output and CGeneratorCache.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "voxel/generate/GeneratorRecords.h"

class CStepManager;
class CUserMapData;
struct CGeneratorCache;
struct TGenerationInfo;

// Block types the generators produce.
enum : int {
    btAir = 0,
    btDirt = 1,
    btStone = 2,
    btSand = 5,
    btGravel = 14,
    btClay = 15,
    btCoal = 21,
    btIronOre = 22,
    btGoldOre = 23,
    btDiamondOre = 24,
    btPetroleum = 25,
    btSiliconOre = 30,
    btGranite = 33,
    btVisibleNeutronium = 52,
    btSnow = 80,
    btLimestone = 145,
    btSulfur = 146,
};

class CBaseGenerator : public ReferenceQelOB {
public:
    // Computes the column at the input's voxel x and z: fills out and
    // updates the column's generation bits. Before any calcHeight of the
    // column.
    virtual void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                                CGeneratorCache* cache) const = 0;
    // The block type of the voxel at the input's position (0: empty); column
    // is generateColumn's output for the same x and z.
    virtual void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                            CGeneratorCache* cache) const = 0;
};

class CGeneratorVersion1 : public CBaseGenerator {
public:
    // controller: the world's controller (not owned, may be null); world: its
    // settings.
    CGeneratorVersion1(const COstrelController* controller, const SGeneratorWorld& world);
    CQelString getClassName() override { return CQelString(u"CGeneratorVersion1"); }

    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache* cache) const override;
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                    CGeneratorCache* cache) const override;

    const COstrelController* getController() const { return m_controller; }
    const SGeneratorWorld& getWorld() const { return m_world; }

protected:
    // The start of every version's column: the ready bit, the soil depth,
    // the climate and the moisture with its bits.
    void generateSoilAndClimate(const TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                                CGeneratorCache* cache) const;
    // The start of every version's voxel rule: empty above the column top,
    // solidity, erosion, caves, stone or snow, bedrock at y <= 1. False when
    // the rule ends there (above the top, bedrock).
    bool solidType(const TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                   CGeneratorCache* cache) const;

    const COstrelController* m_controller;
    SGeneratorWorld m_world;
};

// The generators of versions 2 and 3: the column's noise height reshaped by
// two step managers of height modifiers (built here from the height
// templates, which the constructors read on the caller's thread), rivers
// and, in version 3, a user map; stone turned into ores and minerals by
// their own rule.
class CStepTerrainGenerator : public CGeneratorVersion1 {
public:
    ~CStepTerrainGenerator() override;
    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache* cache) const override;
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                    CGeneratorCache* cache) const override;

    const CStepManager* getStepManager() const { return m_stepManager.get(); }
    const CStepManager* getLandStepManager() const { return m_landStepManager.get(); }
    // The user map in use (null: climate, moisture and height from noise).
    const CUserMapData* getUserMap() const { return m_userMap.get(); }

protected:
    CStepTerrainGenerator(const COstrelController* controller, const SGeneratorWorld& world, int version);

    int m_version;
    qel_refptr<CUserMapData> m_userMap;
    // Released in reverse order: the land steps first.
    qel_refptr<CStepManager> m_stepManager;
    qel_refptr<CStepManager> m_landStepManager;
};

class CGeneratorVersion2 : public CStepTerrainGenerator {
public:
    CGeneratorVersion2(const COstrelController* controller, const SGeneratorWorld& world);
    CQelString getClassName() override { return CQelString(u"CGeneratorVersion2"); }
};

class CGeneratorVersion3 : public CStepTerrainGenerator {
public:
    // userMap: the world's height map, or null. A map without cells or with
    // a grid size that is not a positive number is refused with a log line
    // (the columns then come from noise).
    CGeneratorVersion3(const COstrelController* controller, const SGeneratorWorld& world,
                       CUserMapData* userMap = nullptr);
    CQelString getClassName() override { return CQelString(u"CGeneratorVersion3"); }
};

// The generator of a generator version: CGeneratorVersion1, 2 or 3 (with the
// controller's user map, when it has one) for 1, 2 or 3; none for any other
// version or for settings it cannot run with (meter, world height, water
// position or half width out of range; a log line), so the caller refuses
// the world. On the main thread: versions 2 and 3 read their templates.
qel_refptr<CBaseGenerator> createTerrainGenerator(const COstrelController* controller, const SGeneratorWorld& world);
