// The settings a new voxel world is created with, as the start screen
// collects them (an existing world is opened without them).
#pragma once

#include <vector>

#include "text/QelString.h"

class CMapInfo {
public:
    CQelString name;          // display name of the world
    int seed = 0;             // generator seed
    int size = 8;             // half extents 8 x size, size clamped to 1..128
    CQelString mapFile;       // height-map image; empty for seed worlds
    float landscapeStart = 96.0f;  // the world document's defaults
    float landscapeHeight = 128.0f;
    float gridSize = 1.0f;
    bool waitForMap = false;  // keep the world map up after a generation
    std::vector<CQelString> mods;

    // The world's half width and half height for a size.
    static int halfExtent(int size) { return 8 * (size < 1 ? 1 : size > 128 ? 128 : size); }
};
