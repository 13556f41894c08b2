// The records that pass through a terrain generator: the world settings it
// reads, the per-call input, the per-column output with its climate values,
// and the generation bits of a column's surface record (TGenerationInfo,
// voxel/storage/VoxelWorldSeams.h).
#pragma once

#include <cstdint>

#include "math/Vector.h"

class COstrelController;
struct SWorldSettings;
struct TGenerationInfo;

// What a generator reads of its world's settings, taken when the generator
// is made (jobs never read the controller's settings while they run).
struct SGeneratorWorld {
    int32_t generatorVersion = 3;
    int32_t meter = 4;           // voxels per metre
    float voxelSize = 0.25f;     // metres per voxel
    float worldHeight = 256.0f;  // metres
    float waterPosition = 96.0f; // metres
    float halfWidth = 512.0f;    // half the world's x extent, metres

    // From settings that checkWorldSettings accepted.
    static SGeneratorWorld fromSettings(const SWorldSettings& settings);
    // 1 / halfWidth, or 1/1024 for worlds narrower than 2 x 1024 m.
    float inverseHalfWidth() const;
};

// The per-column values of the climate tables (filled by compute).
struct TClimateValues {
    int32_t shoreBottom;   // voxels
    int32_t shoreTop;      // voxels
    int32_t shoreTop2;     // voxels, equal to shoreTop here
    int32_t shoreLayerTop; // voxels
    float tableValue10;    // ore factor
    float tableValue0;     // erosion factor
    float tableValue3;     // cave threshold factor
    float tableValue1;
    float coverValue;      // snow cover depth
    float scaledValue9;    // ice thickness on water
    float climate;
    float landFactor;      // written by generators 2 and 3 only
    bool lush;
    bool valid;

    // Fills every field but landFactor for the column from its surface
    // record (surface height, moisture bits), the world and the climate
    // value, with the table set of the world's generator version; a version
    // outside 1..3 leaves the record as it is.
    void compute(const TGenerationInfo& column, const SGeneratorWorld& world, float climate);
};

// The input of one generator call; belongs to one caller (generateColumn
// overwrites position x and z with its warped position).
struct TGeneratorInput {
    int32_t generatorVersion;
    float scale;            // 256
    float waterLevel;       // world units
    float worldHeight;      // world units
    CIVector3 voxel;        // voxel position
    CVector3 position;      // voxel position x voxel size
    float inverseHalfWidth; // SGeneratorWorld::inverseHalfWidth
    const COstrelController* controller; // not owned; may be null
    bool withCover;         // calcHeight adds the snow cover

    // An input for the world at the voxel (controller null).
    static TGeneratorInput make(const SGeneratorWorld& world, const CIVector3& voxel, bool withCover);
    // Moves the input to another voxel (position follows).
    void setVoxel(const CIVector3& v, float voxelSize);
};

// The output of generateColumn for one column, read by calcHeight.
struct TGeneratorSliceOutput {
    float height;        // surface height, world units
    float heightTop;     // height + 1
    float relief;
    float reliefFactor;  // 0..1
    float baseLevel;
    float soilFactor;    // 0..1
    float climate;       // 0..1
    float moisture;      // 0..1
    TClimateValues climateValues;
};
