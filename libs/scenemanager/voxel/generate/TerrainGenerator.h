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

struct CGeneratorCache;
struct TGenerationInfo;

// Block types the generators produce.
enum : int {
    btAir = 0,
    btStone = 2,
    btGravel = 14,
    btCoal = 21,
    btIronOre = 22,
    btGoldOre = 23,
    btDiamondOre = 24,
    btPetroleum = 25,
    btSiliconOre = 30,
    btGranite = 33,
    btVisibleNeutronium = 52,
    btSnow = 80,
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
    const COstrelController* m_controller;
    SGeneratorWorld m_world;
};

// The generator of a generator version: version 1 for 1; none for any other
// version (versions 2 and 3 are not made yet), so the caller refuses the
// world.
qel_refptr<CBaseGenerator> createTerrainGenerator(const COstrelController* controller, const SGeneratorWorld& world);
