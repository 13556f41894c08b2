// CMapInfo: the settings a new voxel world is created with, as the world
// creation dialogs fill them in (an existing world is opened without them).
// The game layer keeps it for the start it was given to, and the session
// writes it into the new world's document when it starts on the world
// (applyTo).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"
#include "voxel/world/WorldInfo.h"

class CMapInfo : public ReferenceQelOB {
public:
    CQelString name;                // display name of the world
    int32_t seed = 0;               // generator seed
    int32_t size = 8;               // half extents 8 x size, size clamped to 1..128
    CQelString mapFile;             // the height-map image; empty for seed worlds
    float landscapeStart = 96.0f;   // the world document's defaults
    float landscapeHeight = 128.0f;
    float gridSize = 1.0f;
    bool waitForMap = false;        // keep the world map up after a generation
    // The description files of the mods the world uses.
    std::vector<CQelString> mods;

    // The world's half width and half height for a size: 8 x size, the size
    // clamped to 1..128.
    static int32_t halfExtent(int32_t size) { return 8 * (size < 1 ? 1 : size > 128 ? 128 : size); }
    int32_t halfSize() const { return halfExtent(size); }
    void applyTo(SWorldSettings& settings) const
    {
        settings.worldName = name;
        settings.seed = seed;
        settings.halfWidth = settings.halfHeight = halfSize();
        settings.mapFile = mapFile;
        settings.landscapeStart = landscapeStart;
        settings.landscapeHeight = landscapeHeight;
        settings.gridSize = gridSize;
        settings.mods = mods;
    }
};
